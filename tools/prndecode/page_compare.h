// Loose comparison of a decoded page with its reference picture: halftoned ink against continuous
// tone, so tones are compared as means over small cells, not pixel by pixel.
#pragma once

#include <array>
#include <cstdint>

#include "page_image.h"

namespace prn {

struct PageDifference {
    std::array<double, 3> mean{};  // mean absolute difference of the cell tones, per channel (R, G, B)
    double worstSquare = 0;        // the largest difference of a 96 x 96 square's mean tone (any channel)
    uint32_t squareX = 0, squareY = 0;
    bool turned = false;           // the page matched its reference turned by 180 degrees
};

// Tolerance: a mean of at most 16 (of 255) per channel and no square beyond 48.
inline constexpr double kMeanTolerance = 16, kSquareTolerance = 48;
inline constexpr uint32_t kCell = 12, kSquare = 96;

// Compares over the area both pictures cover (from their top-left corners), upright and turned,
// and gives the better of the two.
PageDifference comparePages(const Picture& page, const Picture& reference);

inline bool withinTolerance(const PageDifference& d)
{
    return d.mean[0] <= kMeanTolerance && d.mean[1] <= kMeanTolerance && d.mean[2] <= kMeanTolerance &&
           d.worstSquare <= kSquareTolerance;
}

}  // namespace prn
