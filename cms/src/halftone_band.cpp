// Screens 8-bit ink into packed pixels: level = how many of the position's thresholds the ink reaches.
#include "halftone_band.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "choose_screen.h"
#include "cms_log.h"

namespace cms {

namespace {

// Pixels screened together: one 16-byte vector of ink, and whole output bytes at 1 and 2 bits.
constexpr std::size_t kChunk = 16;

// A screen laid out so that a chunk of pixels reads each level's thresholds as one contiguous run:
// a plane per level, each row followed by its first kChunk columns again (so the run from any
// column never wraps), and every threshold raised to at least 1 (so no ink never prints: a chunk
// without ink is level 0 throughout).
class PlanarScreen {
public:
    explicit PlanarScreen(const tables::Screen& s)
        : source_(s.thresholds), size_(s.size), levels_((1u << s.bits) - 1), stride_(s.size + kChunk),
          thresholds_(std::size_t(size_) * levels_ * stride_)
    {
        for (std::size_t y = 0; y < size_; ++y) {
            const std::uint8_t* cells = s.thresholds + levels_ * y * size_;
            for (std::size_t k = 0; k < levels_; ++k) {
                std::uint8_t* row = &thresholds_[(y * levels_ + k) * stride_];
                for (std::size_t c = 0; c < size_; ++c) row[c] = std::max<std::uint8_t>(cells[levels_ * c + k], 1);
                for (std::size_t c = size_; c < stride_; ++c) row[c] = row[c % size_];
            }
        }
    }

    const std::uint8_t* source() const { return source_; }
    std::size_t size() const { return size_; }
    // Level 0's thresholds of page row pageY from screen column 0; level k's follow k x levelStride()
    // bytes on. Every column below size() starts a run of kChunk.
    const std::uint8_t* row(std::uint32_t pageY) const { return &thresholds_[(pageY % size_) * levels_ * stride_]; }
    std::size_t levelStride() const { return stride_; }

private:
    const std::uint8_t* source_;
    std::size_t size_, levels_, stride_;
    std::vector<std::uint8_t> thresholds_;
};

// The built-in screens, laid out once on first use and only read afterwards, so band threads share
// them. A screen that is not built in is laid out into own, for the caller's band alone.
const PlanarScreen& planar(const tables::Screen& s, std::optional<PlanarScreen>& own)
{
    static const std::vector<PlanarScreen> builtIn = [] {
        using namespace tables;
        std::vector<PlanarScreen> all;
        for (const Screen* screen : {&screenK2A, &screenC2A, &screenM2A, &screenY2A, &screenK2B, &screenC2B,
                                     &screenM2B, &screenY2B, &screenK1, &screenC1, &screenM1, &screenY1})
            all.emplace_back(*screen);
        return all;
    }();
    for (const PlanarScreen& laidOut : builtIn)
        if (laidOut.source() == s.thresholds) return laidOut;
    return own.emplace(s);
}

// A screen's thresholds along one row of the band, walked a chunk at a time from page column pageX.
struct RowThresholds {
    RowThresholds(const PlanarScreen& screen, std::uint32_t pageY, std::size_t pageX)
        : row(screen.row(pageY)), levelStride(screen.levelStride()), size(screen.size()), column(pageX % size)
    {
    }
    // Level k's thresholds of the current chunk.
    const std::uint8_t* level(std::size_t k) const { return row + k * levelStride + column; }
    void advance()
    {
        column += kChunk;
        while (column >= size) column -= size;
    }

    const std::uint8_t* row;
    std::size_t levelStride, size, column;
};

// Byte b with its bits in reverse order: the first pixel goes to the high bit.
constexpr std::array<std::uint8_t, 256> kReversed = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit)) table[b] |= std::uint8_t(0x80u >> bit);
    return table;
}();

// A chunk's bytes, one a pixel (its ink, tag, mask or level), and what is done to them: ink loaded,
// levels counted against a screen, pixels picking the other screen given its levels, and the levels
// packed into Bits-bit pixels, first pixel highest.
#if defined(__SSE2__)
using Chunk = __m128i;

Chunk loadChunk(const std::uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

bool noInk(Chunk ink) { return _mm_movemask_epi8(_mm_cmpeq_epi8(ink, _mm_setzero_si128())) == 0xFFFF; }

// Ink reaches a threshold where max(ink, t) == ink (an unsigned compare); each reached threshold is
// a byte of 0xFF, that is -1, so subtracting the masks counts them.
template <int Bits>
Chunk countLevels(Chunk ink, const RowThresholds& thresholds)
{
    Chunk count = _mm_setzero_si128();
    for (std::size_t k = 0; k < (1u << Bits) - 1; ++k) {
        Chunk t = loadChunk(thresholds.level(k));
        count = _mm_sub_epi8(count, _mm_cmpeq_epi8(_mm_max_epu8(ink, t), ink));
    }
    return count;
}

// mask: 0xFF for the pixels that take other's level.
Chunk choose(Chunk mask, Chunk other, Chunk base)
{
    return _mm_or_si128(_mm_and_si128(mask, other), _mm_andnot_si128(mask, base));
}

// The tags of a chunk of 4-byte pixels, byte 3 of each, one after the other.
void storeTags(const std::uint8_t* pixels, std::uint8_t* tags)
{
    auto tagsOf4 = [&](int i) {
        return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + i), 24);
    };
    Chunk chunk =
        _mm_packus_epi16(_mm_packs_epi32(tagsOf4(0), tagsOf4(1)), _mm_packs_epi32(tagsOf4(2), tagsOf4(3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tags), chunk);
}

