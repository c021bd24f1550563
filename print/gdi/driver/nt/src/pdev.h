// PDEV: the graphics driver's device instance, one per printer device context, with its page-state bits.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "brush_records.h"
#include "ddi/objects.h"
#include "glyph_cache.h"
#include "lines.h"
#include "paths.h"
#include "pending_drawing.h"
#include "polygon_fill.h"
#include "region_fill.h"
#include "render/exports.h"
#include "settings_record.h"

namespace driver {

struct DLCMF_CONTEXT;

inline constexpr DWORD kPdevGuard = 0x5054424A;    // "JBTP"

// flPageState bits owned by the device instance and the job.
enum PageState : DWORD {
    kJobStarted = 1u << 0,
    kJobAborted = 1u << 1,
    kResetInJob = 1u << 2,
    kSourceInverted = 1u << 5,   // the current transfer's ROP inverts the source
    kInPage = 1u << 7,
    kPageSent = 1u << 8,
    kFirstLandscape = 1u << 9,
    kWatermarkDrawing = 1u << 12,
    kLandscapeSheet = 1u << 13,
    kBlankPage = 1u << 14,
};

// What the recorded bitmaps are converted to; the settings intake always leaves colour on.
struct DeviceColorFormat {
    BYTE bReserved;
    BYTE bColorBits;        // 8
    BYTE bBitmapFormat;     // 5: 24 bits per pixel
    BYTE bMode;             // 1
    DWORD dwValue;
    BYTE* pTable;           // 1,024-byte work table made with the surface
    BYTE bMark;             // 0xFF
    COLORADJUSTMENT caHalftone;   // handed to the halftone stretch; nothing fills it
};

// Counters of the path drawing that recognise one page pattern, and the flag the page end derives.
struct PagePattern {
    WORD wCircles;
    WORD wLineHits;
    WORD wColorCircles[4];
    DWORD dwFound;          // 1 when the last page end found the pattern
};

struct PDEV {
    WORD wOrientation;
    alignas(8) Enviro enviro;   // packed, so its place keeps dmPublic aligned
    DWORD dwGuardHead;
    HMODULE hModule;
    HDEV hEngineDevice;
    HSURF hSurface;
    HPALETTE hPalette;
    DeviceColorFormat* pColorFormat;
    DWORD dwResX;
    DWORD dwResY;
    // Page geometry of the page set-up.
    FormMetrics PageForm;   // the logical page the application draws
    FormMetrics SheetForm;  // the sheet side the display list records
    LONG lSurfWidth;
    LONG lSurfHeight;
    SHORT wBandHeight;
    DWORD dwPaperWidthUm;
    DWORD dwPaperHeightUm;
    BYTE bAxesSwapped;
    WORD wPhysPageCount;
    HANDLE hPrinter;
    DWORD flPageState;
    WORD wLogicalPage;
    char szDocName[82];
    char szPortName[80];
    char szDriverName[80];
    // Display-list state of the job and the open sheet.
    DLCMF_CONTEXT* pDisplayList;    // the job's display-list context
    BYTE bPageOpen;                 // a logical page is open
    RECTL rclDrawn;                 // least x, least y, greatest right, greatest bottom drawn on the sheet
    LONG lPageOrgX;                 // where the logical page's origin falls on the sheet
    LONG lPageOrgY;
    DWORD dwBrushOrdinal;           // ordinal the next brush record gets in ColorRop Data, from 1
    SHORT wHairlineWidth;           // pen width of zero-width lines on this page
    SHORT wJobHairlineWidth;        // ... and at every page start
    void* pGlyphCache;              // the sheet's glyph download cache chain
    SHORT TextState[3];             // text output's state across calls: -1, 0, 1 at job start
    BYTE* pTextWork[2];             // text output's work buffers (global memory)
    PagePattern Pattern;            // the page-pattern counters and flag of this instance
    DisplayListDrawing Drawing;     // pending pixels and spans of the open sheet
    DWORD dwGuardTail;
    // Renderer binding and job pipeline (pipeline.h).
    HMODULE hRenderLib;
    render::OpenJobFn pfnOpenJob;
    render::CloseJobFn pfnCloseJob;
    render::ReceiveMetaDataFn pfnReceiveMetaData;
    render::FreeMemBlockFn pfnFreeMemBlock;
    HANDLE hJob;
    BYTE bPageHandedOn;     // a sheet went to the pipeline since the last job end
    BYTE bJobRecordSent;    // format 1: the job record is on the spooler
    BYTE bPipelineFailed;   // the renderer could not be bound or opened: later sheets are not offered
    INT dwDebugOpt;
    WCHAR szTempDir[128];
    meta::BANDBlockData* pBandTable;
    INT iBandPos;
    INT bStressMode;
    void* pRealizedBrushes;
    WCHAR szCfgPath[260];
    BYTE JobData1[1036];
    BYTE JobData2[1036];
    BYTE JobData3[1036];
    // Drawing state.
    INT bSrcSwapRB;         // per transfer: the source's pixels are red-first
    INT bSrcTopDown;        // per stretch: source rows are read forwards from the memory start
    INT bSrcFromTop;        // per stretch: the first row read is the source rectangle's top row
    DWORD pdmDataCount;     // scaled bitmap entries of the sheet
    DWORD dwBitmapCount;    // unscaled bitmap entries of the sheet
    REALBRUSH CurBrush;
    BrushKey CurBrushKey;
    DWORD dwBrushChanged;
    DWORD dwLastMix;
    PatternNode* pPatternList;
    DWORD dwBitBltCount;
    DWORD dwPaintCount;
    PolygonPool polygonPool;
    PendingRow pendingRow;
    DWORD dwDrawCalls;      // drawing calls handled by the path and area entry points
    DWORD dwStrokePathCount;
    DWORD dwFillPathCount;
    DWORD dwCircleFills;    // "CirFill"
    LineState lineState;
    PolygonVertexPoint polygonPoints[kBuiltInPolygonPoints];
    DWORD dwUsedChars;      // "TEXT: used chars"
    DWORD dwDownloadChars;  // "TEXT: download chars"
};

// True for a live instance: both guard words intact.
inline bool IsValidPDEV(const PDEV* pdev)
{
    return pdev && pdev->dwGuardHead == kPdevGuard && pdev->dwGuardTail == kPdevGuard;
}

// IsValidPDEV for an entry point: a refused instance sets ERROR_INVALID_PARAMETER and, when asked,
// logs "====Core==== Leaving <entry> because of invalid PDEV".
bool checkPdev(const PDEV* pdev, const char* entry, bool logReason = true);

}  // namespace driver
