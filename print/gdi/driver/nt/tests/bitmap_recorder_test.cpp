// The bitmap recorders: entries per band, source forms, scaling, and bitmaps of every depth read back
// from the sheet by the renderer's sampling rule, on upright and turned pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "bitblt.h"
#include "bitmap_recorder.h"
#include "display_list.h"
#include "draw_fixture.h"
#include "engine_objects.h"
#include "transforms.h"

namespace {

using drawtest::Bitmap;
using drawtest::Sheet;
using drawtest::Table;

class Recorder : public Sheet {};

TEST_F(Recorder, TallBitmapGivesOneEntryPerBand)
{
    Bitmap src(100, 300, BMF_24BPP);
    XLATEOBJ xo = drawtest::trivialXlate();
    RECTL trg{10, 200, 110, 500};
    POINTL at{0, 0};
    ASSERT_TRUE(driver::GX_BltBitmap(*pdev, &src.so, nullptr, &xo, &trg, &at, nullptr, 0xCC0000));
    const sheet::View v = view();
    const auto entries = sheet::bitmaps(v);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].band, 0);
    EXPECT_EQ(entries[0].y, 200);
    EXPECT_EQ(entries[0].rows, 56);
    // A row of 100 pixels takes 300 bytes, already a multiple of four, and the unscaled entry
    // carries 44 bytes beyond its rows.
    EXPECT_EQ(entries[0].dataSize, 56u * 300 + 44);
    EXPECT_EQ(entries[1].band, 1);
    EXPECT_EQ(entries[1].y, 0);
    EXPECT_EQ(entries[1].rows, 244);
    EXPECT_EQ(view().count(meta::MCMD_OP_COLOR_ROP), 2);
    EXPECT_EQ(pdev->rclDrawn.top, 200);
    EXPECT_EQ(pdev->rclDrawn.bottom, 500);
}

TEST_F(Recorder, OneBitRowsArePaddedUnscaledAndWholeBytesScaled)
{
    Bitmap src(40, 2, BMF_1BPP);
    // Twenty 1-bit pixels need 3 bytes, but the unscaled form pads the row to 4, hence the size of
    // 2 x 4 + 44 below.
    RECTL trg{0, 0, 20, 2};
    POINTL at{0, 0};
    ASSERT_TRUE(driver::GX_BltBitmap(*pdev, &src.so, nullptr, nullptr, &trg, &at, nullptr, 0xCC0000));
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, meta::BITBLT_KIND_MONO);
    EXPECT_EQ(e[0].dataSize, 2u * 4 + 44);
    // Without a colour table 1-bits are black and 0-bits white.
    EXPECT_EQ(e[0].one, 0x000000u);
    EXPECT_EQ(e[0].zero, 0xFFFFFFu);

    // The same 40 x 2 shape as a memory bitmap: a row has 5 bytes of pixels and is padded to 8.
    BITMAPINFOHEADER h{40, 40, 2, 1, 1, 0, 0, 0, 0, 0, 0};
    const ULONG colours[2] = {0xFFFFFF, 0x0000FF};
    std::vector<BYTE> bits(16, 0);     // two rows of 8 bytes
    RECTL clip{100, 0, 120, 2};
    // Source columns 3 to 22 touch bytes 0 to 2, so the scaled form keeps 3 whole bytes or 24
    // units per row, and the odd start survives as startX 3. The result is compared with 0 as the
    // failure value.
    ASSERT_NE(driver::GX_PutStretched(*pdev, 100, 0, 20, 2, 3, 0, 20, 2, bits.data(), h, 0xCC0000, &clip, colours), 0);
    const sheet::View v2 = view();
    const auto s = sheet::bitmaps(v2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].kind, meta::BITBLT_KIND_MONO_BYTES);
    EXPECT_EQ(s[1].units, 24);
    EXPECT_FLOAT_EQ(s[1].startX, 3.0f);
    EXPECT_EQ(s[1].dataSize, 2u * 3);
    // With a colour table given, the colour of the 1-bits is its second entry instead of black.
    EXPECT_EQ(s[1].one, 0x0000FFu);
}

TEST_F(Recorder, FourBitSourceFromAnOddColumnStartsAtTheLowNibble)
{
    Bitmap src(16, 1, BMF_4BPP);
    src.row(0)[2] = 0x3A;   // columns 4 and 5
    Table t(std::vector<ULONG>(16, 0));
    // The other entries stay 0, so taking the high nibble 3 of the byte would give black instead
    // of this colour. The stored bytes come out blue first: 33 22 11.
    t.colours[0xA] = 0x112233;
    RECTL trg{0, 0, 1, 1};
    POINTL at{5, 0};
    ASSERT_TRUE(driver::GX_BltBitmap(*pdev, &src.so, nullptr, &t.xo, &trg, &at, nullptr, 0xCC0000));
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].data[0], 0x33);
    EXPECT_EQ(e[0].data[1], 0x22);
    EXPECT_EQ(e[0].data[2], 0x11);
}

