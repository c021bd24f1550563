// The band coders: JBIG1 planes decode with jbigkit and equal the bit-by-bit coder's bytes, row-delta
// planes decode with our decoder, and the edge bytes of both codings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "coder_planes.h"
#include "jbig_reference.h"
#include "plane_decoders.h"

using namespace coder_planes;

TEST(BandCoders, PlanesRoundTripThroughOutsideAndOwnDecoders)
{
    struct Case {
        uint32_t lineBytes, lines;
        int kind;
    };
    const Case cases[] = {{1, 1, 1}, {4, 3, 4}, {16, 64, 1}, {156, 256, 2}, {156, 256, 3}, {40, 100, 4},
                          {64, 33, 5}, {312, 7, 1}, {8, 200, 0}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            Plane p = makePlane(c.lineBytes, c.lines, c.kind, seed);
            auto coded = jbig(p);
            ASSERT_GE(coded.size(), 2u);
            EXPECT_EQ(coded[coded.size() - 2], 0xFF);
            EXPECT_EQ(coded.back(), 0x02);
            auto decoded = prn::decodeJbigPlane(coded, p.lineBytes, p.lines);
            ASSERT_TRUE(decoded) << "jbig kind " << c.kind << " " << c.lineBytes << "x" << c.lines;
            EXPECT_EQ(*decoded, p.bytes) << "jbig kind " << c.kind;
            auto delta = rowDelta(p);
            auto undelta = prn::decodeRowDeltaPlane(delta, p.lineBytes, p.lines);
            ASSERT_TRUE(undelta) << "row delta kind " << c.kind;
            EXPECT_EQ(*undelta, p.bytes) << "row delta kind " << c.kind;
        }
    }
}

TEST(BandCoders, WhitePlanes)
{
    for (uint32_t lines : {1u, 7u, 256u}) {
        Plane p = makePlane(32, lines, 0, 0);
        EXPECT_EQ(jbig(p), (std::vector<uint8_t>{0xFF, 0x02}));
        EXPECT_EQ(rowDelta(p), std::vector<uint8_t>(lines, 0x80));
    }
}

TEST(BandCoders, RepeatedLinesCostOnePseudoPixelEach)
{
    Plane p = makePlane(64, 200, 0, 0);
    for (uint32_t y = 0; y < p.lines; ++y) p.bytes[y * 64 + 10] = 0x5A;  // every line equals the first
    Plane shorter = p;
    shorter.lines = 2;
    shorter.bytes.resize(2 * 64);
    EXPECT_LE(jbig(p).size(), jbig(shorter).size() + 4);
    auto delta = rowDelta(p);
    EXPECT_EQ(delta[0], render::kRowRaw);
    EXPECT_EQ(std::count(delta.begin() + 1 + 68, delta.end(), render::kRowRepeat), 199);
}

