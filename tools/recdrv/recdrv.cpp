// RECdrv.dll: a graphics driver that records every call the engine makes, with what it enumerates,
// so that a document logs the same bytes on every run.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "driverui/paper_table.h"
#include "driverui/printer_escapes.h"
#include "driverui/settings_record.h"
#include "ddi/driver.h"
#include "ddi/engine.h"
#include "rec_log.h"
#include "spool/winspool.h"

// Offers the engine a table of drawing, page and job hooks that write their arguments as text and
// then answer success, unless rec::refused() names them. A Pdev made in EnablePDEV holds the state
// of one device; hooks reach it through the surface, and DisablePDEV frees it. The line helpers
// turn engine objects into text, and emit() sends that to the log. Between StartDoc and EndDoc the
// same text also collects in the Pdev, and EndDoc writes it to the spooler as the print data.
#define REC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The engine carries this pointer both as the DHPDEV and as the DHSURF of the device surface. The
// surface and palette are created and deleted here, while the printer handle belongs to the caller
// and is not closed.
struct Pdev {
    // Unknown when the device is enabled; CompletePDEV fills it in, and EnableSurface needs it.
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    SIZEL size{0, 0};
    HANDLE printer = nullptr;
    std::string job;        // the lines of the current job, written to the spooler at its end
    bool inJob = false;
    XPSDEVMODE record{};    // the settings the device was enabled with (zeros beyond what was given)
    LONG logicalPage = 0;   // counted at each page start, as the graphics driver counts logical pages
};

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments against the format string.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...)
{
    // vsnprintf cuts the text at 511 characters, so lines of open length, such as paths and glyph
    // bitmaps, are joined from many small calls.
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

std::string rect(const RECTL& r) { return fmt("%d %d %d %d", r.left, r.top, r.right, r.bottom); }

// A null pdev is allowed and means log only; calls made outside a job reach the log but not the
// print data.
void emit(Pdev* pdev, const std::string& lines)
{
    rec::append(lines);
    if (pdev && pdev->inJob)
        pdev->job += lines;
}

Pdev* pdevOf(SURFOBJ* so) { return so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr; }

std::string clipLines(CLIPOBJ* pco)
{
    if (!pco)
        return "  clip none\n";
    // Complexity and bounds are logged for every clip object, the single rectangles just for a
    // complex one.
    std::string out = fmt("  clip %u %s\n", pco->iDComplexity, rect(pco->rclBounds).c_str());
    if (pco->iDComplexity != DC_COMPLEX)
        return out;
    // The fixed right-down order makes the rectangles come out in the same sequence on each run.
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    // Laid out as the engine's ENUMRECTS, a count followed by rectangles. It has room for four, so
    // a clip of ten rectangles takes at least three rounds.
    struct {
        ULONG c;
        RECTL r[4];
    } batch;
    BOOL more;
    do {
        // The batch that comes with FALSE can still hold rectangles, so it is logged before the
        // loop ends.
        more = CLIPOBJ_bEnum(pco, sizeof batch, &batch.c);
        for (ULONG i = 0; i < batch.c; ++i)
            out += "  rect " + rect(batch.r[i]) + "\n";
    } while (more);
    return out;
}

std::string pathLines(PATHOBJ* ppo)
{
    std::string out;
    // Starts from the first record again, whatever was enumerated from this path before.
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        // An empty record adds no line, but the loop still goes by the engine's answer to find the
        // end.
        if (!pd.count)
            continue;
        out += fmt("  path %u", pd.flags);
        // The points are 28.4 fixed point and are logged unconverted: 16 is one pixel, 24 is one
        // and a half.
        for (ULONG i = 0; i < pd.count; ++i)
            out += fmt(" %d,%d", pd.pptfx[i].x, pd.pptfx[i].y);
        out += "\n";
    } while (more);
    return out;
}

