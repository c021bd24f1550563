// The image encoders: BMP written here, JPEG through libjpeg, GIF through giflib and TIFF through libtiff.
#include "encoders.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "base/endian.h"
#include "stream_bmp.h"

namespace Gdiplus::detail {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

Rgb pixel(const ps::ole::DecodedPicture& picture, int x, int y)
{
    uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

// The grey level of an indexed page's pixel (its palette holds greys, so the three channels agree).
uint8_t grey(const ps::ole::DecodedPicture& picture, int x, int y)
{
    Rgb c = pixel(picture, x, y);
    return static_cast<uint8_t>((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000);
}

// One row of the picture into `row` (zeroed by the caller) at 1 bit per pixel (grey 128 and up set,
// first pixel in the high bit), 8 (grey) or 24, colour in blue-green-red order or red-green-blue.
void packRow(const ps::ole::DecodedPicture& picture, int y, int bits, bool bgr, uint8_t* row)
{
    for (int x = 0; x < picture.width; ++x) {
        if (bits == 1) {
            if (grey(picture, x, y) >= 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else if (bits == 8) {
            row[x] = grey(picture, x, y);
        } else {
            Rgb c = pixel(picture, x, y);
            row[3 * x] = bgr ? c.b : c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = bgr ? c.r : c.b;
        }
    }
}

uint32_t pixelsPerMetre(float dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool fileResolution(std::span<const uint8_t> bytes, float& dpiX, float& dpiY)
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

PixelFormat filePixelFormat(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') return PixelFormat32bppARGB;
    switch (ps::le16(bytes.data() + 28)) {
    case 1: return PixelFormat1bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    case 24: return PixelFormat24bppRGB;
    default: return PixelFormat32bppARGB;
    }
}

// ---- BMP: bottom-up rows, 1 bit (black, white), 8 bits (256 greys) or 24 bits by the source's format.
bool writeBmp(const EncodeJob& job, const std::filesystem::path& host)
{
    const auto& picture = *job.picture;
    const int bits = job.format == PixelFormat1bppIndexed ? 1 : job.format == PixelFormat8bppIndexed ? 8 : 24;
    const int entries = bits == 24 ? 0 : 1 << bits;
    const size_t stride = (static_cast<size_t>(picture.width) * bits + 31) / 32 * 4;
    const size_t offset = 54 + 4 * static_cast<size_t>(entries);
    const size_t total = offset + stride * picture.height;
    if (total > 0xFFFFFFFFu) return false;
    std::vector<uint8_t> file(total, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    ps::put_le32(h + 2, static_cast<uint32_t>(total));
    ps::put_le32(h + 10, static_cast<uint32_t>(offset));
    ps::put_le32(h + 14, 40);
    ps::put_le32(h + 18, static_cast<uint32_t>(picture.width));
    ps::put_le32(h + 22, static_cast<uint32_t>(picture.height));
    ps::put_le16(h + 26, 1);
    ps::put_le16(h + 28, static_cast<uint16_t>(bits));
    ps::put_le32(h + 34, static_cast<uint32_t>(stride * picture.height));
    ps::put_le32(h + 38, pixelsPerMetre(job.dpiX));
    ps::put_le32(h + 42, pixelsPerMetre(job.dpiY));
    ps::put_le32(h + 46, static_cast<uint32_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
        std::memset(h + 54 + 4 * i, level, 3);
    }
    for (int y = 0; y < picture.height; ++y) packRow(picture, y, bits, true, h + offset + stride * (picture.height - 1 - y));
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

// ---- JPEG through libjpeg.
namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The libjpeg calls, apart so that nothing of this frame changes between setjmp and a longjmp. A BMP left
// in its stream goes row by row from the stream to libjpeg as blue-green-red, which libjpeg converts as
// it converts red-green-blue: the same file as from the decoded pixels, without decoding the page first.
bool encodeJpeg(jpeg_compress_struct* info, const EncodeJob* job, StreamBmp::Rows* bmpRows, int width, int height,
                std::vector<JSAMPLE>* row)
{
    if (setjmp(reinterpret_cast<JpegError*>(info->err)->jump)) return false;
    // Every page is written with three components, grey ones included.
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = job->bmp ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, std::clamp(job->quality, 0, 100), TRUE);
    info->density_unit = 1;
    info->X_density = static_cast<UINT16>(std::clamp<long>(std::lround(job->dpiX), 1, 65535));
    info->Y_density = static_cast<UINT16>(std::clamp<long>(std::lround(job->dpiY), 1, 65535));
    jpeg_start_compress(info, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW rows[1] = {row->data()};
        if (bmpRows) {
            // libjpeg only reads the rows it is given.
            rows[0] = const_cast<JSAMPROW>(bmpRows->row(y));
            if (!rows[0]) return false;
        } else {
            for (int x = 0; x < width; ++x) {
                Rgb c = pixel(*job->picture, x, y);
                (*row)[3 * x] = c.r;
                (*row)[3 * x + 1] = c.g;
                (*row)[3 * x + 2] = c.b;
            }
        }
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

bool writeJpeg(const EncodeJob& job, const std::filesystem::path& host)
{
    const int width = job.bmp ? job.bmp->width() : job.picture->width;
    const int height = job.bmp ? job.bmp->height() : job.picture->height;
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500) return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(host.c_str(), "wb"));
    if (!file) return false;
    // libjpeg hands over 4 KiB at a time; a page of several megabytes goes out in a few large writes.
    std::setvbuf(file.get(), nullptr, _IOFBF, size_t{1} << 20);
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    std::vector<JSAMPLE> row(job.bmp ? 0 : static_cast<size_t>(width) * 3);
    std::optional<StreamBmp::Rows> bmpRows;
    if (job.bmp) bmpRows.emplace(*job.bmp);
    const bool written = encodeJpeg(&info, &job, bmpRows ? &*bmpRows : nullptr, width, height, &row);
    jpeg_destroy_compress(&info);
    return written && std::fflush(file.get()) == 0;
}

// ---- GIF through giflib: one fixed palette for every page.
int gifPaletteIndex(uint8_t r, uint8_t g, uint8_t b)
{
    // Entries 0-215: the cube, r * 36 + g * 6 + b over the levels 0, 51 .. 255; 216-255: greys i * 255 / 39.
    auto level = [](uint8_t v) { return (v + 25) / 51; };
    const int cube = level(r) * 36 + level(g) * 6 + level(b);
    auto cubeValue = [](int l) { return l * 51; };
    auto distance = [&](int cr, int cg, int cb) {
        return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
    };
    const int cubeDistance = distance(cubeValue(level(r)), cubeValue(level(g)), cubeValue(level(b)));
    const int luma = (r * 299 + g * 587 + b * 114 + 500) / 1000;
    const int step = (luma * 39 + 127) / 255;
    const int greyValue = step * 255 / 39;
    return distance(greyValue, greyValue, greyValue) < cubeDistance ? 216 + step : cube;
}

bool writeGif(const EncodeJob& job, const std::filesystem::path& host)
{
    const auto& picture = *job.picture;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 65535 || picture.height > 65535) return false;
    GifColorType colours[256];
    for (int i = 0; i < 216; ++i)
        colours[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                      static_cast<GifByteType>(i % 6 * 51)};
    for (int i = 0; i < 40; ++i) {
        auto v = static_cast<GifByteType>(i * 255 / 39);
        colours[216 + i] = {v, v, v};
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(host.c_str(), false, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            Rgb c = pixel(picture, x, y);
            row[x] = static_cast<GifPixelType>(gifPaletteIndex(c.r, c.g, c.b));
        }
        ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
    }
    if (map) GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// ---- TIFF through libtiff: LZW, RGB or min-is-black.
bool writeTiff(const EncodeJob& job, const std::filesystem::path& host)
{
    const auto& picture = *job.picture;
    TIFF* tiff = TIFFOpen(host.c_str(), "w");
    if (!tiff) return false;
    const bool bilevel = job.format == PixelFormat1bppIndexed;
    const bool greyPage = bilevel || job.format == PixelFormat8bppIndexed;
    const int samples = greyPage ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, greyPage ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, job.dpiX);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, job.dpiY);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const size_t stride = bilevel ? (static_cast<size_t>(picture.width) + 7) / 8 : static_cast<size_t>(picture.width) * samples;
    std::vector<uint8_t> row(stride);
    bool ok = true;
    for (int y = 0; ok && y < picture.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        packRow(picture, y, bilevel ? 1 : greyPage ? 8 : 24, false, row.data());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

}  // namespace Gdiplus::detail
