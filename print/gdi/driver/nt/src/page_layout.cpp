// Placement of logical pages on the sheet, the N-up frame and the poster enlargement.
#include "page_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "doc_style.h"
#include "settings.h"

namespace driver {
namespace {

// What the placement reads of the instance, in the names the layout rules use.
struct Layout {
    LONG Sw, Sh;    // the sheet's printable area
    LONG Pw, Ph;    // the logical page, already reduced for N-up or booklets
    int N;          // pages per sheet
    int t;          // page order code 0..3
    int O;          // orientation, 1 portrait, 2 landscape
    int A;          // 0 upright, 1 or 2 drawn turned
    bool b9;        // the job's first page was landscape
    bool b13;       // the sheet was started by a landscape page
    bool F;         // long-edge feed: the page set-up exchanged the sheet's axes
    bool feedWord;  // wFeedLongEdge alone (the turn of the square grids reads only this)
    int p;          // position of the current page on its sheet, 1..N
};

Layout layoutOf(const PDEV& pdev)
{
    const DrvPrivate& priv = pdev.enviro.priv;
    Layout l{};
    l.Sw = pdev.SheetForm.wPrintWidth;
    l.Sh = pdev.SheetForm.wPrintHeight;
    l.Pw = pdev.PageForm.wPrintWidth;
    l.Ph = pdev.PageForm.wPrintHeight;
    l.N = static_cast<int>(priv.dwPagesPerSheet);
    l.t = static_cast<int>(priv.dwPageOrder & 3);
    l.O = pdev.wOrientation;
    l.A = pdev.bAxesSwapped;
    l.b9 = pdev.flPageState & kFirstLandscape;
    l.b13 = pdev.flPageState & kLandscapeSheet;
    l.feedWord = priv.wFeedLongEdge != 0;
    l.F = priv.wFeedLongEdge == 1 && IsLongEdgePaper(&pdev);
    l.p = l.N > 0 ? ((pdev.wLogicalPage + l.N - 1) % l.N) + 1 : 1;
    return l;
}

bool admitted(int n) { return n == 2 || n == 4 || n == 6 || n == 8 || n == 9 || n == 16; }

// Order lists: entry k is the position number placed in slot k.
constexpr std::array<std::array<int, 4>, 4> kFour = {{{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}}};
constexpr std::array<std::array<int, 4>, 4> kFourTurned = {{{4, 3, 2, 1}, {4, 2, 3, 1}, {3, 4, 1, 2}, {2, 4, 1, 3}}};
constexpr std::array<std::array<int, 9>, 4> kNine = {{{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                     {1, 4, 7, 2, 5, 8, 3, 6, 9},
                                                     {3, 2, 1, 6, 5, 4, 9, 8, 7},
                                                     {7, 4, 1, 8, 5, 2, 9, 6, 3}}};
constexpr std::array<std::array<int, 9>, 4> kNineTurned = {{{9, 8, 7, 6, 5, 4, 3, 2, 1},
                                                           {9, 6, 3, 8, 5, 2, 7, 4, 1},
                                                           {7, 8, 9, 4, 5, 6, 1, 2, 3},
                                                           {3, 6, 9, 2, 5, 8, 1, 4, 7}}};
constexpr std::array<std::array<int, 16>, 4> kSixteen = {{
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16},
    {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13},
    {13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4},
}};
constexpr std::array<std::array<int, 16>, 4> kSixteenTurned = {{
    {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    {16, 12, 8, 4, 15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1},
    {13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4},
    {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13},
}};
// Six and eight pages: one set of lists for sheets started in landscape, one for portrait.
constexpr std::array<std::array<int, 6>, 4> kSixLandscape = {{{1, 3, 5, 2, 4, 6}, {1, 2, 3, 4, 5, 6}, {2, 4, 6, 1, 3, 5},
                                                             {4, 5, 6, 1, 2, 3}}};
constexpr std::array<std::array<int, 6>, 4> kSixPortraitFeed = {{{1, 2, 3, 4, 5, 6}, {1, 3, 5, 2, 4, 6}, {3, 2, 1, 6, 5, 4},
                                                                {5, 3, 1, 6, 4, 2}}};
constexpr std::array<std::array<int, 6>, 4> kSixPortrait = {{{6, 5, 4, 3, 2, 1}, {6, 4, 2, 5, 3, 1}, {4, 5, 6, 1, 2, 3},
                                                            {2, 4, 6, 1, 3, 5}}};
constexpr std::array<std::array<int, 8>, 4> kEightLandscape = {{{1, 3, 5, 7, 2, 4, 6, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
                                                               {2, 4, 6, 8, 1, 3, 5, 7}, {5, 6, 7, 8, 1, 2, 3, 4}}};
constexpr std::array<std::array<int, 8>, 4> kEightPortrait = {{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7, 2, 4, 6, 8},
                                                              {4, 3, 2, 1, 8, 7, 6, 5}, {7, 5, 3, 1, 8, 6, 4, 2}}};

// The slot of position p in an order list.
int slotOf(std::span<const int> list, int p)
{
    auto it = std::find(list.begin(), list.end(), p);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

SheetCell cellOf(const Layout& l)
{
    const int t = l.t;
    switch (l.N) {
    case 2: {
        // Order codes 2 and 3 have no list of their own and take the reversed one, as the frame does.
        const int k = t == 0 ? l.p - 1 : 2 - l.p;
        if (l.F) {
            const bool turn = (l.O == 1 && l.b9) || (l.O == 2 && !l.b9);
            return {2, 1, turn ? 1 - k : k, 0};
        }
        return {1, 2, 0, k};
    }
    case 4:
    case 9:
    case 16: {
        const int I = l.N == 4 ? 2 : l.N == 9 ? 3 : 4;
        const bool turn = l.b13 && !l.feedWord;
        int k = 0;
        if (l.N == 4)
            k = slotOf(turn ? kFourTurned[t] : kFour[t], l.p);
        else if (l.N == 9)
            k = slotOf(turn ? kNineTurned[t] : kNine[t], l.p);
        else
            k = slotOf(turn ? kSixteenTurned[t] : kSixteen[t], l.p);
        const bool across = l.F ? !l.b9 : l.b13;
        if (across)
            return {I, I, I - 1 - k / I, k % I};
        return {I, I, k % I, k / I};
    }
    case 6: {
        const auto& list = l.b13 ? kSixLandscape[t] : l.F ? kSixPortraitFeed[t] : kSixPortrait[t];
        const int k = slotOf(list, l.p);
        if (l.b13)
            return l.F ? SheetCell{3, 2, 2 - k % 3, k / 3} : SheetCell{2, 3, k / 3, k % 3};
        return l.F ? SheetCell{3, 2, k % 3, k / 3} : SheetCell{2, 3, k / 3, 2 - k % 3};
    }
    case 8: {
        const int k = slotOf(l.b13 ? kEightLandscape[t] : kEightPortrait[t], l.p);
        if (l.b13)
            return l.F ? SheetCell{4, 2, k % 4, 1 - k / 4} : SheetCell{2, 4, k / 4, k % 4};
        return l.F ? SheetCell{4, 2, k % 4, k / 4} : SheetCell{2, 4, 1 - k / 4, k % 4};
    }
    default:
        return {1, 1, 0, 0};
    }
}

bool bookletStyle(const PDEV& pdev) { return isBookletStyle(pdev.enviro.priv); }

LONG truncToLong(double v) { return static_cast<LONG>(std::trunc(v)); }

// Booklets: the page sits centred in one half of the sheet; the renderer places the halves.
void placeBooklet(const PDEV& pdev, const Layout& l, LONG* x, LONG* y)
{
    const double Sw = l.Sw, Sh = l.Sh, Pw = l.Pw, Ph = l.Ph;
    const bool landscape = pdev.enviro.dmPublic.dmOrientation == 2;
    if (l.A != 0) {
        *x = landscape ? truncToLong(Sw * 0.5 - (Sw * 0.5 - Ph) * 0.5) : truncToLong(Sw - (Sw - Ph) * 0.5);
        *y = landscape ? truncToLong((Sh - Pw) * 0.5) : truncToLong((Sh * 0.5 - Pw) * 0.5);
    } else {
        *x = landscape ? truncToLong((Sw - Pw) * 0.5) : truncToLong((Sw * 0.5 - Pw) * 0.5);
        *y = landscape ? truncToLong((Sh * 0.5 - Ph) * 0.5) : truncToLong((Sh - Ph) * 0.5);
    }
}

LONG atLeastZero(LONG v) { return v < 0 ? 0 : v; }

// Two pages: a page wider than its half starts at the half's edge, never before it.
void placeTwo(const Layout& l, const SheetCell& cell, LONG* x, LONG* y)
{
    const LONG Sw = l.Sw, Sh = l.Sh, Pw = l.Pw, Ph = l.Ph;
    if (l.F) {
        const int c = cell.column;
        if (l.O == 1) {
            const LONG m = atLeastZero(truncToLong((Sw * 0.5 - Pw) * 0.5));
            *x = truncToLong(m + c * Sw * 0.5);
            *y = atLeastZero((Sh - Ph) / 2);
        } else {
            const LONG m = atLeastZero((Sw / 2 - Ph) / 2);
            *x = c == 0 ? m : Sw - Ph - m;
            *y = Pw + atLeastZero((Sh - Pw) / 2);
        }
        return;
    }
    const int r = cell.row;
    if (l.O == 1) {
        const LONG m = atLeastZero(truncToLong((Sh * 0.5 - Pw) * 0.5));
        *x = Ph + atLeastZero((Sw - Ph) / 2);
        *y = r == 0 ? m : Sh / 2 + m;
    } else {
        const LONG m = atLeastZero(truncToLong((Sh * 0.5 - Ph) * 0.5));
        *x = atLeastZero((Sw - Pw) / 2);
        *y = r == 0 ? m : Sh / 2 + m;
    }
}

// Four, nine and sixteen pages: a page larger than its cell overhangs it equally on both sides.
void placeSquare(const Layout& l, const SheetCell& cell, LONG* x, LONG* y)
{
    const LONG Sw = l.Sw, Sh = l.Sh, Pw = l.Pw, Ph = l.Ph;
    const LONG I = cell.columns, c = cell.column, r = cell.row;
    const LONG cw = Sw / I, ch = Sh / I;
    auto mx = [&](LONG e) { return truncToLong((cw - e) * 0.5); };
    auto my = [&](LONG e) { return truncToLong((ch - e) * 0.5); };
    if (l.F && l.O == 1) {
        *x = ((c + 1) * Sw) / I - mx(Ph);
        *y = my(Pw) + (r * Sh) / I;
    } else if (l.F || l.O == 1) {
        *x = mx(Pw) + (c * Sw) / I;
        *y = my(Ph) + (r * Sh) / I;
    } else {
        *x = ((c + 1) * Sw) / I - Ph - mx(Ph);
        *y = (r * Sh) / I + Pw + my(Pw);
    }
}

// Six and eight pages, in the single precision the printed sheets were laid out with.
float halfGap(double cell, LONG e) { return static_cast<float>((cell - e) * 0.5); }
float nearEdge(int k, float g, LONG e)
{
    return g * static_cast<float>(2 * k + 1) + static_cast<float>(k) * static_cast<float>(e);
}
float farEdge(int k, float g, LONG e)
{
    return g * static_cast<float>(2 * k + 1) + static_cast<float>(k + 1) * static_cast<float>(e);
}
LONG truncFloat(float v) { return static_cast<LONG>(std::trunc(v)); }

void placeSixEight(const Layout& l, const SheetCell& cell, LONG* x, LONG* y)
{
    const double Sw = l.Sw, Sh = l.Sh;
    double cw, ch;
    if (l.N == 6) {
        cw = l.F ? Sw / 3.0 : Sw * 0.5;
        ch = l.F ? Sh * 0.5 : Sh / 3.0;
    } else {
        cw = l.F ? Sw * 0.25 : Sw * 0.5;
        ch = l.F ? Sh * 0.5 : Sh * 0.25;
    }
    const int c = cell.column, r = cell.row;
    if (l.A == 0) {
        *x = truncFloat(nearEdge(c, halfGap(cw, l.Pw), l.Pw));
        *y = truncFloat(nearEdge(r, halfGap(ch, l.Ph), l.Ph));
        return;
    }
    const float gxh = halfGap(cw, l.Ph);
    const float gyw = halfGap(ch, l.Pw);
    if (l.F && l.N == 6) {
        *x = truncFloat(farEdge(c, gxh, l.Ph));
        *y = truncFloat(nearEdge(r, gyw, l.Pw));
    } else if (l.F) {
        *x = truncFloat(nearEdge(c, gxh, l.Ph));
        *y = truncFloat(l.b13 ? farEdge(r, gyw, l.Pw) : nearEdge(r, gyw, l.Pw));
    } else {
        // Without long-edge feed the page set-up turns these pages clockwise (A = 2).
        if (l.b13)
            *x = truncFloat(gxh * static_cast<float>(2 * c + 2) + static_cast<float>(c + 1) * static_cast<float>(l.Ph));
        else
            *x = truncFloat(farEdge(c, gxh, l.Ph));
        *y = truncFloat(nearEdge(r, gyw, l.Pw));
    }
}

}  // namespace

std::optional<SheetCell> sheetCell(const PDEV& pdev)
{
    if (bookletStyle(pdev))
        return std::nullopt;
    const Layout l = layoutOf(pdev);
    if (!admitted(l.N))
        return std::nullopt;
    return cellOf(l);
}

void AdjPageOrigin(PDEV* pdev)
{
    const Layout l = layoutOf(*pdev);
    LONG x = 0, y = 0;
    if (bookletStyle(*pdev)) {
        placeBooklet(*pdev, l, &x, &y);
    } else if (!admitted(l.N)) {
        if (l.A == 1)
            y = l.Sh;
        else if (l.A == 2)
            x = l.Sw;
    } else {
        const SheetCell cell = cellOf(l);
        if (l.N == 2)
            placeTwo(l, cell, &x, &y);
        else if (l.N == 6 || l.N == 8)
            placeSixEight(l, cell, &x, &y);
        else
            placeSquare(l, cell, &x, &y);
    }
    pdev->lPageOrgX = x;
    pdev->lPageOrgY = y;
}

void EnlargeForPoster(WORD layoutCode, FormMetrics* sheet, FormMetrics* page)
{
    const float g = sheet->wPrintWidth, h = sheet->wPrintHeight;
    float f = 0;
    const auto layout = static_cast<meta::PosterLayout>(layoutCode);
    if (layout == meta::PosterLayout::OneByTwo) {
        if (g <= 0 || h <= 0)
            return;
        f = std::min(h / g, (2 * g - 254) / h);
        if (!(f > 1))
            return;
    } else if (meta::isSquarePoster(layout)) {
        f = static_cast<float>(meta::posterTilesPerSide(layout));
    } else {
        return;
    }
    const WORD gp = clampMeasure(std::trunc(g * f));
    const WORD hp = clampMeasure(std::trunc(h * f));
    sheet->wPrintWidth = sheet->wPaperWidth = gp;
    sheet->wPrintHeight = sheet->wPaperHeight = hp;
    const float gs = page->wPrintWidth, hs = page->wPrintHeight;
    if (gs <= 0 || hs <= 0)
        return;
    const int k = std::min(static_cast<int>(std::trunc(hp / hs * 100)), static_cast<int>(std::trunc(gp / gs * 100)));
    if (k != 0)
        ScaleFormMetrics(page, k);
}

}  // namespace driver