bool allEqual(Chunk bytes, std::uint8_t value)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(value)))) == 0xFFFF;
}

template <int Bits>
void pack(Chunk levels, std::uint8_t* out)
{
    if constexpr (Bits == 1) {
        // Levels are 0 or 1: the sign bit of level x 0x80 is the pixel's bit, lowest pixel lowest.
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_slli_epi16(levels, 7)));
        out[0] = kReversed[bits & 0xFF];
        out[1] = kReversed[bits >> 8];
    } else {
        // Levels a, b of a 16-bit lane (a low) become a << 2 | b; two of those in a 32-bit lane
        // (p low) become p << 4 | q: four pixels to a byte, the first highest.
        const Chunk lowByte = _mm_set1_epi16(0x00FF);
        Chunk pairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(levels, 2), _mm_srli_epi16(levels, 8)), lowByte);
        Chunk quads = _mm_and_si128(_mm_or_si128(_mm_slli_epi32(pairs, 4), _mm_srli_epi32(pairs, 16)),
                                     _mm_set1_epi32(0xFF));
        Chunk bytes = _mm_packus_epi16(_mm_packs_epi32(quads, quads), _mm_setzero_si128());
        std::uint32_t four = std::uint32_t(_mm_cvtsi128_si32(bytes));
        std::memcpy(out, &four, 4);
    }
}
#else
struct Chunk {
    std::uint8_t v[kChunk];
};

Chunk loadChunk(const std::uint8_t* bytes)
{
    Chunk chunk;
    std::memcpy(chunk.v, bytes, kChunk);
    return chunk;
}

bool noInk(const Chunk& ink)
{
    unsigned any = 0;
    for (std::uint8_t v : ink.v) any |= v;
    return any == 0;
}

template <int Bits>
Chunk countLevels(const Chunk& ink, const RowThresholds& thresholds)
{
    Chunk count{};
    for (std::size_t k = 0; k < (1u << Bits) - 1; ++k) {
        const std::uint8_t* t = thresholds.level(k);
        for (std::size_t i = 0; i < kChunk; ++i) count.v[i] += ink.v[i] >= t[i];
    }
    return count;
}

Chunk choose(const Chunk& mask, const Chunk& other, const Chunk& base)
{
    Chunk chosen;
    for (std::size_t i = 0; i < kChunk; ++i)
        chosen.v[i] = std::uint8_t((mask.v[i] & other.v[i]) | (~mask.v[i] & base.v[i]));
    return chosen;
}

void storeTags(const std::uint8_t* pixels, std::uint8_t* tags)
{
    for (std::size_t i = 0; i < kChunk; ++i) tags[i] = pixels[4 * i + 3];
}

bool allEqual(const Chunk& bytes, std::uint8_t value)
{
    return std::all_of(std::begin(bytes.v), std::end(bytes.v), [&](std::uint8_t b) { return b == value; });
}

template <int Bits>
void pack(const Chunk& levels, std::uint8_t* out)
{
    constexpr std::size_t kPerByte = 8 / Bits;
    for (std::size_t x = 0; x < kChunk; x += kPerByte) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < kPerByte; ++k) byte = (byte << Bits) | levels.v[x + k];
        out[x / kPerByte] = std::uint8_t(byte);
    }
}
#endif

// The tags of a row of width 4-byte pixels, one after the other; tags is padded to whole chunks.
void extractTags(const std::uint8_t* pixels, std::size_t width, std::uint8_t* tags)
{
    std::size_t x = 0;
    for (; x + kChunk <= width; x += kChunk) storeTags(pixels + 4 * x, tags + x);
    for (; x < width; ++x) tags[x] = pixels[4 * x + 3];
}

// The screens of one plane and which tags pick the other one; other is null where tags do not
// matter (one screen for every tag, or no tag bytes).
struct PlaneScreens {
    const PlanarScreen* base;
    const PlanarScreen* other;
    bool picksOther[256];
};

// Which pixels of a chunk of mixed tags pick the plane's other screen: 0xFF for those.
Chunk picksOtherMask(const std::uint8_t* tags, const PlaneScreens& screens)
{
    std::array<std::uint8_t, kChunk> mask;
    for (std::size_t i = 0; i < kChunk; ++i) mask[i] = screens.picksOther[tags[i]] ? 0xFF : 0;
    return loadChunk(mask.data());
}

