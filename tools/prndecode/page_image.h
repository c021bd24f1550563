// Composes the decoded planes of one page into a picture, writes and reads PNG pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prn {

struct PlaneBand {
    uint32_t plane;      // 0 Y, 1 M, 2 C, 3 K
    uint32_t firstLine;
    uint32_t width;      // pixels
    uint32_t lines;
    std::vector<uint8_t> levels;  // one ink level per pixel, 0..maxLevel
};

struct PageImage {
    bool monochrome = false;
    uint32_t bitsPerPixel = 1;
    uint32_t width = 0;   // image size of the raster format; drawn bands may end above it
    uint32_t height = 0;
    uint32_t pageWidth = 0;   // the printable width of the page size record (0: not given); rows run on to whole words
    std::vector<PlaneBand> bands;
};

// An 8-bit picture of one (grey) or three (RGB) channels, rows packed.
struct Picture {
    uint32_t width = 0, height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

// The page as a picture, as wide as its printable area when that is known (a page turned for the back
// of a sheet is turned within it): grey for monochrome jobs, subtractive C, M, Y, K otherwise (each ink takes
// its complement away, black takes all; levels read as fractions of the deepest level).
Picture composePage(const PageImage& page);

bool writePng(const Picture& picture, const std::string& path, std::string& error);
bool readPng(const std::string& path, Picture& picture, std::string& error);

// Unpacks a raw plane of MSB-first pixels of `bits` bits each.
std::vector<uint8_t> unpackRaw(const uint8_t* data, uint32_t width, uint32_t lines, uint32_t bits);

}  // namespace prn