std::string brushLines(BRUSHOBJ* pbo)
{
    if (!pbo)
        return "  brush none\n";
    // 0xFFFFFFFF marks a brush without a solid colour, which has to be realized as a pattern.
    if (pbo->iSolidColor != 0xFFFFFFFF)
        return fmt("  brush solid %06X\n", pbo->iSolidColor);
    // This call can make the engine enter RealizeBrush. The hooks emit their text after it is
    // complete, so the DrvRealizeBrush lines stand in the log before the call that needed the
    // brush.
    void* r = BRUSHOBJ_pvGetRbrush(pbo);
    return fmt("  brush pattern %s\n", r ? "realized" : "refused");
}

std::string xlateLines(XLATEOBJ* pxlo)
{
    if (!pxlo)
        return "  xlate none\n";
    std::string out = fmt("  xlate %u %u", pxlo->flXlate, pxlo->cEntries);
    // At most 16 entries are listed to keep the line short; the count before them is still the
    // full one.
    if (pxlo->flXlate & XO_TABLE)
        for (ULONG i = 0; i < pxlo->cEntries && i < 16; ++i)
            out += fmt(" %06X", pxlo->pulXlate[i]);
    // One fixed colour is sent through the translation, which shows its effect even when there is
    // no table to list.
    out += fmt(" probe %06X\n", XLATEOBJ_iXlate(pxlo, 0x0000FF));
    return out;
}

std::string surfaceLine(const char* role, SURFOBJ* so)
{
    if (!so)
        return fmt("  %s none\n", role);
    // Just the sign of the stride is logged, which tells bottom-up from top-down bitmaps.
    return fmt("  %s type=%u format=%u size=%dx%d delta=%s\n", role, so->iType, so->iBitmapFormat, so->sizlBitmap.cx,
               so->sizlBitmap.cy, so->lDelta < 0 ? "negative" : so->lDelta > 0 ? "positive" : "0");
}

// Paper sizes in 0.1 mm by DEVMODE paper code; A4 when unknown.
SIZEL paperOf(const DEVMODEW* dm)
{
    // dmPaperSize counts only when dmFields marks it as set; otherwise A4 stands.
    short code = dm && (dm->dmFields & DM_PAPERSIZE) ? dm->dmPaperSize : DMPAPER_A4;
    SIZEL mm{2100, 2970};
    if (code == DMPAPER_LETTER)
        mm = SIZEL{2159, 2794};
    else if (code == DMPAPER_A5)
        mm = SIZEL{1480, 2100};
    else if (code == DMPAPER_A3)
        mm = SIZEL{2970, 4200};
    // The sizes above are upright, so landscape swaps the two sides.
    if (dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(mm.cx, mm.cy);
    return mm;
}

}  // namespace

// ---- Device instance

static DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                         ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR pwszDeviceName, HANDLE hPrinter)
{
    SIZEL mm = paperOf(pdm);
    auto* pdev = new Pdev;
    pdev->printer = hPrinter;
    if (pdm) {
        // Copies what the caller's DEVMODE says it holds, capped at the size of the record. A
        // shorter one leaves the remaining fields at zero, and those are what the private escapes
        // then answer from.
        size_t given = std::min<size_t>(sizeof(XPSDEVMODE), size_t(pdm->dmSize) + pdm->dmDriverExtra);
        std::memcpy(&pdev->record, pdm, std::min(given, sizeof(XPSDEVMODE)));
    }
    // 254 tenths of a millimetre are one inch, and adding 127 rounds to the nearest pixel. A4
    // gives (2100 * 600 + 127) / 254 = 4961 by 7016, which the paper table below may replace.
    pdev->size = SIZEL{static_cast<LONG>((mm.cx * 600 + 127) / 254), static_cast<LONG>((mm.cy * 600 + 127) / 254)};
    // The printer's own paper table holds the exact 600-dpi page of its papers (A4 is 4960 x 7016).
    if (const PaperSizeTable* row = pdm && (pdm->dmFields & DM_PAPERSIZE) ? driverui::findPaper(pdm->dmPaperSize) : nullptr) {
        // The table has its own landscape sizes, so nothing is swapped here. mm keeps the metric
        // size, which the millimetre fields below still use.
        bool landscape = (pdm->dmFields & DM_ORIENTATION) && pdm->dmOrientation == DMORIENT_LANDSCAPE;
        pdev->size = landscape ? SIZEL{row->landscapeWidth, row->landscapeHeight} : SIZEL{row->portraitWidth, row->portraitHeight};
    }
    emit(nullptr, fmt("DrvEnablePDEV device=%s paper=%d orientation=%d size=%dx%d\n",
                      pwszDeviceName ? ps::to_utf8(pwszDeviceName).c_str() : "", pdm ? pdm->dmPaperSize : 0,
                      pdm ? pdm->dmOrientation : 0, pdev->size.cx, pdev->size.cy));
    GDIINFO gi{};
    gi.ulVersion = 0x500;
    gi.ulTechnology = DT_RASPRINTER;
    // Rounds tenths to whole millimetres: the Letter width 2159 becomes 216.
    gi.ulHorzSize = static_cast<ULONG>((mm.cx + 5) / 10);
    gi.ulVertSize = static_cast<ULONG>((mm.cy + 5) / 10);
    gi.ulHorzRes = static_cast<ULONG>(pdev->size.cx);
    gi.ulVertRes = static_cast<ULONG>(pdev->size.cy);
    gi.cBitsPixel = 24;
    gi.cPlanes = 1;
    gi.ulNumColors = 8;
    gi.ulLogPixelsX = gi.ulLogPixelsY = 600;
    gi.ulAspectX = gi.ulAspectY = 600;
    // The diagonal of the two aspects: the root of 600² + 600² is 848.5, cut to 848.
    gi.ulAspectXY = 848;
    gi.flTextCaps = 0x801;
    // Integer division: both steps are 4 and the denominator is 25.
    gi.xStyleStep = 600 / 144;
    gi.yStyleStep = 600 / 144;
    gi.denStyleStep = 600 / 24;
    gi.szlPhysSize = pdev->size;
    gi.ulHTPatternSize = 7;
    gi.ulHTOutputFormat = 6;
    gi.flHTFlags = 2;
    // The engine states how much room it has, so no more than that is copied and a smaller
    // structure gets the leading fields.
    std::memcpy(pdevcaps, &gi, std::min<size_t>(cjCaps, sizeof gi));
    DEVINFO di{};
    di.flGraphicsCaps = 0x203C;
    di.iDitherFormat = BMF_24BPP;
    // Belongs to this device instance and lives until DisablePDEV deletes it.
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    di.hpalDefault = pdev->palette;
    std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof di));
    // No hatch patterns of its own are offered, so the handles are cleared rather than left
    // undefined; a null array is skipped.
    for (ULONG i = 0; i < cPat && phsurfPatterns; ++i)
        phsurfPatterns[i] = nullptr;
    return reinterpret_cast<DHPDEV>(pdev);
}

static void CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    // Has to happen before EnableSurface, which ties the surface to this handle.
    reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev;
    emit(nullptr, "DrvCompletePDEV\n");
}

static void DisablePDEV(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    emit(nullptr, "DrvDisablePDEV\n");
    // The palette goes first because its handle is stored in the Pdev. The surface is left alone
    // here, as DisableSurface deletes it.
    EngDeletePalette(pdev->palette);
    delete pdev;
}

static HSURF EnableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    // A device surface has no bitmap behind it, so drawing arrives through the hooks. Passing pdev
    // as the DHSURF leads back to the same instance.
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), pdev->size, BMF_24BPP);
    // The flags choose which drawing calls the engine sends to the hooks. The log line below
    // repeats the value as text, so the two must change together.
    EngAssociateSurface(pdev->surface, pdev->hdev, 0x24FB);
    emit(nullptr, fmt("DrvEnableSurface hooks=0x24FB size=%dx%d\n", pdev->size.cx, pdev->size.cy));
    return pdev->surface;
}

