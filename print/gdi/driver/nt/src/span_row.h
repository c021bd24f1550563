// One row of spans as the polygon filler and the region fill hand it to the display list's span writer.
#pragma once

#include "base/records.h"
#include "base/types.h"

namespace driver {

struct PDEV;

// Entry 0 carries the row's y in xEnd, entries 1.. the spans.
struct SpanRow {
    SHORT xStart;
    SHORT xEnd;     // exclusive
};
static_assert(sizeof(SpanRow) == 4);

struct SpanRequest {
    PDEV* pdev;
    SHORT mode;         // 0 horizontal rows; otherwise the rows are columns of a page drawn turned
    DWORD entries;      // spans + 1 (the row header counts)
    SpanRow* row;
    const RECTL* clip;  // or none
};

}  // namespace driver
