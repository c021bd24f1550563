// The TIFF writer: LZW, min-is-black for 1 and 8 bits, RGB for 24 bits, one page named "Page 1".
#include "tiff_page_writer.h"

#include <tiffio.h>

#include <cstdlib>
#include <vector>

#include "base/endian.h"
#include "fs/paths.h"

namespace scanrelay {

namespace {

// Turns a stream holding a whole BMP file into a one-page TIFF. WriteTiffPage reads the headers,
// has ReadTiffPageLayout check them against the stream's size, sets the tags, then copies row by
// row through one buffer. Resolutions are converted to dots per inch with 1 added to make up for
// the fraction the cast cuts off: 11811 pixels per metre is 299.9994 dpi and becomes 300.
int dpiOf(int32_t pixelsPerMetre) { return static_cast<int>(pixelsPerMetre * 25.4 / 1000 + 1); }

bool readAt(IStream* stream, uint64_t position, BYTE* data, ULONG size)
{
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(position);
    ULONG read = 0;
    return SUCCEEDED(stream->Seek(at, STREAM_SEEK_SET, nullptr)) && stream->Read(data, size, &read) == S_OK &&
           read == size;
}

}  // namespace

bool ReadTiffPageLayout(const BYTE* header, size_t headerSize, uint64_t streamSize, TiffPageLayout& layout)
{
    if (headerSize < 54 || header[0] != 'B' || header[1] != 'M') return false;
    const auto width = static_cast<int32_t>(ps::le32(header + 18));
    const auto height = static_cast<int32_t>(ps::le32(header + 22));
    const int bits = ps::le16(header + 28);
    // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before std::abs
    // below.
    if (width <= 0 || height == 0 || height == INT32_MIN || (bits != 1 && bits != 8 && bits != 24)) return false;
    layout.width = width;
    layout.height = std::abs(height);
    layout.topDown = height < 0;
    layout.bits = bits;
    layout.samples = bits == 24 ? 3 : 1;
    // Rows are padded to whole 4-byte words: 10 pixels at 1 bit give (10 + 31) / 32 * 4 = 4 bytes.
    // The 64-bit product keeps a large width from overflowing.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // 4 bytes for each of 2^bits palette entries: offset 62 at 1 bit, 1078 at 8.
    layout.dataOffset = 54 + (bits == 24 ? 0 : 4u << bits);
    if (rowBytes * layout.height > streamSize || layout.dataOffset + rowBytes * layout.height > streamSize) return false;
    layout.rowBytes = static_cast<uint32_t>(rowBytes);
    layout.dpiX = static_cast<float>(dpiOf(static_cast<int32_t>(ps::le32(header + 38))));
    layout.dpiY = static_cast<float>(dpiOf(static_cast<int32_t>(ps::le32(header + 42))));
    return true;
}

int WriteTiffPage(IStream* page, LPCWSTR fileName)
{
    if (!page || !fileName) return -1;
    STATSTG stat{};
    if (FAILED(page->Stat(&stat, STATFLAG_NONAME))) return -1;
    BYTE header[54 + 1024] = {};
    // A small page can end before 1078 bytes; asking for more than the stream holds would make
    // readAt fail.
    const ULONG headerSize = static_cast<ULONG>(std::min<uint64_t>(sizeof header, stat.cbSize.QuadPart));
    TiffPageLayout layout;
    if (!readAt(page, 0, header, headerSize) || !ReadTiffPageLayout(header, headerSize, stat.cbSize.QuadPart, layout))
        return -1;
    auto host = ps::fs::toHostPath(fileName);
    if (!host) return -1;
    TIFF* tiff = TIFFOpen(host->c_str(), "w");
    if (!tiff) return -1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits / layout.samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    // libtiff derives the default strip height from the row size, so the width and sample tags
    // have to be set first.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.bits == 24 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, layout.dpiX);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, layout.dpiY);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, 1, 1);
    TIFFSetField(tiff, TIFFTAG_PAGENAME, "Page 1");
    std::vector<BYTE> row(layout.rowBytes);
    int result = 0;
    for (int32_t y = 0; y < layout.height && result == 0; ++y) {
        // Rows go top to bottom: a bottom-up stream is read from its last row.
        const uint64_t stored = layout.topDown ? y : layout.height - 1 - y;
        if (!readAt(page, layout.dataOffset + stored * layout.rowBytes, row.data(), layout.rowBytes)) {
            result = -1;
            break;
        }
        // BMP stores blue, green, red; TIFF's RGB wants red first.
        if (layout.bits == 24)
            for (int32_t x = 0; x < layout.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        // libtiff takes just the row's own bytes; the BMP padding at the end of the buffer is left
        // out.
        if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) != 1) result = -1;
    }
    // Also reached after a failed row: the handle is released, and the unfinished file stays under
    // its name.
    TIFFClose(tiff);
    return result;
}

}  // namespace scanrelay
