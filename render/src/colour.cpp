// The renderer's own colour conversion: curves, the saturation cache, RGB to ink, and the band touch-ups.
#include "colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/endian.h"
#include "debug_dumps.h"
#include "diagnostics.h"
#include "platform_calls.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Weight × i rounded half up, from the weight in hundredths; `moved` is the rounding distance.
constexpr uint16_t rounded(uint32_t weight100, uint32_t i, uint32_t& moved)
{
    // Works in hundredths to stay in integers. Weight 7680 at i = 3 gives exact = 23040, value =
    // 230 and moved = 40, so the result lies 0.40 below the true product.
    uint32_t exact = weight100 * i;
    uint32_t value = (exact + 50) / 100;
    moved = value * 100 > exact ? value * 100 - exact : exact - value * 100;
    return static_cast<uint16_t>(value);
}

constexpr LuminanceTables buildLuminance()
{
    LuminanceTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t moved2 = 0, moved1 = 0, moved0 = 0;
        int32_t w2 = rounded(7680, i, moved2), w1 = rounded(15104, i, moved1), w0 = rounded(2816, i, moved0);
        // Three separate roundings can miss 256 * i by one. The difference goes to W2 or W0,
        // whichever rounding moved further. For i = 3 the parts are 230, 453 and 84, one short of
        // 768; W0 moved 48 against 40 for W2, so it becomes 85.
        int32_t missing = static_cast<int32_t>(256 * i) - (w2 + w1 + w0);
        if (missing != 0) {
            if (moved2 >= moved0) w2 += missing;
            else w0 += missing;
        }
        t.W2[i] = static_cast<uint16_t>(w2);
        t.W1[i] = static_cast<uint16_t>(w1);
        t.W0[i] = static_cast<uint16_t>(w0);
    }
    return t;
}

uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

uint8_t grayOf(uint8_t i2, uint8_t i1, uint8_t i0)
{
    // The largest possible sum is 256 * 255 = 65280, so the 16-bit cast loses nothing, and a
    // neutral pixel (i, i, i) comes back as exactly i.
    return static_cast<uint8_t>(
        static_cast<uint16_t>(kLuminance.W2[i2] + kLuminance.W1[i1] + kLuminance.W0[i0]) / 256);
}

// The raw pointers are views into the two buffers and must be cleared with them: transfer and
// ColorCacheControl test the pointers to learn whether a cache exists.
void freeCache(SorterDC& dc)
{
    dc.hCacheEntries.reset();
    dc.hCacheBuckets.reset();
    dc.pCacheEntries = nullptr;
    dc.pCacheBuckets = nullptr;
}

// Needs both arrays allocated. Old keys stay in the entries, but no bucket leads to them any more,
// and the zero count hands out slots from 0 again.
void emptyCache(SorterDC& dc)
{
    std::fill_n(dc.pCacheBuckets, kCacheBuckets, -1);
    for (int i = 0; i < kCacheEntries; ++i) dc.pCacheEntries[i].next = -1;
    dc.nCacheCount = 0;
    dc.nCacheNext = 0;
}

// The sector bytes (first, second, third) of a hue base: 0 red-yellow, 120 green-cyan, 240 blue-magenta.
struct Sector {
    // These point at the caller's own bytes. The third is the least component; hue moves from the
    // first towards the second, in the same order RgbToHsvBytes uses.
    uint8_t *first, *second, *third;
};
Sector sectorOf(int32_t base, uint8_t& p2, uint8_t& p1, uint8_t& p0)
{
    if (base == 0) return {&p2, &p1, &p0};
    if (base == 120) return {&p1, &p0, &p2};
    return {&p0, &p2, &p1};
}

#if defined(__SSE2__)
// Four band pixels to inks as the plain transfer's loop converts one: lane by lane the same sums,
// the byte subtraction never borrowing for the same reason.
__m128i plainInks(__m128i pixels)
{
    const __m128i c = _mm_xor_si128(pixels, _mm_set1_epi32(-1));
    // The shifts bring bytes 1 and 2 down to byte 0, so only the lowest byte of a lane holds the
    // least of the three inks; the mask that follows drops the others.
    const __m128i least = _mm_min_epu8(c, _mm_min_epu8(_mm_srli_epi32(c, 8), _mm_srli_epi32(c, 16)));
    const __m128i k = _mm_and_si128(least, _mm_set1_epi32(0xFF));
    const __m128i kkk = _mm_or_si128(k, _mm_or_si128(_mm_slli_epi32(k, 8), _mm_slli_epi32(k, 16)));
    // The complement of the fourth source byte is masked off first, because black takes that
    // position.
    return _mm_or_si128(_mm_sub_epi8(_mm_and_si128(c, _mm_set1_epi32(0x00FFFFFF)), kkk), _mm_slli_epi32(k, 24));
}
#endif

