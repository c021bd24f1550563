// A recording stand-in for the image library: every call leaves one line in the debug output with its
// arguments, and changes no pixel. The pipeline tests read the lines back.
#include <cstdio>

#include "base/debug.h"
#include "imgtuner/imgtuner.h"

namespace {

// The stubs report through here so that their lines share one layout: name, height, line bytes,
// width and bits, then rest. The format puts nothing between the bits and rest, so rest must bring
// its own leading space or be empty. snprintf cuts the line at 255 characters, and the closing
// newline is the first thing lost.
void record(const char* name, const ST_IMG& img, const char* rest)
{
    char line[256];
    std::snprintf(line, sizeof line, "CALL %s h=%d lb=%d w=%d bits=%d%s\n", name, img.iHeight, img.iLineBytes, img.iWidth,
                  img.iBitCount, rest);
    OutputDebugStringA(line);
}

}  // namespace

extern "C" {

int32_t ChangeGamma(ST_IMG img, uint8_t*, float gamma)
{
    char rest[32];
    // One decimal only: 1.84 is recorded as 1.8, so gammas that round to the same tenth give the
    // same line.
    std::snprintf(rest, sizeof rest, " gamma=%.1f", gamma);
    record("ChangeGamma", img, rest);
    return 0;
}

int32_t Change_BrightAndConsent(ST_IMG img, uint8_t*, ST_RGBVALUE bright, ST_RGBVALUE contrast)
{
    char rest[96];
    // Both groups run in the order all, red, green, blue.
    std::snprintf(rest, sizeof rest, " bright=%d,%d,%d,%d contrast=%d,%d,%d,%d", bright.iAll, bright.iRed, bright.iGreen,
                  bright.iBlue, contrast.iAll, contrast.iRed, contrast.iGreen, contrast.iBlue);
    record("Change_BrightAndConsent", img, rest);
    return 0;
}

int32_t ColorCurse_Ajust(ST_IMG img, uint8_t*, ST_RGBVALUE curve)
{
    char rest[64];
    std::snprintf(rest, sizeof rest, " curve=%d,%d,%d,%d", curve.iAll, curve.iRed, curve.iGreen, curve.iBlue);
    record("ColorCurse_Ajust", img, rest);
    return 0;
}

int32_t CorrectFading(ST_IMG img, uint8_t*, int32_t level)
{
    char rest[32];
    std::snprintf(rest, sizeof rest, " fade=%d", level);
    record("CorrectFading", img, rest);
    return 0;
}

int32_t Descreen(ST_IMG img, uint8_t*)
{
    record("Descreen", img, "");
    return 0;
}

int32_t ChangeThreshold(ST_IMG src, uint8_t*, ST_IMG dst, uint8_t*, int32_t threshold)
{
    char rest[64];
    // The common part of the line describes the source. The destination's values follow "to", so
    // lb= and bits= each occur twice in the line.
    std::snprintf(rest, sizeof rest, " to lb=%d bits=%d threshold=%d", dst.iLineBytes, dst.iBitCount, threshold);
    record("ChangeThreshold", src, rest);
    return 0;
}

int32_t ChangeHalftone(ST_IMG src, uint8_t*, ST_IMG dst, uint8_t*, int32_t matrix)
{
    char rest[64];
    std::snprintf(rest, sizeof rest, " to lb=%d bits=%d matrix=%d", dst.iLineBytes, dst.iBitCount, matrix);
    record("ChangeHalftone", src, rest);
    return 0;
}

}  // extern "C"
