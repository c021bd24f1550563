// OleLoadPicture and the still picture it makes: decoded once, drawn by alpha blending.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "ole/olectl.h"
#include "ole/picture_bitmap.h"

namespace {

using ps::ole::DecodedPicture;

// HIMETRIC at the 96-dpi screen: pixels × 2540 / 96, rounded.
LONG toHimetric(int pixels) { return static_cast<LONG>(std::lround(pixels * 2540.0 / 96.0)); }

// Holds the decoded pixels for its whole life and needs neither the stream nor the file again.
// Sizes are reported in HIMETRIC, and Render maps a HIMETRIC source rectangle back to pixels.
class StillPicture final : public ps::com::Object<IPicture, IID_IPicture> {
public:
    explicit StillPicture(DecodedPicture decoded) : picture_(std::move(decoded)) {}

    HRESULT get_Type(SHORT* type) override
    {
        if (!type)
            return E_POINTER;
        *type = PICTYPE_BITMAP;
        return S_OK;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override
    {
        if (!width)
            return E_POINTER;
        *width = toHimetric(picture_.width);
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override
    {
        if (!height)
            return E_POINTER;
        *height = toHimetric(picture_.height);
        return S_OK;
    }

    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT*) override
    {
        if (!hdc || cxSrc == 0 || cySrc == 0)
            return E_INVALIDARG;
        // The source in pixels: HIMETRIC y runs up from the picture's bottom edge.
        double sx = picture_.width / static_cast<double>(toHimetric(picture_.width));
        // Uses the rounded height that get_Height reports, so a caller passing that value back
        // hits the picture's edge exactly. For 2 pixels the height is 53; ySrc 53 with cySrc -53
        // gives top 2 - 2 = 0 and bottom 2 - 0 = 2, the upright picture.
        double sy = picture_.height / static_cast<double>(toHimetric(picture_.height));
        int left = static_cast<int>(std::lround(xSrc * sx));
        int right = static_cast<int>(std::lround((xSrc + cxSrc) * sx));
        int top = picture_.height - static_cast<int>(std::lround(ySrc * sy));
        int bottom = picture_.height - static_cast<int>(std::lround((ySrc + cySrc) * sy));
        HDC memory = CreateCompatibleDC(hdc);
        HBITMAP bitmap = ps::ole::pictureBitmap(picture_);
        // Either of the two may have failed alone, so the other is released before returning.
        if (!memory || !bitmap) {
            if (memory)
                DeleteDC(memory);
            if (bitmap)
                DeleteObject(bitmap);
            return E_OUTOFMEMORY;
        }
        HGDIOBJ old = SelectObject(memory, bitmap);
        // AC_SRC_ALPHA takes colours already multiplied by their alpha. The constant 255 adds no
        // further fading.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // A source given bottom-up (the flipped form) mirrors the target instead.
        if (bottom < top) {
            std::swap(top, bottom);
            // Moves y to the far edge and turns the height round. With y 10 and cy 20 the target
            // becomes y 30, cy -20, which drawFlipped fills from row 29 up to row 10. If cy was
            // already negative, the two flips cancel and the picture is drawn upright.
            y += cy;
            cy = -cy;
        }
        BOOL ok = drawFlipped(hdc, x, y, cx, cy, memory, left, top, right - left, bottom - top, blend);
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return ok ? S_OK : E_FAIL;
    }

private:
    ~StillPicture() = default;

    // AlphaBlend takes no negative extents: a flipped target is drawn row by row, bottom row first.
    static BOOL drawFlipped(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, HDC memory, int sl, int st, int sw, int sh,
                            BLENDFUNCTION blend)
    {
        if (cy >= 0)
            return AlphaBlend(hdc, x, y, cx, cy, memory, sl, st, sw, sh, blend);
        int rows = -cy;
        BOOL ok = TRUE;
        for (int r = 0; r < rows && ok; ++r) {
            // Scales by picking one source row for each target row: 2 source rows over 4 target
            // rows gives 0, 0, 1, 1. The product is taken in 64 bits so that tall pictures do not
            // overflow.
            int sr = st + static_cast<int>((static_cast<long long>(r) * sh) / rows);
            ok = AlphaBlend(hdc, x, y - 1 - r, cx, 1, memory, sl, sr, sw, 1, blend);
        }
        return ok;
    }

    // One 0xAARRGGBB word per pixel, top row first.
    DecodedPicture picture_;
};

// The pictures OleLoadPicture reads; PNG is not among them.
constexpr std::array<ps::ole::PictureFormat, 3> kLoaderFormats{ps::ole::PictureFormat::Bmp, ps::ole::PictureFormat::Gif,
                                                               ps::ole::PictureFormat::Jpeg};

}  // namespace

// Reads from the stream's current position. A short read still succeeds, so the loop ends on a
// read of 0 bytes: 5000 bytes arrive as 4096, 904 and 0. A failing Read ends it too, and the bytes
// gathered so far are returned.
std::vector<uint8_t> ps::ole::readToEnd(IStream* stream)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

// Copies the pixels into a new 32-bit DIB, which the caller must release with DeleteObject. The
// pointer returned through bits leads into that DIB and is valid only as long as the bitmap is.
HBITMAP ps::ole::pictureBitmap(const DecodedPicture& picture, uint32_t** bits)
{
    void* words = nullptr;
    HBITMAP bitmap = ps::gdi::createDib32(picture.width, picture.height, &words);
    if (bitmap && !words) {
        DeleteObject(bitmap);
        return nullptr;
    }
    if (bitmap)
        std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<uint32_t*>(words));
    if (bits)
        *bits = static_cast<uint32_t*>(words);
    return bitmap;
}

// A positive size reads at most that many bytes; zero or a negative one reads to the stream's end.
// The picture pointer is cleared before the other checks, so it is null after each failure that
// follows. On success the caller owns the new picture and must release it.
extern "C" HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID riid, void** picture)
{
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!stream)
        return E_POINTER;
    if (!(riid == IID_IPicture || riid == IID_IUnknown))
        return E_NOINTERFACE;
    std::vector<uint8_t> bytes;
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        ULONG got = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(size), &got);
        // The stream may hold fewer bytes than size claims; the decoder must see only those that
        // arrived.
        bytes.resize(got);
    } else {
        bytes = ps::ole::readToEnd(stream);
    }
    DecodedPicture decoded = ps::ole::decodePicture(bytes, kLoaderFormats);
    if (!decoded.ok())
        return CTL_E_INVALIDPICTURE;
    *picture = static_cast<IPicture*>(new StillPicture(std::move(decoded)));
    return S_OK;
}