TEST_F(Recorder, ScaleAndStartOfABandInsideTheDestination)
{
    BITMAPINFOHEADER h{40, 100, 100, 1, 24, 0, 0, 0, 0, 0, 0};
    std::vector<BYTE> bits(300 * 100, 0x80);
    // The clip equals the destination, so the cut comes from the band boundary alone: three lines
    // in band 0, the rest in band 1.
    RECTL clip{0, 253, 200, 453};
    ASSERT_NE(driver::GX_PutStretched(*pdev, 0, 253, 200, 200, 0, 0, 100, 100, bits.data(), h, 0xCC0000, &clip, nullptr), 0);
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 2u);
    // The scale is source pixels per device pixel: 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(e[0].scaleX, 0.5f);
    EXPECT_FLOAT_EQ(e[0].scaleY, 0.5f);
    EXPECT_EQ(e[1].band, 1);
    EXPECT_FLOAT_EQ(e[1].startY, 0.5f);
    EXPECT_EQ(pdev->pdmDataCount, 2u);
}

TEST_F(Recorder, DestinationCutAtThePageEdgeKeepsItsPixelsInPlace)
{
    Bitmap src(40, 1, BMF_24BPP);
    // Each pixel's blue byte, the first of its three, holds its column number, so the data shows
    // which source column was stored.
    for (LONG x = 0; x < 40; ++x)
        src.set(x, 0, static_cast<ULONG>(x));
    driver::GX_SRCBITMAP sb{40, 1, src.so.lDelta, 3, 24, src.row(0)};
    driver::GX_SRCCOLORS colours{};
    // Destination column -5 loses five of the 20 columns at the page edge. The source start must
    // move by the same five, from 2 to 7, or the picture would shift; the last of the 15 kept
    // columns is then 7 + 14 = 21.
    ASSERT_EQ(driver::GX_PutBitmap(*pdev, -5, 0, sb, 2, 0, 20, 1, 0xCC0000, nullptr, colours, BMF_24BPP, nullptr), 1);
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].x, 0);
    EXPECT_EQ(e[0].width, 15);
    EXPECT_EQ(e[0].data[0], 7);     // source column 2 + 5
    EXPECT_EQ(e[0].data[3 * 14], 21);
}

// ---- Round trip: every depth, unscaled and scaled, on every page turn.

ULONG colourAt(LONG x, LONG y) { return static_cast<ULONG>(((x * 37) & 0xF8) << 16 | ((y * 53) & 0xF8) << 8 | ((x + y) * 11 & 0xF8)); }

// A bitmap with its colour translation and a function giving the right answer for any of its
// pixels, so that the comparison does not go through the driver's own conversion code.
struct Source {
    Bitmap bitmap;
    std::vector<ULONG> table;
    ps::gdi::EngXlate xlate;
    std::function<ULONG(LONG, LONG)> expected;     // device colour of source pixel (x, y)
};

std::unique_ptr<Source> makeSource(ULONG format, LONG w, LONG h)
{
    auto s = std::unique_ptr<Source>(new Source{Bitmap(w, h, format, format == BMF_24BPP), {}, {}, {}});
    const int entries = format == BMF_1BPP ? 2 : format == BMF_4BPP ? 16 : format == BMF_8BPP ? 256 : 0;
    // Gives the palette entries differing colours, so that a wrong index tends to show as a wrong
    // colour.
    for (int i = 0; i < entries; ++i)
        s->table.push_back(colourAt(i, 3 * i));
    if (entries)
        ps::gdi::makeTableXlate(s->xlate, s->table);
    else
        ps::gdi::makeXlate(s->xlate, nullptr);
    // Indexed depths store (x + 3y) modulo the palette size, the formula expected() repeats;
    // deeper ones store the colour itself.
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            s->bitmap.set(x, y, entries ? static_cast<ULONG>((x + 3 * y) % entries) : colourAt(x, y));
    // For 16-bit pixels the flags are cleared and the source depth is set, so that the translation
    // does not pass for a trivial one and the pixels are widened from their packed form.
    if (format == BMF_16BPP) {
        s->xlate.xo.flXlate = 0;
        s->xlate.srcBpp = 16;
    }
    // The lambda takes its own copy of the table, so it holds no pointer back into the Source that
    // contains it.
    const std::vector<ULONG> table = s->table;
    s->expected = [table, entries, format](LONG x, LONG y) {
        if (entries)
            return table[(x + 3 * y) % entries];
        const ULONG c = colourAt(x, y);
        if (format != BMF_16BPP)
            return c;
        // Cuts a channel to five bits and widens it again with rounding: 0xF8 gives 31 and then
        // 255, 0x08 gives 1 and then 270 / 31 = 8.
        auto five = [](ULONG v) { return ((v >> 3) * 255 + 15) / 31; };
        return five(c >> 16 & 0xFF) << 16 | five(c >> 8 & 0xFF) << 8 | five(c & 0xFF);
    };
    return s;
}

