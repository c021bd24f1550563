// Placement of logical pages on N-up sheets and booklet halves, and the poster enlargement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "page_layout.h"
#include "pdev.h"
#include "settings.h"

namespace {

using driver::PDEV;

// The defaults describe a plain A4 portrait job, so a test names only the fields in which its job
// differs.
struct Job {
    int pagesPerSheet = 1;
    int order = 0;
    int orientation = 1;
    int feed = 0;       // wFeedLongEdge
    int paper = 9;      // A4, a long-edge paper
    int docStyle = 0;
    int layout = 0;
};

// An instance as the page set-up leaves it for the job's first page.
std::unique_ptr<PDEV> instance(const Job& job)
{
    // The settings and the resolution are filled in before DrvPageSetup, which derives the sheet
    // and page sizes from them. Anything a test changes later, such as PageForm, is not
    // recomputed.
    auto pdev = std::make_unique<PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Test");
    pdev->dwResX = pdev->dwResY = 600;
    auto& priv = pdev->enviro.priv;
    pdev->enviro.dmPublic.dmOrientation = static_cast<short>(job.orientation);
    // The paper number is held in both the public and the private settings, and the two are kept
    // equal here.
    pdev->enviro.dmPublic.dmPaperSize = static_cast<short>(job.paper);
    priv.dwPaperSize = job.paper;
    priv.dwPagesPerSheet = job.pagesPerSheet;
    priv.dwPageOrder = job.order;
    priv.wFeedLongEdge = static_cast<WORD>(job.feed);
    priv.wDocStyle = static_cast<WORD>(job.docStyle);
    priv.wLayoutCode = static_cast<WORD>(job.layout);
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    // No page is really started in these tests, so the mark for a landscape first page is put in
    // by hand.
    if (job.orientation == 2)
        pdev->flPageState |= driver::kFirstLandscape;
    return pdev;
}

// Logical page `page` (from 1) of the job, on a sheet started in the given orientation.
void atPage(PDEV& pdev, int page, bool landscapeSheet)
{
    // AdjPageOrigin works from the page number and the sheet flag and leaves its result in
    // lPageOrgX and lPageOrgY. The flag is cleared as well as set, because tests move one instance
    // through many pages.
    pdev.wLogicalPage = static_cast<WORD>(page);
    if (landscapeSheet)
        pdev.flPageState |= driver::kLandscapeSheet;
    else
        pdev.flPageState &= ~driver::kLandscapeSheet;
    driver::AdjPageOrigin(&pdev);
}

std::pair<LONG, LONG> origin(const PDEV& pdev) { return {pdev.lPageOrgX, pdev.lPageOrgY}; }

TEST(PagePlacement, OnePagePerSheetStartsAtTheCornerTheTurnLeavesUp)
{
    // With one page per sheet the page number must not matter, so an arbitrary page 5 is used.
    // Only bAxesSwapped moves the origin: 0 gives the top left corner, 1 the bottom left and 2 the
    // top right.
    auto pdev = instance({});
    const LONG Sw = pdev->SheetForm.wPrintWidth, Sh = pdev->SheetForm.wPrintHeight;
    const std::pair<LONG, LONG> expected[] = {{0, 0}, {0, Sh}, {Sw, 0}};
    for (BYTE a = 0; a < 3; ++a) {
        pdev->bAxesSwapped = a;
        atPage(*pdev, 5, false);
        EXPECT_EQ(origin(*pdev), expected[a]) << "bAxesSwapped " << int{a};
    }
}

TEST(PagePlacement, EveryPageOfASheetTakesItsOwnCell)
{
    // The sweep covers 6 x 4 x 2 x 2 x 2 = 192 combinations, each with a new instance.
    for (int n : {2, 4, 6, 8, 9, 16})
        for (int order = 0; order < 4; ++order)
            for (int orientation : {1, 2})
                for (int feed : {0, 1})
                    for (bool b13 : {false, true}) {
                        auto pdev = instance({.pagesPerSheet = n, .order = order, .orientation = orientation, .feed = feed});
                        std::set<std::pair<int, int>> cells;
                        std::set<std::pair<LONG, LONG>> origins;
                        // These are the pages of the second sheet, for 4-up pages 5 to 8, so a
                        // placement that forgets to start counting again on each sheet would leave
                        // the grid.
                        for (int page = n + 1; page <= 2 * n; ++page) {
                            atPage(*pdev, page, b13);
                            auto cell = driver::sheetCell(*pdev);
                            // The result can be empty, as it is for booklets, so the test has to
                            // stop here before reading the cell.
                            ASSERT_TRUE(cell);
                            EXPECT_EQ(cell->columns * cell->rows, n);
                            EXPECT_TRUE(cell->column >= 0 && cell->column < cell->columns && cell->row >= 0 &&
                                        cell->row < cell->rows);
                            // A set drops duplicates. With a grid of n cells and every cell inside
                            // it, n distinct entries mean that no cell is used twice or left
                            // empty.
                            cells.insert({cell->column, cell->row});
                            origins.insert(origin(*pdev));
                        }
                        EXPECT_EQ(cells.size(), static_cast<size_t>(n))
                            << n << "-up order " << order << " orientation " << orientation << " feed " << feed
                            << " b13 " << b13;
                        // Distinct cells alone would not show two pages drawn at the same spot, so
                        // the origins are counted too.
                        EXPECT_EQ(origins.size(), static_cast<size_t>(n));
                    }
}

TEST(PagePlacement, FourUpPortraitFollowsThePageOrder)
{
    // The pairs are column, then row. Order 0 puts page 2 to the right of page 1, order 1 puts it
    // below.
    const std::pair<int, int> rowsFirst[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const std::pair<int, int> columnsFirst[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int order : {0, 1}) {
        auto pdev = instance({.pagesPerSheet = 4, .order = order});
        for (int page = 1; page <= 4; ++page) {
            atPage(*pdev, page, false);
            auto cell = driver::sheetCell(*pdev);
            ASSERT_TRUE(cell);
            EXPECT_EQ(std::make_pair(cell->column, cell->row), (order ? columnsFirst : rowsFirst)[page - 1])
                << "order " << order << " page " << page;
        }
        // The cells are quarters of the sheet; a page smaller than its cell sits centred in it.
        atPage(*pdev, 4, false);
        const LONG Sw = pdev->SheetForm.wPrintWidth, Sh = pdev->SheetForm.wPrintHeight;
        // Page 4 is in the last column and row under both orders, so one formula serves both. With
        // a sheet 4772 wide and a page of 2386, the margin is (2386 - 2386) / 2 = 0 and the origin
        // is 2386.
        EXPECT_EQ(pdev->lPageOrgX, (Sw / 2 - pdev->PageForm.wPrintWidth) / 2 + Sw / 2);
        EXPECT_EQ(pdev->lPageOrgY, (Sh / 2 - pdev->PageForm.wPrintHeight) / 2 + Sh / 2);
    }
}

TEST(PagePlacement, EveryBookletPageGetsTheSameOrigin)
{
    for (int orientation : {1, 2}) {
        auto pdev = instance({.orientation = orientation, .docStyle = 3});
        atPage(*pdev, 1, false);
        const auto first = origin(*pdev);
        for (int page = 2; page <= 7; ++page) {
            // The sheet flag alternates along with the page number, to show that neither of them
            // moves a booklet page.
            atPage(*pdev, page, page % 2 == 0);
            EXPECT_EQ(origin(*pdev), first) << "page " << page;
        }
        // A booklet has no N-up grid, so there is no cell to report.
        EXPECT_FALSE(driver::sheetCell(*pdev));
    }
}

TEST(PagePlacement, TwoUpMarginsNeverGoNegative)
{
    // A page wider than its half starts at the half's edge.
    for (int orientation : {1, 2})
        for (int feed : {0, 1}) {
            auto pdev = instance({.pagesPerSheet = 2, .orientation = orientation, .feed = feed});
            // On a sheet of 4772 by 6828 the side is 4762, wider than the half of 3414. Plain
            // centring would give (3414 - 4762) / 2 = -674, which the placement has to hold at 0.
            const WORD side = std::min(pdev->SheetForm.wPrintWidth, pdev->SheetForm.wPrintHeight) - 10;
            // Overwrites the size the page set-up worked out, so this has to come after instance()
            // and before atPage().
            pdev->PageForm.wPrintWidth = pdev->PageForm.wPrintHeight = side;
            for (int page : {1, 2}) {
                atPage(*pdev, page, orientation == 2);
                EXPECT_GE(pdev->lPageOrgX, 0);
                EXPECT_GE(pdev->lPageOrgY, 0);
            }
        }
}

// Origins of 6- and 8-up A4 sheets, worked out once in IEEE single precision from the page set-up's
// sheet and page sizes; pages 1..N of the first sheet.
struct Golden {
    int n, orientation, feed;
    // There is room for the larger of the two layouts. A 6-up entry uses the first six places, and
    // the loop stops at n.
    std::pair<LONG, LONG> origins[8];
};
#include "data/layout_golden.inc"

TEST(PagePlacement, SixAndEightUpOriginsMatchTheSinglePrecisionTable)
{
    for (const Golden& g : kGolden) {
        auto pdev = instance({.pagesPerSheet = g.n, .orientation = g.orientation, .feed = g.feed});
        for (int page = 1; page <= g.n; ++page) {
            atPage(*pdev, page, g.orientation == 2);
            // The comparison is exact, so a change of precision or of the order of the arithmetic
            // can show up as a difference of one pixel.
            EXPECT_EQ(origin(*pdev), g.origins[page - 1])
                << g.n << "-up orientation " << g.orientation << " feed " << g.feed << " page " << page;
        }
    }
}

TEST(PosterLayout, EnlargesTheSheetAndScalesThePage)
{
    auto plain = instance({});
    const int g = plain->SheetForm.wPrintWidth, h = plain->SheetForm.wPrintHeight;
    for (int code : {22, 33, 44}) {
        auto pdev = instance({.layout = code});
        // Both digits of the code are the same, so dividing by 11 gives the factor: 22 is 2, 33 is
        // 3 and 44 is 4.
        const int f = code / 11;
        EXPECT_EQ(pdev->SheetForm.wPrintWidth, g * f) << code;
        EXPECT_EQ(pdev->SheetForm.wPrintHeight, h * f) << code;
        // The paper width is expected as a multiple of the printable width, not of the paper width
        // of the plain sheet.
        EXPECT_EQ(pdev->SheetForm.wPaperWidth, g * f) << code;
        EXPECT_EQ(pdev->lSurfHeight, h * f) << code;
        EXPECT_EQ(pdev->PageForm.wPrintWidth, g * f) << code;
        EXPECT_EQ(pdev->PageForm.wPrintHeight, h * f) << code;
    }
}

TEST(PosterLayout, OneByTwoChangesNothingWhenTheSheetCannotGrow)
{
    // Legal's printable height over its width stays below 1 after the 254-pixel overlap rule.
    driver::FormMetrics sheet{}, page{};
    // A square sheet gives min(5000 / 5000, (2 x 5000 - 254) / 5000) = min(1, 1.949) = 1, so
    // nothing may change.
    sheet.wPrintWidth = sheet.wPaperWidth = page.wPrintWidth = 5000;
    sheet.wPrintHeight = sheet.wPaperHeight = page.wPrintHeight = 5000;
    const auto before = std::make_tuple(sheet.wPrintWidth, sheet.wPrintHeight, page.wPrintWidth, page.wPrintHeight);
    driver::EnlargeForPoster(12, &sheet, &page);
    EXPECT_EQ(std::make_tuple(sheet.wPrintWidth, sheet.wPrintHeight, page.wPrintWidth, page.wPrintHeight), before);
    // A4 grows by min(6828 / 4772, (2 x 4772 - 254) / 6828) in single precision.
    sheet.wPrintWidth = sheet.wPaperWidth = page.wPrintWidth = 4772;
    sheet.wPrintHeight = sheet.wPaperHeight = page.wPrintHeight = 6828;
    driver::EnlargeForPoster(12, &sheet, &page);
    // The factor is min(1.4309, 1.3606) = 1.3606, and 4772 times that is 6492.7, cut to 6492.
    EXPECT_EQ(sheet.wPrintWidth, 6492);
    EXPECT_EQ(sheet.wPrintHeight, 9290);
    // The page is scaled by a whole percentage, 136, and not by the full factor. Its width is
    // therefore 6489, slightly less than the sheet's 6492.
    EXPECT_EQ(page.wPrintWidth, 4772 * 136 / 100);
}

}  // namespace