static void DisableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    emit(nullptr, "DrvDisableSurface\n");
    EngDeleteSurface(pdev->surface);
    // Leaves no stale handle in a Pdev that lives on after its surface.
    pdev->surface = nullptr;
}

static BOOL ResetPDEV(DHPDEV, DHPDEV)
{
    emit(nullptr, "DrvResetPDEV\n");
    return TRUE;
}

// ---- Job

static BOOL StartDoc(SURFOBJ* pso, LPWSTR name, DWORD)
{
    Pdev* pdev = pdevOf(pso);
    // The job is opened and emptied before emit(), so the DrvStartDoc line becomes the first line
    // of the print data.
    pdev->inJob = true;
    pdev->job.clear();
    emit(pdev, fmt("DrvStartDoc doc=%s\n", name ? ps::to_utf8(name).c_str() : ""));
    // Refusal is asked after logging, so a refused call still leaves its line.
    return !rec::refused("DrvStartDoc");
}

static BOOL StartPage(SURFOBJ* pso)
{
    // Counted even when the page is then refused. The watermark and page number escapes read this
    // counter.
    if (Pdev* pdev = pdevOf(pso)) ++pdev->logicalPage;
    emit(pdevOf(pso), "DrvStartPage\n");
    return !rec::refused("DrvStartPage");
}

static BOOL SendPage(SURFOBJ* pso)
{
    emit(pdevOf(pso), "DrvSendPage\n");
    return TRUE;
}

static BOOL EndDoc(SURFOBJ* pso, FLONG fl)
{
    Pdev* pdev = pdevOf(pso);
    // Logged while the job is still open, so the DrvEndDoc line closes the print data.
    emit(pdev, fmt("DrvEndDoc %u\n", fl));
    pdev->inJob = false;
    // Flags other than zero, as for an aborted document, send nothing to the spooler; nor does a
    // device without a printer handle. Both still count as success.
    if (fl != 0 || !pdev->printer)
        return TRUE;
    // The job's lines go to the spooler in pieces of 4,096 bytes, as the product driver sends its stream.
    for (size_t at = 0; at < pdev->job.size(); at += 4096) {
        // The last piece is whatever remains: 10,000 bytes go out as 4,096, 4,096 and 1,808.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(4096, pdev->job.size() - at));
        DWORD written = 0;
        // A short write counts as a failure too, and the rest of the job is not sent.
        if (!WritePrinter(pdev->printer, pdev->job.data() + at, piece, &written) || written != piece)
            return FALSE;
    }
    return TRUE;
}

