// The display list's job and page frame: job start and end, logical pages grouped onto sheets, the
// sheet start that opens the five blocks and the sheet end that turns them into the page message.
#pragma once

#include "base/types.h"
#include "dl_context.h"

namespace driver {

struct PDEV;

// Job start: the context sized for the job's bands, the job record, the file format and "DebugOpt".
// 1; -4 when the context cannot be allocated; 0 when the sheet needs more bands than the list holds.
int DLCMF_OpenJob(PDEV* pdev);
// Job end: the open page ended or dropped, booklet sheets padded, the pipeline's job end; the
// context released. The result of PM_CloseJob (TRUE when there was no context to close).
int DLCMF_CloseJob(PDEV* pdev, int sendFlag);

// Logical pages: several share one sheet with N-up. 1, or the result of the sheet start or end.
int DLCMF_LogicalPageStart(PDEV* pdev);
int DLCMF_LogicalPageEnd(PDEV* pdev, int sendFlag);

// Sheet start: 1; -1 when the job was aborted or has no context; -2 when a first buffer is missing.
int DLCMF_StartPage(PDEV* pdev);
// Sheet end: the page message handed to PM_AddAPage (its result); 1 when not sent (sendFlag 0);
// -1 when no page is open or the job was aborted.
int DLCMF_EndPage(PDEV* pdev, int sendFlag);

// A zero-filled context sized for the instance's sheets (none when it cannot be had or the sheet needs
// more bands than the list holds), its job record filled from the instance, and its release with
// whatever sheet it still holds.
DLCMF_CONTEXT* DLCMF_NewContext(const PDEV& pdev);
void DLCMF_FillJobRecord(DLCMF_CONTEXT* ctx, const PDEV& pdev);
void DLCMF_ReleaseContext(DLCMF_CONTEXT* ctx);

// Bands of one sheet of the job: the printable height over the band height, half of it for booklets.
int jobBandCount(const PDEV& pdev);

// Starts the page's drawn extent over (least values 0x7FFFFFFF, greatest 0).
void GX_ResetDrawn(PDEV* pdev);
// Text output's work state back to its job-start values; its work buffers released.
void GX_ResetTextState(PDEV* pdev);

// Seams the display-list writers, the page layout and text output fill; until they do, a sheet holds
// one page at the printable origin and nothing is pending.
void GX_FlushPixels(PDEV* pdev);
void FlushScanline(PDEV* pdev);
void GX_ResetPending(PDEV* pdev);
void AdjPageOrigin(PDEV* pdev);
void DLCMF_DrawPageBorder(PDEV* pdev);
void GX_FreeGlyphCache(PDEV* pdev);

}  // namespace driver
