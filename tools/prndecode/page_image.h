// Composes the decoded planes of one page into an RGB picture and writes it as PNG.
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
    uint32_t height = 0;  // image height of the raster format; drawn bands may end above it
    std::vector<PlaneBand> bands;
};

// Writes the page as PNG (grey for monochrome jobs, subtractive C, M, Y, K otherwise).
bool writePagePng(const PageImage& page, const std::string& path, std::string& error);

// Unpacks a raw plane of MSB-first pixels of `bits` bits each.
std::vector<uint8_t> unpackRaw(const uint8_t* data, uint32_t width, uint32_t lines, uint32_t bits);

}  // namespace prn
