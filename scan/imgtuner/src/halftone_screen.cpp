// Constant data of the halftone screen.
#include "halftone_screen.h"

#include <algorithm>

namespace imgtuner {
namespace {

// The raw screen, from which the capped variant below is derived during compilation. A pixel turns
// white where its level reaches the cell value, so here level 253 still prints black on cells
// holding 254 or 255.
constexpr ScreenMatrix kDispersed = {{
#include "halftone_matrix.inc"
}};

constexpr ScreenMatrix capAt253(const ScreenMatrix& m)
{
    // Works on a copy, so the uncapped matrix stays available to callers that ask for it.
    ScreenMatrix out = m;
    for (auto& row : out)
        for (auto& v : row) v = std::min<uint8_t>(v, 253);
    return out;
}
constexpr ScreenMatrix kCapped = capAt253(kDispersed);

// Indexed by gray level, so it needs all 256 entries. Levels 0 to 38 become 0, below the smallest
// cell value, and print solid black; 128 becomes 69; from 230 up the result is 255, which is white
// on every cell.
constexpr std::array<uint8_t, 256> kTone = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   1,   2,   2,   2,    //
    2,   2,   3,   3,   3,   4,   4,   4,   4,   5,   5,   6,   6,   6,   7,   7,    //
    8,   8,   8,   9,   9,   10,  10,  11,  12,  12,  13,  13,  14,  15,  15,  16,   //
    17,  17,  18,  19,  20,  20,  21,  22,  23,  24,  25,  26,  26,  27,  28,  29,   //
    30,  31,  32,  33,  34,  35,  36,  37,  39,  40,  41,  42,  43,  44,  45,  47,   //
    48,  49,  50,  52,  53,  54,  55,  57,  58,  59,  61,  62,  63,  65,  66,  67,   //
    69,  70,  72,  73,  75,  76,  78,  79,  81,  82,  84,  85,  87,  88,  90,  91,   //
    93,  95,  96,  98,  100, 101, 103, 104, 106, 108, 109, 111, 113, 115, 116, 118,  //
    120, 122, 123, 125, 127, 129, 130, 132, 134, 136, 138, 139, 141, 143, 145, 147,  //
    149, 150, 152, 154, 156, 158, 160, 162, 164, 166, 167, 169, 171, 173, 175, 177,  //
    179, 181, 183, 185, 187, 189, 191, 193, 195, 197, 199, 201, 203, 205, 207, 209,  //
    211, 213, 215, 217, 219, 221, 223, 225, 227, 229, 231, 233, 235, 237, 239, 241,  //
    243, 245, 247, 249, 251, 253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
};

}  // namespace

// Both matrices are constants with static lifetime, so callers may keep the reference for a whole
// image.
const ScreenMatrix& screenMatrix(bool capped) { return capped ? kCapped : kDispersed; }

const std::array<uint8_t, 256>& lowResolutionTone() { return kTone; }

}  // namespace imgtuner
