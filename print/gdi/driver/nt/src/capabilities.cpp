// GDIINFO and DEVINFO of the device instance: sizes, densities, colour information and default fonts.
#include "capabilities.h"

#include <cmath>
#include <cstring>

#include "ddi/engine.h"
#include "base/endian.h"
#include "gdi/gdi.h"
#include "settings.h"
#include "spool/winspool.h"

namespace driver {
namespace {

// Fills the two records that describe the device to the graphics engine from the state held in
// PDEV. The GDIINFO side derives scaled densities and millimetre sizes from the page form, then
// takes halftone data from the printer's stored settings, or from the table below and a resolution
// ladder when those cannot be read. The DEVINFO side sets capability bits, default fonts and a
// palette whose handle is also kept in PDEV. Both start by clearing the caller's record, so fields
// not assigned read as zero.
constexpr COLORINFO kBuiltInColours{
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000,
};

// "CurDevHTInfo": halftone flags, pattern size, device density, then a COLORINFO; 132 bytes or nothing.
struct DeviceHalftone {
    DWORD patternSize;
    DWORD density;
    COLORINFO colours;
};

// Writes to out only after the size check, so on failure the caller's values stay as they were.
// The first four bytes of the value are skipped.
bool readDeviceHalftone(HANDLE printer, DeviceHalftone* out)
{
    if (!printer)
        return false;
    BYTE raw[132];
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"CurDevHTInfo";
    if (GetPrinterDataW(printer, name, &type, raw, sizeof raw, &needed) != 0 || needed != sizeof raw)
        return false;
    out->patternSize = ps::le32(raw + 4);
    out->density = ps::le32(raw + 8);
    LONG* fields = reinterpret_cast<LONG*>(&out->colours);
    // Copies COLORINFO as 30 consecutive 32-bit fields: 12 + 30 * 4 = 132, the exact length
    // required above.
    for (size_t i = 0; i < sizeof(COLORINFO) / 4; ++i)
        fields[i] = static_cast<LONG>(ps::le32(raw + 12 + 4 * i));
    return true;
}

// The tests run from high to low and the first match wins: 600 gives 7, 300 gives 5, 179 gives 3.
ULONG patternSizeFor(DWORD resolution)
{
    if (resolution >= 2400) return 15;
    if (resolution >= 1800) return 13;
    if (resolution >= 1200) return 11;
    if (resolution >= 900) return 9;
    if (resolution >= 400) return 7;
    if (resolution < 180) return 3;
    return 5;
}

// Rounds to the nearest millimetre: 4960 pixels at 600 per inch make 209.97, so 210. A zero
// density gives 0 instead of a division by zero.
ULONG roundMm(LONG pixels, ULONG logPixels)
{
    return logPixels ? static_cast<ULONG>(std::floor(pixels * 25.4 / logPixels + 0.5)) : 0;
}

// Fields not reset here, such as the character set, come from base; a null face keeps its face
// name too.
LOGFONTW fontLike(const LOGFONTW& base, const char16_t* face, BYTE pitchAndFamily)
{
    LOGFONTW lf = base;
    lf.lfHeight = lf.lfWidth = lf.lfEscapement = lf.lfOrientation = 0;
    lf.lfWeight = 400;
    lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) {
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        // Stopping at 31 characters leaves the last cleared element as the terminator.
        for (size_t i = 0; face[i] && i < 31; ++i)
            lf.lfFaceName[i] = face[i];
    }
    return lf;
}

}  // namespace

