// The move of a running job from the old device instance to the new one when the application resets
// its device context between pages.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "dl_context.h"
#include "dl_frame.h"
#include "doc_style.h"
#include "page_layout.h"
#include "pdev.h"

namespace driver {
namespace {

// The run-time state is every member after hPrinter: page flags, counters, names, the display list
// and drawing state, the renderer binding, the band table, the realised brushes and the job records.
constexpr size_t kRunTimeStart = offsetof(PDEV, flPageState);

void copyRunTimeState(PDEV* to, const PDEV* from)
{
    static_assert(std::is_trivially_copyable_v<PDEV>);
    std::memcpy(reinterpret_cast<BYTE*>(to) + kRunTimeStart, reinterpret_cast<const BYTE*>(from) + kRunTimeStart,
                sizeof(PDEV) - kRunTimeStart);
    // The reset mark stays with the instance that was reset.
    to->flPageState &= ~kResetInJob;
}

// What the old instance owned now belongs to the new one: it must not be released twice.
void forgetMovedState(PDEV* old)
{
    old->pDisplayList = nullptr;
    old->pGlyphCache = nullptr;
    for (BYTE*& work : old->pTextWork)
        work = nullptr;
    old->hRenderLib = nullptr;
    old->hJob = nullptr;
    old->pBandTable = nullptr;
    old->pRealizedBrushes = nullptr;
}

int pagesPerSheet(const PDEV& pdev)
{
    return pdev.enviro.priv.dwPagesPerSheet > 1 ? static_cast<int>(pdev.enviro.priv.dwPagesPerSheet) : 1;
}

bool isBooklet(WORD style, meta::DocStyle which) { return static_cast<meta::DocStyle>(style) == which; }

// A change of the booklet style or of the page order ends the job: the renderer assembles booklet
// sheets and reversed jobs from the whole job, which cannot change its kind half way.
bool endsJob(const DrvPrivate& n, const DrvPrivate& o)
{
    for (meta::DocStyle style : {meta::DocStyle::Booklet, meta::DocStyle::FifthStyle})
        if (isBooklet(n.wDocStyle, style) != isBooklet(o.wDocStyle, style))
            return true;
    if (isBookletStyle(n) && docStyle(n) == docStyle(o))
        if (n.dwBookletPaper != o.dwBookletPaper)
            return true;
    return o.wPrinterType != 0 && o.wPrinterType != n.wPrinterType;
}

// The sheet can go on when nothing that shapes it changed.
bool keepsSheet(const PDEV& n, const PDEV& o)
{
    const DEVMODEW &np = n.enviro.dmPublic, &op = o.enviro.dmPublic;
    const DrvPrivate &nv = n.enviro.priv, &ov = o.enviro.priv;
    const bool paperPasses = np.dmPaperSize == op.dmPaperSize || ov.dwPagesPerSheet == 0 ||
                             (ov.dwPagesPerSheet > 1 && ov.dwScaleOn == 2);
    const bool orientationPasses = ov.dwPagesPerSheet != 1 || np.dmOrientation == op.dmOrientation;
    return paperPasses && orientationPasses && np.dmCopies == op.dmCopies && np.dmDefaultSource == op.dmDefaultSource &&
           np.dmCollate == op.dmCollate && nv.dwPrivFlags == ov.dwPrivFlags && nv.wPrintMode == ov.wPrintMode &&
           nv.dwPageBorder == ov.dwPageBorder && nv.dwPageOrder == ov.dwPageOrder &&
           nv.dwPagesPerSheet == ov.dwPagesPerSheet && nv.wFeedLongEdge == ov.wFeedLongEdge;
}

// Ends the old instance's part-filled sheet and counts its logical pages up to the sheet's end.
void finishSheet(PDEV* old)
{
    const int n = pagesPerSheet(*old);
    if (old->wLogicalPage % n != 0) {
        if (!old->bPageOpen)
            ++old->wLogicalPage;
        old->bPageOpen = 1;
        DLCMF_EndPage(old, 1);
        old->bPageOpen = 0;
        old->wLogicalPage = static_cast<WORD>((old->wLogicalPage + n - 1) / n * n);
    } else if (old->bPageOpen) {
        DLCMF_EndPage(old, 1);
        old->bPageOpen = 0;
    }
}

// A context for the new instance's sheet size, carrying over what the job pipeline keeps in it.
DLCMF_CONTEXT* replacementContext(PDEV* n, const PDEV* o)
{
    DLCMF_CONTEXT* ctx = DLCMF_NewContext(*n);
    if (!ctx)
        return nullptr;
    std::memcpy(n->szDocName, o->szDocName, sizeof n->szDocName);
    n->enviro.priv.wJobStringSize = o->enviro.priv.wJobStringSize;
    std::memcpy(n->enviro.priv.szJobString, o->enviro.priv.szJobString, sizeof n->enviro.priv.szJobString);
    n->enviro.priv.dwJobTime = o->enviro.priv.dwJobTime;
    DLCMF_FillJobRecord(ctx, *n);
    if (const DLCMF_CONTEXT* old = o->pDisplayList) {
        ctx->hPrinter = old->hPrinter;
        std::memcpy(ctx->reserved1, old->reserved1, sizeof ctx->reserved1);
        ctx->dwPageStarted = old->dwPageStarted;
        ctx->dwSentFlags = old->dwSentFlags;
        std::memcpy(ctx->reserved2, old->reserved2, sizeof ctx->reserved2);
    }
    return ctx;
}

}  // namespace

int DLCMF_ResetTransfer(PDEV* n, PDEV* o)
{
    if (!n || !o || (o->wOrientation != 1 && o->wOrientation != 2))
        return 0;
    const bool oldJob = o->flPageState & kJobStarted;
    if (oldJob)
        o->flPageState |= kResetInJob;
    if (!oldJob || (n->flPageState & kJobStarted)) {
        copyRunTimeState(n, o);
        forgetMovedState(o);
    } else {
        bool jobEnded = false;
        if (endsJob(n->enviro.priv, o->enviro.priv)) {
            // The old job goes out whole; the new instance opens its own at the next document start.
            DLCMF_CloseJob(o, 1);
            GX_ResetTextState(o);
            jobEnded = true;
        }
        n->enviro.priv.wPrnFileFormat = o->enviro.priv.wPrnFileFormat;
        if (!jobEnded) {
            DLCMF_CONTEXT* fresh = nullptr;
            if (!keepsSheet(*n, *o)) {
                finishSheet(o);
                fresh = replacementContext(n, o);
                if (fresh) {
                    DLCMF_ReleaseContext(o->pDisplayList);
                    o->pDisplayList = nullptr;
                }
            }
            const WORD phys = o->wPhysPageCount;
            n->wPhysPageCount = phys;
            copyRunTimeState(n, o);
            forgetMovedState(o);
            if (fresh)
                n->pDisplayList = fresh;
        }
    }
    // Escapes that name the job's display list by reference find it on the new instance now.
    if (n->pDisplayList)
        registerDisplayList(n->pDisplayList, n);
    if (oldJob)
        AdjPageOrigin(n);
    if (o->pRealizedBrushes) {
        n->pRealizedBrushes = o->pRealizedBrushes;
        o->pRealizedBrushes = nullptr;
    }
    return 1;
}

}  // namespace driver
