// GDI+ bitmaps from BMP and JPEG files with their resolution, the encoder list, and saving through the encoders.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "fs/paths.h"
#include "gdiplus/gdiplus.h"
#include "ole/decoded_picture.h"
#include "encoders.h"
#include "started.h"

namespace Gdiplus {
namespace {

// Opens BMP and JPEG files as bitmaps, lists the encoders and saves images through them. Save
// checks its arguments and the encoder's CLSID, fills an EncodeJob and passes it to one writer;
// PNG is written here with libpng, the rest through encoders.h. A BMP still in its stream goes to
// the JPEG writer undecoded, while the other writers need pixels() first. Callers ask
// GetImageEncodersSize before GetImageEncoders, which insists on the same count. The CLSIDs in
// kEncoders and those tested in Save have to change together.
constexpr CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngFormat = {0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr BYTE kPngMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr CLSID kBmpEncoder = {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr CLSID kGifEncoder = {0x557CF402, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr CLSID kTiffEncoder = {0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kBmpFormat = {0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr GUID kJpegFormat = {0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr GUID kGifFormat = {0xB96B3CB0, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr GUID kTiffFormat = {0xB96B3CB1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr BYTE kBmpSignature[2] = {'B', 'M'};
constexpr BYTE kJpegSignature[2] = {0xFF, 0xD8};
constexpr BYTE kGifSignature[6] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr BYTE kTiffSignature[4] = {'I', 'I', 0x2A, 0x00};
// Shared by signatures of 2, 4 and 6 bytes; the length in each table entry says how much of it
// counts.
constexpr BYTE kMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The codec's own default JPEG quality when the caller names none.
constexpr int kDefaultJpegQuality = 75;

// Entries point at the arrays above and at literals, so those need static lifetime. The number
// before each signature is its length and has to match the array.
const ImageCodecInfo kEncoders[] = {
    {kBmpEncoder, kBmpFormat, u"Built-in BMP Codec", nullptr, u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", 0x10007, 1,
     1, 2, kBmpSignature, kMask},
    {kJpegEncoder, kJpegFormat, u"Built-in JPEG Codec", nullptr, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg",
     0x10007, 1, 1, 2, kJpegSignature, kMask},
    {kGifEncoder, kGifFormat, u"Built-in GIF Codec", nullptr, u"GIF", u"*.GIF", u"image/gif", 0x10007, 1, 1, 6,
     kGifSignature, kMask},
    {kTiffEncoder, kTiffFormat, u"Built-in TIFF Codec", nullptr, u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", 0x10007, 1,
     1, 4, kTiffSignature, kMask},
    {kPngEncoder, kPngFormat, u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png", 0x10007, 1, 1, 8,
     kPngSignature, kPngMask},
};

// The first usable quality entry wins. One with another type, no values or a null pointer is
// passed over, so it ends in the default of 75 unless a later entry fits.
int jpegQuality(const EncoderParameters* params)
{
    if (!params) return kDefaultJpegQuality;
    for (UINT i = 0; i < params->Count; ++i) {
        const EncoderParameter& p = params->Parameter[i];
        if (p.Guid == EncoderQuality && p.NumberOfValues >= 1 && p.Type == EncoderParameterValueTypeLong && p.Value)
            return static_cast<int>(*static_cast<const ULONG*>(p.Value));
    }
    return kDefaultJpegQuality;
}

struct FileCloser {
    // Needs no null test, since unique_ptr does not call its deleter for a null pointer.
    void operator()(FILE* f) const { std::fclose(f); }
};

// Borrows the picture and the row buffer from writePng. The buffer lives there because a longjmp
// out of libpng would skip the destructor of a vector held in encodePng.
struct PngJob {
    const ps::ole::DecodedPicture* picture;
    bool opaque;
    png_uint_32 ppmX, ppmY;
    std::vector<png_byte>* row;
};

// The libpng calls, apart so that nothing of this frame changes between setjmp and a longjmp.
bool encodePng(png_structp png, png_infop info, FILE* file, const PngJob* job)
{
    // A libpng error jumps back to this point, so it has to come before the other png calls.
    // writePng still frees both structs afterwards.
    if (setjmp(png_jmpbuf(png))) return false;
    const ps::ole::DecodedPicture& picture = *job->picture;
    const int channels = job->opaque ? 3 : 4;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 job->opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, job->ppmX, job->ppmY, PNG_RESOLUTION_METER);
    // Writes out the header and resolution set above, so both have to be set by now, and the rows
    // can only follow it.
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = source[x];
            const uint32_t a = p >> 24;
            // Undoes the premultiplication with rounding: colour 50 at alpha 100 gives (12750 +
            // 50) / 100 = 128. At alpha 255 the colour comes back unchanged, and at alpha 0 it is
            // 0 without a division.
            auto unpremultiply = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            png_byte* out = job->row->data() + static_cast<size_t>(x) * channels;
            out[0] = static_cast<png_byte>(unpremultiply((p >> 16) & 0xFF));
            out[1] = static_cast<png_byte>(unpremultiply((p >> 8) & 0xFF));
            out[2] = static_cast<png_byte>(unpremultiply(p & 0xFF));
            if (channels == 4) out[3] = static_cast<png_byte>(a);
        }
        png_write_row(png, job->row->data());
    }
    png_write_end(png, nullptr);
    return true;
}

bool writePng(const ps::ole::DecodedPicture& picture, float dpiX, float dpiY, const std::filesystem::path& host)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(host.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed png leaves info null too, so one test covers both; the destroy call frees png when
    // only info failed.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    bool opaque = true;
    // A single pixel with alpha below 255 switches the whole file to four channels; otherwise
    // alpha is dropped and the row buffer needs three bytes a pixel.
    for (uint32_t p : picture.pixels) opaque = opaque && (p >> 24) == 0xFF;
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * (opaque ? 3 : 4));
    // PNG stores pixels per metre and an inch is 0.0254 m: 96 dpi gives 3779.5, rounded to 3780.
    const PngJob job{&picture, opaque, static_cast<png_uint_32>(std::lround(dpiX / 0.0254)),
                     static_cast<png_uint_32>(std::lround(dpiY / 0.0254)), &row};
    const bool written = encodePng(png, info, file.get(), &job);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out a failed disk write while it can still be reported; FileCloser
    // drops the result of fclose.
    return written && std::fflush(file.get()) == 0;
}

}  // namespace

Bitmap::Bitmap(const WCHAR* filename, BOOL)
{
    if (!detail::started()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    auto host = filename ? ps::fs::toHostPath(filename) : std::nullopt;
    // A name that is null or has no host path becomes an empty path, which fails to open, so the
    // test below catches it along with a missing file.
    std::ifstream in(host ? *host : std::filesystem::path(), std::ios::binary);
    if (!in) {
        status_ = filename ? FileNotFound : InvalidParameter;
        return;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr ps::ole::PictureFormat kFileFormats[] = {ps::ole::PictureFormat::Bmp,
                                                              ps::ole::PictureFormat::Jpeg};
    auto decoded = std::make_unique<ps::ole::DecodedPicture>(ps::ole::decodePicture(bytes, kFileFormats));
    if (!decoded->ok()) {
        status_ = ps::ole::sniffFormat(bytes) == ps::ole::PictureFormat::Unknown ? UnknownImageFormat : GenericError;
        return;
    }
    detail::fileResolution(bytes, dpiX_, dpiY_);
    pixelFormat_ = detail::filePixelFormat(bytes);
    picture_ = std::move(decoded);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }

Status Image::Save(const WCHAR* filename, const CLSID* clsid, const EncoderParameters* params)
{
    // An image whose load failed has neither source and is refused here.
    if ((!picture_ && !streamBmp_) || !filename || !clsid) return InvalidParameter;
    auto host = ps::fs::toHostPath(filename);
    if (!host) return InvalidParameter;
    // Tested before any decoding or writing, so an unknown encoder leaves an existing target file
    // untouched. It also lets the final else below stand for TIFF.
    if (*clsid != kPngEncoder && *clsid != kBmpEncoder && *clsid != kJpegEncoder && *clsid != kGifEncoder &&
        *clsid != kTiffEncoder)
        return UnknownImageFormat;
    detail::EncodeJob job{nullptr, pixelFormat_, dpiX_, dpiY_, jpegQuality(params)};
    // Taken even if pixels() has already decoded the picture, as the rows can come straight from
    // the stream.
    if (*clsid == kJpegEncoder && streamBmp_) {
        job.bmp = streamBmp_.get();
        return detail::writeJpeg(job, *host) ? Ok : Win32Error;
    }
    // May decode the stream now; a null means that failed, since an image with no source was
    // refused above.
    job.picture = pixels();
    if (!job.picture) return GenericError;
    bool written;
    if (*clsid == kPngEncoder) written = writePng(*job.picture, dpiX_, dpiY_, *host);
    else if (*clsid == kBmpEncoder) written = detail::writeBmp(job, *host);
    else if (*clsid == kJpegEncoder) written = detail::writeJpeg(job, *host);
    else if (*clsid == kGifEncoder) written = detail::writeGif(job, *host);
    else written = detail::writeTiff(job, *host);
    return written ? Ok : Win32Error;
}

Status GetImageEncodersSize(UINT* count, UINT* size)
{
    // The size is in bytes and covers the whole table, so it is what the caller allocates.
    if (!count || !size) return InvalidParameter;
    *count = std::size(kEncoders);
    *size = sizeof kEncoders;
    return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    // The count has to match exactly, while a larger buffer is accepted.
    if (!encoders || count != std::size(kEncoders) || size < sizeof kEncoders) return InvalidParameter;
    // Copies the pointers, not what they point to: names and signatures stay in static storage and
    // are not the caller's to free.
    std::memcpy(encoders, kEncoders, sizeof kEncoders);
    return Ok;
}

}  // namespace Gdiplus