TEST(BandCoders, RowDeltaCommandForms)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> previous, row;
        std::vector<uint8_t> commands;  // expected bytes after the row's two count bytes
    };
    std::vector<uint8_t> zero(40, 0), repeat31(40, 0), repeat286(300, 0), offset15(40, 0);
    offset15[15] = 9;
    // previous row non-zero so that the second row is a delta row
    std::vector<uint8_t> base(40, 1), base300(300, 1);
    std::vector<uint8_t> r31 = base, r286 = base300, r15 = base;
    r15[15] = 9;
    for (int i = 2; i < 34; ++i) r31[i] = 7;      // 32 equal changed bytes: 1 literal + 31 copies
    for (int i = 2; i < 289; ++i) r286[i] = 7;    // 287 equal changed bytes: 1 literal + 286 copies
    const Case cases[] = {
        {"offset 15 literal", base, r15, {0x78 | 1, 0x00, 9}},
        {"31 copies", base, r31, {(2 << 3) | 1, 7, 0x80 | 31, 0x00, 7}},
        {"286 copies", base300, r286, {(2 << 3) | 1, 7, 0x80 | 31, 0xFF, 0x00, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> plane = c.previous;
        plane.insert(plane.end(), c.row.begin(), c.row.end());
        uint32_t lineBytes = static_cast<uint32_t>(c.previous.size());
        std::vector<uint8_t> out(plane.size() * 3);
        auto n = render::RowDeltaCoder().code({plane.data(), lineBytes, 2}, out);
        ASSERT_TRUE(n) << c.name;
        out.resize(*n);
        size_t second = 1 + lineBytes + 4;  // behind the raw first row
        ASSERT_GT(out.size(), second + 2) << c.name;
        EXPECT_EQ(out[second] & 0xC0, 0x40) << c.name;
        std::vector<uint8_t> commands(out.begin() + second + 2, out.end());
        EXPECT_EQ(commands, c.commands) << c.name;
        auto decoded = prn::decodeRowDeltaPlane(out, lineBytes, 2);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(*decoded, plane) << c.name;
    }
}

TEST(BandCoders, RefuseBadArgumentsAndBandsThatDoNotFit)
{
    SorterDC dc;
    uint8_t plane[16] = {1, 2, 3}, out[4];
    EXPECT_EQ(render::DJZCompressBand(nullptr, plane, out, 4, 8, 1), 0u);
    EXPECT_EQ(render::DJZCompressBand(&dc, plane, out, 4, 0, 1), 0u);
    EXPECT_EQ(render::DJZCompressBand(&dc, plane, out, 4, 8, -1), 0u);
    Plane noise = makePlane(64, 64, 1, 7);
    std::vector<uint8_t> small(100);
    EXPECT_EQ(render::DJZCompressBand(&dc, noise.bytes.data(), small.data(), 100, 512, 64), 0u);
    // Behind the one interface every coder refuses the same way: no value.
    const render::JbigCoder jbig;
    const render::RowDeltaCoder rowDelta;
    const render::WordLzCoder wordLz(true);
    for (const render::BandCoder* coder : {static_cast<const render::BandCoder*>(&jbig),
                                           static_cast<const render::BandCoder*>(&rowDelta),
                                           static_cast<const render::BandCoder*>(&wordLz)}) {
        EXPECT_FALSE(coder->code({noise.bytes.data(), 64, 64}, small)) << "does not fit";
        EXPECT_FALSE(coder->code({nullptr, 64, 64}, small)) << "no rows";
        EXPECT_FALSE(coder->code({noise.bytes.data(), 0, 64}, small)) << "no row bytes";
        EXPECT_FALSE(coder->code({noise.bytes.data(), 64, 0}, small)) << "no lines";
        EXPECT_FALSE(coder->code({noise.bytes.data(), 64, 64}, {})) << "no room";
    }
    EXPECT_FALSE(wordLz.code({noise.bytes.data(), 6, 8}, small)) << "row bytes not a multiple of 4";
}

TEST(BandCoders, CompressModeChoosesTheCoder)
{
    using meta::CompressMode;
    EXPECT_NE(dynamic_cast<const render::JbigCoder*>(render::BandCoderFor(CompressMode::Jbig)), nullptr);
    EXPECT_NE(dynamic_cast<const render::RowDeltaCoder*>(render::BandCoderFor(CompressMode::RowRle)), nullptr);
    for (uint16_t raw : {0, 3, 0xFFFF})
        EXPECT_EQ(render::BandCoderFor(static_cast<CompressMode>(raw)), nullptr) << raw;
    EXPECT_TRUE(render::BandCoderFor(CompressMode::Jbig)->sendsWhitePlaneAsHeader());
    EXPECT_FALSE(render::BandCoderFor(CompressMode::RowRle)->sendsWhitePlaneAsHeader());
}

extern "C" {
#include <jbig.h>
}

namespace {

void collect(unsigned char* start, size_t len, void* file)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + len);
}

// libjbig's coding of the plane with the printer's options, without its 20-byte BIH.
std::vector<uint8_t> libjbig(const Plane& p)
{
    std::vector<uint8_t> out;
    unsigned char* bitmaps[1] = {const_cast<unsigned char*>(p.bytes.data())};
    jbg_enc_state state;
    jbg_enc_init(&state, p.lineBytes * 8, p.lines, 1, bitmaps, collect, &out);
    jbg_enc_layers(&state, 0);
    jbg_enc_options(&state, 0, JBG_TPBON | JBG_LRLTWO, p.lines, 0, 0);
    jbg_enc_out(&state);
    jbg_enc_free(&state);
    return std::vector<uint8_t>(out.begin() + 20, out.end());
}

}  // namespace

TEST(BandCoders, JbigPlanesEqualLibjbigByteForByte)
{
    struct Case {
        uint32_t lineBytes, lines;
        int kind;
    };
    const Case cases[] = {{32, 16, 0}, {1248, 256, 2}, {1248, 64, 1}, {624, 256, 3}, {156, 100, 4}, {64, 33, 5}, {7, 5, 1}};
    for (const Case& c : cases) {
        Plane p = makePlane(c.lineBytes, c.lines, c.kind, 11);
        EXPECT_EQ(jbig(p), libjbig(p)) << "kind " << c.kind << " " << c.lineBytes << "x" << c.lines;
    }
    Plane black = makePlane(40, 20, 0, 0);
    std::fill(black.bytes.begin(), black.bytes.end(), 0xFF);
    EXPECT_EQ(jbig(black), libjbig(black));
}

namespace {

std::vector<uint16_t> words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) w.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return w;
}

}  // namespace

