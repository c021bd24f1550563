// 8-bit gray to 1 bit per pixel: fixed threshold and ordered-dither halftone.
//
// The scanner library converts in place: the target is the source buffer, its packed rows starting
// at the buffer's start. Each target byte is therefore written only after the eight source pixels
// it packs are read, row by row from the left; a target byte never lies past the source pixels not
// yet read, because a packed row is at most one eighth of the source row it comes from.
#include <cstdio>

#include "base/debug.h"
#include "halftone_screen.h"
#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// Checks shared by both conversions; the target's rows and width are the source's.
bool usable(const ST_IMG& src, const uint8_t* srcPixels, const ST_IMG& dst, const uint8_t* dstPixels)
{
    if (!srcPixels || !dstPixels || src.iBitCount != 8 || dst.iBitCount != 1) return false;
    const ST_IMG target{src.iHeight, dst.iLineBytes, src.iWidth, 1, 0, 0};
    return hasRows(src) && hasRows(target);
}

// Packs one row, most significant bit first, a set bit white. Bits after the last pixel keep
// their value.
template <class IsWhite>
void packRow(const uint8_t* s, uint8_t* d, int32_t width, IsWhite isWhite)
{
    const int32_t fullBytes = width / 8;
    int32_t x = 0;
    for (int32_t b = 0; b < fullBytes; ++b, x += 8) {
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k) bits = (bits << 1) | (isWhite(x + k, s[x + k]) ? 1u : 0u);
        d[b] = static_cast<uint8_t>(bits);
    }
    if (const int rest = width % 8) {
        unsigned bits = 0;
        for (int k = 0; k < rest; ++k) bits |= (isWhite(x + k, s[x + k]) ? 1u : 0u) << (7 - k);
        const unsigned keep = 0xFFu >> rest;
        d[fullBytes] = static_cast<uint8_t>((d[fullBytes] & keep) | bits);
    }
}

}  // namespace

extern "C" int32_t ChangeThreshold(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t threshold)
{
    if (!usable(src, srcPixels, dst, dstPixels)) return rejected();
    for (int32_t r = 0; r < src.iHeight; ++r)
        packRow(rowOf(src, srcPixels, r), rowOf(dst, dstPixels, r), src.iWidth,
                [threshold](int32_t, int v) { return v >= threshold; });
    return kDone;
}

extern "C" int32_t ChangeHalftone(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t matrix)
{
    if (!usable(src, srcPixels, dst, dstPixels)) return rejected();
    char line[96];
    std::snprintf(line, sizeof line, "ChangeHalftone(): st_SrcImg.iResolution = %d\n", src.iResolution);
    OutputDebugStringA(line);

    // Callers pass a C++ bool on one build and a BOOL on the other: only the lowest byte counts.
    const ScreenMatrix& screen = screenMatrix((matrix & 0xFF) == 1);
    const bool fineDots = src.iResolution >= 300;
    const auto& tone = lowResolutionTone();
    for (int32_t r = 0; r < src.iHeight; ++r) {
        const ScreenRow& cell = screen[screenRowFor(int64_t{src.iStartLine} + r)];
        uint8_t* s = rowOf(src, srcPixels, r);
        uint8_t* d = rowOf(dst, dstPixels, r);
        if (fineDots)
            packRow(s, d, src.iWidth, [&cell](int32_t x, int v) { return v >= cell[x % kScreenSize]; });
        else
            packRow(s, d, src.iWidth, [&cell, &tone](int32_t x, int v) { return tone[v] >= cell[x % kScreenSize]; });
    }
    return kDone;
}
