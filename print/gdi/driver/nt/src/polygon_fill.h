// The polygon filler: one closed polygon of device-pixel vertices becomes horizontal spans, one row at a
// time, handed to a span callback (the display list's span writer).
#pragma once

#include "base/records.h"
#include "base/types.h"

namespace driver {

struct PDEV;

// One {i16, i16} entry of a span row: entry 0 carries the row's y in its second half, the others a span
// {x start, x end (exclusive)}.
struct SpanRow {
    SHORT x1;
    SHORT x2;
};
static_assert(sizeof(SpanRow) == 4);

struct SpanRequest {
    PDEV* pdev;
    SHORT mode;             // 0 horizontal spans; otherwise the rows are vertical runs of a turned page
    DWORD entries;          // spans + 1 (the row header)
    SpanRow* row;
    const RECTL* clip;      // passed through to the span writer, which cuts the spans to it
};

using SpanCallback = int (*)(const SpanRequest& request);

struct PolygonVertexPoint {
    SHORT x;
    SHORT y;
};
static_assert(sizeof(PolygonVertexPoint) == 4);

enum PolygonFillFlags : DWORD {
    EdgeRounding = 1u << 0,     // columns from rounded edge positions (fills of alternate mode, turned pages)
    WindingRule = 1u << 1,      // nonzero winding; else even-odd
};

struct PolygonFillRequest {
    PDEV* pdev;
    DWORD count;
    const PolygonVertexPoint* vertices;     // closed implicitly
    const RECTL* clip;
    DWORD flags;
    SpanCallback callback;
};

struct PolygonVertex {
    SHORT x;
    SHORT y;
    DWORD next;
};

struct PolygonEdge {
    float x;
    float dxdy;
    SHORT direction;        // -1 towards the previous vertex, +1 towards the next
    SHORT column;
    SHORT endRow;
    DWORD next;
};

// Edges resident in the device instance: ordinary fills need no edge allocation.
inline constexpr int kResidentEdges = 17;
struct PolygonPool {
    PolygonEdge edges[kResidentEdges];
    SpanRow row[kResidentEdges / 2 + 1];
    DWORD altPolygons;      // "OS_ALTPOLYGON"
    DWORD windPolygons;     // "OS_WINDPOLYGON"
};

// Scans the polygon; 1 when done (also for two vertices or fewer, which draw nothing), 0 when memory for
// its vertex table or edges could not be had (rows already scanned stay drawn).
SHORT IPolygonFill(const PolygonFillRequest& request);

// Links entries first..last of the table in y order (equal y: the higher index first); entry 0 is the
// merge head. Returns the first entry.
DWORD SortPolygonVertices(PolygonVertex* table, DWORD first, DWORD last);

}  // namespace driver
