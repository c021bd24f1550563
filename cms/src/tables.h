// The built-in tables: colour lookup tables, curves and threshold screens, generated at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cms::tables {

// A 17 x 17 x 17 grid of C, M, Y, K nodes; node (i, j, k) for red i, green j, blue k at 4 (289i + 17j + k).
inline constexpr int kLutNodes = 17;
inline constexpr std::size_t kLutBytes = 4 * kLutNodes * kLutNodes * kLutNodes;
using Lut = std::uint8_t[kLutBytes];

extern const Lut lutImage600;
extern const Lut lutText600;
extern const Lut lutImage1200;
extern const Lut lutText1200;

using Curve = std::uint8_t[256];
using CurveSet = Curve[4];  // C, M, Y, K

extern const CurveSet calibrationDefault;
extern const CurveSet outputA;  // 600 dpi, 2 bits
extern const CurveSet outputB;  // 600 dpi, 1 bit
extern const CurveSet outputC;  // 1200 dpi
extern const Curve finalCurve;  // F, after the output curves of four-plane output
extern const Curve finalK;      // FK, one-plane output
extern const Curve twoInk1;     // T1
extern const Curve twoInk2;     // T2

// A threshold screen: N x N positions of 2^bits - 1 thresholds each, position after position.
struct Screen {
    const std::uint8_t* thresholds;
    std::uint16_t size;  // N
    std::uint8_t bits;   // bits per output pixel; 0 means no screen
};

extern const Screen screenK2A, screenC2A, screenM2A, screenY2A;
extern const Screen screenK2B, screenC2B, screenM2B, screenY2B;
extern const Screen screenK1, screenC1, screenM1, screenY1;

}  // namespace cms::tables
