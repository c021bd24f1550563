// Page pictures from decoded planes.
#include "page_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace prn {
namespace {

// Expects packed rows of 8-bit samples, width * height * channels bytes in all.
bool encodePng(const std::string& path, uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& pixels)
{
    // The deleter closes the file on each return below, including the one reached through setjmp.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler of its own, libpng reports a failure in the calls below by jumping
    // back to this setjmp, which then returns nonzero and leads to the cleanup. info is tested
    // first because png may be null, and then there is no jump buffer to use.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(y) * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// data must hold lines rows of lineBytes each. The result has one byte per pixel and no row
// padding.
std::vector<uint8_t> unpackRaw(const uint8_t* data, uint32_t width, uint32_t lines, uint32_t bits)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * lines);
    uint32_t lineBytes = (width * bits + 7) / 8;
    uint32_t mask = (1u << bits) - 1;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t bit = x * bits;
            uint8_t byte = data[static_cast<size_t>(y) * lineBytes + bit / 8];
            // Assumes 1, 2, 4 or 8 bits, so that no pixel crosses a byte. With 2 bits, pixel 1
            // starts at bit 2 and is shifted down by 4: 0x1B gives 1.
            out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((byte >> (8 - bits - bit % 8)) & mask);
        }
    return out;
}

// Works in two passes: all bands first go into one buffer of four inks per pixel, and only then
// are the inks mixed, so planes may arrive in any order. Where bands of the same plane overlap,
// the later one wins.
Picture composePage(const PageImage& page)
{
    Picture picture;
    uint32_t width = page.width, height = page.height;
    for (const auto& b : page.bands) {
        width = std::max(width, b.width);
        height = std::max(height, b.firstLine + b.lines);
    }
    picture.width = width;
    picture.height = height;
    picture.channels = page.monochrome ? 1 : 3;
    // Ink per plane and pixel, 0..255.
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height * 4, 0);
    // Scales levels to 0..255: with 2 bits the deepest level is 3, and level 2 becomes 170.
    uint32_t maxLevel = (1u << page.bitsPerPixel) - 1;
    for (const auto& b : page.bands)
        for (uint32_t y = 0; y < b.lines; ++y)
            for (uint32_t x = 0; x < b.width; ++x) {
                uint8_t level = b.levels[static_cast<size_t>(y) * b.width + x];
                ink[((static_cast<size_t>(b.firstLine) + y) * width + x) * 4 + b.plane] =
                    static_cast<uint8_t>(level * 255 / maxLevel);
            }
    // The words the rows are padded to carry no page.
    if (page.pageWidth && page.pageWidth < width) picture.width = page.pageWidth;
    picture.pixels.resize(static_cast<size_t>(picture.width) * height * picture.channels);
    for (uint32_t y = 0; y < height; ++y) {
        // Ink rows keep the stride of the full canvas, while output rows use the picture's width,
        // which may have been cut above.
        const uint8_t* p = &ink[static_cast<size_t>(y) * width * 4];
        uint8_t* out = &picture.pixels[static_cast<size_t>(y) * picture.width * picture.channels];
        for (uint32_t x = 0; x < picture.width; ++x, p += 4) {
            int k = p[3];
            if (page.monochrome) {
                // Only the black plane counts here; ink in the other three is ignored.
                out[x] = static_cast<uint8_t>(255 - k);
            } else {
                // Cyan 85 with black 85 leaves 170 * 170 / 255 = 113 of red.
                out[3 * x + 0] = static_cast<uint8_t>((255 - p[2]) * (255 - k) / 255);  // cyan takes red
                out[3 * x + 1] = static_cast<uint8_t>((255 - p[1]) * (255 - k) / 255);  // magenta takes green
                out[3 * x + 2] = static_cast<uint8_t>((255 - p[0]) * (255 - k) / 255);  // yellow takes blue
            }
        }
    }
    return picture;
}

bool writePng(const Picture& picture, const std::string& path, std::string& error)
{
    // Refused before the file is opened, so an existing file of that name is left as it was.
    if (!picture.width || !picture.height) {
        error = "empty picture for " + path;
        return false;
    }
    if (!encodePng(path, picture.width, picture.height, picture.channels, picture.pixels)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Picture& picture, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Only the colour flag of the file is kept. Setting the format makes libpng convert palette,
    // 16-bit and alpha images to plain 8-bit grey or RGB.
    const bool grey = !(image.format & PNG_FORMAT_FLAG_COLOR);
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.channels = grey ? 1 : 3;
    // PNG_IMAGE_SIZE depends on the format, so the format has to be set first.
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // Transparent references are read over white, as paper shows them.
    png_color white{255, 255, 255};
    // A row stride of 0 means packed rows, as Picture expects.
    if (!png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr)) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace prn
