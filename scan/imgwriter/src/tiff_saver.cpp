// SaveAsTIFF: one LZW page, either a new file or a further page appended to a document.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "imgwriter/imgwriter.h"
#include "log.h"
#include "page_check.h"
#include "row_views.h"
#include "win_file.h"

using namespace imgwriter;

namespace {

// libtiff reads and writes the file through the platform's file handle.
tmsize_t readProc(thandle_t h, void* data, tmsize_t size)
{
    const int64_t got = readSome(static_cast<HANDLE>(h), {static_cast<uint8_t*>(data), static_cast<size_t>(size)});
    return got < 0 ? -1 : static_cast<tmsize_t>(got);
}

tmsize_t writeProc(thandle_t h, void* data, tmsize_t size)
{
    return writeAll(static_cast<HANDLE>(h), data, static_cast<size_t>(size)) ? size : -1;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    const int64_t at = seekFile(static_cast<HANDLE>(h), static_cast<int64_t>(offset), whence);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int closeProc(thandle_t)
{
    return 0;  // the FileHandle closes it
}

toff_t sizeProc(thandle_t h)
{
    const int64_t size = fileSize(static_cast<HANDLE>(h));
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages about this file go to the debug channel; the saver reports through its result.
int toDebug(TIFF*, void*, const char* module, const char* fmt, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    log("libtiff %s: %s", module ? module : "", text);
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

}  // namespace

extern "C" int SaveAsTIFF(ImgWriterImage* image, const WCHAR* path, int pageNumber)
{
    if (!path || !isSavablePage(image)) return 0;

    // Pages 2 and above join the document their page 1 began; anything else is a file of its own, so a
    // single save never inherits an older picture at the same path.
    const bool append = pageNumber > 1;
    FileHandle file = append ? openForUpdate(path) : createForWriting(path);
    if (!file) return 0;
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options) return 0;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), toDebug, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), toDebug, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("ImgWriter", append ? "a" : "w", file.get(), readProc,
                                                            writeProc, seekProc, closeProc, sizeProc, mapProc,
                                                            unmapProc, options.get()));
    if (!tif) return 0;

    const int bits = image->m_iBitsPerPixel;
    const int samples = bits == 24 ? 3 : 1;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image->m_iWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image->m_iHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits / samples));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image->m_iResolution));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image->m_iResolution));
    if (pageNumber > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "Page %d", pageNumber);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber), static_cast<uint16_t>(pageNumber));
        TIFFSetField(t, TIFFTAG_PAGENAME, name);
    } else {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    }

    const uint32_t L = paddedRowBytes(*image);
    RowViews rows(*image, L, L, RowViews::Order::TopDown);
    for (int r = 0; r < image->m_iHeight; ++r) {
        const uint8_t* row = rows.row(r);
        if (!row) return 0;
        // libtiff takes the row as non-const but only reads it when no predictor is set.
        if (TIFFWriteScanline(t, const_cast<uint8_t*>(row), static_cast<uint32_t>(r), 0) < 0) return 0;
    }
    if (!TIFFWriteDirectory(t)) return 0;
    return 1;
}