TEST(BandCoders, WordLzGoldens)
{
    // An all-zero band: the first record holds the marker and is filled up, then one 0x0000 a line.
    Plane zero = makePlane(16, 3, 0, 0);
    std::vector<uint16_t> expected = {0x0008, 0x3F00, 0xFFFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x0000, 0x0000};
    while (expected.size() % 8) {
        expected.push_back(0xFE);
        ++expected[10];  // fillers are counted in the last head
    }
    EXPECT_EQ(words(wordLz(zero, false)), expected);
    for (bool end : {false, true})
        for (int kind : {0, 1, 2, 3, 4}) EXPECT_EQ(wordLz(makePlane(24, 9, kind, 5), end).size() % 16, 0u);
    // Two single-word copies with nothing between share one 0x4000 token; a third starts a new copy.
    Plane copies = makePlane(16, 1, 0, 0);
    const uint8_t line[16] = {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34};
    std::memcpy(copies.bytes.data(), line, 16);
    auto w = words(wordLz(copies, false));
    // head, marker, literal run of one word (0x3412 stored swapped), then copies at distance 1
    ASSERT_GE(w.size(), 7u);
    EXPECT_EQ(w[3], 0x0000);
    EXPECT_EQ(w[4], 0x1234);
    EXPECT_EQ(w[5], 0xC000 | (2 << 10));  // the run of three equal words is one copy of length 3
    std::vector<uint8_t> small(40);
    Plane noise = makePlane(16, 8, 1, 3);
    EXPECT_FALSE(render::WordLzCoder(true).code({noise.bytes.data(), 16, 8}, small));
}

TEST(BandCoders, WordLzSingleCopiesPairUp)
{
    // Words 1 2 1 1 9 10 11 12: the third and fourth words are single-word copies (distances 2 and 3)
    // with nothing between, so they share one token.
    Plane p = makePlane(16, 1, 0, 0);
    const uint8_t line[16] = {1, 0, 2, 0, 1, 0, 1, 0, 9, 0, 10, 0, 11, 0, 12, 0};
    std::memcpy(p.bytes.data(), line, 16);
    auto coded = wordLz(p, false);
    auto w = words(coded);
    EXPECT_NE(std::find(w.begin(), w.end(), 0x4000 | (1 << 7) | 2), w.end());
    auto decoded = prn::decodeWordLzPlane(coded, 16, 1);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, p.bytes);
}

TEST(BandCoders, ThousandPlanesRoundTripThroughAllDecoders)
{
    std::mt19937 rng(2024);
    for (int i = 0; i < 1000; ++i) {
        uint32_t lineBytes = 4 * (1 + rng() % 40), lines = 1 + rng() % 24;
        Plane p = makePlane(lineBytes, lines, static_cast<int>(rng() % 6), rng());
        // Structure: some lines repeat, some words repeat within the line.
        for (uint32_t y = 1; y < lines; ++y)
            if (rng() % 3 == 0) std::memcpy(&p.bytes[y * lineBytes], &p.bytes[(y - 1) * lineBytes], lineBytes);
        for (uint32_t k = 0; k < lineBytes * lines / 8; ++k) {
            size_t at = rng() % (p.bytes.size() - 1) & ~size_t(1);
            if (at >= 2) {
                p.bytes[at] = p.bytes[at - 2];
                p.bytes[at + 1] = p.bytes[at - 1];
            }
        }
        for (bool end : {false, true}) {
            auto lz = wordLz(p, end);
            ASSERT_FALSE(lz.empty()) << i;
            auto decoded = prn::decodeWordLzPlane(lz, lineBytes, lines);
            ASSERT_TRUE(decoded) << "plane " << i;
            ASSERT_EQ(*decoded, p.bytes) << "plane " << i;
        }
        auto delta = rowDelta(p);
        auto undelta = prn::decodeRowDeltaPlane(delta, lineBytes, lines);
        ASSERT_TRUE(undelta && *undelta == p.bytes) << "row delta plane " << i;
    }
}


