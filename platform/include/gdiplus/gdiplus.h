// A GDI+ subset: bitmaps from streams and bitmap resources, drawn alpha-blended onto a DC with an
// optional gamma.
#pragma once

#include <cstddef>
#include <memory>

#include "base/types.h"
#include "gdi/gdi.h"
#include "ole/objbase.h"

namespace ps::ole {
struct DecodedPicture;
}

namespace Gdiplus {

namespace detail {
class StreamBmp;
}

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

// A 5 x 5 colour matrix (rows: red, green, blue, alpha, offset), applied to a row vector of a pixel.
struct ColorMatrix {
    REAL m[5][5];
};
static_assert(sizeof(ColorMatrix) == 100);
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

// Colour adjustments for DrawImage: gamma, and a colour matrix of which only the identity is drawn (any
// other makes DrawImage answer NotImplemented).
class ImageAttributes {
public:
    // Null is refused.
    Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    // Whether the colours come out as they go in (no matrix, or the identity).
    bool identityColours() const { return identity_; }
    // Each colour channel v becomes 255 × (v / 255)^gamma; alpha is unchanged. A gamma not above 0
    // is refused.
    Status SetGamma(REAL gamma, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearGamma(ColorAdjustType type = ColorAdjustTypeDefault);
    REAL gamma() const { return gamma_; }

private:
    REAL gamma_ = 1.0f;
    bool identity_ = true;
};

// An encoder as GetImageEncoders lists it; the texts live in GDI+'s own table.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};
static_assert(sizeof(ImageCodecInfo) == 104);

// Pixel formats as the bitmap's source recorded them (a BMP's bit count); decoded pixels are ARGB.
using PixelFormat = INT;
inline constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
inline constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

// Encoder parameters: only the JPEG quality (one long, 0 to 100) is read.
inline constexpr GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
enum EncoderParameterValueType { EncoderParameterValueTypeLong = 4 };
struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};
static_assert(sizeof(EncoderParameter) == 32 && offsetof(EncoderParameter, Value) == 24);

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    UINT GetWidth();
    UINT GetHeight();
    // Dots per inch as the file recorded them (96 when it did not).
    REAL GetHorizontalResolution() const { return dpiX_; }
    REAL GetVerticalResolution() const { return dpiY_; }
    Status GetLastStatus() const { return status_; }
    PixelFormat GetPixelFormat() const { return pixelFormat_; }
    // The decoded pixels; a bitmap left in its stream is decoded here, on first use.
    const ps::ole::DecodedPicture* pixels() const;
    // Writes the image with the encoder `clsid` names, with the resolution: "image/png" 8-bit RGB (RGBA
    // when a pixel is not opaque); "image/bmp" 1, 8 (greys) or 24 bits by the pixel format; "image/jpeg"
    // (libjpeg) three components whatever the format, at EncoderQuality (75 by default);
    // "image/gif" (giflib) a fixed palette of a 6 x 6 x 6 colour cube and 40 greys; "image/tiff"
    // (libtiff) LZW RGB, or min-is-black grey for the indexed formats.
    Status Save(const WCHAR* filename, const CLSID* clsid, const EncoderParameters* params = nullptr);

protected:
    Image();
    mutable std::unique_ptr<ps::ole::DecodedPicture> picture_;
    std::unique_ptr<detail::StreamBmp> streamBmp_;  // a 24-bit BMP read from its stream as needed
    Status status_ = Ok;
    REAL dpiX_ = 96.0f;
    REAL dpiY_ = 96.0f;
    PixelFormat pixelFormat_ = PixelFormat32bppARGB;
};

class Bitmap : public Image {
public:
    // PNG, BMP, GIF or JPEG bytes from the stream's position to its end, with a BMP's resolution and
    // pixel format (a bottom-up or top-down one). Failure shows in GetLastStatus (UnknownImageFormat for
    // bytes of no known format). An uncompressed 24-bit BMP stays in the stream, which the bitmap keeps
    // referenced and which must not change while the bitmap lives, as on the platform: the JPEG encoder
    // takes its rows from there, and the pixels are decoded only when something else needs them.
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A bitmap resource (RT_BITMAP) of the module.
    Bitmap(HINSTANCE module, const WCHAR* bitmapName);
    // A BMP or JPEG file (a Windows path), with its resolution: the BMP's pixels per metre or the JFIF
    // density. The file is read whole and not kept open, so it may be overwritten at once.
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromResource(HINSTANCE module, const WCHAR* bitmapName);
};

enum EmfType { EmfTypeEmfOnly = 3, EmfTypeEmfPlusOnly = 4, EmfTypeEmfPlusDual = 5 };
enum EmfToWmfBitsFlags {
    EmfToWmfBitsFlagsDefault = 0,
    EmfToWmfBitsFlagsEmbedEmf = 1,
    EmfToWmfBitsFlagsIncludePlaceable = 2,
    EmfToWmfBitsFlagsNoXORClip = 4,
};

namespace detail {
struct Recording;
}

// A metafile being recorded into a file: a Graphics made on it records each DrawImage of a bitmap as one
// EMR_STRETCHDIBITS (the bitmap's own 1, 8 or 24 bits), and the file (header, those records, EMR_EOF) is
// written when that Graphics is deleted. Every EmfType writes the same plain EMF records; no EMF+ comment
// records are written.
class Metafile : public Image {
public:
    // Creates the file at once (its failure shows in GetLastStatus: Win32Error with the last error set).
    // The reference DC gives the device size and resolution the frame is measured in.
    Metafile(const WCHAR* fileName, HDC referenceHdc, EmfType type = EmfTypeEmfPlusDual,
             const WCHAR* description = nullptr);
    ~Metafile() override;
    // After the recording: a handle owning the metafile's bytes (DeleteEnhMetaFile frees it); null before.
    HENHMETAFILE GetHENHMETAFILE();
    // A Windows metafile of the EMF's one stretched DIB: META_SETMAPMODE (iMapMode), the window's origin
    // and extent, META_STRETCHDIB and META_EOF, after a placeable header (the reference device's pixels
    // per inch) whatever the flags; EmbedEmf is taken and no copy of the EMF is embedded. Returns the size; with a buffer of
    // at least that size also the bytes. 0 for a handle that is no such EMF, or a page past 32,767 pixels.
    static UINT EmfToWmfBits(HENHMETAFILE hemf, UINT cbData16, LPBYTE pData16, INT iMapMode = MM_ANISOTROPIC,
                             INT eFlags = EmfToWmfBitsFlagsDefault);

private:
    friend class Graphics;
    std::unique_ptr<detail::Recording> recording_;
};

class Graphics {
public:
    explicit Graphics(HDC hdc);
    // Drawing into a metafile being recorded; any other image is refused (NotImplemented).
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* callbackData = nullptr);
    Status GetLastStatus() const { return status_; }

private:
    HDC hdc_ = nullptr;
    Metafile* metafile_ = nullptr;
    Status status_ = Ok;
};

}  // namespace Gdiplus

extern "C" {
// Starting and ending GDI+; every object needs a started GDI+ (GdiplusNotInitialized otherwise).
Gdiplus::Status GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);
}

namespace Gdiplus {
// The encoders: one, "image/png".
Status GetImageEncodersSize(UINT* count, UINT* size);
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
}