// Shared body of both transfers. Adjusted adds the saturation cache and the channel curves; the
// monochrome branch reads ToneCurve in either case, so SetColorAdjust has to run before a
// monochrome band.
template <bool Adjusted>
uint32_t transfer(SorterDC* dc, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows)
{
    const size_t pixels = static_cast<size_t>(width) * rows;
    const bool cache = Adjusted && dc->bCacheOn && dc->pCacheEntries;
    const auto& tone = dc->ToneCurve;
    if (isMonochrome(*dc)) {
        for (size_t n = 0; n < pixels; ++n, src += 4, dst += 4) {
            uint8_t i0 = src[0], i1 = src[1], i2 = src[2];
            if (cache) ColorCacheLookup(*dc, i2, i1, i0);
            uint8_t k = static_cast<uint8_t>(255 - tone[grayOf(i2, i1, i0)]);
            // The grey ink goes into all four bytes, so the three colour bytes carry the same
            // value as black.
            dst[0] = dst[1] = dst[2] = dst[3] = k;
        }
        return 1;
    }
    if constexpr (!Adjusted) {
        // Whole pixels as words: the inks are the complements, black their least, and taking black
        // out of each ink byte never borrows (no ink is below black).
        size_t n = 0;
#if defined(__SSE2__)
        // Loads and stores are the unaligned kind, so the band buffers need no 16-byte alignment.
        for (; n + 4 <= pixels; n += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * n),
                             plainInks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * n))));
#endif
        // Takes the last one to three pixels after the vector loop, or the whole band when SSE2 is
        // not compiled in.
        for (; n < pixels; ++n) {
            uint32_t c = ~ps::le32(src + 4 * n);
            uint32_t k = std::min({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF});
            // The multiplication copies k into the three ink bytes. Source bytes 16, 128, 240 give
            // complements 239, 127, 15 and k = 15, so the inks are 224, 112, 0 and black 15.
            ps::put_le32(dst + 4 * n, ((c & 0xFFFFFF) - k * 0x010101u) | k << 24);
        }
        return 1;
    }
    for (size_t n = 0; n < pixels; ++n, src += 4, dst += 4) {
        uint8_t i0 = src[0], i1 = src[1], i2 = src[2];
        // The boost works on the band's values, so it must come before the curves; on a hit or a
        // miss the three bytes are replaced in place.
        if (cache) ColorCacheLookup(*dc, i0, i1, i2);
        uint8_t c0, c1, c2;
        if constexpr (Adjusted) {
            c0 = static_cast<uint8_t>(255 - dc->ChannelCurve[0][i0]);
            c1 = static_cast<uint8_t>(255 - dc->ChannelCurve[1][i1]);
            c2 = static_cast<uint8_t>(255 - dc->ChannelCurve[2][i2]);
        } else {
            c0 = static_cast<uint8_t>(255 - i0);
            c1 = static_cast<uint8_t>(255 - i1);
            c2 = static_cast<uint8_t>(255 - i2);
        }
        // Black takes over the part common to the three inks, which leaves at least one of them at
        // 0 and keeps the subtractions below from wrapping.
        uint8_t k = std::min({c0, c1, c2});
        dst[0] = static_cast<uint8_t>(c0 - k);
        dst[1] = static_cast<uint8_t>(c1 - k);
        dst[2] = static_cast<uint8_t>(c2 - k);
        dst[3] = k;
    }
    return 1;
}

}  // namespace

// The builder is constexpr, so the tables are ready before any dynamic initialisation could read
// them.
const LuminanceTables kLuminance = buildLuminance();

uint32_t ResetColorState(SorterDC& dc)
{
    // Clearing the valid flag makes the next SetColorAdjust rebuild its curves even when the
    // settings are unchanged.
    dc.bAdjustValid = 0;
    dc.bCacheOn = 0;
    freeCache(dc);
    return 1;
}