// The private escapes DriverUi sends, answered from the settings record the device was enabled with,
// with the graphics driver's rules: exact sizes, and 0 with the output untouched for the codes the
// driver does not support.
static ULONG privateEscape(Pdev* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, std::string& extra)
{
    const XPSDEVMODE& r = pdev->record;
    switch (iEsc) {
    case driverui::GETWATERMARKDATA: {
        if (cjOut != sizeof(WatermarkData) || !pvOut) return 0;
        const WatermarkData& wm = r.dmPrivate.WatermarkData;
        // Applies when the mark is limited to the first page. With PageWMRepeat it is withheld
        // from page 2 on; without it, on all pages but 1. The two differ at count 0, before the
        // first StartPage: the first form still gives the mark, the second does not.
        bool withheld = r.dmPrivate.FirstPageOnly == 1 &&
                        (wm.PageWMRepeat ? pdev->logicalPage >= 2 : pdev->logicalPage != 1);
        // Withholding clears just the leading SHORT and leaves the rest of the caller's buffer as
        // it was; the escape still reports success.
        if (withheld) std::memset(pvOut, 0, sizeof(SHORT));
        else std::memcpy(pvOut, &wm, sizeof wm);
        return 1;
    }
    case driverui::STARTWATERMARK:
    case driverui::STOPWATERMARK: return 1;
    case driverui::GETPAGENUMBER:
        if (cjOut != 4 || !pvOut) return 0;
        std::memcpy(pvOut, &pdev->logicalPage, 4);
        return 1;
    case driverui::SETPAGENUMBER:
        if (cjIn != 4 || !pvIn) return 0;
        std::memcpy(&pdev->logicalPage, pvIn, 4);
        // Keeps the low 16 bits with their sign: 70000 becomes 4464, and 40000 becomes -25536. The
        // next StartPage counts on from there.
        pdev->logicalPage = static_cast<SHORT>(pdev->logicalPage);
        return 1;
    case driverui::GETORIENTATION: {
        if (cjOut != 4 || !pvOut) return 0;
        // Widened first, because the caller's buffer takes four bytes and the field is a short.
        LONG orientation = r.dmPublic.dmOrientation;
        std::memcpy(pvOut, &orientation, 4);
        return 1;
    }
    case driverui::GETTRACEMARKINFO: {
        if (cjOut != sizeof(driverui::TRACEMARKINFO) || !pvOut) return 0;
        // Starts from zeros, so a member not set below reaches the caller as 0 and not as stack
        // contents.
        driverui::TRACEMARKINFO info{};
        std::memcpy(info.MacAddress, r.dmPrivate.MacAddress, sizeof info.MacAddress);
        info.QROpen = static_cast<WORD>(r.dmPrivate.QROpen);
        info.QRLocation = static_cast<WORD>(r.dmPrivate.QRLocation);
        info.QRTrackContent = static_cast<WORD>(r.dmPrivate.QRTrackContent);
        info.QRNotice = static_cast<WORD>(r.dmPrivate.QRNotice);
        std::memcpy(pvOut, &info, sizeof info);
        return 1;
    }
    case driverui::SETJOBDATA1:
    case driverui::SETJOBDATA2:
    case driverui::SETJOBDATA3: {
        if (cjIn != driverui::kTrcDataSize || !pvIn) return 0;
        // Handed back through extra, which Escape puts below the result line.
        extra = "  data ";
        for (ULONG i = 0; i < cjIn; ++i) extra += fmt("%02X", static_cast<const BYTE*>(pvIn)[i]);
        extra += "\n";
        return 1;
    }
    case driverui::WATERMARKTILE:
        // Not supported, as by the graphics driver; its payload is logged for the tile layout.
        if (cjIn == driverui::WatermarkTile::kSize && pvIn) {
            auto t = driverui::WatermarkTile::parse(static_cast<const BYTE*>(pvIn));
            extra = fmt("  tile %d %d %d %d %d %d %d %d %d\n", t.tileWidth, t.tileHeight, t.column, t.row, t.offsetX,
                        t.offsetY, t.stepX, t.stepY, t.step);
        }
        return 0;
    default: return 0;  // GETWATERMARKSKIP, STARTPAGENOTIFY, the trace-mark and plain-source codes
    }
}

static ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    Pdev* pdev = pdevOf(pso);
    std::string extra;
    ULONG result = 0;
    // The query needs no device, so it is answered before pdev is looked at. It says yes to 0x5001
    // and to itself, and 0 to other codes, including further ones that privateEscape handles.
    if (iEsc == 8 /* QUERYESCSUPPORT */ && cjIn >= 4 && pvIn) {
        ULONG asked;
        std::memcpy(&asked, pvIn, 4);
        result = asked == 0x5001 || asked == 8 ? 1 : 0;
    } else if (pdev && iEsc >= 0x5001 && iEsc <= 0x5020) {
        result = privateEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut, extra);
    }
    // Written after the answer is known, so the entry can hold the result along with the sizes.
    emit(pdev, fmt("DrvEscape code=0x%X in=%u out=%u\n  result=%u\n", iEsc, cjIn, cjOut, result) + extra);
    return result;
}

static ULONG DrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID)
{
    emit(pdevOf(pso), fmt("DrvDrawEscape code=0x%X in=%u\n", iEsc, cjIn));
    // Zero tells the engine that the escape is not supported; the call is only recorded.
    return 0;
}

