// Metafiles recorded from DrawImage of bitmaps, written as plain EMF records, and their conversion into
// a Windows metafile.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug_channel.h"
#include "base/endian.h"
#include "base/errors.h"
#include "fs/files.h"
#include "gdi/enh_metafile.h"
#include "gdi/metafile_records.h"
#include "gdiplus/gdiplus.h"
#include "ole/decoded_picture.h"
#include "started.h"

namespace Gdiplus {

namespace {

// Records DrawImage calls into an EMF file and converts an EMF of one stretched DIB into a
// placeable Windows metafile. The Metafile constructor creates the file and a Recording, Graphics
// attaches to it, and each draw adds a record in memory through recordDrawImage. Destroying the
// Graphics calls Recording::end, which writes everything at once; only then can GetHENHMETAFILE
// give a handle. EmfToWmfBits stands apart from the recording and works on the bytes of the handle
// it is given.
constexpr ps::debug::Channel kChannel("gdiplus");

// Appends little-endian fields to a record.
struct Bytes {
    std::vector<uint8_t> data;
    // Keeps only the low 16 bits, so a caller has to check the range of a wider value first.
    void u16(uint32_t v)
    {
        uint8_t b[2];
        ps::put_le16(b, static_cast<uint16_t>(v));
        data.insert(data.end(), b, b + 2);
    }
    void u32(uint32_t v)
    {
        uint8_t b[4];
        ps::put_le32(b, v);
        data.insert(data.end(), b, b + 4);
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void append(const std::vector<uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
};

// The bitmap as a packed DIB (BITMAPINFOHEADER, palette, bottom-up rows) of its own bit count: 1 bit
// with black and white, 8 bits with 256 greys, else 24 bits.
struct PackedDib {
    std::vector<uint8_t> info;  // header and palette
    std::vector<uint8_t> bits;
};

// Header and pixels stay apart because the EMF record gives an offset and a length for each. False
// means the image has no pixels, which includes a stream that would not decode.
bool packDib(Image& image, PackedDib& dib)
{
    const ps::ole::DecodedPicture* picture = image.pixels();
    if (!picture || picture->width <= 0 || picture->height <= 0) return false;
    const PixelFormat format = image.GetPixelFormat();
    const int bitCount = format == PixelFormat1bppIndexed ? 1 : format == PixelFormat8bppIndexed ? 8 : 24;
    const int w = picture->width, h = picture->height;
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits take 30 bytes, and (240 + 31)
    // / 32 * 4 gives 32.
    const size_t stride = ((size_t(w) * bitCount + 31) / 32) * 4;
    const uint32_t entries = bitCount == 24 ? 0 : 1u << bitCount;
    Bytes info;
    info.u32(40);
    info.i32(w);
    info.i32(h);  // bottom-up
    info.u16(1);
    info.u16(static_cast<uint32_t>(bitCount));
    info.u32(0);  // BI_RGB
    info.u32(static_cast<uint32_t>(stride * h));
    // There are 39.37 inches in a metre. The result is cut off, not rounded: 96 dpi gives 3779.
    const auto perMetre = [](REAL dpi) { return static_cast<uint32_t>(dpi * 39.37f); };
    info.u32(perMetre(image.GetHorizontalResolution()));
    info.u32(perMetre(image.GetVerticalResolution()));
    info.u32(entries);
    info.u32(0);
    for (uint32_t i = 0; i < entries; ++i) {
        // Two entries become 0 and 255, black and white; with 256, each entry is its own index.
        // The grey is then repeated in all three colour bytes.
        const uint32_t v = entries == 2 ? i * 255 : i;
        info.u32(v | v << 8 | v << 16);
    }
    dib.info = std::move(info.data);
    // Zero filling clears the row padding and makes every 1-bit pixel black, so the loop only has
    // to set the white ones.
    dib.bits.assign(stride * h, 0);
    for (int y = 0; y < h; ++y) {
        // The picture's top row goes to the end of the buffer, as the positive height in the
        // header says bottom-up.
        uint8_t* row = dib.bits.data() + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture->pixels[size_t(y) * w + x];
            // The alpha is dropped and the premultiplied colours are taken as stored, so a
            // half-transparent pixel comes out as if laid over black.
            const uint8_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            if (bitCount == 24) {
                row[x * 3] = b;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = r;
            } else if (bitCount == 8) {
                row[x] = r;  // the palette is grey: red equals the index
            } else if (r >= 128) {
                // The leftmost pixel is the high bit of its byte: x = 10 sets 0x20 in byte 1.
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return true;
}

void rect(Bytes& out, const RECT& r)
{
    out.i32(r.left);
    out.i32(r.top);
    out.i32(r.right);
    out.i32(r.bottom);
}

}  // namespace

namespace detail {

// Holds the open file and the finished records until end(). They wait in memory because the
// header, which comes first, needs their total size, count and bounds.
struct Recording {
    HANDLE file = INVALID_HANDLE_VALUE;
    // Used when there is no reference DC or it reports no usable size: 1920 pixels over 508 mm is
    // 96 dpi.
    SIZE devicePixels{1920, 1080};
    SIZE deviceMm{508, 286};
    std::vector<std::vector<uint8_t>> records;
    RECT bounds{0, 0, -1, -1};  // empty until something is drawn
    // Set by the first end() whether or not the write succeeds; nothing can be attached after
    // that.
    bool ended = false;
    std::vector<uint8_t> bytes;  // the whole metafile, once ended

    // Header, records and EMR_EOF, written to the file. False with the last error set when writing fails.
    bool end()
    {
        // Later calls write nothing and repeat the first outcome, as bytes is filled only by a
        // successful write.
        if (ended) return !bytes.empty();
        ended = true;
        const uint32_t eofSize = ps::gdi::emf::kEofSize;
        // The header fields below add up to 108 bytes and kHeaderSize has to agree, since both
        // this total and the position of the first record rest on it.
        uint32_t total = ps::gdi::emf::kHeaderSize + eofSize;
        for (const auto& r : records) total += static_cast<uint32_t>(r.size());
        // Turns pixels into hundredths of a millimetre, in 64 bits so the product cannot overflow:
        // 960 pixels at the default size give 960 * 508 * 100 / 1920 = 25400.
        const auto frame = [](LONG pixels, LONG px, LONG mm) { return static_cast<LONG>(int64_t(pixels) * mm * 100 / px); };
        Bytes out;
        out.u32(ps::gdi::emf::kHeader);
        out.u32(ps::gdi::emf::kHeaderSize);
        RECT shown = bounds.right < bounds.left ? RECT{0, 0, 0, 0} : bounds;
        rect(out, shown);
        // The bounds are inclusive, so the far edges are converted one pixel further on and then
        // drawn back by one unit: a right edge of 959 gives 25400 - 1 = 25399.
        rect(out, RECT{frame(shown.left, devicePixels.cx, deviceMm.cx), frame(shown.top, devicePixels.cy, deviceMm.cy),
                       frame(shown.right + 1, devicePixels.cx, deviceMm.cx) - 1,
                       frame(shown.bottom + 1, devicePixels.cy, deviceMm.cy) - 1});
        out.u32(ps::gdi::emf::kSignature);
        out.u32(ps::gdi::emf::kVersion);
        out.u32(total);
        // The two extra are the header and the end record.
        out.u32(static_cast<uint32_t>(records.size() + 2));
        out.u16(1);  // handles: the table's reserved entry
        out.u16(0);
        out.u32(0);  // no description
        out.u32(0);
        out.u32(0);  // no palette
        out.i32(devicePixels.cx);
        out.i32(devicePixels.cy);
        out.i32(deviceMm.cx);
        out.i32(deviceMm.cy);
        out.u32(0);  // no pixel format
        out.u32(0);
        out.u32(0);  // not OpenGL
        // The device size once more, in micrometres.
        out.i32(deviceMm.cx * 1000);
        out.i32(deviceMm.cy * 1000);
        for (const auto& r : records) out.append(r);
        // The end record is 20 bytes: no palette entries, the offset 16 where they would start,
        // and the record size repeated as its last field.
        out.u32(ps::gdi::emf::kEof);
        out.u32(eofSize);
        out.u32(0);
        out.u32(16);
        out.u32(eofSize);
        DWORD written = 0;
        const BOOL ok = WriteFile(file, out.data.data(), static_cast<DWORD>(out.data.size()), &written, nullptr);
        // Read before CloseHandle, which may replace it.
        const DWORD error = GetLastError();
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        // A short write counts as a failure too, but WriteFile sets no error for it, so one is
        // supplied.
        if (!ok || written != out.data.size()) {
            SetLastError(ok ? ERROR_WRITE_FAULT : error);
            return false;
        }
        // Kept only on success; GetHENHMETAFILE takes an empty buffer as no metafile.
        bytes = std::move(out.data);
        return true;
    }
};

}  // namespace detail

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags, ColorAdjustType)
{
    if (!matrix) return InvalidParameter;
    // Only whether the matrix is the identity is remembered. Another matrix is still accepted with
    // Ok here, and DrawImage then answers NotImplemented.
    identity_ = true;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) identity_ = identity_ && matrix->m[r][c] == (r == c ? 1.0f : 0.0f);
    return Ok;
}

Metafile::Metafile(const WCHAR* fileName, HDC referenceHdc, EmfType type, const WCHAR*)
{
    if (!detail::started()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    // The type is checked but not used afterwards: the records written are the same for each of
    // them.
    if (!fileName || type < EmfTypeEmfOnly || type > EmfTypeEmfPlusDual) {
        status_ = InvalidParameter;
        return;
    }
    auto recording = std::make_unique<detail::Recording>();
    if (referenceHdc) {
        const int px = GetDeviceCaps(referenceHdc, HORZRES), py = GetDeviceCaps(referenceHdc, VERTRES);
        const int mx = GetDeviceCaps(referenceHdc, HORZSIZE), my = GetDeviceCaps(referenceHdc, VERTSIZE);
        // Zeros are not taken over, because end() divides by the pixel counts.
        if (px > 0 && py > 0 && mx > 0 && my > 0) {
            recording->devicePixels = SIZE{px, py};
            recording->deviceMm = SIZE{mx, my};
        }
    }
    // Created now so that a bad path shows in the status straight away, although nothing is
    // written before end(). No sharing is allowed until end() closes the handle.
    recording->file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (recording->file == INVALID_HANDLE_VALUE) {
        status_ = Win32Error;
        return;
    }
    // Stays null after a failure, which a later Graphics on this metafile reports as WrongState.
    recording_ = std::move(recording);
}

Metafile::~Metafile()
{
    // Covers a metafile no finished Graphics has ended: the file still gets its header and end
    // record, and the handle is closed.
    if (recording_ && !recording_->ended) recording_->end();
}

HENHMETAFILE Metafile::GetHENHMETAFILE()
{
    // Fails while a Graphics is still recording, and also after a failed write.
    if (!recording_ || !recording_->ended || recording_->bytes.empty()) {
        status_ = WrongState;
        return nullptr;
    }
    return ps::gdi::enhMetaFileFromBytes(recording_->bytes);
}

UINT Metafile::EmfToWmfBits(HENHMETAFILE hemf, UINT cbData16, LPBYTE pData16, INT iMapMode, INT)
{
    const std::vector<uint8_t>* emf = ps::gdi::enhMetaFileBytes(hemf);
    if (!emf) return ps::fail(0u, ERROR_INVALID_HANDLE);
    const uint8_t* p = emf->data();
    const size_t size = emf->size();
    // The size test comes first and makes the fixed header offsets read here and further down, up
    // to 80, lie inside the data.
    if (size < ps::gdi::emf::kHeaderSize || ps::le32(p) != ps::gdi::emf::kHeader || ps::le32(p + 40) != ps::gdi::emf::kSignature)
        return ps::fail(0u, ERROR_INVALID_DATA);
    // The one stretched DIB; an EMF of anything else is not converted here.
    const uint8_t* dib = nullptr;
    // Starts after the header by its own stated size. The condition keeps each type and length
    // readable, and the minimum length of 8 makes every step move forward.
    for (size_t at = ps::le32(p + 4); at + 8 <= size;) {
        const uint32_t type = ps::le32(p + at), length = ps::le32(p + at + 4);
        if (length < 8 || length % 4 || length > size - at) return ps::fail(0u, ERROR_INVALID_DATA);
        if (type == ps::gdi::emf::kEof) break;
        // A second DIB is refused like any other record type, since the result holds a single one.
        if (type != ps::gdi::emf::kStretchDIBits || dib || length < ps::gdi::emf::kStretchDIBitsSize) {
            kChannel.fixme("EmfToWmfBits: only an EMF of one EMR_STRETCHDIBITS is converted");
            return ps::fail(0u, ERROR_NOT_SUPPORTED);
        }
        dib = p + at;
        const uint32_t offInfo = ps::le32(dib + 48), infoBytes = ps::le32(dib + 52);
        const uint32_t offBits = ps::le32(dib + 56), bitBytes = ps::le32(dib + 60);
        // The pixels have to follow the header and palette directly, because both are copied below
        // as one run. The last two tests keep offBits within the record, so a wrapped sum or
        // difference in the earlier ones does not get through.
        if (offInfo < ps::gdi::emf::kStretchDIBitsSize || infoBytes < 40 || offBits != offInfo + infoBytes ||
            bitBytes > length - offBits || offInfo > length || infoBytes > length - offInfo)
            return ps::fail(0u, ERROR_INVALID_DATA);
        at += length;
    }
    if (!dib) return ps::fail(0u, ERROR_INVALID_DATA);
    // The destination origin, source origin and source size sit side by side; the destination size
    // comes after the usage and raster operation, at 72 and 76.
    const int32_t values[] = {static_cast<int32_t>(ps::le32(dib + 24)), static_cast<int32_t>(ps::le32(dib + 28)),
                              static_cast<int32_t>(ps::le32(dib + 32)), static_cast<int32_t>(ps::le32(dib + 36)),
                              static_cast<int32_t>(ps::le32(dib + 40)), static_cast<int32_t>(ps::le32(dib + 44)),
                              static_cast<int32_t>(ps::le32(dib + 72)), static_cast<int32_t>(ps::le32(dib + 76))};
    // The 16-bit coordinates of a Windows metafile.
    for (int32_t v : values)
        if (v < 0 || v > 32767) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    const auto [xDest, yDest, xSrc, ySrc, cxSrc, cySrc, cxDest, cyDest] =
        std::array<int32_t, 8>{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
    // The far edges are written as 16-bit fields as well. Both terms are at most 32767 by now, so
    // the sums cannot overflow.
    if (xDest + cxDest > 32767 || yDest + cyDest > 32767) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    const uint32_t packedBytes = ps::le32(dib + 52) + ps::le32(dib + 60);
    // Windows metafile sizes count 16-bit words, and the added 1 rounds an odd byte count up: 28
    // fixed bytes and 1065 packed ones make 547 words.
    const uint32_t stretchWords = (ps::gdi::wmf::kStretchDIBFixed + packedBytes + 1) / 2;
    // The 4, 5, 5 and 3 are the words of the map mode, window origin, window extent and end
    // records below; a change to those has to be made here too.
    const uint32_t totalWords = ps::gdi::wmf::kHeaderSize / 2 + 4 + 5 + 5 + stretchWords + 3;
    const UINT needed = ps::gdi::wmf::kPlaceableSize + totalWords * 2;
    // A null buffer asks for the size. The checks above have already run, so an EMF that cannot be
    // converted fails on this call too.
    if (!pData16) return needed;
    if (cbData16 < needed) return ps::fail(0u, ERROR_INSUFFICIENT_BUFFER);

    // The reference device's pixels per inch: the units of the placeable header's box.
    const uint32_t devicePx = ps::le32(p + 72), deviceMm = ps::le32(p + 80);
    // Rounded to the nearest: 1920 pixels over 508 mm give (487680 + 2540) / 5080 = 96. A missing
    // width in millimetres falls back to 96.
    const uint32_t inch = deviceMm ? std::clamp<uint32_t>((devicePx * 254 + deviceMm * 5) / (deviceMm * 10), 1, 32767) : 96;
    Bytes out;
    out.u32(ps::gdi::wmf::kPlaceableKey);
    out.u16(0);
    out.u16(static_cast<uint32_t>(xDest));
    out.u16(static_cast<uint32_t>(yDest));
    out.u16(static_cast<uint32_t>(xDest + cxDest));
    out.u16(static_cast<uint32_t>(yDest + cyDest));
    out.u16(inch);
    out.u32(0);
    uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it, so it can only be worked out once they
    // are all written.
    for (size_t i = 0; i < 20; i += 2) checksum ^= ps::le16(out.data.data() + i);
    out.u16(checksum);
    out.u16(1);  // in memory
    out.u16(ps::gdi::wmf::kHeaderSize / 2);
    out.u16(0x0300);
    out.u32(totalWords);
    out.u16(0);
    // The largest record in words. That is always the DIB record, which holds at least a 40-byte
    // header.
    out.u32(stretchWords);
    out.u16(0);
    out.u32(4);
    out.u16(ps::gdi::wmf::kSetMapMode);
    out.u16(static_cast<uint32_t>(iMapMode));
    out.u32(5);
    out.u16(ps::gdi::wmf::kSetWindowOrg);
    out.u16(0);
    out.u16(0);
    out.u32(5);
    out.u16(ps::gdi::wmf::kSetWindowExt);
    // Windows metafile parameters go in reverse order, so y comes before x here, and in the DIB
    // record heights before widths and the source before the destination.
    out.u16(static_cast<uint32_t>(yDest + cyDest));
    out.u16(static_cast<uint32_t>(xDest + cxDest));
    out.u32(stretchWords);
    out.u16(ps::gdi::wmf::kStretchDIB);
    out.u32(ps::le32(dib + 68));  // raster operation
    out.u16(ps::le32(dib + 64));  // colour usage
    out.u16(static_cast<uint32_t>(cySrc));
    out.u16(static_cast<uint32_t>(cxSrc));
    out.u16(static_cast<uint32_t>(ySrc));
    out.u16(static_cast<uint32_t>(xSrc));
    out.u16(static_cast<uint32_t>(cyDest));
    out.u16(static_cast<uint32_t>(cxDest));
    out.u16(static_cast<uint32_t>(yDest));
    out.u16(static_cast<uint32_t>(xDest));
    const uint8_t* packed = dib + ps::le32(dib + 48);
    out.data.insert(out.data.end(), packed, packed + packedBytes);
    // The padding byte that the rounding in stretchWords counted.
    if (packedBytes % 2) out.data.push_back(0);
    out.u32(3);
    out.u16(ps::gdi::wmf::kEof);
    std::memcpy(pData16, out.data.data(), out.data.size());
    // Equal to needed, which is what the buffer size was tested against.
    return static_cast<UINT>(out.data.size());
}

Graphics::Graphics(Image* image)
{
    if (!detail::started()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    // Null for a bitmap as well as for a null image; the status below tells the two apart.
    auto* metafile = dynamic_cast<Metafile*>(image);
    if (!metafile) {
        kChannel.fixme("Graphics: drawing into a bitmap is not written");
        status_ = image ? NotImplemented : InvalidParameter;
        return;
    }
    // Once a recording has ended it cannot be drawn into again.
    if (!metafile->recording_ || metafile->recording_->ended) {
        status_ = WrongState;
        return;
    }
    // A plain pointer that the destructor uses, so the metafile has to outlive this object. It
    // stays null after a failure, and the destructor then does nothing.
    metafile_ = metafile;
}

Graphics::~Graphics()
{
    // The draws reach the file here, so a failed write shows in the metafile's status and not in
    // that of any DrawImage.
    if (metafile_ && !metafile_->recording_->end()) metafile_->status_ = Win32Error;
}

namespace detail {

// One DrawImage into a recording metafile: an EMR_STRETCHDIBITS of the whole bitmap.
Status recordDrawImage(Recording& recording, Image& image, const Rect& dest, INT srcx, INT srcy, INT srcwidth,
                       INT srcheight)
{
    PackedDib dib;
    if (!packDib(image, dib)) return InvalidParameter;
    const uint32_t offInfo = ps::gdi::emf::kStretchDIBitsSize;
    const auto infoBytes = static_cast<uint32_t>(dib.info.size());
    const auto bitBytes = static_cast<uint32_t>(dib.bits.size());
    // Inclusive edges: X = 10 with a width of 100 ends at 109.
    const RECT bounds{dest.X, dest.Y, dest.X + dest.Width - 1, dest.Y + dest.Height - 1};
    Bytes out;
    out.u32(ps::gdi::emf::kStretchDIBits);
    // The header with its palette and the padded rows are both multiples of 4 bytes, so the record
    // needs no padding to meet the length test in EmfToWmfBits.
    out.u32(offInfo + infoBytes + bitBytes);
    rect(out, bounds);
    out.i32(dest.X);
    out.i32(dest.Y);
    // The source rectangle is only noted: the whole bitmap is stored however small the part drawn.
    out.i32(srcx);
    out.i32(srcy);
    out.i32(srcwidth);
    out.i32(srcheight);
    out.u32(offInfo);
    out.u32(infoBytes);
    out.u32(offInfo + infoBytes);
    out.u32(bitBytes);
    out.u32(DIB_RGB_COLORS);
    out.u32(SRCCOPY);
    out.i32(dest.Width);
    out.i32(dest.Height);
    out.append(dib.info);
    out.append(dib.bits);
    recording.records.push_back(std::move(out.data));
    // A right edge left of the left one marks bounds nothing has been added to, so the first draw
    // replaces them; later draws widen them.
    if (recording.bounds.right < recording.bounds.left) {
        recording.bounds = bounds;
    } else {
        recording.bounds.left = std::min(recording.bounds.left, bounds.left);
        recording.bounds.top = std::min(recording.bounds.top, bounds.top);
        recording.bounds.right = std::max(recording.bounds.right, bounds.right);
        recording.bounds.bottom = std::max(recording.bounds.bottom, bounds.bottom);
    }
    return Ok;
}

}  // namespace detail

}  // namespace Gdiplus
