// GDI+ bitmaps from BMP and JPEG files with their resolution, the encoder list, and saving as PNG.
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
#include "started.h"

namespace Gdiplus {
namespace {

constexpr CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngFormat = {0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2B}};
constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr BYTE kPngMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

const ImageCodecInfo kEncoders[] = {
    {kPngEncoder, kPngFormat, u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png", 0x10007, 1, 1, 8,
     kPngSignature, kPngMask},
};

// The resolution a BMP's header or a JPEG's JFIF segment records, in dots per inch; none when absent.
bool fileResolution(const std::vector<uint8_t>& bytes, float& dpiX, float& dpiY)
{
    if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M') {
        const auto x = static_cast<int32_t>(ps::le32(bytes.data() + 38));
        const auto y = static_cast<int32_t>(ps::le32(bytes.data() + 42));
        if (x <= 0 || y <= 0) return false;
        dpiX = static_cast<float>(x * 0.0254);
        dpiY = static_cast<float>(y * 0.0254);
        return true;
    }
    // JFIF: SOI, then an APP0 segment "JFIF\0" with units (1 per inch, 2 per cm) and the densities.
    if (bytes.size() >= 20 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] == 0xE0 &&
        std::memcmp(bytes.data() + 6, "JFIF", 5) == 0) {
        const uint8_t units = bytes[13];
        const float x = ps::be16(bytes.data() + 14), y = ps::be16(bytes.data() + 16);
        if (units == 0 || x == 0 || y == 0) return false;
        dpiX = units == 2 ? x * 2.54f : x;
        dpiY = units == 2 ? y * 2.54f : y;
        return true;
    }
    return false;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct PngJob {
    const ps::ole::DecodedPicture* picture;
    bool opaque;
    png_uint_32 ppmX, ppmY;
    std::vector<png_byte>* row;
};

// The libpng calls, apart so that nothing of this frame changes between setjmp and a longjmp.
bool encodePng(png_structp png, png_infop info, FILE* file, const PngJob* job)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const ps::ole::DecodedPicture& picture = *job->picture;
    const int channels = job->opaque ? 3 : 4;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 job->opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, job->ppmX, job->ppmY, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = source[x];
            const uint32_t a = p >> 24;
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
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    bool opaque = true;
    for (uint32_t p : picture.pixels) opaque = opaque && (p >> 24) == 0xFF;
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * (opaque ? 3 : 4));
    const PngJob job{&picture, opaque, static_cast<png_uint_32>(std::lround(dpiX / 0.0254)),
                     static_cast<png_uint_32>(std::lround(dpiY / 0.0254)), &row};
    const bool written = encodePng(png, info, file.get(), &job);
    png_destroy_write_struct(&png, &info);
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
    std::ifstream in(host ? *host : std::filesystem::path(), std::ios::binary);
    if (!in) {
        status_ = filename ? FileNotFound : InvalidParameter;
        return;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr ps::ole::PictureFormat kFileFormats[] = {ps::ole::PictureFormat::Bmp,
                                                              ps::ole::PictureFormat::Jpeg};
    auto decoded = std::make_unique<ps::ole::DecodedPicture>(ps::ole::decodePicture(bytes, kFileFormats));
    if (!decoded->ok()) {
        status_ = ps::ole::sniffFormat(bytes) == ps::ole::PictureFormat::Unknown ? UnknownImageFormat : GenericError;
        return;
    }
    fileResolution(bytes, dpiX_, dpiY_);
    picture_ = std::move(decoded);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }

Status Image::Save(const WCHAR* filename, const CLSID* clsid, const EncoderParameters*)
{
    if (!picture_ || !filename || !clsid) return InvalidParameter;
    if (std::memcmp(clsid, &kPngEncoder, sizeof kPngEncoder) != 0) return UnknownImageFormat;
    auto host = ps::fs::toHostPath(filename);
    if (!host) return InvalidParameter;
    return writePng(*picture_, dpiX_, dpiY_, *host) ? Ok : Win32Error;
}

Status GetImageEncodersSize(UINT* count, UINT* size)
{
    if (!count || !size) return InvalidParameter;
    *count = std::size(kEncoders);
    *size = sizeof kEncoders;
    return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    if (!encoders || count != std::size(kEncoders) || size < sizeof kEncoders) return InvalidParameter;
    std::memcpy(encoders, kEncoders, sizeof kEncoders);
    return Ok;
}

}  // namespace Gdiplus
