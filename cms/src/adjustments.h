// The job's tone adjustments: contrast, gamma and balance curves and the saturation step.
#pragma once

#include <cstdint>

namespace cms {

using CurveBytes = std::uint8_t[256];

// Adjustment indices run 0..5 with 3 neutral (index 0 gives the same values as 3). An index beyond
// the table, which no driver sends, counts as neutral.
inline constexpr std::uint8_t kNeutralIndex = 3;
inline bool isNeutral(std::uint8_t index) { return index == kNeutralIndex || index > 5; }

void buildContrastCurve(std::uint8_t index, CurveBytes& curve);
void buildGammaCurve(std::uint8_t index, CurveBytes& curve);
void buildBalanceCurve(std::uint8_t index, CurveBytes& curve);

// Adds the saturation change of the index to a colour that is not grey, in single-precision HSV.
void saturate(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

}  // namespace cms