// One chunk of a row into its kChunk x Bits / 8 output bytes. Tags only matter where there is ink, so
// a chunk without ink is written as zero bytes without a look at its thresholds or tags.
template <int Bits>
inline void screenChunk(const std::uint8_t* ink, const std::uint8_t* tags, const PlaneScreens& screens,
                        const RowThresholds& base, const RowThresholds& other, std::uint8_t* out)
{
    Chunk values = loadChunk(ink);
    if (noInk(values)) {
        std::memset(out, 0, kChunk * Bits / 8);
        return;
    }
    Chunk levels = countLevels<Bits>(values, base);
    if (screens.other) {
        if (allEqual(loadChunk(tags), tags[0])) {  // one tag: fills, pictures, the inside of a glyph
            if (screens.picksOther[tags[0]]) levels = countLevels<Bits>(values, other);
        } else {
            levels = choose(picksOtherMask(tags, screens), countLevels<Bits>(values, other), levels);
        }
    }
    pack<Bits>(levels, out);
}

// Row r of one plane: its ink into its line of packed pixels; tags (padded to whole chunks) are
// read only when the plane's screen depends on them.
template <int Bits>
void screenRow(const BandJob& job, std::size_t r, const std::uint8_t* ink, const std::uint8_t* tags,
               const PlaneScreens& screens, std::uint8_t* line)
{
    const std::uint32_t pageY = job.y + std::uint32_t(r);
    RowThresholds base(*screens.base, pageY, job.x);
    RowThresholds other(screens.other ? *screens.other : *screens.base, pageY, job.x);
    const std::size_t wholeChunks = job.width / kChunk * kChunk, tail = job.width - wholeChunks;
    for (std::size_t x = 0; x < wholeChunks; x += kChunk) {
        screenChunk<Bits>(ink + x, tags + x, screens, base, other, line + x * Bits / 8);
        base.advance();
        other.advance();
    }
    if (tail) {
        // The last chunk narrower than kChunk: its ink copied to the front of a chunk of no ink, and
        // only its own output bytes kept.
        std::array<std::uint8_t, kChunk> tailInk{};
        std::array<std::uint8_t, kChunk * Bits / 8> tailOut{};
        std::memcpy(tailInk.data(), ink + wholeChunks, tail);
        screenChunk<Bits>(tailInk.data(), tags + wholeChunks, screens, base, other, tailOut.data());
        std::memcpy(line + wholeChunks * Bits / 8, tailOut.data(), (tail * Bits + 7) / 8);
    }
}

}  // namespace

void HalftoneBand(const BandJob& job, WorkPlanes& planes, std::uint8_t* dst, std::size_t lineBytes)
{
    const bool colour = job.planes == 4;
    const int resolution = job.dpi1200 ? 1200 : 600;
    if (job.bitsExponent == 3) {
        logLine("cms: 8bit output!\n");
        for (int p = 0; p < job.planes; ++p) planes.release(p);
        return;
    }
    const int bits = job.bitsExponent == 0 ? 1 : 2;
    PlaneScreens screens[4];
    std::optional<PlanarScreen> own[4][2];  // screens that are not built in, laid out for this band
    for (int p = 0; p < job.planes; ++p) {
        // Each tag's screen: the plane's tag-0 screen, or for some tags (glyphs) the tag-2 screen.
        tables::Screen byTag[256];
        for (int tag = 0; tag < 256; ++tag) {
            byTag[tag] = ChooseScreen(colour, colour ? p : 3, resolution, bits, std::uint8_t(tag));
            assert(byTag[tag].thresholds == byTag[0].thresholds || byTag[tag].thresholds == byTag[2].thresholds);
        }
        screens[p].base = &planar(byTag[0], own[p][0]);
        screens[p].other = nullptr;
        bool tagDependent = false;
        for (int tag = 0; tag < 256; ++tag)
            tagDependent |= screens[p].picksOther[tag] = byTag[tag].thresholds != byTag[0].thresholds;
        // Without tag bytes every pixel has tag 0.
        if (tagDependent && job.fourBytePixels) screens[p].other = &planar(byTag[2], own[p][1]);
    }
    // Row by row through all planes: a row's tags are taken out of the pixels once for every plane
    // (and stay 0 where no plane's screen depends on them).
    const bool tagsMatter = std::any_of(screens, screens + job.planes, [](const PlaneScreens& s) { return s.other; });
    std::vector<std::uint8_t> rowTags((job.width + kChunk - 1) / kChunk * kChunk);
    const std::size_t planeBytes = std::size_t(job.height) * lineBytes;
    for (std::size_t r = 0; r < job.height; ++r) {
        if (tagsMatter) extractTags(job.source + r * job.sourceStride, job.width, rowTags.data());
        for (int p = 0; p < job.planes; ++p) {
            const std::uint8_t* ink = planes.plane(p) + r * planes.rowBytes();
            std::uint8_t* line = dst + p * planeBytes + r * lineBytes;
            if (bits == 1)
                screenRow<1>(job, r, ink, rowTags.data(), screens[p], line);
            else
                screenRow<2>(job, r, ink, rowTags.data(), screens[p], line);
        }
    }
    for (int p = 0; p < job.planes; ++p) planes.release(p);
}

}  // namespace cms
