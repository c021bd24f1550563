// The drawing statistics of a page: counters the drawing code keeps, formatted at every page end for a
// debugger stopped there, and the per-sheet counters cleared when the sheet goes out.
#pragma once

#include <string>

namespace driver {

struct PDEV;

// The "GX95: ..." lines of the page's counters, one per counter. Nothing is written out: the text only
// lives for whoever breaks at the page end.
std::string GX_FormatPageStatistics(const PDEV& pdev);

// Formats the statistics at a logical page end or a page send; the text is dropped at once.
void GX_NotePageStatistics(const PDEV& pdev);

// At every sheet end: the bitmap entries are counted per sheet.
void GX_ResetSheetStatistics(PDEV& pdev);

}  // namespace driver
