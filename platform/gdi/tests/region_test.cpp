// Regions: combination by each mode against a pixel-by-pixel model, and banded output.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "base/errors.h"
#include "region.h"

namespace {

using ps::gdi::Region;

// Right and bottom edges are exclusive, so a point on the border of two touching rectangles
// belongs to one of them. An empty region contains nothing.
bool inside(const Region& r, int x, int y)
{
    for (const RECT& q : r.rects())
        if (x >= q.left && x < q.right && y >= q.top && y < q.bottom)
            return true;
    return false;
}

// The model takes whether a pixel is in a and in b, and says whether it belongs in the result.
struct CombineCase {
    const char* name;
    int mode;
    bool (*model)(bool, bool);
};

class RegionCombine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(RegionCombine, MatchesThePixelModelAndStaysBanded)
{
    HRGN a = CreateRectRgn(10, 10, 60, 40);
    HRGN b = CreateEllipticRgn(30, 20, 90, 70);
    // CombineRgn replaces the contents of an existing region, so the destination has to be created
    // first, here empty.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(CombineRgn(out, a, b, GetParam().mode), ERROR);
    auto ra = ps::gdi::lookupAs<ps::gdi::RegionObject>(a)->region;
    auto rb = ps::gdi::lookupAs<ps::gdi::RegionObject>(b)->region;
    auto ro = ps::gdi::lookupAs<ps::gdi::RegionObject>(out)->region;
    // The grid reaches past both shapes, which end at x = 90 and y = 70, so stray pixels outside
    // them are caught as well.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(inside(ro, x, y), GetParam().model(inside(ra, x, y), inside(rb, x, y))) << x << "," << y;
    const auto& rects = ro.rects();
    // Neighbours either start a lower band or share top and bottom. The strict right < left means
    // touching rectangles in a band must already be merged.
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_TRUE(rects[i - 1].top < rects[i].top ||
                    (rects[i - 1].top == rects[i].top && rects[i - 1].bottom == rects[i].bottom &&
                     rects[i - 1].right < rects[i].left));
    }
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
}

// Pixel (40,30) lies in both shapes, so And and Or keep it while Xor and Diff drop it.
INSTANTIATE_TEST_SUITE_P(
    Modes, RegionCombine,
    ::testing::Values(CombineCase{"And", RGN_AND, [](bool a, bool b) { return a && b; }},
                      CombineCase{"Or", RGN_OR, [](bool a, bool b) { return a || b; }},
                      CombineCase{"Xor", RGN_XOR, [](bool a, bool b) { return a != b; }},
                      CombineCase{"Diff", RGN_DIFF, [](bool a, bool b) { return a && !b; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionCalls, BadHandlesAndModesFailWithTheLastError)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    SetLastError(0);
    EXPECT_EQ(CombineRgn(a, a, a, 99), ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Cleared again so that the first failure's code cannot pass for the second's.
    SetLastError(0);
    EXPECT_EQ(CombineRgn(a, reinterpret_cast<HRGN>(a + 1), a, RGN_OR), ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DeleteObject(a);
}

}  // namespace
