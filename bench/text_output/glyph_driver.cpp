// GLYPHdrv.dll: a benchmark graphics driver that fetches every glyph's bits and records nothing, so
// the engine's text path is measured alone.
#include <algorithm>
#include <cstring>

#include "ddi/driver.h"
#include "ddi/engine.h"

// Answers the engine's load call with a table of callbacks, and the engine then drives everything
// through that table. EnablePDEV allocates the Pdev whose address returns as the handle in the
// later device calls, CompletePDEV stores the engine's own handle in it, and EnableSurface needs
// that handle to associate the new surface. TextOut finds the same Pdev through the surface object
// and fetches glyph bits one at a time, while the blit, page and document callbacks only report
// success.
#define BENCH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Pdev {
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    // 210 mm is 210 / 25.4 * 600 = 4960.6 dots and 297 mm is 7015.7, both rounded up.
    SIZEL size{4961, 7016};  // A4 at 600 dpi
    // Grows by each fetched bitmap's height in rows, so a glyph 60 rows high adds 60.
    unsigned long long inkBytes = 0;
};

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG cjDevInfo, DEVINFO* pdi, HDEV,
                  LPWSTR, HANDLE)
{
    auto* pdev = new Pdev;
    GDIINFO gi{};
    gi.ulVersion = 0x500;
    gi.ulTechnology = DT_RASPRINTER;
    gi.ulHorzSize = 210;
    gi.ulVertSize = 297;
    gi.ulHorzRes = static_cast<ULONG>(pdev->size.cx);
    gi.ulVertRes = static_cast<ULONG>(pdev->size.cy);
    gi.cBitsPixel = 24;
    gi.cPlanes = 1;
    gi.ulLogPixelsX = gi.ulLogPixelsY = 600;
    gi.szlPhysSize = pdev->size;
    // The caller states how much room it has, so the copy stops at the smaller of the two sizes.
    // Bytes past the end of GDIINFO in a larger buffer are left as they were.
    std::memcpy(caps, &gi, std::min<size_t>(cjCaps, sizeof gi));
    DEVINFO di{};
    di.flGraphicsCaps = 0x203C;
    di.iDitherFormat = BMF_24BPP;
    // Kept in the Pdev as well as reported to the engine, because DisablePDEV has to delete it.
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    di.hpalDefault = pdev->palette;
    std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof di));
    return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV d, HDEV hdev) { reinterpret_cast<Pdev*>(d)->hdev = hdev; }

void DisablePDEV(DHPDEV d)
{
    auto* pdev = reinterpret_cast<Pdev*>(d);
    EngDeletePalette(pdev->palette);
    delete pdev;
}

HSURF EnableSurface(DHPDEV d)
{
    auto* pdev = reinterpret_cast<Pdev*>(d);
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), pdev->size, BMF_24BPP);
    // The hook flags route text and blits on this surface to the callbacks here. CompletePDEV must
    // already have run, since the association takes the stored hdev.
    EngAssociateSurface(pdev->surface, pdev->hdev, HOOK_TEXTOUT | HOOK_BITBLT);
    return pdev->surface;
}

void DisableSurface(DHPDEV d) { EngDeleteSurface(reinterpret_cast<Pdev*>(d)->surface); }

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    auto* pdev = reinterpret_cast<Pdev*>(pso->dhpdev);
    // As the product driver does: every glyph's bits, one FONTOBJ_cGetGlyphs call per glyph.
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        HGLYPH hg = pstro->pgp[i].hg;
        GLYPHDATA* gd = nullptr;
        // A result other than 1 means no usable glyph data, so gd is read only on success and a
        // failed glyph is skipped without failing the whole string.
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1)
            pdev->inkBytes += gd->gdf.pgb->sizlBitmap.cy;
    }
    return TRUE;
}

BOOL BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4)
{
    return TRUE;
}

BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL StartPage(SURFOBJ*) { return TRUE; }
BOOL SendPage(SURFOBJ*) { return TRUE; }
BOOL EndDoc(SURFOBJ*, FLONG) { return TRUE; }

}  // namespace

BENCH_EXPORT BOOL DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded)
{
    // Static because the engine goes on using the pointer stored in pdrvfn after this function has
    // returned.
    static DRVFN table[] = {
        {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnablePDEV)},
        {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompletePDEV)},
        {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisablePDEV)},
        {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
        {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
        {INDEX_DrvTextOut, reinterpret_cast<PFN>(TextOut)},
        {INDEX_DrvBitBlt, reinterpret_cast<PFN>(BitBlt)},
        {INDEX_DrvStartDoc, reinterpret_cast<PFN>(StartDoc)},
        {INDEX_DrvStartPage, reinterpret_cast<PFN>(StartPage)},
        {INDEX_DrvSendPage, reinterpret_cast<PFN>(SendPage)},
        {INDEX_DrvEndDoc, reinterpret_cast<PFN>(EndDoc)},
    };
    if (cj < sizeof(DRVENABLEDATA) || !pded)
        return FALSE;
    pded->iDriverVersion = 0x20000;
    pded->c = sizeof table / sizeof table[0];
    pded->pdrvfn = table;
    return TRUE;
}

BENCH_EXPORT void DrvDisableDriver() {}
