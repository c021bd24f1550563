// The calling frame every export shares: result codes, raster geometry checks and row addressing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgtuner/imgtuner.h"

namespace imgtuner {

inline constexpr int32_t kDone = 0;
inline constexpr int32_t kBadArgument = 1;

// Sets the last error to ERROR_INVALID_PARAMETER and returns kBadArgument.
int32_t rejected();

// Bytes one row needs: ⌈width × bits / 8⌉.
constexpr int64_t packedRowBytes(int64_t width, int64_t bitCount) { return (width * bitCount + 7) / 8; }

// True when the raster has rows and pixels and its rows are long enough for its width and depth.
constexpr bool hasRows(const ST_IMG& img)
{
    return img.iHeight > 0 && img.iWidth > 0 && img.iBitCount > 0 &&
           img.iLineBytes >= packedRowBytes(img.iWidth, img.iBitCount);
}

inline uint8_t* rowOf(const ST_IMG& img, uint8_t* pixels, int64_t r)
{
    return pixels + r * static_cast<int64_t>(img.iLineBytes);
}

}  // namespace imgtuner
