// CLIPOBJ: complexity by the drawing's bounds, and rectangle enumeration over a DC's clip region.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <numbers>

#include "ddi/engine.h"
#include "engine_objects.h"
#include "gdi/gdi.h"

namespace {

using ps::gdi::EngClip;
using ps::gdi::Region;

// One row of the test: bounds is the drawing's extent handed to makeClip, while complexity and
// rclBounds are what the resulting CLIPOBJ must hold.
struct ComplexityCase {
    const char* name;
    RECT bounds;
    BYTE complexity;
    RECT rclBounds;
};

class ClipComplexity : public ::testing::TestWithParam<ComplexityCase> {};

// Clip: two rectangles side by side, (0,0)-(100,100) and (100,50)-(200,150).
TEST_P(ClipComplexity, ChosenByTheDrawingsBounds)
{
    // The parts touch along x = 100 between y = 50 and y = 100, so in those rows the union runs
    // unbroken from x = 0 to x = 200.
    Region clip = Region(RECT{0, 0, 100, 100}).unite(Region(RECT{100, 50, 200, 150}));
    EngClip c;
    ps::gdi::makeClip(c, clip, GetParam().bounds);
    EXPECT_EQ(c.co.iDComplexity, GetParam().complexity);
    const RECT& b = c.co.rclBounds;
    const RECT& want = GetParam().rclBounds;
    EXPECT_EQ(b.left, want.left);
    EXPECT_EQ(b.top, want.top);
    EXPECT_EQ(b.right, want.right);
    EXPECT_EQ(b.bottom, want.bottom);
}

// InsideBothParts spans x 50 to 150 across the seam, but its rows 60 to 90 lie in the unbroken
// middle, so nothing is cut and the result is trivial. OneVisibleRectangle loses its negative
// part, which leaves (0,0)-(50,50). SeveralRectangles keeps a stepped shape whose bounding box
// still equals the drawing's bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipComplexity,
    ::testing::Values(ComplexityCase{"WhollyInside", {10, 10, 50, 50}, DC_TRIVIAL, {10, 10, 50, 50}},
                      ComplexityCase{"InsideBothParts", {50, 60, 150, 90}, DC_TRIVIAL, {50, 60, 150, 90}},
                      ComplexityCase{"OneVisibleRectangle", {-20, -20, 50, 50}, DC_RECT, {0, 0, 50, 50}},
                      ComplexityCase{"SeveralRectangles", {50, 20, 150, 140}, DC_COMPLEX, {50, 20, 150, 140}}),
    [](const auto& info) { return std::string(info.param.name); });

class ClipEnumeration : public ::testing::Test {
protected:
    // The clip of a memory DC: elliptic region, then IntersectClipRect and ExcludeClipRect.
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(kW, kH, 1, 32, nullptr);
        SelectObject(dc_, bitmap_);
        HRGN ellipse = CreateEllipticRgn(20, 10, 231, 171);
        ASSERT_EQ(SelectClipRgn(dc_, ellipse), COMPLEXREGION);
        // SelectClipRgn works on a copy of the region, so the handle can go while the clip stays
        // in force.
        DeleteObject(ellipse);
        IntersectClipRect(dc_, 30, 0, 240, 150);
        ExcludeClipRect(dc_, 100, 60, 140, 90);
        auto dc = ps::gdi::lookupDc(dc_);
        // The bounds are the whole bitmap, so the enumerated shape is the DC's own clip and not
        // one narrowed by a drawing.
        ps::gdi::makeClip(clip_, dc->visible(), RECT{0, 0, kW, kH});
    }
    void TearDown() override
    {
        // The DC goes first because a bitmap cannot be deleted while it is still selected into
        // one.
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }

    // cairo's unantialiased fill of the ellipse, cut by the two rectangles.
    std::vector<uint8_t> reference() const
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // Centre (125.5, 90.5) with radii 105.5 and 80.5 gives the box 20 to 231 by 10 to 171, the
        // same one SetUp passes to CreateEllipticRgn.
        cairo_translate(cr, (20 + 231) / 2.0, (10 + 171) / 2.0);
        cairo_scale(cr, 211 / 2.0, 161 / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Pending drawing must reach the memory before the bytes are read directly.
        cairo_surface_flush(s);
        std::vector<uint8_t> m(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Rows are stepped by cairo's stride, which may be larger than kW because of
                // padding.
                bool in = cairo_image_surface_get_data(s)[y * cairo_image_surface_get_stride(s) + x] != 0;
                in = in && x >= 30 && x < 240 && y < 150 && !(x >= 100 && x < 140 && y >= 60 && y < 90);
                m[y * kW + x] = in;
            }
        cairo_surface_destroy(s);
        return m;
    }

    static constexpr int kW = 260, kH = 190;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    EngClip clip_;
};

