// The renderer's own colour conversion: tone and channel curves, the saturation cache, the RGB-to-ink
// routines, and the band touch-ups (exact-colour substitution, chart edge marking).
#pragma once

#include <array>
#include <cstdint>

struct SorterDC;

namespace render {

// One colour of the saturation cache: the key as handed to the lookup, its boosted value, and the
// next entry of the same bucket (-1 ends the chain).
struct ColorCacheEntry {
    std::array<uint8_t, 3> key;
    std::array<uint8_t, 3> result;
    int32_t next;
};

inline constexpr int kCacheBuckets = 4096;
inline constexpr int kCacheEntries = 2048;
inline constexpr int kCacheLive = 2047;  // the last entry is never used

// Luminance weights 0.30, 0.59 and 0.11 scaled by 256, per input byte 2, 1 and 0, rounded so that a
// neutral pixel (i, i, i) sums to exactly 256 * i.
struct LuminanceTables {
    std::array<uint16_t, 256> W2, W1, W0;
};
extern const LuminanceTables kLuminance;

uint32_t ResetColorState(SorterDC& dc);
uint32_t SetColorAdjust(SorterDC& dc, int16_t level0, int16_t level1, int16_t level2, int32_t brightness,
                        int32_t contrast);
// Tone curve from the contrast alone (entry 255 is left as it is below 50).
void BuildToneCurve(std::array<uint8_t, 256>& curve, int32_t contrast);
// Channel curve for a level: the tone curve scaled by 10^((level - 50) / 50 * 0.3021).
void BuildChannelCurve(std::array<uint8_t, 256>& curve, const std::array<uint8_t, 256>& tone, uint16_t level);

// op 1 prepares the cache for the saturation (0 when memory cannot be had, the cache then off),
// op 2 empties it, any other op frees it.
uint32_t ColorCacheControl(SorterDC& dc, int32_t op, int32_t saturation);
// Replaces the three bytes by their saturation-boosted values; returns the third.
uint8_t ColorCacheLookup(SorterDC& dc, uint8_t& b0, uint8_t& b1, uint8_t& b2);
// The saturation boost of the pixel whose bytes 2, 1, 0 are k0, k1, k2, written back in place.
void BoostSaturation(int32_t saturation, uint8_t& k0, uint8_t& k1, uint8_t& k2);
// Hue (0-255 circle), saturation and value of bytes P2, P1, P0, and back.
void RgbToHsvBytes(uint8_t p2, uint8_t p1, uint8_t p0, int32_t& hue, int32_t& sat, int32_t& value);
void HsvToRgbBytes(int32_t hue, int32_t sat, int32_t value, uint8_t& p2, uint8_t& p1, uint8_t& p0);

// Band pixels (4 bytes) to ink values (C, M, Y, K bytes), width x rows pixels back to back.
uint32_t ColorTransferAdjusted(SorterDC* dc, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows);
uint32_t ColorTransferPlain(SorterDC* dc, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows);
void SelectColorTransfer(SorterDC& dc, uint8_t reason);

uint32_t EnhanceRed(SorterDC* dc, uint8_t* band);
uint32_t MarkTestPageEdges(SorterDC& dc, uint8_t* band);

}  // namespace render
