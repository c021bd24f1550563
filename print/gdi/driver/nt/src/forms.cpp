// Paper forms and the page set-up: the form table, the paper lookup, the form scalings and the geometry of
// the device instance.
#include <algorithm>
#include <array>
#include <utility>

#include "profile/profile.h"
#include "doc_style.h"
#include "page_layout.h"
#include "settings.h"

namespace driver {
namespace {

// Paper sizes in 1/600 inch become two forms, one for the logical page and one for the sheet.
// DrvPageSetup runs the whole path: it takes over the settings, settles whether the axes turn,
// looks the paper up with DrvGetFormMetrics, converts to device resolution and exchanges axes. The
// scaling functions come last and change the page form in place, since they compare sides that
// must already be converted and turned. The results land in the device instance as PageForm,
// SheetForm, surface size and band height.
struct PaperEntry {
    WORD code;
    WORD width;
    WORD height;
};

// Sizes count 600 to the inch, code 1 being 5100 / 600 = 8.5 inches wide. Each entry is upright,
// width below height. DrvGetFormMetrics takes the first entry as its last resort, so code 9 has to
// stay in front.
constexpr std::array<PaperEntry, 32> kForms{{
    {9, 4960, 7016},  {1, 5100, 6600},  {5, 5100, 8400},   {13, 4299, 6071}, {37, 2325, 4500},  {27, 2598, 5197},
    {28, 3827, 5409}, {20, 2475, 5700}, {11, 3496, 4960},  {43, 2362, 3496}, {245, 4370, 6141}, {250, 4606, 6378},
    {246, 3071, 4370}, {252, 3189, 4606}, {70, 2480, 3496}, {34, 4157, 5906}, {7, 4350, 6300},  {14, 5100, 7800},
    {243, 5102, 8102}, {6, 3300, 5100}, {31, 2693, 3827},  {242, 2834, 5433}, {241, 2953, 4157}, {282, 6141, 9212},
    {277, 3496, 4724}, {280, 2692, 3826}, {279, 2834, 5551}, {278, 2834, 5551}, {276, 2480, 5551}, {8, 7015, 9921},
    {17, 6600, 10200}, {79, 6070, 8598},
}};
constexpr WORD kMargin = 94;

const PaperEntry* findForm(DWORD code)
{
    auto it = std::find_if(kForms.begin(), kForms.end(), [&](const PaperEntry& e) { return e.code == code; });
    return it == kForms.end() ? nullptr : &*it;
}

// Clears the whole form first, so the right and bottom margins end as 0 and callers must set
// further fields afterwards. With margin 94 a 4960 by 7016 paper gets a print area of 4772 by
// 6828.
void fillForm(FormMetrics* f, WORD code, WORD width, WORD height, WORD margin, bool keepAlt)
{
    *f = FormMetrics{};
    f->wKind = 8;
    f->wPaperCode = f->wPaperCode2 = code;
    f->wOne = 1;
    f->wPaperWidth = width;
    f->wPaperHeight = height;
    f->wLeftMargin = f->wTopMargin = margin;
    f->wPrintWidth = static_cast<WORD>(width - 2 * margin);
    f->wPrintHeight = static_cast<WORD>(height - 2 * margin);
    if (keepAlt) {
        f->wAltHeight = height;
        f->wAltWidth = width;
    }
}

// These eight fields share one factor; the right and bottom margins keep their size.
void scaleEight(FormMetrics* f, double k)
{
    f->wPrintWidth = clampMeasure(f->wPrintWidth * k);
    f->wPrintHeight = clampMeasure(f->wPrintHeight * k);
    f->wLeftMargin = clampMeasure(f->wLeftMargin * k);
    f->wTopMargin = clampMeasure(f->wTopMargin * k);
    f->wPaperWidth = clampMeasure(f->wPaperWidth * k);
    f->wPaperHeight = clampMeasure(f->wPaperHeight * k);
    f->wAltHeight = clampMeasure(f->wAltHeight * k);
    f->wAltWidth = clampMeasure(f->wAltWidth * k);
}

// Quotient that never divides by zero: a form without a size is left as it is.
double ratio(double a, double b) { return b > 0 ? a / b : 1.0; }

void exchangeAxes(FormMetrics* f)
{
    std::swap(f->wPrintWidth, f->wPrintHeight);
    std::swap(f->wLeftMargin, f->wTopMargin);
    std::swap(f->wPaperWidth, f->wPaperHeight);
    std::swap(f->wRightMargin, f->wBottomMargin);
    std::swap(f->wAltHeight, f->wAltWidth);
}

void toDevice(FormMetrics* f, DWORD resX, DWORD resY)
{
    // Multiplying before dividing keeps the precision: 94 at 1200 dpi gives 188, whereas 94 / 600
    // would already be 0.
    auto x = [&](WORD& v) { v = static_cast<WORD>(v * resX / 600); };
    auto y = [&](WORD& v) { v = static_cast<WORD>(v * resY / 600); };
    x(f->wPrintWidth), y(f->wPrintHeight), x(f->wLeftMargin), y(f->wTopMargin), x(f->wPaperWidth);
    y(f->wPaperHeight), x(f->wRightMargin), y(f->wBottomMargin), y(f->wAltHeight), x(f->wAltWidth);
}

}  // namespace

int DrvGetFormMetrics(PDEV* pdev, DWORD p, FormMetrics* form)
{
    const Enviro& env = pdev->enviro;
    const DrvPrivate& priv = env.priv;
    const WORD margin = priv.dwMargins == 1 ? kMargin : 0;
    // Stores the shorter side as the width, whichever way the size was entered; turning is left to
    // DrvPageSetup.
    auto special = [&](WORD code, DWORD w, DWORD h) {
        if (w > h)
            std::swap(w, h);
        fillForm(form, code, static_cast<WORD>(w), static_cast<WORD>(h), margin, false);
        form->wAltHeight = form->wPaperHeight;
        form->wAltWidth = form->wPaperWidth;
        form->wRightMargin = form->wBottomMargin = 0;
    };
    DWORD w = 0, h = 0;
    if (p == 256) {
        // Tenths of a millimetre, 254 to the inch: 2100 gives 4960. Negative values count as 0 and
        // so fall through to the table.
        w = static_cast<DWORD>(std::max<SHORT>(env.dmPublic.dmPaperWidth, 0)) * 600 / 254;
        h = static_cast<DWORD>(std::max<SHORT>(env.dmPublic.dmPaperLength, 0)) * 600 / 254;
        if (w && h) {
            pdev->dwPaperWidthUm = static_cast<DWORD>(env.dmPublic.dmPaperWidth) * 100;
            pdev->dwPaperHeightUm = static_cast<DWORD>(env.dmPublic.dmPaperLength) * 100;
            special(256, w, h);
            return 1;
        }
    } else if (p == 284 || p >= 288) {
        // The unit picks the source fields: ten-thousandths of an inch, where 85000 gives 5100, or
        // micrometres, where 210000 gives 4960.
        if (priv.dwCustomUnit) {
            w = priv.dwCustomWidthIn * 600 / 10000;
            h = priv.dwCustomHeightIn * 600 / 10000;
        } else {
            // The product needs 64 bits: in 32 it would overflow from about 7.16 million
            // micrometres.
            w = static_cast<DWORD>(uint64_t{priv.dwCustomWidthUm} * 600 / 25400);
            h = static_cast<DWORD>(uint64_t{priv.dwCustomHeightUm} * 600 / 25400);
        }
        // Form fields are 16 bits wide, so a larger size is not cut down but passed over for the
        // table.
        if (w && h && w <= 0xFFFF && h <= 0xFFFF) {
            pdev->dwPaperWidthUm = priv.dwCustomWidthUm;
            pdev->dwPaperHeightUm = priv.dwCustomHeightUm;
            // The sides are not sorted here as special does, and the code stored is 284 even when
            // p is 288 or above.
            fillForm(form, 284, static_cast<WORD>(w), static_cast<WORD>(h), margin, false);
            form->wAltHeight = form->wPaperHeight;
            form->wAltWidth = form->wPaperWidth;
            return 1;
        }
    } else if (p == 254) {
        w = static_cast<DWORD>(priv.wSize254Width * 600 / 25.4);
        h = static_cast<DWORD>(priv.wSize254Height * 600 / 25.4);
        if (w && h && w <= 0xFFFF && h <= 0xFFFF) {
            special(254, w, h);
            return 1;
        }
    }
    // A table paper; sizes that give no usable form fall back to the settings' paper, else A4.
    const PaperEntry* e = findForm(p);
    if (!e)
        e = findForm(priv.dwPaperSize);
    if (!e)
        e = &kForms[0];
    fillForm(form, e->code, e->width, e->height, margin, false);
    // Only these two table papers get alternative sizes; the others keep the 0 from fillForm.
    if (e->code == 1) {
        form->wAltHeight = 6600;
        form->wAltWidth = 5100;
    } else if (e->code == 5) {
        form->wAltHeight = 8400;
        form->wAltWidth = 5100;
    }
    return 1;
}

int IsLongEdgePaper(const PDEV* pdev)
{
    // Reads the device's own copy of the settings, so that copy must be up to date before the
    // call.
    switch (pdev->enviro.dmPublic.dmPaperSize) {
    case 1: case 6: case 7: case 9: case 11: case 13: case 69: return 1;
    default: return 0;
    }
}

void ScaleFormMetrics(FormMetrics* f, int percent) { scaleEight(f, percent / 100.0); }

void ScaleFormForNup(FormMetrics* f, int n, int s, int orientation)
{
    // A landscape form arrives with its axes exchanged, so x1 is the side that was the width
    // upright and x3 the one that was the height.
    double x1 = orientation == 2 ? f->wPrintHeight : f->wPrintWidth;
    double x3 = orientation == 2 ? f->wPrintWidth : f->wPrintHeight;
    if (x1 <= 0 || x3 <= 0)
        return;
    double k;
    switch (n) {
    // Two pages lie turned on the sheet: at x1 / x3 a page's height fills the sheet's width, and
    // two page widths must fit into x3. For 4772 by 6828 they take 6670, so k is 0.699; for 5100
    // by 6600 they would take 7882, so k becomes 6600 / 5100 / 2 = 0.647. Six and eight pages work
    // alike, with three and four widths along x3 in two rows.
    case 2: k = x1 * x1 / x3 * 2 > x3 ? x3 / x1 * 0.5 : x1 / x3; break;
    case 4: k = 0.5; break;
    case 6: k = x1 * x1 / x3 * 1.5 > x3 ? x3 / x1 / 3 : x1 / x3 * 0.5; break;
    case 8: k = x1 * x1 / x3 * 2 > x3 ? x3 / x1 * 0.25 : x1 / x3 * 0.5; break;
    case 9: k = 1.0 / 3; break;
    case 16: k = 0.25; break;
    default: return;
    }
    f->wKind = static_cast<WORD>(n);
    f->wPrintWidth = clampMeasure(f->wPrintWidth * k);
    f->wPrintHeight = clampMeasure(f->wPrintHeight * k);
    // Margins shrink by s percent on top of the page factor; the print area takes the page factor
    // alone.
    f->wLeftMargin = clampMeasure(f->wLeftMargin * k * s / 100);
    f->wTopMargin = clampMeasure(f->wTopMargin * k * s / 100);
    f->wPaperWidth = clampMeasure(f->wPaperWidth * k);
    f->wPaperHeight = clampMeasure(f->wPaperHeight * k);
    f->wAltHeight = clampMeasure(f->wAltHeight * k);
    f->wAltWidth = clampMeasure(f->wAltWidth * k);
}

void FitFormToSheet(FormMetrics* f, const FormMetrics* sheet, bool exchange)
{
    // The smaller quotient wins so that both sides fit. With exchanged axes the print areas are
    // compared, otherwise the whole papers.
    double k = exchange ? std::min(ratio(sheet->wPrintHeight, f->wPrintWidth), ratio(sheet->wPrintWidth, f->wPrintHeight))
                        : std::min(ratio(sheet->wPaperWidth, f->wPaperWidth), ratio(sheet->wPaperHeight, f->wPaperHeight));
    f->wKind = 1;
    scaleEight(f, k);
}

void FitFormToHalfSheet(FormMetrics* f, const FormMetrics* sheet, bool exchange, int orientation)
{
    const double pw = sheet->wPaperWidth, ph = sheet->wPaperHeight, sw = f->wPaperWidth, sh = f->wPaperHeight;
    double k;
    // Orientation and exchange choose which sheet side is halved. A 4960 by 7016 form on an equal
    // sheet, exchanged and portrait, gets the smaller of 4960 / 7016 and 3508 / 4960, about 0.707.
    if (exchange)
        k = orientation == 1 ? std::min(ratio(pw, sh), ratio(ph * 0.5, sw)) : std::min(ratio(pw * 0.5, sh), ratio(ph, sw));
    else
        k = orientation == 1 ? std::min(ratio(pw * 0.5, sw), ratio(ph, sh)) : std::min(ratio(pw, sw), ratio(ph * 0.5, sh));
    f->wKind = 0;
    scaleEight(f, k);
}

void DrvPageSetup(PDEV* pdev, const Enviro* settings)
{
    if (settings != &pdev->enviro)
        pdev->enviro = *settings;
    const Enviro& env = pdev->enviro;
    const DrvPrivate& priv = env.priv;
    const int o = env.dmPublic.dmOrientation == 2 ? 2 : 1;
    const meta::PosterLayout layout = posterLayout(priv);
    const DWORD n = priv.dwPagesPerSheet;
    // These counts lay the pages on their side, as the factors in ScaleFormForNup assume.
    const bool nupTurn = n == 2 || n == 6 || n == 8;
    const bool longEdgeFeed = priv.wFeedLongEdge && IsLongEdgePaper(pdev);
    const bool bookletStyle = isBookletStyle(priv);
    pdev->wOrientation = static_cast<WORD>(o);

    // Each condition below flips t, so two of them cancel: a landscape page with two per sheet
    // ends unturned.
    bool t = o == 2 && layout != meta::PosterLayout::OneByTwo;
    if (nupTurn)
        t = !t;
    if (bookletStyle)
        t = !t;
    if (longEdgeFeed)
        t = !t;
    pdev->bAxesSwapped = 0;
    if (t) {
        // Both 1 and 2 mean turned. Plain portrait with two per sheet starts at 1 and becomes 2
        // unless kFirstLandscape is set.
        pdev->bAxesSwapped = longEdgeFeed || bookletStyle ? 2 : 1;
        if (nupTurn && !(pdev->flPageState & kFirstLandscape))
            pdev->bAxesSwapped = pdev->bAxesSwapped == 1 ? 2 : 1;
    } else if (layout == meta::PosterLayout::OneByTwo && o == 1) {
        pdev->bAxesSwapped = 1;
    }

    FormMetrics s{}, p{};
    DrvGetFormMetrics(pdev, static_cast<DWORD>(env.dmPublic.dmPaperSize), &s);
    p = s;
    EnlargeForPoster(priv.wLayoutCode, &p, &s);

    // Sizes are device pixels from here on; the poster step above still worked in 1/600 inch.
    toDevice(&s, pdev->dwResX, pdev->dwResY);
    toDevice(&p, pdev->dwResX, pdev->dwResY);
    if (o == 2)
        exchangeAxes(&s);
    if (longEdgeFeed || layout == meta::PosterLayout::OneByTwo)
        exchangeAxes(&p);
    p.wKind = static_cast<WORD>(n);
    pdev->lSurfWidth = p.wPrintWidth;
    pdev->lSurfHeight = p.wPrintHeight;

    if (layout != meta::PosterLayout::OneByTwo) {
        // Pages per sheet go before booklet, and booklet before the free scale; the three are
        // never combined.
        if (n > 1) {
            ScaleFormForNup(&s, static_cast<int>(n), env.dmPublic.dmScale, o);
        } else if (bookletStyle) {
            // The page is fitted to the whole sheet first and its scaled size then to half of it,
            // so the second factor builds on the first and wKind ends as 0.
            FitFormToSheet(&s, &p, !t);
            FormMetrics half = p;
            FitFormToHalfSheet(&s, &half, t, o);
        } else if (priv.dwScaleOn && priv.wScale) {
            ScaleFormMetrics(&s, priv.wScale);
        }
    }
    pdev->PageForm = s;
    pdev->SheetForm = p;
    UINT band = GetPrivateProfileIntW(u"RENDER_DEBUG", u"BandHeight", 256, pdev->szCfgPath);
    // Values outside 1 to 256 count as 256. A height of 16 on 6828 lines would need 427 bands.
    pdev->wBandHeight = static_cast<SHORT>(band >= 1 && band <= 256 ? band : 256);
    // The band list holds 200 bands; a configured height that needs more gives way to 256 lines.
    if ((p.wPrintHeight + pdev->wBandHeight - 1) / pdev->wBandHeight > 200)
        pdev->wBandHeight = 256;
}

}  // namespace driver
