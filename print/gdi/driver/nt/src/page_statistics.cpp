// The page statistics: the drawing counters as "GX95: ..." lines, and the per-sheet counters' reset.
#include "page_statistics.h"

#include "base/format.h"
#include "pdev.h"

namespace driver {

// Lines come out in the order of the table, so a new counter needs just one more entry. Each value
// is cast to a signed LONG to match the %ld of the format.
std::string GX_FormatPageStatistics(const PDEV& pdev)
{
    struct Line {
        const char* name;
        DWORD value;
    };
    const Line lines[] = {
        {"brush changed", pdev.dwBrushChanged},
        {"stretched bitmaps", pdev.pdmDataCount},
        {"bitmaps", pdev.dwBitmapCount},
        {"BitBlt", pdev.dwBitBltCount},
        {"Paint", pdev.dwPaintCount},
        {"StrokePath", pdev.dwStrokePathCount},
        {"FillPath", pdev.dwFillPathCount},
        {"OS_ALTPOLYGON", pdev.polygonPool.altPolygons},
        {"OS_WINDPOLYGON", pdev.polygonPool.windPolygons},
        {"CirFill", pdev.dwCircleFills},
        {"TEXT: used chars", pdev.dwUsedChars},
        {"TEXT: download chars", pdev.dwDownloadChars},
    };
    std::string text;
    for (const Line& line : lines)
        text += ps::format("GX95: %s:\t\t%ld\n", line.name, static_cast<LONG>(line.value));
    return text;
}

void GX_NotePageStatistics(const PDEV& pdev)
{
    // The named local keeps the text alive until the function returns, and the attribute silences
    // the warning about an unread variable.
    [[maybe_unused]] const std::string text = GX_FormatPageStatistics(pdev);
}

void GX_ResetSheetStatistics(PDEV& pdev)
{
    // Only these two counters start afresh; the others in the table keep running across sheets as
    // far as this function is concerned.
    pdev.pdmDataCount = 0;
    pdev.dwBitmapCount = 0;
}

}  // namespace driver