namespace {

// Planes as a colour page gives them: white, text strokes, solid and screened fills with edges off
// the byte grid, a photograph's dither, and noise; kinds mixed in bands across the plane.
std::vector<uint8_t> pageLikePlane(uint32_t lineBytes, uint32_t lines, int kind, uint32_t seed)
{
    std::vector<uint8_t> plane(size_t(lineBytes) * lines, 0);
    std::mt19937 rng(seed);
    const uint32_t bits = lineBytes * 8;
    auto set = [&](uint32_t x, uint32_t y) { plane[size_t(y) * lineBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < bits; ++x) {
            bool ink = false;
            switch (kind) {
            case 0: ink = false; break;                                                        // white
            case 1: ink = true; break;                                                         // black
            case 2: ink = (y % 24) > 4 && (y % 24) < 18 && rng() % 9 == 0 && (x / 3) % 4 != 3; break;  // text
            case 3: ink = x > bits / 5 + y % 3 && x < bits - bits / 7 - 1 && y > lines / 4; break;     // fill, ragged edge
            case 4: ink = ((x + y) % 4 == 0) || ((x + 2 * y) % 8 == 1); break;                  // screened fill
            case 5: ink = rng() % 1000 < 500 + 450 * std::sin(x / 37.0) * std::cos(y / 23.0); break;  // photo dither
            case 6: ink = rng() & 1; break;                                                    // noise
            case 7: ink = ((x / 64 + y / 16) % 3 == 0) ? rng() % 4 == 0 : (x / 64 + y / 16) % 3 == 1; break;  // patchwork
            case 8: ink = (x % 16 < 8) != (y % 16 < 8); break;                                 // checks on the word grid
            }
            if (ink) set(x, y);
        }
    return plane;
}

std::vector<uint8_t> codedByJbigEncodePlane(const std::vector<uint8_t>& plane, uint32_t lineBytes, uint32_t lines,
                                           int linesPerStripe)
{
    std::vector<uint8_t> out(plane.size() * 2 + 64 * (lines / linesPerStripe + 1));
    render::JbigSink sink{out.data(), static_cast<uint32_t>(out.size()), 0, false};
    EXPECT_EQ(render::jbig_encode_plane(static_cast<int>(lineBytes * 8), static_cast<int>(lines), linesPerStripe,
                                        plane.data(), &sink, render::JbigOutputCallback),
              1);
    EXPECT_FALSE(sink.overflow);
    out.resize(sink.total);
    return out;
}

}  // namespace

TEST(BandCoders, JbigCodesEveryPlaneAsTheBitByBitCoderDid)
{
    struct Size {
        uint32_t lineBytes, lines;
        int linesPerStripe;
    };
    // Widths off the 8, 16 and 32-byte grids, one byte and one line, an A4 600-dpi 2-bit band, and
    // stripes shorter than the plane.
    const Size sizes[] = {{1, 1, 1},    {1, 40, 40},    {3, 9, 9},     {7, 33, 33},     {13, 64, 64},
                          {17, 50, 7},  {31, 31, 31},   {64, 16, 16},  {100, 100, 33},  {157, 70, 70},
                          {333, 40, 40}, {1248, 128, 128}, {1248, 256, 256}, {9, 300, 1}};
    for (const Size& size : sizes)
        for (int kind = 0; kind <= 8; ++kind)
            for (uint32_t seed : {1u, 2u}) {
                auto plane = pageLikePlane(size.lineBytes, size.lines, kind, seed * 31 + kind);
                auto expected = jbig_reference::encodePlane(plane.data(), static_cast<int>(size.lineBytes),
                                                            static_cast<int>(size.lines), size.linesPerStripe);
                ASSERT_EQ(codedByJbigEncodePlane(plane, size.lineBytes, size.lines, size.linesPerStripe), expected)
                    << "kind " << kind << " " << size.lineBytes << "x" << size.lines << " stripes of "
                    << size.linesPerStripe;
                if (kind > 1 && kind != 4 && kind != 8) break;  // the regular kinds need no second seed
            }
}

TEST(BandCoders, JbigCodesRandomPatchworkPlanesAsTheBitByBitCoderDid)
{
    // Rectangles of the page kinds laid over each other at random places, so that solid runs start
    // and end at every position against every neighbourhood and context statistic.
    std::mt19937 rng(77);
    for (int i = 0; i < 300; ++i) {
        uint32_t lineBytes = 1 + rng() % 90, lines = 1 + rng() % 60;
        std::vector<uint8_t> plane(size_t(lineBytes) * lines, 0);
        for (int patch = 0, patches = static_cast<int>(rng() % 6); patch < patches; ++patch) {
            auto source = pageLikePlane(lineBytes, lines, static_cast<int>(rng() % 9), rng());
            uint32_t x0 = rng() % lineBytes, x1 = x0 + rng() % (lineBytes - x0 + 1);
            uint32_t y0 = rng() % lines, y1 = y0 + rng() % (lines - y0 + 1);
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) plane[size_t(y) * lineBytes + x] = source[size_t(y) * lineBytes + x];
        }
        if (rng() % 4 == 0)  // repeated lines for typical prediction
            for (uint32_t y = 1; y < lines; ++y)
                if (rng() % 2) std::memcpy(&plane[y * lineBytes], &plane[(y - 1) * lineBytes], lineBytes);
        int stripe = rng() % 3 == 0 ? static_cast<int>(1 + rng() % lines) : static_cast<int>(lines);
        ASSERT_EQ(codedByJbigEncodePlane(plane, lineBytes, lines, stripe),
                  jbig_reference::encodePlane(plane.data(), static_cast<int>(lineBytes), static_cast<int>(lines), stripe))
            << "plane " << i << ": " << lineBytes << "x" << lines << " stripes of " << stripe;
    }
}