static ULONG GetGlyphMode(DHPDEV, FONTOBJ*)
{
    // Asks for glyphs as bitmaps, the form that TextOut fetches and prints. This hook writes no
    // log line.
    return FO_GLYPHBITS;
}

// ---- Drawing

static BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch)
{
    // The brush is described before the refusal test, so a refused pattern is still on record.
    std::string out = fmt("DrvRealizeBrush hatch=%u\n", iHatch) + surfaceLine("pattern", pattern) + xlateLines(pxlo);
    emit(pdevOf(target), out);
    if (rec::refused("DrvRealizeBrush"))
        return FALSE;
    // The 16 bytes stay unfilled; what matters is that the brush now has a realization. brushLines
    // then logs "realized", while a refusal or failed allocation shows as "refused".
    return BRUSHOBJ_pvAllocRbrush(pbo, 16) != nullptr;
}

static BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS* la,
                       MIX mix)
{
    std::string out = fmt("DrvStrokePath mix=0x%04X\n", mix);
    // Decides which member of the width and style unions is valid: floats for geometric lines,
    // integers for cosmetic ones. Reading the other would log meaningless numbers.
    bool geometric = la && (la->fl & LA_GEOMETRIC);
    if (la) {
        out += geometric ? fmt("  line fl=%u join=%u cap=%u width=%.3f", la->fl, la->iJoin, la->iEndCap, la->elWidth.e)
                         : fmt("  line fl=%u width=%d", la->fl, la->elWidth.l);
        out += fmt(" style=%u", la->cstyle);
        for (ULONG i = 0; i < la->cstyle; ++i)
            out += geometric ? fmt(" %.2f", la->pstyle[i].e) : fmt(" %d", la->pstyle[i].l);
        out += "\n";
    }
    out += clipLines(pco) + brushLines(pbo) + pathLines(ppo);
    emit(pdevOf(pso), out);
    // "DrvStrokePath:geometric" in RECDRV_REFUSE turns down wide lines alone, while the bare name
    // turns down cosmetic ones as well.
    return !(rec::refused("DrvStrokePath") || (geometric && rec::refused("DrvStrokePath", "geometric")));
}

static BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG fl)
{
    emit(pdevOf(pso), fmt("DrvFillPath mix=0x%04X mode=%u\n", mix, fl) + clipLines(pco) + brushLines(pbo) + pathLines(ppo));
    // "DrvFillPath:complex" refuses just the fills with a complex clip, so simple ones can still
    // succeed in the same run.
    bool complex = pco && pco->iDComplexity == DC_COMPLEX;
    return !(rec::refused("DrvFillPath") || (complex && rec::refused("DrvFillPath", "complex")));
}

static BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pboStroke, LINEATTRS* la,
                              BRUSHOBJ* pboFill, POINTL*, MIX mix, FLONG fl)
{
    // The string behind c_str() lasts until the end of this whole statement, so the outer fmt can
    // still read it. A cosmetic or missing line is logged with width 1.
    emit(pdevOf(pso), fmt("DrvStrokeAndFillPath mix=0x%04X mode=%u width=%s\n", mix, fl,
                          la && (la->fl & LA_GEOMETRIC) ? fmt("%.3f", la->elWidth.e).c_str() : "1") +
                          clipLines(pco) + brushLines(pboStroke) + brushLines(pboFill) + pathLines(ppo));
    return !rec::refused("DrvStrokeAndFillPath");
}

static BOOL Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix)
{
    emit(pdevOf(pso), fmt("DrvPaint mix=0x%04X\n", mix) + clipLines(pco) + brushLines(pbo));
    return !rec::refused("DrvPaint");
}

static BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                   POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    // The target rectangle is read without a null test and must be given, while a missing source
    // point is logged as 0,0. The colour translation is listed only when there is a source to
    // translate.
    emit(pdevOf(psoTrg), fmt("DrvBitBlt rop4=0x%04X target=%s source=%d,%d\n", rop4, rect(*prclTrg).c_str(),
                             pptlSrc ? pptlSrc->x : 0, pptlSrc ? pptlSrc->y : 0) +
                             surfaceLine("source", psoSrc) + surfaceLine("mask", psoMask) + clipLines(pco) +
                             (psoSrc ? xlateLines(pxlo) : "") + brushLines(pbo));
    // refused() also matches a bare name or "*" when a case is given, so "DrvBitBlt",
    // "DrvBitBlt:engine" and "*" all hand the work to the engine. The call is already logged by
    // then.
    if (rec::refused("DrvBitBlt", "engine"))
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    return !rec::refused("DrvBitBlt");
}

static BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc)
{
    emit(pdevOf(psoDest), fmt("DrvCopyBits target=%s source=%d,%d\n", rect(*prclDest).c_str(), pptlSrc ? pptlSrc->x : 0,
                              pptlSrc ? pptlSrc->y : 0) +
                              surfaceLine("source", psoSrc) + clipLines(pco) + xlateLines(pxlo));
    return !rec::refused("DrvCopyBits");
}

static BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode)
{
    emit(pdevOf(psoDest), fmt("DrvStretchBlt mode=%u target=%s source=%s\n", iMode, rect(*prclDest).c_str(),
                              rect(*prclSrc).c_str()) +
                              surfaceLine("source", psoSrc) + clipLines(pco) + xlateLines(pxlo));
    // The real driver hands 16- and 32-bit sources to the engine; ":engine" does the same here.
    if (rec::refused("DrvStretchBlt", "engine"))
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    return !rec::refused("DrvStretchBlt");
}

static BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    emit(pdevOf(psoDest), fmt("DrvStretchBltROP mode=%u rop4=0x%04X target=%s source=%s\n", iMode, rop4,
                              rect(*prclDest).c_str(), rect(*prclSrc).c_str()) +
                              surfaceLine("source", psoSrc) + clipLines(pco) + xlateLines(pxlo) + brushLines(pbo));
    // As for the other blits, the engine gets the arguments unchanged, here with the brush and
    // raster operation too.
    if (rec::refused("DrvStretchBltROP", "engine"))
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                pbo, rop4);
    return !rec::refused("DrvStretchBltROP");
}

static BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                    BRUSHOBJ* pboFore, BRUSHOBJ*, POINTL*, MIX mix)
{
    // Pointers are logged as yes or no, since their addresses could differ between runs and the
    // log must not.
    std::string out = fmt("DrvTextOut glyphs=%u accel=0x%X charinc=%u bk=%s pgp=%s text=%s mix=0x%04X opaque=%s\n",
                          pstro->cGlyphs, pstro->flAccel, pstro->ulCharInc, rect(pstro->rclBkGround).c_str(),
                          pstro->pgp ? "yes" : "no", pstro->pwszOrg ? "yes" : "no", mix,
                          prclOpaque ? rect(*prclOpaque).c_str() : "none");
    // The list has no count: a rectangle with equal left and right edges ends it, and a null
    // pointer means there is none.
    for (RECTL* e = prclExtra; e && e->left != e->right; ++e)
        out += "  extra " + rect(*e) + "\n";
    out += clipLines(pco) + brushLines(pboFore);
    std::vector<GLYPHPOS> glyphs;
    // When pgp is set, the positions of the whole string lie there at once; otherwise they must be
    // enumerated in batches.
    if (pstro->pgp) {
        glyphs.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
    } else {
        STROBJ_vEnumStart(pstro);
        ULONG c;
        GLYPHPOS* gp;
        BOOL more;
        do {
            more = STROBJ_bEnum(pstro, &c, &gp);
            // Copied out per batch, because gp is set anew by the next call. The last batch is
            // taken before more is tested.
            glyphs.insert(glyphs.end(), gp, gp + c);
        } while (more);
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        GLYPHDATA* gd = nullptr;
        HGLYPH hg = glyphs[i].hg;
        // Bitmaps are fetched one by one. A glyph the engine cannot supply is left out of the
        // list, though the count in the first line still includes it; i moves on, so the
        // characters stay matched to their glyphs.
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd)
            continue;
        GLYPHBITS* gb = gd->gdf.pgb;
        // U+ marks a character code from the string, G+ a glyph handle when the string has no
        // text.
        std::string code = pstro->pwszOrg ? fmt("U+%04X", pstro->pwszOrg[i]) : fmt("G+%04X", hg);
        out += fmt("  glyph %s @%d,%d %d %d %d %d ", code.c_str(), glyphs[i].ptl.x, glyphs[i].ptl.y, gb->ptlOrigin.x,
                   gb->ptlOrigin.y, gb->sizlBitmap.cx, gb->sizlBitmap.cy);
        // Rows hold one bit per pixel and are padded to whole bytes: a glyph 13 pixels wide takes
        // (13 + 7) / 8 = 2 bytes per row.
        size_t rowBytes = (gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
            for (size_t x = 0; x < rowBytes; ++x)
                out += fmt("%02X", gb->aj[y * rowBytes + x]);
            // The dot stands between rows, not after the last, so two rows of 2 bytes read like
            // FF80.8180. A glyph without rows ends after its sizes.
            if (y + 1 < gb->sizlBitmap.cy)
                out += ".";
        }
        out += "\n";
    }
    emit(pdevOf(pso), out);
    return !rec::refused("DrvTextOut");
}