void BuildToneCurve(std::array<uint8_t, 256>& curve, int32_t contrast)
{
    // Below 50 the curve is flattened to a line from low to 255 - low. Contrast 25 gives r = 127
    // and low = 63, so entry 0 is 63, entry 128 is 127 and entry 254 is 191. Contrast 0 is treated
    // as 1.
    if (contrast < 50) {
        int32_t b = contrast == 0 ? 1 : contrast;
        auto r = static_cast<int32_t>((50 - b) * 255 / 50.0);
        int32_t low = (r * 255) / (2 * r + 255);
        for (int32_t i = 0; i < 255; ++i) curve[i] = static_cast<uint8_t>(std::min(255, low + (255 - 2 * low) * i / 255));
        return;
    }
    // From 50 up the curve is steepened around the middle. Contrast 75 gives lowEnd = 63 and span
    // = 129: entries below 63 are 0, entry 128 stays 128, and 192 upwards is 255. Contrast 50
    // gives the identity. The cap at 99 keeps span positive (7 at 99).
    int32_t b = std::min(contrast, 99);
    auto lowEnd = static_cast<int32_t>((b - 50) * 255 / 100.0);
    int32_t span = 255 - 2 * lowEnd;
    for (int32_t j = 0; j < 256; ++j) {
        if (j < lowEnd) curve[j] = 0;
        else if (j <= 255 - lowEnd) curve[j] = static_cast<uint8_t>((255.0 * (j - lowEnd) + 0.5) / span);
        else curve[j] = 255;
    }
}

