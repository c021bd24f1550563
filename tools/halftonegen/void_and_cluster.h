// Ulichney's void-and-cluster ranking of the cells of a square torus.
#pragma once

#include <cstdint>
#include <vector>

namespace halftonegen {

struct VoidAndClusterParams {
    int size = 128;         // cells per side of the torus
    double sigma = 1.5;     // spread of the Gaussian energy filter, in cells
    int initialPoints = 0;  // points of the starting pattern (mt19937 seeded below)
    uint32_t seed = 1;
};

// Rank 0..size²−1 of every cell, row-major: thresholding the ranks at any level gives an evenly
// dispersed pattern. Ties go to the lowest row-major index, so the result is the same everywhere.
std::vector<int> rankCells(const VoidAndClusterParams& params);

}  // namespace halftonegen