void FillGdiInfo(PDEV* pdev, GDIINFO* gi)
{
    *gi = GDIINFO{};
    const Enviro& env = pdev->enviro;
    gi->ulVersion = 0x500;
    gi->ulTechnology = DT_RASPRINTER;
    gi->ulHorzRes = static_cast<ULONG>(pdev->PageForm.wPrintWidth);
    gi->ulVertRes = static_cast<ULONG>(pdev->PageForm.wPrintHeight);
    gi->cBitsPixel = 24;
    gi->cPlanes = 1;
    gi->ulNumColors = 8;
    gi->flTextCaps = 0x801;

    // The scale rule: the drawn page against the paper it stands for.
    FormMetrics paper{};
    DrvGetFormMetrics(pdev, static_cast<DWORD>(env.dmPublic.dmPaperSize), &paper);
    double pw = paper.wPaperWidth, ph = paper.wPaperHeight;
    if (env.dmPublic.dmOrientation == 2)
        std::swap(pw, ph);
    // The smaller ratio wins, so ratios of 0.5 and 0.6 turn a density of 600 into 300. Paper sizes
    // that are not positive leave the densities unscaled.
    double g = pw > 0 && ph > 0 ? std::min(gi->ulHorzRes / pw, gi->ulVertRes / ph) : 1.0;
    DWORD horz = pdev->bAxesSwapped ? pdev->dwResY : pdev->dwResX;
    DWORD vert = pdev->bAxesSwapped ? pdev->dwResX : pdev->dwResY;
    gi->ulLogPixelsX = gi->ulAspectX = static_cast<ULONG>(horz * g);
    gi->ulLogPixelsY = gi->ulAspectY = static_cast<ULONG>(vert * g);
    gi->ulAspectXY = static_cast<ULONG>(std::sqrt(double(gi->ulAspectX) * gi->ulAspectX + double(gi->ulAspectY) * gi->ulAspectY));
    // Needs the scaled densities set above, so the size reported is that of the paper represented,
    // not of the drawn area.
    gi->ulHorzSize = roundMm(static_cast<LONG>(gi->ulHorzRes), gi->ulLogPixelsX);
    gi->ulVertSize = roundMm(static_cast<LONG>(gi->ulVertRes), gi->ulLogPixelsY);
    gi->xStyleStep = static_cast<LONG>(pdev->dwResX / 144);
    gi->yStyleStep = static_cast<LONG>((pdev->dwResX / 144) * (pdev->dwResX / pdev->dwResY));
    gi->denStyleStep = static_cast<LONG>(pdev->dwResX / 24);
    gi->ptlPhysOffset = POINTL{pdev->PageForm.wLeftMargin, pdev->PageForm.wTopMargin};
    gi->szlPhysSize = SIZEL{pdev->PageForm.wPaperWidth, pdev->PageForm.wPaperHeight};

    DeviceHalftone ht{};
    const bool fromPrinter = readDeviceHalftone(pdev->hPrinter, &ht);
    gi->ciDevice = fromPrinter ? ht.colours : kBuiltInColours;
    // Multiplying before dividing keeps whole-number precision: 600 at 50 percent gives 300.
    // Without printer data the result is 0.
    gi->ulDevicePelsDPI = (fromPrinter ? ht.density : 0) * static_cast<ULONG>(privateScalePercent(env)) / 100;
    gi->ulPrimaryOrder = 0;
    ULONG pattern = fromPrinter ? ht.patternSize : patternSizeFor(std::min(pdev->dwResX, pdev->dwResY));
    // Only a printer-supplied value can exceed 15, since the ladder stops there; such a value is
    // replaced by 7.
    gi->ulHTPatternSize = pattern > 15 ? 7 : pattern;
    gi->ulHTOutputFormat = 6;
    gi->flHTFlags = 2;

    DeviceColorFormat* cf = pdev->pColorFormat;
    cf->bReserved = 0;
    cf->bColorBits = 8;
    cf->bBitmapFormat = 5;
    cf->bMode = 1;
    cf->dwValue = 0;
    cf->bMark = 0xFF;
}

bool FillDevInfo(PDEV* pdev, DEVINFO* di)
{
    // Releases the palette of an earlier call and clears the handle, so a failure below leaves no
    // stale handle behind.
    if (pdev->hPalette) {
        EngDeletePalette(pdev->hPalette);
        pdev->hPalette = nullptr;
    }
    *di = DEVINFO{};
    // A nonzero watermark index withholds bit 0x2000.
    di->flGraphicsCaps = pdev->enviro.priv.WatermarkData.PageWMIndex != 0 ? 0x3C : 0x203C;
    LOGFONTW base{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
    di->lfDefaultFont = fontLike(base, nullptr, 0x22);
    di->lfAnsiVarFont = fontLike(base, u"Times New Roma", 0x22);
    di->lfAnsiFixFont = fontLike(base, u"Courier New", 0x31);
    di->cFonts = 0;
    di->iDitherFormat = BMF_24BPP;
    di->hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!di->hpalDefault)
        return false;
    pdev->hPalette = di->hpalDefault;
    return true;
}

}  // namespace driver
