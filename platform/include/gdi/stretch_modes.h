// The stretch modes of SetStretchBltMode, as the applications' side and the engine's side name them.
#pragma once

inline constexpr int BLACKONWHITE = 1;   // shrinking AND-s the dropped pixels in: dark lines stay
inline constexpr int WHITEONBLACK = 2;   // OR: light lines stay
inline constexpr int COLORONCOLOR = 3;   // the dropped pixels are left out
inline constexpr int HALFTONE = 4;
