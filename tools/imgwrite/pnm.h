// Binary PNM pages (P4 bilevel, P5 gray, P6 colour, maxval 255) as the rows of a scanned page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imgwrite {

struct PnmPage {
    int width = 0;
    int height = 0;
    int bits = 0;                 // 1, 8 or 24 as the page record counts them
    std::vector<uint8_t> rows;    // top-down, each padded to ((width x bits + 31) / 32) x 4 bytes
    uint32_t lineBytes() const { return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4); }
};

// Parses a PNM file into padded page rows. In P4, PBM's 1 (black) becomes the page's clear bit.
// False with a reason for anything else: other magic numbers, maxval other than 255, missing pixel bytes,
// sides that are not positive or a page of more than 1 GiB.
bool parsePnm(std::span<const uint8_t> file, PnmPage& page, std::string& why);

}  // namespace imgwrite