void BuildChannelCurve(std::array<uint8_t, 256>& curve, const std::array<uint8_t, 256>& tone, uint16_t level)
{
    if (level == 50) {
        curve = tone;
        return;
    }
    // Level 100 gives x of about 2.005 and level 0 about 0.499. At level 100 a tone entry of 60
    // becomes 120, while 200 passes 255 and is clamped.
    double x = std::pow(10.0, (static_cast<double>(level) - 50) / 50 * 0.30209999);
    for (int i = 0; i < 256; ++i) {
        // Levels above about 51,000 make x infinite; an entry of 0 stays 0 there as at every other
        // level, where 0 × infinity would be NaN, which no byte holds.
        double v = tone[i] == 0 ? 0.0 : std::trunc(tone[i] * x + 0.5);
        curve[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
}

uint32_t SetColorAdjust(SorterDC& dc, int16_t level0, int16_t level1, int16_t level2, int32_t brightness,
                        int32_t contrast)
{
    // The casts turn a negative level into a large one: -1 is kept as 65535, which drives each
    // non-zero tone entry to 255 in the channel curves.
    const std::array<uint16_t, 3> levels{static_cast<uint16_t>(level0), static_cast<uint16_t>(level1),
                                         static_cast<uint16_t>(level2)};
    // Unchanged settings skip the rebuild, so a caller may repeat the call for a page at little
    // cost.
    if (dc.bAdjustValid == 1 && dc.wLevel == levels && dc.nBrightness == brightness && dc.nContrast == contrast)
        return 1;
    dc.wLevel = levels;
    dc.nBrightness = brightness;
    dc.nContrast = contrast;
    dc.bAdjustValid = 1;
    BuildToneCurve(dc.ToneCurve, contrast);
    // Brightness 0, 75 and 100 give offsets of -128, 64 and 128, added to each entry with
    // clamping.
    int32_t offset = (brightness - 50) * 128 / 50;
    if (offset == 256) offset = 255;
    for (auto& entry : dc.ToneCurve) entry = clampByte(entry + offset);
    // Black and white stay fixed whatever the brightness. This also settles entry 255, which
    // BuildToneCurve does not write for contrasts below 50.
    dc.ToneCurve[0] = 0;
    dc.ToneCurve[255] = 255;
    dc.pToneCurve = dc.ToneCurve.data();
    // The channel curves come last because they scale the finished tone curve, brightness and
    // fixed ends included.
    for (int k = 0; k < 3; ++k) BuildChannelCurve(dc.ChannelCurve[k], dc.ToneCurve, levels[k]);
    return 1;
}

uint32_t ColorCacheControl(SorterDC& dc, int32_t op, int32_t saturation)
{
    if (op == 2) {
        if (dc.bCacheOn == 1 && dc.pCacheBuckets) emptyCache(dc);
        return 1;
    }
    if (op != 1) {
        freeCache(dc);
        dc.bCacheOn = 0;
        return 1;
    }
    bool fresh = false;
    // Saturation 50 allocates nothing. An existing cache is still re-keyed to 50 further down.
    if (saturation != 50 && !dc.pCacheBuckets) {
        dc.hCacheBuckets = GlobalBuffer::allocate(GHND, kCacheBuckets * sizeof(int32_t));
        dc.pCacheBuckets = reinterpret_cast<int32_t*>(dc.hCacheBuckets.data());
        if (dc.pCacheBuckets) {
            dc.hCacheEntries = GlobalBuffer::allocate(GHND, kCacheEntries * sizeof(ColorCacheEntry));
            dc.pCacheEntries = reinterpret_cast<ColorCacheEntry*>(dc.hCacheEntries.data());
        }
        if (!dc.pCacheBuckets || !dc.pCacheEntries) {
            // Lookups must never run on half a cache: the page goes on without the boost.
            freeCache(dc);
            dc.bCacheOn = 0;
            return 0;
        }
        // GHND memory arrives zeroed, and 0 is a valid slot number: each bucket would lead to
        // entry 0, whose next is itself, and a lookup could loop for ever. A fresh cache must
        // therefore reach emptyCache even when the saturation matches.
        fresh = true;
    }
    if (!dc.pCacheBuckets) return 1;
    // The kept saturation is the page's own field, so a page set-up empties a fresh cache only.
    if (!fresh && saturation == static_cast<int16_t>(pageGet<meta::PageInfo::wSaturation>(dc))) return 1;
    // Emptying and storing go together: a lookup boosts its misses with the page's saturation, so
    // results made with another value must not survive the change.
    emptyCache(dc);
    meta::PageInfo::wSaturation::write(dc.PageInfo.data(), static_cast<uint16_t>(saturation));
    return 1;
}

void RgbToHsvBytes(uint8_t p2, uint8_t p1, uint8_t p0, int32_t& hue, int32_t& sat, int32_t& value)
{
    int32_t mx = std::max({p2, p1, p0}), mn = std::min({p2, p1, p0});
    int32_t base, first, second;
    // The least component picks the sector, with ties going to the earlier test. A grey pixel
    // lands in base 0 with e = 0, which is raised to 1 to avoid dividing by zero.
    if (p0 <= p1 && p0 <= p2) base = 0, first = p2, second = p1;
    else if (p2 <= p1 && p2 <= p0) base = 120, first = p1, second = p0;
    else base = 240, first = p0, second = p2;
    int32_t e = first + second - 2 * mn;
    if (e == 0) e = 1;
    // 30720 is 120 * 256, so the sum is in 1/256 degree before it is scaled to the 256-step
    // circle. Bytes 200, 100, 50 give e = 200 and hue (7680 + 180) / 360 = 21, with sat 191 and
    // value 200.
    hue = ((second - mn) * 30720 / e + base * 256 + 180) / 360;
    value = mx;
    sat = (value > 0 && mn < value) ? ((value - mn) * 255 + value / 2) / value : 0;
}

void HsvToRgbBytes(int32_t hue, int32_t sat, int32_t value, uint8_t& p2, uint8_t& p1, uint8_t& p0)
{
    if (sat == 0) {
        p2 = p1 = p0 = static_cast<uint8_t>(value);
        return;
    }
    // Undoes the example above: value 200 and sat 191 give low = 50 and span = 150.
    int32_t low = (value * (255 - sat) + 127) / 255, span = value - low;
    int32_t degrees = (hue * 360 + 128) >> 8;
    int32_t base = hue <= 85 ? 0 : hue <= 171 ? 120 : 240;
    // For hues from RgbToHsvBytes t stays within 0 to 120. Hue 21 is 30 degrees, so t = 30.
    int32_t t = degrees - base;
    Sector s = sectorOf(base, p2, p1, p0);
    *s.third = static_cast<uint8_t>(low);
    // Each branch divides by the larger of t and 120 - t, so the divisor is at least 60. With t =
    // 30 the second byte is 50 + (4500 + 45) / 90 = 100, which restores 200, 100, 50.
    if (t <= 60) {
        *s.first = static_cast<uint8_t>(value);
        *s.second = static_cast<uint8_t>(low + (t * span + (120 - t) / 2) / (120 - t));
    } else {
        *s.second = static_cast<uint8_t>(value);
        *s.first = static_cast<uint8_t>(low + ((120 - t) * span + t / 2) / t);
    }
}

void BoostSaturation(int32_t saturation, uint8_t& k0, uint8_t& k1, uint8_t& k2)
{
    uint8_t p2 = k0, p1 = k1, p0 = k2;
    // Greys have no hue to strengthen and stay as they are.
    if (p2 == p1 && p1 == p0) return;
    int32_t amount = saturation == 100 ? 255 : saturation * 256 / 100;
    int32_t hue, sat, value;
    int32_t mn = std::min({p2, p1, p0});
    RgbToHsvBytes(p2, p1, p0, hue, sat, value);
    // The brightest component rises by the amount; the darkest keeps its value.
    value = std::clamp(value + amount, 0, 255);
    // Saturation is recomputed from the old minimum and the new value. Bytes 200, 100, 50 at
    // saturation 10 rise by 25 to value 225 and sat 198, which gives 225, 108, 50.
    sat = (value > 0 && mn < value) ? ((value - mn) * 255 + value / 2) / value : 0;
    HsvToRgbBytes(hue, sat, value, p2, p1, p0);
    k0 = p2;
    k1 = p1;
    k2 = p0;
}

uint8_t ColorCacheLookup(SorterDC& dc, uint8_t& b0, uint8_t& b1, uint8_t& b2)
{
    ColorCacheEntry* entries = dc.pCacheEntries;
    int32_t* buckets = dc.pCacheBuckets;
    // The mask gives one of the 4096 buckets. Bytes 0x12, 0x34, 0x56 sum to 0x1597 and land in
    // bucket 0x597.
    const int32_t h = ((b0 << 8) + (b0 >> 4) + (b1 << 4) + b2) & 0xFFF;
    int32_t last = -1;
    for (int32_t i = buckets[h]; i >= 0; i = entries[i].next) {
        const ColorCacheEntry& e = entries[i];
        if (e.key[0] == b0 && e.key[1] == b1 && e.key[2] == b2) {
            b0 = e.result[0];
            b1 = e.result[1];
            b2 = e.result[2];
            return b2;
        }
        last = i;
    }
    // The key is copied before the boost overwrites the caller's bytes through the references.
    const std::array<uint8_t, 3> key{b0, b1, b2};
    BoostSaturation(static_cast<int16_t>(pageGet<meta::PageInfo::wSaturation>(dc)), b0, b1, b2);
    int32_t slot;
    // While unused slots remain, a new colour goes to the head of its chain, so the tail is the
    // one that was linked first.
    if (dc.nCacheCount < static_cast<uint32_t>(kCacheLive)) {
        slot = static_cast<int32_t>(dc.nCacheCount++);
        entries[slot].next = buckets[h];
        buckets[h] = slot;
    } else if (last >= 0) {
        slot = last;  // the chain's oldest colour gives way in place
    } else {
        // Take the oldest colour of the next bucket that has one.
        uint32_t victimBucket = dc.nCacheNext;
        while (buckets[victimBucket] < 0) victimBucket = (victimBucket + 1) & 0xFFF;
        // Bucket h is empty here and the live entries sit in other chains, so the scan always
        // ends. Keeping the position means the next such eviction starts at this same bucket and
        // drains it before moving on.
        dc.nCacheNext = victimBucket;
        int32_t prev = -1, i = buckets[victimBucket];
        while (entries[i].next >= 0) prev = i, i = entries[i].next;
        // The slot must leave its old chain before it is linked into bucket h, or two chains would
        // share it.
        if (prev >= 0) entries[prev].next = -1;
        else buckets[victimBucket] = -1;
        slot = i;
        entries[slot].next = buckets[h];
        buckets[h] = slot;
    }
    entries[slot].key = key;
    entries[slot].result = {b0, b1, b2};
    return b2;
}

uint32_t ColorTransferAdjusted(SorterDC* dc, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows)
{
    return transfer<true>(dc, src, dst, width, rows);
}

uint32_t ColorTransferPlain(SorterDC* dc, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows)
{
    return transfer<false>(dc, src, dst, width, rows);
}

void SelectColorTransfer(SorterDC& dc, uint8_t)
{
    // With brightness, contrast and levels all at 50 the curves are the identity, so the plain
    // routine gives the same inks faster. Call this after those settings and the cache flag are
    // final.
    bool adjusted = dc.bCacheOn == 1 || dc.nBrightness != 50 || dc.nContrast != 50 ||
                    std::any_of(dc.wLevel.begin(), dc.wLevel.end(), [](uint16_t v) { return v != 50; });
    switch (meta::PAGECOLORSETTINGS::wColorAdjustMode::read(meta::PageInfo::colorSettings::at(dc.PageInfo.data()))) {
    case 1: dc.pfnColorTransfer = adjusted ? ColorTransferAdjusted : ColorTransferPlain; break;
    // Mode 2 keeps whichever routine was selected before.
    case 2: break;
    default: dc.pfnColorTransfer = ColorTransferPlain; break;
    }
}

uint32_t EnhanceRed(SorterDC* dc, uint8_t* band)
{
    if (!dc) return 0;
    char line[96];
    std::snprintf(line, sizeof line, "RDR: EnhanceRed(flag %d, rgblines %d, rasheight %d)\n", 1, static_cast<int>(dc->dumps.bmp[static_cast<size_t>(Dump::Rgb)].lines),
                  dc->wBandHeight);
    OutputDebugStringA(line);
    // Colour words are 0x00BBGGRR: the band's bytes are compared red, green, blue.
    const uint32_t fromWord = jobGet<meta::JobInfo::dwRedTarget>(*dc), toWord = jobGet<meta::JobInfo::dwRedValue3>(*dc);
    // The low byte of the word is compared with band byte 0, so 0x000000FF matches 255, 0, 0. Only
    // exact matches change, and the fourth byte is left alone.
    const uint8_t from[3] = {uint8_t(fromWord), uint8_t(fromWord >> 8), uint8_t(fromWord >> 16)};
    const uint8_t to[3] = {uint8_t(toWord), uint8_t(toWord >> 8), uint8_t(toWord >> 16)};
    size_t pixels = static_cast<size_t>(dc->wBandWidth) * dc->wBandHeight;
    for (size_t n = 0; n < pixels; ++n, band += 4)
        if (band[0] == from[0] && band[1] == from[1] && band[2] == from[2]) {
            band[0] = to[0];
            band[1] = to[1];
            band[2] = to[2];
        }
    return 1;
}

uint32_t MarkTestPageEdges(SorterDC& dc, uint8_t* band)
{
    // The chart's colour patches sit between these columns; black hairlines that touch them are
    // thickened so the patch edges survive the screen.
    constexpr int32_t kFirstColumn = 1645, kLastColumn = 2757;
    // A pixel is marked when one kernel sums above 0. A white pixel with a single black pixel
    // directly above scores 1 in the first kernel; one with only a diagonal black neighbour scores
    // -1, 0, 0 and stays.
    static constexpr int8_t kKernels[3][3][3] = {{{-1, 1, -1}, {1, 1, 1}, {-1, 1, -1}},
                                                 {{0, 1, 0}, {-1, 1, -1}, {0, 1, 0}},
                                                 {{0, -1, 0}, {1, 1, 1}, {0, -1, 0}}};
    const int32_t width = dc.wBandWidth, height = dc.wBandHeight;
    if (width <= kFirstColumn || height == 0) return 1;
    // Blackness is recorded before anything is marked, so a newly blackened pixel cannot spread to
    // its neighbours in the same pass.
    std::vector<uint8_t> black(static_cast<size_t>(width) * height);
    for (size_t n = 0; n < black.size(); ++n) {
        const uint8_t* px = band + n * 4;
        black[n] = px[0] == 0 && px[1] == 0 && px[2] == 0;
    }
    // Positions outside the band count as not black, so lines in the adjoining bands have no
    // influence at its edges.
    auto at = [&](int32_t x, int32_t y) -> int32_t {
        return (x < 0 || x >= width || y < 0 || y >= height) ? 0 : black[static_cast<size_t>(y) * width + x];
    };
    const int32_t last = std::min(kLastColumn, width - 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = kFirstColumn; x <= last; ++x) {
            bool mark = false;
            for (const auto& kernel : kKernels) {
                int32_t sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) sum += kernel[dy + 1][dx + 1] * at(x + dx, y + dy);
                mark = mark || sum > 0;
            }
            if (mark) {
                uint8_t* px = band + (static_cast<size_t>(y) * width + x) * 4;
                px[0] = px[1] = px[2] = 0;
                // The fourth byte is set on each marked pixel, including those that were black
                // already.
                px[3] = 1;
            }
        }
    return 1;
}

}  // namespace render
