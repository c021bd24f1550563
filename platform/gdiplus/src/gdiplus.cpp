// The GDI+ subset: bitmaps decoded once, drawn by alpha blending through a 32-bit DIB section.
#include "gdiplus/gdiplus.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap.h"
#include "encoders.h"
#include "started.h"
#include "stream_bmp.h"
#include "module/resources.h"
#include "ole/picture_bitmap.h"

namespace Gdiplus {

namespace {

// Loads images from streams and bitmap resources and draws them to a device context. A Bitmap
// constructor keeps a 24-bit BMP in its stream or decodes at once into picture_, and pixels()
// decodes the kept kind when first asked. The shorter DrawImage overloads pass on to the longest,
// which records into an attached metafile or else blends through a temporary DIB. Failures stay in
// status_. Constructors refuse to work while g_started is zero, so GdiplusStartup has to come
// first.
std::atomic<int> g_started{0};

constexpr std::array<ps::ole::PictureFormat, 4> kStreamFormats{ps::ole::PictureFormat::Png, ps::ole::PictureFormat::Bmp,
                                                               ps::ole::PictureFormat::Gif, ps::ole::PictureFormat::Jpeg};

// A packed DIB resource as the BMP file it was made from: the 14-byte file header put back.
std::vector<uint8_t> bmpFileOf(const BYTE* dib, DWORD size)
{
    std::vector<uint8_t> file;
    // An empty result means the resource is too short for the header copied next.
    if (size < sizeof(BITMAPINFOHEADER))
        return file;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // Counted from the start of the file, so the 14 bytes are added: a dibHeaderBytes result of
    // 1064 gives 1078.
    size_t offBits = 14 + ps::gdi::dibHeaderBytes(h);
    size_t total = 14 + size_t{size};
    // The new bytes are zero, which leaves the reserved fields at 6 to 9 correct without a write.
    file.resize(14);
    // Stores the low byte first whatever the host's order: 1078, or 0x436, becomes 36 04 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(total));
    put32(10, static_cast<uint32_t>(offBits));
    file.insert(file.end(), dib, dib + size);
    return file;
}

// Scales to 0..1, raises to the power and scales back. 0 and 255 stay put for any positive gamma;
// 128 with gamma 2 gives 64.
uint8_t gammaOf(uint32_t v, float gamma)
{
    return static_cast<uint8_t>(std::lround(255.0 * std::pow(v / 255.0, static_cast<double>(gamma))));
}

}  // namespace

bool detail::started() { return g_started.load() != 0; }

Status ImageAttributes::SetGamma(REAL gamma, ColorAdjustType)
{
    // Written as a negation so that a NaN is turned down as well.
    if (!(gamma > 0.0f))
        return InvalidParameter;
    gamma_ = gamma;
    return Ok;
}

Status ImageAttributes::ClearGamma(ColorAdjustType)
{
    // 1.0 is the value DrawImage tests for to skip the gamma pass.
    gamma_ = 1.0f;
    return Ok;
}

Image::Image() = default;
Image::~Image() = default;

UINT Image::GetWidth()
{
    // Answers from the stream's header, so asking for the size doesn't decode the pixels.
    if (streamBmp_) return static_cast<UINT>(streamBmp_->width());
    return picture_ ? static_cast<UINT>(picture_->width) : 0;
}

UINT Image::GetHeight()
{
    if (streamBmp_) return static_cast<UINT>(streamBmp_->height());
    return picture_ ? static_cast<UINT>(picture_->height) : 0;
}

const ps::ole::DecodedPicture* Image::pixels() const
{
    // A failed decode is not kept: the result is null and the next call tries again. streamBmp_
    // stays set after a successful one, so Save can still hand the stream to the JPEG encoder.
    if (!picture_ && streamBmp_) {
        auto decoded = std::make_unique<ps::ole::DecodedPicture>(ps::ole::decodeBmp(streamBmp_->readFile()));
        if (decoded->ok()) picture_ = std::move(decoded);
    }
    return picture_.get();
}

Bitmap::Bitmap(IStream* stream, BOOL)
{
    if (g_started.load() == 0) {
        status_ = GdiplusNotInitialized;
        return;
    }
    if (!stream) {
        status_ = InvalidParameter;
        return;
    }
    if (auto bmp = detail::StreamBmp::open(stream)) {
        detail::fileResolution(bmp->headers(), dpiX_, dpiY_);
        pixelFormat_ = PixelFormat24bppRGB;
        streamBmp_ = std::move(bmp);
        return;
    }
    std::vector<uint8_t> bytes = ps::ole::readToEnd(stream);
    auto decoded = std::make_unique<ps::ole::DecodedPicture>(ps::ole::decodePicture(bytes, kStreamFormats));
    if (!decoded->ok()) {
        // Data of a recognised format that would not decode is a GenericError; data of no
        // recognised format is an UnknownImageFormat.
        status_ = ps::ole::sniffFormat(bytes) == ps::ole::PictureFormat::Unknown ? UnknownImageFormat : GenericError;
        return;
    }
    detail::fileResolution(bytes, dpiX_, dpiY_);
    pixelFormat_ = detail::filePixelFormat(bytes);
    // Set last, so a failed load leaves picture_ null and the size reads as 0.
    picture_ = std::move(decoded);
}

Bitmap::Bitmap(HINSTANCE module, const WCHAR* bitmapName)
{
    if (g_started.load() == 0) {
        status_ = GdiplusNotInitialized;
        return;
    }
    // A null from one step carries through to dib, so the single test below covers a missing name
    // and a failed load alike.
    HRSRC found = FindResourceW(module, bitmapName, RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* dib = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!dib) {
        status_ = InvalidParameter;
        return;
    }
    std::vector<uint8_t> file = bmpFileOf(dib, SizeofResource(module, found));
    auto decoded = std::make_unique<ps::ole::DecodedPicture>(ps::ole::decodeBmp(file));
    if (!decoded->ok()) {
        status_ = GenericError;
        return;
    }
    picture_ = std::move(decoded);
}

// A failed load still returns an object, with the reason in its status; the caller owns it either
// way.
Bitmap* Bitmap::FromStream(IStream* stream, BOOL icm) { return new Bitmap(stream, icm); }
Bitmap* Bitmap::FromResource(HINSTANCE module, const WCHAR* bitmapName) { return new Bitmap(module, bitmapName); }

Graphics::Graphics(HDC hdc) : hdc_(hdc)
{
    if (g_started.load() == 0)
        status_ = GdiplusNotInitialized;
    else if (!hdc)
        status_ = InvalidParameter;
}

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (!image)
        return status_ = InvalidParameter;
    return DrawImage(image, x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height)
{
    if (!image)
        return status_ = InvalidParameter;
    return DrawImage(image, Rect(x, y, width, height), 0, 0, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit,
                           const ImageAttributes* attributes, void*, void*)
{
    // Only this status sticks; the others are replaced by the outcome of the next draw.
    if (status_ == GdiplusNotInitialized)
        return status_;
    if (attributes && !attributes->identityColours()) {
        // Only the identity is drawn; another matrix would come out unapplied.
        return status_ = NotImplemented;
    }
    // An empty destination is refused here, though the blending path lets zero through, because
    // the recorded bounds are inclusive and would end before they start.
    if (metafile_) {
        if (!image || dest.Width <= 0 || dest.Height <= 0 || srcwidth <= 0 || srcheight <= 0)
            return status_ = InvalidParameter;
        return status_ = detail::recordDrawImage(*metafile_->recording_, *image, dest, srcx, srcy, srcwidth, srcheight);
    }
    const ps::ole::DecodedPicture* picture = image ? image->pixels() : nullptr;
    if (!picture || dest.Width < 0 || dest.Height < 0 || srcwidth <= 0 || srcheight <= 0)
        return status_ = InvalidParameter;
    uint32_t* out = nullptr;
    HBITMAP bitmap = ps::ole::pictureBitmap(*picture, &out);
    if (!bitmap)
        return status_ = OutOfMemory;
    float gamma = attributes ? attributes->gamma() : 1.0f;
    // With gamma 1 the loop does not run and the bitmap stays as pictureBitmap made it.
    for (size_t i = 0; gamma != 1.0f && i < picture->pixels.size(); ++i) {
        uint32_t p = picture->pixels[i];
        uint32_t a = p >> 24;
        // Skipping transparent pixels also avoids dividing by zero below.
        if (a == 0)
            continue;
        // Gamma applies to the straight colours: undo the premultiplication, adjust, redo it.
        uint32_t v = a << 24;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t c = (p >> shift) & 0xFF;
            // With alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128; gamma 2 makes it
            // 64, and premultiplying again gives 32. The cap covers a stored colour larger than
            // its alpha.
            uint32_t straight = std::min<uint32_t>(255, (c * 255 + a / 2) / a);
            v |= ((gammaOf(straight, gamma) * a + 127) / 255) << shift;
        }
        out[i] = v;
    }
    HDC memory = CreateCompatibleDC(hdc_);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // AC_SRC_ALPHA expects premultiplied colours, which is why the loop above restores them; the
    // constant 255 leaves each pixel's own alpha in charge.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL ok = AlphaBlend(hdc_, dest.X, dest.Y, dest.Width, dest.Height, memory, srcx, srcy, srcwidth, srcheight, blend);
    // The bitmap has to leave the memory DC first, as GDI does not delete one that is still
    // selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return status_ = ok ? Ok : GenericError;
}

}  // namespace Gdiplus

extern "C" {

Gdiplus::Status GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input, void*)
{
    // The token handed out below is the new start count, so a successful start gives a nonzero
    // one.
    if (!token || !input)
        return Gdiplus::InvalidParameter;
    *token = static_cast<ULONG_PTR>(++Gdiplus::g_started);
    return Gdiplus::Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    // A zero token, as a caller may hold after a failed start, leaves the count alone; a nonzero
    // one lowers it by one, whatever its value.
    if (token)
        --Gdiplus::g_started;
}

}  // extern "C"
