// halftonegen: prints ImgTuner's 128 × 128 halftone threshold matrix as C++ initialiser rows.
//
//   halftonegen > scan/imgtuner/src/halftone_matrix.inc
//
// Void-and-cluster ranks (σ 1.5, 10 % start from mt19937 seed 1) scaled to 1..255, with the
// screen's long-established top-left corner pinned so older pages halftone the same there.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "void_and_cluster.h"

namespace {

constexpr int kSize = 128;
constexpr int kCells = kSize * kSize;

// The corner every earlier build of the screen began with: 4 rows of 8 values.
constexpr int kPinnedRows = 4, kPinnedCols = 8;
constexpr int kPinned[kPinnedRows][kPinnedCols] = {
    {15, 200, 37, 128, 8, 199, 48, 112},
    {100, 255, 147, 212, 78, 129, 242, 167},
    {170, 27, 105, 37, 232, 147, 64, 129},
    {243, 114, 209, 124, 155, 17, 199, 2},
};

int torusDistance2(int a, int b)
{
    int dy = std::abs(a / kSize - b / kSize), dx = std::abs(a % kSize - b % kSize);
    dy = std::min(dy, kSize - dy);
    dx = std::min(dx, kSize - dx);
    return dx * dx + dy * dy;
}

bool inPinnedBlock(int cell) { return cell / kSize < kPinnedRows && cell % kSize < kPinnedCols; }

// Gives each pinned cell its value by swapping with the nearest cell outside the pinned block that
// holds it, so every value keeps its count.
void pinCorner(std::vector<int>& m)
{
    for (int r = 0; r < kPinnedRows; ++r)
        for (int c = 0; c < kPinnedCols; ++c) {
            const int cell = r * kSize + c, want = kPinned[r][c];
            if (m[cell] == want) continue;
            int best = -1;
            for (int i = 0; i < kCells; ++i) {
                if (m[i] != want || inPinnedBlock(i)) continue;
                if (best < 0 || torusDistance2(cell, i) < torusDistance2(cell, best)) best = i;
            }
            std::swap(m[cell], m[best]);
        }
}

}  // namespace

int main()
{
    const std::vector<int> rank = halftonegen::rankCells({.size = kSize, .sigma = 1.5, .initialPoints = kCells / 10, .seed = 1});
    std::vector<int> m(kCells);
    for (int i = 0; i < kCells; ++i) m[i] = 1 + rank[i] * 255 / kCells;
    pinCorner(m);

    std::printf("// Halftone threshold matrix, 128 rows of 128 values, row-major; generated, do not edit.\n");
    std::printf("// Regenerate with: build/bin/halftonegen > scan/imgtuner/src/halftone_matrix.inc\n");
    for (int r = 0; r < kSize; ++r) {
        std::printf("// row %d\n", r);
        for (int c = 0; c < kSize; c += 16) {
            for (int k = 0; k < 16; ++k) std::printf("%d,%s", m[r * kSize + c + k], k == 15 ? "\n" : " ");
        }
    }
    return 0;
}
