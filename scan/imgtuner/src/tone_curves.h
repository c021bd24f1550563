// The 256-entry tone curves: brightness, contrast, the scanner's base curves, gamma and the fixed curves.
#pragma once

#include <cstdint>

#include "lookup_table.h"

namespace imgtuner {

// Brightness −100..100 (wider values are limited): a straight shift that bends into the far end.
Curve brightnessCurve(int32_t value);

// Contrast −100..100: a flatter line through (127, 127) below 0, an S-curve steepest at 127 above.
Curve contrastCurve(int32_t value);

// Brightness and contrast on one plane. Raising contrast after brightness keeps a brightened page
// from clipping before it is spread; lowering it first keeps the shift from being flattened away.
void applyBrightContrast(Curve& plane, int32_t contrast, int32_t bright);

// The scanner's own tone curves that gamma is applied on top of.
Curve colourBaseCurve();
Curve grayBaseCurve();

// Raises every entry to the power 1/gamma (gamma above 1 lightens), rounded, at most 255.
void applyGamma(Curve& curve, float gamma);

// The fixed curves of the colour-curve control: 1 lighten, 2 darken, 3 S-curve, 4 negative.
// Returns false for any other kind, which leaves a plane as it is.
bool fixedCurve(int32_t kind, Curve& out);

}  // namespace imgtuner
