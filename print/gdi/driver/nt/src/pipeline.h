// The job pipeline: binds the renderer, hands each finished sheet to it (or keeps it in a page file when
// the order changes), drains the band-block table to the spooler, and ends the job.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "pdev.h"
#include "render/meta_records.h"

namespace driver {

// One data block of a finished page: the used bytes of its first buffer, then its chained pieces in
// chain order.
struct PageBlock {
    std::span<const uint8_t> first;
    std::vector<std::span<const uint8_t>> pieces;

    size_t total() const;
};

// What the display list hands on at a physical page end.
struct PageHandOff {
    std::span<const uint8_t> jobInfo;   // the job's 3,474-byte GDIMETAJOBINFO
    std::span<uint8_t> pageInfo;        // the page's 224-byte GDIMETAPAGEINFO; the descriptors' sizes are set here
    std::array<PageBlock, meta::kBlockCount> blocks;  // stream order: Meta Command, BitBlt, Graph, ColorRop, Font
};

// The hand-off form of a whole page message (head, then the five blocks): its page information and each
// block as a first buffer without pieces, viewed in place.
PageHandOff pageHandOff(std::span<uint8_t> message, std::span<const uint8_t> jobInfo);

// Binds "<prefix>RDR.DLL" beside the driver file ("<prefix>drv.dll") and its four exports; stores the model
// prefix in the settings. FALSE (nothing left loaded) when the driver file, the library or an export is missing.
BOOL LoadWSSORTERLibrary(PDEV* pdev);

// Hands on the sheet wPhysPageCount: to the renderer (format 2), to a page file (reverse order and
// booklets) or straight to the spooler (format 1). FALSE when the sheet could not be delivered.
BOOL PM_AddAPage(PDEV* pdev, HANDLE hPrinter, const PageHandOff& page);

// Adds one empty sheet through the display list's page start and end (booklet padding).
BOOL PM_SendBlankPage(PDEV* pdev);

// Booklet style 4: sends the last four stored pages as the two sides of one sheet.
BOOL PM_SendBookletSheet(PDEV* pdev, HANDLE hPrinter);

// Ends the job: stored pages in their final order, the job end to the renderer, the driver's PL job end
// and PJL trailer; closes the renderer job and unloads it. FALSE when a page or the job end failed.
BOOL PM_CloseJob(PDEV* pdev, HANDLE hPrinter);

// Format 1: display-list bytes straight to the spooler.
BOOL PM_PushData(PDEV* pdev, const void* data, DWORD length);

// Writes to the spooler: mode 1 in pieces of 4,096 bytes, mode 2 in one call. A write the spooler answers
// TRUE with fewer bytes is continued; FALSE or no progress gives FALSE.
enum SpoolMode : int { kSpoolPieces = 1, kSpoolWhole = 2 };
BOOL PSP_WriteSpool(HANDLE hPrinter, const void* data, DWORD length, int mode);

// Writes every ready band block from iBandPos in slot order and marks it written. FALSE (and the job
// marked aborted) when the spooler failed; the blocks still count as written so the renderer can free them.
BOOL PM_DrainBandBlocks(PDEV* pdev, HANDLE hPrinter);

// The page file of sheet n: "<szTempDir><n>.D68".
std::u16string pageFileName(const PDEV& pdev, int sheet);

}  // namespace driver