// ---- Registration

REC_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded)
{
    // Logged ahead of the checks, so a load that is turned down can be seen too.
    emit(nullptr, fmt("DrvEnableDriver size=%u\n", cj));
    // The structure must fit whole into the caller's buffer, because three of its fields are
    // written below.
    if (iEngineVersion < 0x20000 || cj < sizeof(DRVENABLEDATA) || !pded)
        return FALSE;
    // The table in the order the product driver lists it.
    static DRVFN table[] = {
        {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnablePDEV)},
        {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompletePDEV)},
        {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisablePDEV)},
        {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
        {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
        {INDEX_DrvBitBlt, reinterpret_cast<PFN>(BitBlt)},
        {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(StretchBlt)},
        {INDEX_DrvCopyBits, reinterpret_cast<PFN>(CopyBits)},
        {INDEX_DrvTextOut, reinterpret_cast<PFN>(TextOut)},
        {INDEX_DrvPaint, reinterpret_cast<PFN>(Paint)},
        {INDEX_DrvStrokePath, reinterpret_cast<PFN>(StrokePath)},
        {INDEX_DrvFillPath, reinterpret_cast<PFN>(FillPath)},
        {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(StrokeAndFillPath)},
        {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(RealizeBrush)},
        {INDEX_DrvEscape, reinterpret_cast<PFN>(Escape)},
        {INDEX_DrvDrawEscape, reinterpret_cast<PFN>(DrawEscape)},
        {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(GetGlyphMode)},
        {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(ResetPDEV)},
        {INDEX_DrvStartDoc, reinterpret_cast<PFN>(StartDoc)},
        {INDEX_DrvStartPage, reinterpret_cast<PFN>(StartPage)},
        {INDEX_DrvSendPage, reinterpret_cast<PFN>(SendPage)},
        {INDEX_DrvEndDoc, reinterpret_cast<PFN>(EndDoc)},
        {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(StretchBltROP)},
    };
    // Ties the table to the count given to the engine. Adding a hook without raising both numbers
    // stops the build here or leaves the new entry out.
    static_assert(sizeof table / sizeof table[0] == 23);
    pded->iDriverVersion = 0x20000;
    pded->c = 23;
    // The engine reads the table through this pointer after the function has returned, which is
    // why it is static.
    pded->pdrvfn = table;
    return TRUE;
}

REC_EXPORT void DrvDisableDriver()
{
    // There is nothing to free: the table is static, and device instances end in DisablePDEV.
    emit(nullptr, "DrvDisableDriver\n");
}