class RoundTrip : public Sheet, public ::testing::WithParamInterface<std::tuple<ULONG, BYTE, bool>> {
protected:
    // Left empty on purpose: the test body opens the sheet itself, because the turn and the origin
    // depend on the parameter.
    void SetUp() override {}
};

TEST_P(RoundTrip, SheetShowsTheSourceTurnedWithThePage)
{
    const auto [format, turn, scaled] = GetParam();
    // Turn 1 subtracts x from the origin's y, and turn 2 subtracts y from its x, so that
    // coordinate of the origin must be large enough to keep the image on the sheet.
    open(turn, turn == 2 ? 4000 : 300, turn == 1 ? 6000 : 200);
    constexpr LONG w = 37, h = 300;     // crosses at least one band boundary on every turn
    auto src = makeSource(format, w, h);
    const LONG x0 = 50, y0 = 30;
    const int k = scaled ? 2 : 1;
    RECTL trg{x0, y0, x0 + k * w, y0 + k * h};
    BOOL ok;
    if (!scaled) {
        POINTL at{0, 0};
        ok = driver::GX_BltBitmap(*pdev, &src->bitmap.so, nullptr, &src->xlate.xo, &trg, &at, nullptr, 0xCC0000);
    } else {
        // These depths are left out of the scaled runs, which go straight to GX_StretchSurface.
        if (format == BMF_16BPP || format == BMF_32BPP)
            GTEST_SKIP() << "the engine scales these itself";
        RECTL srcRect{0, 0, w, h};
        ok = driver::GX_StretchSurface(*pdev, &src->bitmap.so, nullptr, nullptr, &src->xlate.xo, nullptr, &trg, &srcRect,
                                       nullptr, nullptr);
    }
    ASSERT_TRUE(ok);
    sheet::Canvas canvas(pdev->lSurfWidth, pdev->lSurfHeight);
    // Paints the recorded commands onto a canvas, so the check covers what the sheet would show
    // and not how the entries are laid out.
    sheet::paint(view(), bandHeight(), canvas);
    // Locate the painted image and compare it pixel by pixel with the source, turned.
    LONG minX = canvas.width, minY = canvas.height, maxX = -1, maxY = -1;
    // The bounds start inverted, so the first painted pixel sets all four; with nothing painted
    // they stay inverted and the size checks fail.
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.at(x, y) != sheet::kUnpainted)
                minX = std::min<LONG>(minX, x), maxX = std::max<LONG>(maxX, x), minY = std::min<LONG>(minY, y),
                maxY = std::max<LONG>(maxY, y);
    // A quarter turn exchanges width and height: 37 x 300 scaled by two is 74 x 600 upright and
    // 600 x 74 turned.
    const LONG dw = turn ? k * h : k * w, dh = turn ? k * w : k * h;
    ASSERT_EQ(maxX - minX + 1, dw);
    ASSERT_EQ(maxY - minY + 1, dh);
    // Within a pixel of where the page transform puts the destination's first pixel.
    SHORT px = x0, py = y0;
    driver::GX_TransformPoint(*pdev, px, py);
    // On turn 2 the first pixel is at the right end of its row, and on turn 1 at the bottom of its
    // column, so the near edge is the image size less one away. On turn 1, unscaled, py is 6000 -
    // 50 = 5950 and wantY is 5914, while the rectangle transform gives 6000 - 87 = 5913; hence the
    // tolerance of one pixel.
    const LONG wantX = turn == 2 ? px - dw + 1 : px, wantY = turn == 1 ? py - dh + 1 : py;
    EXPECT_LE(std::abs(minX - wantX), 1);
    EXPECT_LE(std::abs(minY - wantY), 1);
    int wrong = 0;
    for (LONG j = 0; j < dh; ++j)
        for (LONG i = 0; i < dw; ++i) {
            // Goes back from a device pixel to its source pixel; dividing by k maps each 2 x 2
            // block of a doubled image to one pixel. On turn 1 the top device row shows the last
            // source column, 36; on turn 2 the leftmost device column shows the last source row,
            // 299.
            LONG sx = i / k, sy = j / k;
            if (turn == 1)
                sx = w - 1 - j / k, sy = i / k;
            else if (turn == 2)
                sx = j / k, sy = h - 1 - i / k;
            const ULONG want = src->expected(sx, sy), got = canvas.at(minX + i, minY + j);
            // Mismatches are all counted but just the first three are printed, to keep a failing
            // run readable.
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << "device (" << minX + i << ", " << minY + j << ") has " << std::hex << got
                              << ", source (" << std::dec << sx << ", " << sy << ") is " << std::hex << want;
        }
    EXPECT_EQ(wrong, 0);
}

