// The path entry points: fills by both rules, degenerate figures, refused complex clips, the page
// pattern counters and the stress tool's short cut, read back from the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cairo_coverage.h"
#include "clock/time.h"
#include "display_list.h"
#include "draw_fixture.h"
#include "engine_objects.h"
#include "entry_points.h"
#include "paths.h"

namespace {

using drawtest::Sheet;
using Figure = std::vector<POINTL>;

// A path of closed figures in device pixels, as the engine hands it (28.4 points).
struct TestPath {
    ps::gdi::EngPath path;
    explicit TestPath(const std::vector<Figure>& figures)
    {
        for (const Figure& f : figures) {
            // The record goes in before its points, so path.points.size() is the index of the
            // figure's first point: after one square of four points the next figure starts at 4.
            path.records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, path.points.size(),
                                    static_cast<ULONG>(f.size())});
            for (POINTL p : f)
                path.points.push_back({p.x * 16, p.y * 16});
        }
    }
    PATHOBJ* po() { return &path.po; }
};

Figure square(LONG x, LONG y, LONG side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

class Paths : public Sheet {
protected:
    // Fills the figures in solid black, flushes the scanlines and only then reads the covered
    // pixels back. FillPath's return value goes out through result, because a refused fill and a
    // fill that covers nothing look the same in the pixels. Tests that compare two fills reopen
    // the sheet in between.
    sheet::Pixels fill(const std::vector<Figure>& figures, FLONG mode, CLIPOBJ* clip = nullptr, BOOL* result = nullptr)
    {
        TestPath path(figures);
        ps::gdi::EngBrush black;
        ps::gdi::makeSolidBrush(black, RGB(0, 0, 0));
        POINTL org{0, 0};
        const BOOL r = driver::FillPath(&device, path.po(), clip, &black.bo, &org, 0x0D0D, mode);
        if (result)
            *result = r;
        driver::FlushScanline(pdev.get());
        return sheet::coverage(view(), bandHeight());
    }
};

TEST_F(Paths, StrokeAndFillIsLeftToTheEngine)
{
    // FALSE makes the engine draw the path through the separate fill and stroke calls, so the
    // sheet must still be empty here or the figure would be drawn twice.
    TestPath path({square(0, 0, 10)});
    EXPECT_FALSE(driver::StrokeAndFillPath(&device, path.po(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           0x0D0D, FP_ALTERNATEMODE));
    EXPECT_TRUE(sheet::coverage(view(), bandHeight()).empty());
}

TEST_F(Paths, NestedSquaresMakeAFrameOrAWholeSquareByTheRule)
{
    // Both squares run the same way round, so (150, 150) is enclosed twice. The alternate rule
    // counts 2 as even and leaves a hole from 130 to 170; the winding rule sees a non-zero 2 and
    // fills it. (110, 150) lies only in the outer square and is covered under both rules.
    const std::vector<Figure> nested{square(100, 100, 100), square(130, 130, 40)};
    const sheet::Pixels frame = fill(nested, FP_ALTERNATEMODE);
    EXPECT_EQ(frame.count({110, 150}), 1u);
    EXPECT_EQ(frame.count({150, 150}), 0u);     // the hole
    close();
    open(0);
    const sheet::Pixels whole = fill(nested, FP_WINDINGMODE);
    EXPECT_EQ(whole.count({110, 150}), 1u);
    EXPECT_EQ(whole.count({150, 150}), 1u);
    // Two paths were filled in this test, but the count is 1 because the sheet was reopened
    // between them.
    EXPECT_EQ(pdev->dwFillPathCount, 1u);
}

TEST_F(Paths, FourEqualPointsAddNothing)
{
    const sheet::Pixels alone = fill({square(10, 10, 20)}, FP_WINDINGMODE);
    close();
    open(0);
    // The second figure is one point repeated four times, with no area. The square beside it must
    // still come out whole, so the two sheets are compared pixel by pixel.
    const sheet::Pixels withDot = fill({square(10, 10, 20), Figure(4, POINTL{500, 500})}, FP_WINDINGMODE);
    EXPECT_EQ(alone, withDot);
}

TEST_F(Paths, ClosingPointEqualToTheFirstIsDropped)
{
    const sheet::Pixels open4 = fill({square(10, 10, 20)}, FP_ALTERNATEMODE);
    close();
    open(0);
    // Five points with the last equal to the first, although the record already carries
    // PD_CLOSEFIGURE; the extra zero-length edge must not change a pixel.
    Figure closed = square(10, 10, 20);
    closed.push_back(closed.front());
    EXPECT_EQ(open4, fill({closed}, FP_ALTERNATEMODE));
}

TEST_F(Paths, ComplexClipsAreLeftToTheEngine)
{
    // Two separate squares cannot be reduced to one rectangle, which makes the clip complex. The
    // filled square spans both of them, so an empty sheet can only mean that the fill was refused
    // and not that it was clipped away.
    ps::gdi::Region region = ps::gdi::Region(RECT{0, 0, 50, 50}).unite(ps::gdi::Region(RECT{100, 100, 150, 150}));
    ps::gdi::EngClip clip;
    ps::gdi::makeClip(clip, region, RECT{0, 0, 200, 200});
    BOOL result = TRUE;
    EXPECT_TRUE(fill({square(0, 0, 200)}, FP_ALTERNATEMODE, &clip.co, &result).empty());
    EXPECT_FALSE(result);
}

TEST_F(Paths, TwentyCirclesAndEightLineHitsMarkThePage)
{
    // 33-point outlines whose widths measure 176 pixels, five of each colour.
    auto circle = [](LONG cx, LONG cy) {
        Figure f;
        // Step 32 comes back to the angle of step 0, so the 33rd point repeats the first. A radius
        // of 88 gives the width of 176, and centres 200 apart keep neighbouring circles from
        // touching.
        for (int i = 0; i < 33; ++i) {
            const double a = 2 * M_PI * i / 32;
            f.push_back({static_cast<LONG>(cx + std::lround(88 * std::cos(a))), static_cast<LONG>(cy + std::lround(88 * std::sin(a)))});
        }
        return f;
    };
    // i / 5 picks both the row and the colour: circles 0 to 4 are the cyan top row, 15 to 19 the
    // black bottom row.
    const COLORREF colours[] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
    for (int i = 0; i < 20; ++i) {
        TestPath path({circle(300 + 200 * (i % 5), 300 + 200 * (i / 5))});
        ps::gdi::EngBrush brush;
        ps::gdi::makeSolidBrush(brush, colours[i / 5]);
        POINTL org{0, 0};
        ASSERT_TRUE(driver::FillPath(&device, path.po(), nullptr, &brush.bo, &org, 0x0D0D, FP_WINDINGMODE));
    }
    for (int i = 0; i < 8; ++i)
        driver::countLineHit(*pdev, 2560, 800 + i);
    // The flag is read after the circles and the line hits are both in. It belongs to one page:
    // ending the page and starting the next clears it.
    EXPECT_EQ(pdev->Pattern.dwFound, 1u);
    ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 0), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    EXPECT_EQ(pdev->Pattern.dwFound, 0u);
}

TEST_F(Paths, StressToolGetsNoDrawing)
{
    // The checks up to useReal are EXPECTs, which let the test run on; an ASSERT that failed would
    // return early and leave the virtual clock on for later tests.
    ps::clock::useVirtual(ps::clock::toFileTime(FILETIME{0, 30000000}), ps::clock::Mode::Auto);
    pdev->bStressMode = 1;
    TestPath path({square(0, 0, 10)});
    ps::gdi::EngBrush black;
    ps::gdi::makeSolidBrush(black, RGB(0, 0, 0));
    POINTL org{0, 0};
    LINEATTRS la{};
    // A zeroed LINEATTRS describes a cosmetic line, whose width is the integer member l in pixels
    // and not the floating-point one.
    la.elWidth.l = 1;
    // All three calls must report success though they draw nothing, since FALSE would hand the
    // drawing back to the engine.
    EXPECT_TRUE(driver::FillPath(&device, path.po(), nullptr, &black.bo, &org, 0x0D0D, FP_ALTERNATEMODE));
    EXPECT_TRUE(driver::StrokePath(&device, path.po(), nullptr, nullptr, &black.bo, &org, &la, 0x0D0D));
    EXPECT_TRUE(driver::Paint(&device, nullptr, &black.bo, &org, 0x0D0D));
    ps::clock::useReal();
    EXPECT_TRUE(sheet::coverage(view(), bandHeight()).empty());
}

// Against cairo without antialiasing: every pixel cairo fills more than a pixel inside the outline is
// covered, and nothing more than a pixel outside is.
class FillRule : public Paths, public ::testing::WithParamInterface<FLONG> {};

TEST_P(FillRule, MatchesCairoAwayFromTheOutline)
{
    const FLONG mode = GetParam();
    constexpr int kSize = 400;
    // The fixed seed gives the same polygons in every run, so a mismatch can be reproduced.
    std::mt19937 rng(5);
    // The star joins every second tip, so its edges cross and its centre is enclosed twice: a hole
    // under the alternate rule, filled under the winding rule. It is the shape here that is sure
    // to tell the two modes apart.
    std::vector<std::vector<Figure>> shapes{{{{200, 20}, {305, 345}, {30, 140}, {370, 140}, {95, 345}}}};  // a star
    for (int i = 0; i < 200; ++i) {
        // Simple polygons: vertices at increasing angles around a centre.
        Figure f;
        const int n = 3 + static_cast<int>(rng() % 20);
        std::vector<double> angles;
        for (int k = 0; k < n; ++k)
            angles.push_back(2 * M_PI * (rng() % 10000) / 10000.0);
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            // Radii run from 30 to 189 around (200, 200), which keeps the vertices between 11 and
            // 389 and so inside the judged square of 400.
            const double r = 30 + rng() % 160;
            f.push_back({static_cast<LONG>(200 + std::lround(r * std::cos(a))), static_cast<LONG>(200 + std::lround(r * std::sin(a)))});
        }
        shapes.push_back({f});
    }
    int outside = 0, missing = 0;
    for (const auto& shape : shapes) {
        // Each shape gets a fresh sheet, so that pixels of the one before do not count as covered.
        close();
        open(0);
        // The sheet's coverage on the judged square, one byte a pixel (a set lookup per pixel would
        // cost more than the fill itself under the sanitizers).
        std::vector<unsigned char> got(static_cast<size_t>(kSize) * kSize, 0);
        for (const auto& [x, y] : fill(shape, mode))
            if (x >= 0 && y >= 0 && x < kSize && y < kSize)
                got[static_cast<size_t>(y) * kSize + x] = 1;
        const auto want = drawtest::cairoCoverage(shape, kSize, kSize, mode == FP_WINDINGMODE, false);
        auto in = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < kSize && y < kSize && want[static_cast<size_t>(y) * kSize + x] != 0;
        };
        // Only pixels whose centre lies more than a pixel from every edge of the outline are judged.
        auto farFromOutline = [&](int x, int y) {
            const double px = x + 0.5, py = y + 0.5;
            for (const Figure& f : shape)
                for (size_t i = 0; i < f.size(); ++i) {
                    const POINTL p = f[i], q = f[(i + 1) % f.size()];
                    const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
                    double t = len2 > 0 ? ((px - p.x) * dx + (py - p.y) * dy) / len2 : 0;
                    // Clamping measures to the edge itself and not to the endless line through it.
                    // For an edge from (0, 0) to (10, 0) and a centre at (12.5, 0.5), t is 1.25
                    // and becomes 1; the squared distance is 6.25 + 0.25 = 6.5, so the pixel is
                    // judged. Unclamped it would be 0.25 and the pixel would be skipped.
                    t = std::clamp(t, 0.0, 1.0);
                    const double ex = p.x + t * dx - px, ey = p.y + t * dy - py;
                    if (ex * ex + ey * ey <= 1.0)
                        return false;
                }
            return true;
        };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool covered = got[static_cast<size_t>(y) * kSize + x] != 0;
                // The cheap comparison comes first, so the walk over all edges is done only for
                // pixels where the two fills disagree.
                if (covered == in(x, y) || !farFromOutline(x, y))
                    continue;
                if (covered)
                    ++outside;
                else
                    ++missing;
            }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FillRule, ::testing::Values(FP_ALTERNATEMODE, FP_WINDINGMODE));

}  // namespace
