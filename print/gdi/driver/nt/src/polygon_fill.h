// The polygon filler: one closed polygon of device-pixel vertices becomes horizontal spans, one row at a
// time, handed to a span callback (the display list's span writer).
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "span_row.h"

namespace driver {

struct PDEV;

using SpanCallback = int (*)(SpanRequest* request);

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