TEST_F(ClipEnumeration, RectanglesAreDisjointRightDownAndCoverExactlyCairosFill)
{
    ASSERT_EQ(clip_.co.iDComplexity, DC_COMPLEX);
    CLIPOBJ_cEnumStart(&clip_.co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    std::vector<RECT> rects;
    // Laid out like ENUMRECTS, a count followed by rectangles, but with room for three. The small
    // batch makes the enumeration resume over several calls.
    struct {
        ULONG c;
        RECTL r[3];
    } batch;
    BOOL more;
    do {
        more = CLIPOBJ_bEnum(&clip_.co, sizeof batch, &batch.c);
        ASSERT_LE(batch.c, 3u);
        // Appending happens before the loop condition is tested, so the batch that comes with a
        // FALSE return is counted too.
        rects.insert(rects.end(), batch.r, batch.r + batch.c);
    } while (more);
    std::vector<uint8_t> covered(kW * kH, 0);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (i > 0) {  // top to bottom, then left to right
            const RECT& a = rects[i - 1];
            const RECT& b = rects[i];
            // Rectangles in one row may touch, since right is exclusive, but they may not overlap
            // or step back.
            EXPECT_TRUE(a.top < b.top || (a.top == b.top && a.right <= b.left)) << i;
        }
        for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
            for (LONG x = rects[i].left; x < rects[i].right; ++x) {
                // This has to be fatal: the coordinates index covered on the next lines.
                ASSERT_TRUE(x >= 0 && y >= 0 && x < kW && y < kH);
                EXPECT_EQ(covered[y * kW + x], 0) << "overlap at " << x << "," << y;
                covered[y * kW + x] = 1;
            }
    }
    // Equality works both ways: a missed pixel fails just as an extra one does.
    EXPECT_EQ(covered, reference());
}

TEST_F(ClipEnumeration, OneRectangleBufferIsNeverOverrun)
{
    ULONG count = CLIPOBJ_cEnumStart(&clip_.co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    // With a single rectangle the buffer would suffice at once and the resuming path would go
    // untested.
    ASSERT_GT(count, 1u);
    // Exactly one rectangle's room on the heap: a write past it is caught by AddressSanitizer.
    auto one = std::make_unique<BYTE[]>(sizeof(ENUMRECTS));
    ULONG seen = 0;
    BOOL more;
    do {
        more = CLIPOBJ_bEnum(&clip_.co, sizeof(ENUMRECTS), reinterpret_cast<ULONG*>(one.get()));
        ULONG c;
        // The count is copied out of the byte buffer, which avoids reading it through a pointer of
        // another type.
        std::memcpy(&c, one.get(), sizeof c);
        ASSERT_LE(c, 1u);
        seen += c;
    } while (more);
    // The rectangles handed out one at a time must add up to the total that CLIPOBJ_cEnumStart
    // announced.
    EXPECT_EQ(seen, count);
}

TEST(ClipObject, BufferTooSmallForARectangleGetsNone)
{
    EngClip c;
    // The gap between x = 10 and x = 20 keeps the two rectangles from merging.
    ps::gdi::makeClip(c, Region(RECT{0, 0, 10, 10}).unite(Region(RECT{20, 0, 30, 10})), RECT{0, 0, 40, 10});
    CLIPOBJ_cEnumStart(&c.co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    // Eight bytes hold the count and four bytes more, while a rectangle takes sixteen. The preset
    // 99 shows that the zero was really written.
    ULONG small[2] = {99, 99};
    CLIPOBJ_bEnum(&c.co, sizeof small, small);
    EXPECT_EQ(small[0], 0u);
}

}  // namespace
