// Paths reach the driver in 28.4 device coordinates that agree with the drawn geometry.
#include <cairo.h>

#include <cmath>
#include <numbers>

#include "recording_fixture.h"

namespace {

using rectest::Recording;

// The covered pixels of an A8 surface, one byte (0 or 1) per pixel.
std::vector<uint8_t> maskOf(cairo_surface_t* s)
{
    // Cairo may hold back drawing, so the surface must be flushed before its bytes are read
    // directly.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // The mask is packed at w bytes per row, while cairo's rows lie a stride apart and may be
    // padded, so the copy indexes the two differently.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] = cairo_image_surface_get_data(s)[y * cairo_image_surface_get_stride(s) + x] ? 1 : 0;
    return out;
}

// Rasterises path records the way a driver's unantialiased filler would (pixel centres, given rule).
std::vector<uint8_t> fillRecords(const std::vector<rectest::PathRecord>& records, int w, int h, bool winding)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    // With antialiasing off a pixel is either covered or not, which makes the masks comparable one
    // to one.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    for (auto& r : records)
        for (size_t i = 0; i < r.points.size(); ++i) {
            // Coordinates are 28.4 fixed point, with 4 fraction bits: 1608 means 100.5 pixels.
            double x = r.points[i].x / 16.0, y = r.points[i].y / 16.0;
            // A record without PD_BEGINSUBPATH continues the previous one, so its first point is
            // joined by a line to the last point before it. A move there would split the figure.
            if (i == 0 && (r.flags & PD_BEGINSUBPATH))
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            if (i + 1 == r.points.size() && (r.flags & PD_CLOSEFIGURE))
                cairo_close_path(cr);
        }
    // All records are filled in one go, so the fill rule also applies between subpaths, such as a
    // hole inside a shape.
    cairo_fill(cr);
    cairo_destroy(cr);
    auto out = maskOf(s);
    cairo_surface_destroy(s);
    return out;
}

// Pixels where the two masks differ, counting only those with no differing-colour neighbour in the
// reference (a difference away from the shape's boundary).
int interiorDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& ref, int w, int h, int* all)
{
    int interior = 0;
    *all = 0;
    // The outermost ring of pixels is skipped so that the 3x3 neighbourhood below stays inside the
    // masks.
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            if (a[i] == ref[i])
                continue;
            ++*all;
            bool boundary = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    boundary |= ref[static_cast<size_t>(y + dy) * w + x + dx] != ref[i];
            // A difference counts as interior only if all nine reference pixels around it are
            // equal. An edge shifted by one pixel adds to *all but not here, whereas a hole in the
            // middle of the shape adds to both.
            interior += !boundary;
        }
    return interior;
}

struct Mapping {
    const char* name;
    bool anisotropicFlip;
};

class PolygonPoints : public Recording, public ::testing::WithParamInterface<Mapping> {};

TEST_P(PolygonPoints, ArriveAsLPtoDPTimesSixteen)
{
    HDC dc = page();
    if (GetParam().anisotropicFlip) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 1000, 1000, nullptr);
        // The negative extent turns the y axis over. For the point (100, 100), x is (100 + -13) *
        // 1.417 + 200 = 323.3 and y is (100 + 7) * -1.417 + 3000 = 2848.4.
        SetViewportExtEx(dc, 1417, -1417, nullptr);
        SetViewportOrgEx(dc, 200, 3000, nullptr);
        SetWindowOrgEx(dc, 13, -7, nullptr);
    }
    POINT pts[5] = {{100, 100}, {733, 151}, {907, 1203}, {311, 977}, {123, 555}};
    ASSERT_TRUE(Polygon(dc, pts, 5));
    POINT dev[5];
    std::copy(pts, pts + 5, dev);
    // LPtoDP gives whole pixels, so the driver must see rounded coordinates with empty fraction
    // bits. The first point, at 323.3 before rounding, is expected as 323 * 16 = 5168 and not
    // 5172.
    LPtoDP(dc, dev, 5);
    auto fills = calls("DrvStrokeAndFillPath");
    ASSERT_EQ(fills.size(), 1u);
    auto records = rectest::paths(fills[0]);
    ASSERT_EQ(records.size(), 1u);
    // Five points fit in one record, which therefore both begins and ends the subpath;
    // PD_CLOSEFIGURE stands for the edge back to the first point, so no sixth point is sent.
    EXPECT_EQ(records[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    ASSERT_EQ(records[0].points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(records[0].points[i].x, dev[i].x * 16) << i;
        EXPECT_EQ(records[0].points[i].y, dev[i].y * 16) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Mappings, PolygonPoints,
                         ::testing::Values(Mapping{"MmText", false}, Mapping{"AnisotropicYFlipped", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recording, LongSubpathsContinueInRecordsWithoutBeginSubpath)
{
    // A small limit forces a split without a huge polyline: 20 points make records of 8, 8 and 4.
    ps::gdi::engineSettings().pathPointsPerRecord = 8;
    HDC dc = page();
    std::vector<POINT> pts;
    for (int i = 0; i < 20; ++i)
        pts.push_back(POINT{100 + i * 10, 100 + (i % 2) * 30});
    ASSERT_TRUE(Polyline(dc, pts.data(), static_cast<int>(pts.size())));
    auto records = rectest::paths(calls("DrvStrokePath").at(0));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE);
    // The middle record neither begins nor ends the subpath, so it carries no flag at all.
    EXPECT_EQ(records[1].flags, 0u);
    EXPECT_EQ(records[2].flags, PD_ENDSUBPATH);
    // The sum shows that no point is repeated where two records meet; a reader has to draw the
    // joining segment itself, as fillRecords does.
    EXPECT_EQ(records[0].points.size() + records[1].points.size() + records[2].points.size(), 20u);
}

TEST_F(Recording, FilledEllipseCoversCairosEllipseUpToBoundaryPixels)
{
    HDC dc = page();
    // Without a pen the shape comes as a plain DrvFillPath, whose area can be compared with a
    // filled reference.
    SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Ellipse(dc, 40, 30, 341, 231));
    auto records = rectest::paths(calls("DrvFillPath").at(0));
    // Curves arrive flattened: no flag beyond the four the engine sets.
    for (auto& r : records)
        EXPECT_EQ(r.flags & ~(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_RESETSTYLE), 0u);
    const int w = 400, h = 300;
    auto ours = fillRecords(records, w, h, false);
    // Cairo's own ellipse in the box GDI draws (left..right−1, top..bottom−1).
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The centre is (190, 130) and the radii are 150 and 100; the unit circle drawn below becomes
    // the ellipse through this transform.
    cairo_translate(cr, (40 + 340) / 2.0, (30 + 230) / 2.0);
    cairo_scale(cr, 300 / 2.0, 200 / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_destroy(cr);
    auto ref = maskOf(s);
    cairo_surface_destroy(s);
    int all = 0;
    // Flattened curves may stray by a pixel along the edge, but a difference further in would mean
    // a wrong shape, so none is allowed.
    EXPECT_EQ(interiorDifferences(ours, ref, w, h, &all), 0);
    EXPECT_LT(all, 100);  // of some 800 boundary pixels
}

}  // namespace
