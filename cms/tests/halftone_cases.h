// Bands of chosen ink and tags, screened by HalftoneBand and by the plain rule, for the tests that
// hold the screening's fast paths to the plain rule byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "halftone_band.h"
#include "halftone_reference.h"

namespace cms::test {

// Ink as the page gives it to the screening, plane by plane.
enum class Ink {
    None,   // paper white: no ink anywhere
    Solid,  // one flat tint a plane
    Full,   // every plane at 255
    Text,   // thin full-ink strokes on white, as glyphs and rules leave them
    Noise,  // every value, anywhere
    Edges,  // runs of no ink broken at odd columns by low and high ink
    Ramp,   // every value in turn along rows and columns
};

enum class Tags {
    Zero,   // no tags: tag 0 everywhere
    OnInk,  // glyph tag where the K ink is, line tag elsewhere
    Mixed,  // neighbours with different tags, the cleared-pixel tag among them
};

struct ScreeningCase {
    const char* name;
    int width, height, x, y;
    std::uint8_t bitsExponent;
    bool dpi1200;
    int planes;  // 4 for colour, 1 for K alone
    bool fourBytePixels;
    Ink ink;
    Tags tags;
};

// Widths around the 16-pixel chunks, rows beyond every screen's size, page positions at both ends,
// both depths and resolutions, colour and K alone.
inline const ScreeningCase kScreeningCases[] = {
    {"white A4 band", 4992, 16, 0, 0, 1, false, 4, true, Ink::None, Tags::Zero},
    {"flat tints", 4992, 8, 0, 96, 1, false, 4, true, Ink::Solid, Tags::Zero},
    {"full ink", 136, 4, 5, 7, 1, false, 4, true, Ink::Full, Tags::OnInk},
    {"text on white", 1000, 40, 17, 301, 1, false, 4, true, Ink::Text, Tags::OnInk},
    {"noise, mixed tags", 200, 12, 3, 9, 1, false, 4, true, Ink::Noise, Tags::Mixed},
    {"edges, mixed tags", 328, 10, 87, 159, 1, false, 4, true, Ink::Edges, Tags::Mixed},
    {"one chunk and a half", 24, 3, 1, 2, 1, false, 4, true, Ink::Noise, Tags::Mixed},
    {"narrower than a chunk", 8, 5, 15, 0, 1, false, 4, true, Ink::Noise, Tags::Mixed},
    {"two-bit width of twelve", 12, 3, 0, 0, 1, false, 4, true, Ink::Ramp, Tags::Mixed},
    {"one row", 72, 1, 160, 33637, 1, false, 4, true, Ink::Ramp, Tags::OnInk},
    {"more rows than any screen", 176, 200, 33000, 33600, 1, false, 4, true, Ink::Ramp, Tags::Mixed},
    {"1200 dpi", 264, 9, 44, 3, 1, true, 4, true, Ink::Edges, Tags::Mixed},
    {"one bit", 200, 100, 7, 91, 0, false, 4, true, Ink::Noise, Tags::Mixed},
    {"one bit, text", 4992, 4, 0, 0, 0, false, 4, true, Ink::Text, Tags::OnInk},
    {"K alone from grey bytes", 120, 7, 33, 5, 1, false, 1, false, Ink::Ramp, Tags::Zero},
    {"K alone, one bit", 40, 130, 95, 96, 0, true, 1, false, Ink::Edges, Tags::Zero},
    {"photograph band", 4992, 64, 0, 1024, 1, false, 4, true, Ink::Ramp, Tags::Zero},
};

inline std::uint8_t inkAt(Ink ink, int p, int c, int r, std::mt19937& random)
{
    switch (ink) {
    case Ink::None: return 0;
    case Ink::Solid: return std::uint8_t(37 + 61 * p);
    case Ink::Full: return 255;
    case Ink::Text: return (c % 11 < 2 || r % 13 == 5) && (c / 23 + r / 17) % 3 != 0 ? 255 : 0;
    case Ink::Noise: return std::uint8_t(random());
    case Ink::Edges: return (c * 7 + r * 3 + p) % 29 < 17 ? 0 : std::uint8_t((c + r) % 3 == 0 ? 1 : 255 - (c + p) % 5);
    case Ink::Ramp: return std::uint8_t(c + 3 * r + 64 * p);
    }
    return 0;
}

inline std::uint8_t tagAt(Tags tags, std::uint8_t ink, int c, std::mt19937& random)
{
    switch (tags) {
    case Tags::Zero: return 0;
    case Tags::OnInk: return ink ? 2 : 1;
    case Tags::Mixed: {
        constexpr std::uint8_t kSome[] = {0, 1, 2, 3, kNoInkTag};
        return c % 37 < 20 ? std::uint8_t(1 + c / 37 % 2) : kSome[random() % 5];
    }
    }
    return 0;
}

// Screens the case's band both ways; empty when every output byte agrees, else where and how the
// first one differs.
inline std::string differenceFromPlainRule(const ScreeningCase& sc)
{
    std::mt19937 random(7);
    BandJob job{};
    const std::size_t pixelBytes = sc.fourBytePixels ? 4 : 1;
    std::vector<std::uint8_t> source(std::size_t(sc.width) * sc.height * pixelBytes);
    job.source = source.data();
    job.sourceStride = std::size_t(sc.width) * pixelBytes;
    job.fourBytePixels = sc.fourBytePixels;
    job.kind = sc.planes == 4 ? SourceKind::Colour : SourceKind::Grey;
    job.x = std::uint16_t(sc.x), job.y = std::uint16_t(sc.y);
    job.width = std::uint16_t(sc.width), job.height = std::uint16_t(sc.height);
    job.planes = sc.planes;
    job.dpi1200 = sc.dpi1200;
    job.bitsExponent = sc.bitsExponent;

    const std::size_t workRow = job.workRowBytes();
    WorkPlanes planes;
    if (planes.allocate(sc.planes, sc.height, workRow) != 0) return "no memory for the work planes";
    std::vector<std::vector<std::uint8_t>> ink(sc.planes);
    const std::uint8_t* work[4] = {};
    for (int p = 0; p < sc.planes; ++p) {
        ink[p].resize(sc.height * workRow);
        for (int r = 0; r < sc.height; ++r)
            for (int c = 0; c < sc.width; ++c) ink[p][r * workRow + c] = inkAt(sc.ink, p, c, r, random);
        std::copy(ink[p].begin(), ink[p].end(), planes.plane(p));
        work[p] = ink[p].data();
    }
    if (sc.fourBytePixels)
        for (int r = 0; r < sc.height; ++r)
            for (int c = 0; c < sc.width; ++c)
                source[(std::size_t(r) * sc.width + c) * 4 + 3] =
                    tagAt(sc.tags, ink[sc.planes - 1][r * workRow + c], c, random);

    const std::size_t lineBytes = (std::size_t(sc.width) * (sc.bitsExponent ? 2 : 1) + 7) / 8;
    const std::size_t size = lineBytes * sc.height * sc.planes;
    std::vector<std::uint8_t> expected(size, 0), screened(size, 0xA5);  // every byte must be written
    referenceHalftoneBand(job, work, workRow, expected.data(), lineBytes);
    HalftoneBand(job, planes, screened.data(), lineBytes);
    auto differs = std::mismatch(screened.begin(), screened.end(), expected.begin());
    if (differs.first == screened.end()) return "";
    std::ostringstream text;
    text << "byte " << (differs.first - screened.begin()) << " of " << size << " is " << int(*differs.first)
         << ", not " << int(*differs.second);
    return text.str();
}

}  // namespace cms::test
