// A GDI+ subset: bitmaps from streams and bitmap resources, drawn alpha-blended onto a DC with an
// optional gamma.
#pragma once

#include <memory>

#include "base/types.h"
#include "gdi/gdi.h"
#include "ole/objbase.h"

namespace ps::ole {
struct DecodedPicture;
}

namespace Gdiplus {

using REAL = float;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    GdiplusNotInitialized = 18,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct Rect {
    INT X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

// Colour adjustments for DrawImage; only gamma is kept.
class ImageAttributes {
public:
    // Each colour channel v becomes 255 × (v / 255)^gamma; alpha is unchanged. A gamma not above 0
    // is refused.
    Status SetGamma(REAL gamma, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearGamma(ColorAdjustType type = ColorAdjustTypeDefault);
    REAL gamma() const { return gamma_; }

private:
    REAL gamma_ = 1.0f;
};

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    UINT GetWidth();
    UINT GetHeight();
    Status GetLastStatus() const { return status_; }
    const ps::ole::DecodedPicture* pixels() const { return picture_.get(); }

protected:
    Image() = default;
    std::unique_ptr<ps::ole::DecodedPicture> picture_;
    Status status_ = Ok;
};

class Bitmap : public Image {
public:
    // PNG, BMP, GIF or JPEG bytes from the stream's position to its end. Failure shows in
    // GetLastStatus (UnknownImageFormat for bytes of no known format).
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A bitmap resource (RT_BITMAP) of the module.
    Bitmap(HINSTANCE module, const WCHAR* bitmapName);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromResource(HINSTANCE module, const WCHAR* bitmapName);
};

class Graphics {
public:
    explicit Graphics(HDC hdc);
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* callbackData = nullptr);
    Status GetLastStatus() const { return status_; }

private:
    HDC hdc_;
    Status status_ = Ok;
};

}  // namespace Gdiplus

extern "C" {
// Starting and ending GDI+; every object needs a started GDI+ (GdiplusNotInitialized otherwise).
Gdiplus::Status GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);
}
