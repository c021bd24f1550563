// 8-bit gray to 1 bit per pixel: fixed threshold and ordered-dither halftone.
//
// The scanner library converts in place: the target is the source buffer, its packed rows starting
// at the buffer's start. Target bytes are therefore written only after the source pixels they pack
// are read, row by row from the left; a target byte never lies past the source pixels not yet
// read, because a packed row is at most one eighth of the source row it comes from.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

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

// A row goes in runs of one screen width: the pixels are first classified (1 white, 0 black) into a
// small buffer in a plain loop the compiler vectorises, then packed eight at a time, most
// significant bit first. Bits after the last pixel keep their value.
constexpr int32_t kRun = kScreenSize;

// Eight 0/1 bytes, first pixel in the lowest byte, to one byte with the first pixel in bit 7: the
// multiplier moves byte i's bit to bit 63 - i, and no two partial products meet.
static_assert(std::endian::native == std::endian::little, "packEight reads the first flag as the lowest byte");
inline uint8_t packEight(const uint8_t* flags)
{
    uint64_t v;
    std::memcpy(&v, flags, 8);
    return static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
}

template <class Classify>
void packRow(const uint8_t* s, uint8_t* d, int32_t width, Classify classify)
{
    uint8_t flags[kRun];
    for (int32_t x0 = 0; x0 < width; x0 += kRun) {
        const int32_t n = std::min(kRun, width - x0);
        classify(s + x0, n, flags);  // every source byte of the run is read before its bits are written
        uint8_t* out = d + x0 / 8;
        int32_t k = 0;
        for (; k + 8 <= n; k += 8) *out++ = packEight(flags + k);
        if (const int rest = n - k) {
            unsigned bits = 0;
            for (int i = 0; i < rest; ++i) bits |= unsigned{flags[k + i]} << (7 - i);
            *out = static_cast<uint8_t>((*out & (0xFFu >> rest)) | bits);
        }
    }
}

}  // namespace

extern "C" int32_t ChangeThreshold(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t threshold)
{
    if (!usable(src, srcPixels, dst, dstPixels)) return rejected();
    // Levels at or below 0 are all white and above 255 all black; in between a byte compare.
    const uint8_t level = static_cast<uint8_t>(std::clamp(threshold, 0, 255));
    const bool allBlack = threshold > 255;
    for (int32_t r = 0; r < src.iHeight; ++r)
        packRow(rowOf(src, srcPixels, r), rowOf(dst, dstPixels, r), src.iWidth, [&](const uint8_t* s, int32_t n, uint8_t* flags) {
            for (int32_t k = 0; k < n; ++k) flags[k] = static_cast<uint8_t>(!allBlack & (s[k] >= level));
        });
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
        const uint8_t* cell = screen[screenRowFor(int64_t{src.iStartLine} + r)].data();
        packRow(rowOf(src, srcPixels, r), rowOf(dst, dstPixels, r), src.iWidth, [&](const uint8_t* s, int32_t n, uint8_t* flags) {
            // Runs start at multiples of the screen width, so run byte k meets screen column k.
            if (fineDots) {
                for (int32_t k = 0; k < n; ++k) flags[k] = s[k] >= cell[k];
                return;
            }
            uint8_t toned[kRun];
            for (int32_t k = 0; k < n; ++k) toned[k] = tone[s[k]];
            for (int32_t k = 0; k < n; ++k) flags[k] = toned[k] >= cell[k];
        });
    }
    return kDone;
}
