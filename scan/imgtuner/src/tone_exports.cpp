// The tone exports: gamma, brightness and contrast, the fixed colour curves and the preview curve.
#include <algorithm>
#include <utility>

#include "imgtuner/imgtuner.h"
#include "lookup_table.h"
#include "raster.h"
#include "switches.h"
#include "tone_curves.h"

using namespace imgtuner;

extern "C" int32_t ChangeGamma(ST_IMG img, uint8_t* pixels, float gamma)
{
    // Written as a negated comparison so that a NaN gamma is refused along with zero and negative
    // values; applyGamma divides by it.
    if (!pixels || !(gamma > 0)) return rejected();
    const bool gray = img.iBitCount == 8 || grayPreview() != 0;
    Curve curve = gray ? grayBaseCurve() : colourBaseCurve();
    applyGamma(curve, gamma);
    LookupTable table;
    table.byte2 = table.byte1 = table.byte0 = curve;
    return applyTable(table, img, pixels);
}

extern "C" int32_t Change_BrightAndConsent(ST_IMG img, uint8_t* pixels, ST_RGBVALUE bright, ST_RGBVALUE contrast)
{
    if (!pixels) return rejected();
    const auto isZero = [](const ST_RGBVALUE& v) { return v.iAll == 0 && v.iRed == 0 && v.iGreen == 0 && v.iBlue == 0; };
    // All-zero settings succeed here before applyTable is reached, so the raster header plays no
    // part in the result.
    if (isZero(bright) && isZero(contrast)) return kDone;
    if (rgbOrder() == 1) {
        std::swap(bright.iRed, bright.iBlue);
        std::swap(contrast.iRed, contrast.iBlue);
    }
    LookupTable table;
    applyBrightContrast(table.byte0, contrast.iBlue, bright.iBlue);
    applyBrightContrast(table.byte1, contrast.iGreen, bright.iGreen);
    applyBrightContrast(table.byte2, contrast.iRed, bright.iRed);
    Curve master = identityCurve();
    applyBrightContrast(master, contrast.iAll, bright.iAll);
    // The iAll curve is composed last, on top of whatever the three channel curves already hold.
    table.composeAll(master);
    return applyTable(table, img, pixels);
}

extern "C" int32_t ColorCurse_Ajust(ST_IMG img, uint8_t* pixels, ST_RGBVALUE kinds)
{
    if (!pixels) return rejected();
    // iGreen is known to be 0 by the last comparison, so that one amounts to iAll == 0.
    if (kinds.iRed == 0 && kinds.iGreen == 0 && kinds.iBlue == 0 && kinds.iAll == kinds.iGreen) return kDone;
    if (rgbOrder() != 0) std::swap(kinds.iRed, kinds.iBlue);
    LookupTable table;
    // One scratch curve serves all four kinds: fixedCurve fills all 256 entries when it returns
    // true, and on false the compose is skipped, so entries left by an earlier kind are not used.
    Curve curve{};
    if (fixedCurve(kinds.iBlue, curve)) compose(table.byte0, curve);
    if (fixedCurve(kinds.iGreen, curve)) compose(table.byte1, curve);
    if (fixedCurve(kinds.iRed, curve)) compose(table.byte2, curve);
    if (fixedCurve(kinds.iAll, curve)) table.composeAll(curve);
    return applyTable(table, img, pixels);
}

extern "C" int32_t Curve_BrightAndConsent(int32_t bright, int32_t contrast, uint8_t* curve)
{
    if (!curve) return rejected();
    Curve c = identityCurve();
    applyBrightContrast(c, contrast, bright);
    // Writes 256 bytes, so the caller's buffer must have room for the whole curve.
    std::copy(c.begin(), c.end(), curve);
    return kDone;
}
