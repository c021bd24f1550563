// The one bound on pictures read from outside: the BMP reader and the picture decoders all refuse more.
#pragma once

#include <cstdint>

namespace ps::gdi {

// The most pixels a bitmap is built with from a file or stream: 8192 × 8192 (64 Mi pixels, 256 MiB at
// 32 bits), well above any picture of the suite, and small enough that a lying header cannot make a
// reader ask for gigabytes.
inline constexpr uint64_t kLargestPicturePixels = uint64_t{64} << 20;

}  // namespace ps::gdi
