// The halftone screen: two 128 × 128 threshold matrices and the tone table used below 300 dpi.
#pragma once

#include <array>
#include <cstdint>

namespace imgtuner {

inline constexpr int kScreenSize = 128;
using ScreenRow = std::array<uint8_t, kScreenSize>;
using ScreenMatrix = std::array<ScreenRow, kScreenSize>;

// The dispersed-dot matrix (values 1..255, each about 64 times), or with `capped` the same matrix
// with 254 and 255 lowered to 253, so gray levels from 253 up always print white.
const ScreenMatrix& screenMatrix(bool capped);

// Below 300 dpi the dots are large enough to spread; this table darkens the mid-tones to match.
const std::array<uint8_t, 256>& lowResolutionTone();

// Screen row for a page row: strips of one page join without seams when each passes its own
// iStartLine.
constexpr int screenRowFor(int64_t pageRow)
{
    const int64_t m = pageRow % kScreenSize;
    return static_cast<int>(m < 0 ? m + kScreenSize : m);
}

}  // namespace imgtuner