// Six depths, three turns and both scalings make 36 runs, of which the six scaled ones at 16 and
// 32 bits are skipped.
INSTANTIATE_TEST_SUITE_P(Depths, RoundTrip,
                         ::testing::Combine(::testing::Values(BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP,
                                                              BMF_32BPP),
                                            ::testing::Values(BYTE(0), BYTE(1), BYTE(2)), ::testing::Bool()));

// ---- Sheets after the first: their rows go into the large pieces the job kept from earlier sheets.

TEST(KeptPieces, SheetRecordedIntoKeptPiecesEqualsTheSameSheetRecordedAfresh)
{
    // A bitmap form to record twice; the turn takes the same values as bAxesSwapped.
    struct Case {
        const char* name;
        ULONG format;
        BYTE turn;
        LONG w, h;          // large enough for band pieces of more than 64 KiB
    };
    const Case cases[] = {
        {"1-bit upright", BMF_1BPP, 0, 2100, 300},
        {"1-bit turned", BMF_1BPP, 1, 300, 2100},
        {"8-bit upright", BMF_8BPP, 0, 400, 300},
        {"24-bit turned", BMF_24BPP, 2, 300, 400},
        {"24-bit upright", BMF_24BPP, 0, 400, 300},
    };
    for (const Case& c : cases) {
        // A sparse image, so that bytes left over from an earlier sheet could not hide.
        auto sparse = makeSource(c.format, c.w, c.h);
        // The dense image of the same size fills the pieces with non-zero bytes first, so a byte
        // the sparse sheet fails to write would show up.
        auto dense = makeSource(c.format, c.w, c.h);
        std::fill(sparse->bitmap.bits.begin(), sparse->bitmap.bits.end(), BYTE{0});
        sparse->bitmap.set(c.w / 2, c.h / 3, 1);
        for (BYTE& b : dense->bitmap.bits)
            b = 0xA5;
        // A fixture used as a plain object, because the test needs two jobs side by side. The
        // using lines make open and close callable from outside the class.
        struct Job : Sheet {
            using Sheet::close;
            using Sheet::open;
            // An empty body is required, since TestBody is pure virtual in the gtest base class
            // and Job could not be created without it.
            void TestBody() override {}
            // Sets the turn and origin after a page start, so that the fresh and the reused job
            // place the image alike. The subtracted coordinate is 4000, more than the longest side
            // of 2100.
            void start(BYTE turn)
            {
                pdev->bAxesSwapped = turn;
                pdev->lPageOrgX = turn == 2 ? 4000 : 0;
                pdev->lPageOrgY = turn == 1 ? 4000 : 0;
            }
            std::vector<uint8_t> record(Source& s, LONG w, LONG h)
            {
                // Rows stored straight from memory open the chain of pieces: from here on every entry
                // of the sheet goes into pieces of its own (a full-page image gets there by itself).
                const BYTE opener[16] = {};
                // The 16 opener bytes are part of the returned block in both jobs, so they do not
                // disturb the comparison.
                EXPECT_NE(driver::DLCMF_PutBitBltRows(pdev.get(), 0, opener, 16, 1, 0, 16, 16), 0u);
                RECTL trg{0, 0, w, h};
                POINTL at{0, 0};
                EXPECT_TRUE(driver::GX_BltBitmap(*pdev, &s.bitmap.so, nullptr, &s.xlate.xo, &trg, &at, nullptr, 0xCC0000));
                return view().block(driver::DlBlock::BitBlt);
            }
            // Ends the sheet and starts the next in the same job, which is what lets pieces be
            // kept; start() is then repeated for the new page.
            void nextSheet(BYTE turn)
            {
                driver::DLCMF_LogicalPageEnd(pdev.get(), 0);
                ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
                start(turn);
            }
        };
        Job fresh;
        fresh.open(c.turn);
        fresh.start(c.turn);
        // The reference is the sparse image recorded as the first sheet of a job, where no earlier
        // sheet can have left bytes behind.
        const std::vector<uint8_t> expected = fresh.record(*sparse, c.w, c.h);
        fresh.close();

        Job reused;
        reused.open(c.turn);
        reused.start(c.turn);
        // The block of the dense sheet is of no interest; recording it fills the pieces that the
        // next sheet takes over.
        reused.record(*dense, c.w, c.h);
        reused.nextSheet(c.turn);
        // Comparing inside EXPECT_TRUE keeps a failure to the case name instead of printing the
        // contents of two large vectors.
        EXPECT_TRUE(reused.record(*sparse, c.w, c.h) == expected) << c.name;
        reused.close();
    }
}

}  // namespace
