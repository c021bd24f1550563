// The scanline polygon filler with its y-sorted vertex table and column-ordered active edge list.
#include "polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "display_list.h"
#include "pdev.h"

namespace driver {
namespace {

// The lowest SHORT, so the list head in entry 0 sorts before or level with every edge and the
// first edge of a row never looks out of order.
constexpr SHORT kHeadColumn = -32768;

SHORT truncToShort(double v) { return static_cast<SHORT>(static_cast<int>(v)); }
SHORT floorForm(float x) { return x <= 0 ? truncToShort(static_cast<double>(x) - 0.9999) : truncToShort(x); }
// The mirror case, rounding up: 2.25 becomes 3.24999 and gives 3, 2.0 stays 2, -2.5 gives -2.
SHORT ceilForm(float x) { return x > 0 ? truncToShort(static_cast<double>(x) + 0.99999) : truncToShort(x); }

// The active edges and the span row: resident in the device instance at first, moved to the heap and
// grown by 8 edges when more are active at once.
class EdgePool {
public:
    // Entry 0 is the head of the active list, so index 0 can also mean "end" or "none". The free
    // chain runs from 1 and ends at the index equal to the capacity. The resident arrays are
    // borrowed, so two fills on one device instance must not overlap.
    explicit EdgePool(PolygonPool& resident) : edges_(resident.edges), row_(resident.row)
    {
        for (int i = 1; i < kResidentEdges; ++i)
            edges_[i].next = static_cast<DWORD>(i + 1);
        edges_[0] = {};
        edges_[0].column = kHeadColumn;
    }
    ~EdgePool()
    {
        if (heap_) {
            delete[] edges_;
            delete[] row_;
        }
    }
    EdgePool(const EdgePool&) = delete;
    EdgePool& operator=(const EdgePool&) = delete;

    // A free entry, or 0 when the pool could not grow.
    DWORD take()
    {
        // The chain's end index equals the capacity, and growing turns exactly that index into a
        // valid free entry, so free_ needs no change. Growth moves the arrays: references and row
        // pointers obtained before take() are stale after it.
        if (free_ == capacity_ && !grow())
            return 0;
        const DWORD e = free_;
        free_ = edges_[e].next;
        return e;
    }
    void give(DWORD e)
    {
        edges_[e].next = free_;
        free_ = e;
    }
    PolygonEdge& operator[](DWORD i) { return edges_[i]; }
    SpanRow* row() { return row_; }

private:
    bool grow()
    {
        const DWORD next = capacity_ + 8;
        auto* edges = new (std::nothrow) PolygonEdge[next]();
        // Element 0 holds the row number and each pair of edges needs one more, so 24 entries need
        // 13.
        auto* row = new (std::nothrow) SpanRow[next / 2 + 1]();
        if (!edges || !row) {
            delete[] edges;
            delete[] row;
            return false;
        }
        // Links are indices and survive the move. The span row is not copied because it is
        // refilled for each scanline.
        std::memcpy(edges, edges_, capacity_ * sizeof(PolygonEdge));
        for (DWORD i = capacity_; i < next; ++i)
            edges[i].next = i + 1;
        if (heap_) {
            delete[] edges_;
            delete[] row_;
        }
        edges_ = edges;
        row_ = row;
        capacity_ = next;
        heap_ = true;
        return true;
    }

    PolygonEdge* edges_;
    SpanRow* row_;
    DWORD capacity_ = kResidentEdges;
    DWORD free_ = 1;
    bool heap_ = false;
};

// Puts the active list back in column order after a step made edges cross. Only the few edges that
// overtook a neighbour move, each behind the last edge of its column or less, so equal columns keep
// their order (the winding sums read them in that order).
void resortByColumn(EdgePool& pool)
{
    DWORD sorted = pool[0].next;   // the last edge of the ordered front of the list
    while (const DWORD e = pool[sorted].next) {
        const SHORT column = pool[e].column;
        if (column >= pool[sorted].column) {
            sorted = e;
            continue;
        }
        pool[sorted].next = pool[e].next;
        DWORD at = 0;
        // Needs no end test, because the walk stops at the latest at the sorted edge, whose column
        // is greater. With columns 3, 7, 5, 5 both fives land behind the 3 in their old order.
        while (pool[pool[at].next].column <= column)
            at = pool[at].next;
        pool[e].next = pool[at].next;
        pool[at].next = e;
    }
}

// Entry 0 serves as the list head. On equal y the right run goes first, so three vertices on one
// row come out as 3, 2, 1.
DWORD mergeRuns(PolygonVertex* t, DWORD a, DWORD b)
{
    DWORD tail = 0;
    while (a && b) {
        if (t[a].y < t[b].y) {
            t[tail].next = a;
            tail = a;
            a = t[a].next;
        } else {
            t[tail].next = b;
            tail = b;
            b = t[b].next;
        }
    }
    t[tail].next = a ? a : b;
    return t[0].next;
}

}  // namespace

// Only the links change; the vertices keep their places because the filler finds polygon
// neighbours by index. Indices start at 1, and first must not exceed last.
DWORD SortPolygonVertices(PolygonVertex* table, DWORD first, DWORD last)
{
    if (first == last) {
        table[first].next = 0;
        table[0].next = first;
        return first;
    }
    const DWORD mid = (first + last) / 2;
    const DWORD left = SortPolygonVertices(table, first, mid);
    const DWORD right = SortPolygonVertices(table, mid + 1, last);
    return mergeRuns(table, left, right);
}

SHORT IPolygonFill(const PolygonFillRequest& rq)
{
    const DWORD n = rq.count;
    if (n <= 2)
        return 1;
    PDEV& pdev = *rq.pdev;
    const bool rounding = rq.flags & EdgeRounding;
    const bool winding = rq.flags & WindingRule;
    ++(winding ? pdev.polygonPool.windPolygons : pdev.polygonPool.altPolygons);

    // One extra entry, since slot 0 is the sort's list head and a link of 0 ends the list.
    std::unique_ptr<PolygonVertex[]> table(new (std::nothrow) PolygonVertex[n + 1]());
    if (!table) {
        FlushScanline(&pdev);
        return 0;
    }
    table[0].y = -32768;
    for (DWORD i = 0; i < n; ++i)
        table[i + 1] = {rq.vertices[i].x, rq.vertices[i].y, 0};
    DWORD m = SortPolygonVertices(table.get(), 1, n);

    EdgePool pool(pdev.polygonPool);
    SHORT result = 1;
    for (;;) {
        const SHORT Y = table[m].y;
        // Edges start at their upper vertex only; horizontal and rising neighbours create nothing here.
        const DWORD neighbours[2] = {m == 1 ? n : m - 1, m % n + 1};
        // Neighbours wrap round the ring: with 5 vertices, vertex 1 has 5 and 2, vertex 5 has 4
        // and 1.
        for (int k = 0; k < 2; ++k) {
            const PolygonVertex& v = table[neighbours[k]];
            if (v.y <= Y)
                continue;
            const DWORD e = pool.take();
            if (!e) {
                result = 0;
                goto done;
            }
            // Taken only after take(), which may have moved the array.
            PolygonEdge& edge = pool[e];
            edge.endRow = v.y;
            // The sign tells whether the polygon's vertex order runs down this edge (1) or up it
            // (-1); the winding sum depends on it.
            edge.direction = k == 0 ? -1 : 1;
            edge.dxdy = static_cast<float>(v.x - table[m].x) / static_cast<float>(v.y - Y);
            if (!rounding) {
                // The half makes the later rounding down pick the nearest column: from x 10 with
                // slope 0.25 the next rows give 10.75 and 11.0, so columns 10 and 11.
                edge.x = static_cast<float>(table[m].x) + 0.5f;
                edge.column = table[m].x;
            } else {
                // Starts half a row below the vertex and then drops the fraction: x 10 with slope
                // 3 gives 11.5 and column 11, with slope -3 it gives 8.5 + 1 and column 9.
                float t = edge.dxdy * 0.5f + static_cast<float>(table[m].x);
                if (edge.dxdy < 0)
                    t += 1.0f;
                t = std::clamp(t, -32768.0f, 32767.0f);
                edge.column = static_cast<SHORT>(t);
                edge.x = static_cast<float>(edge.column);
            }
            DWORD prev = 0;
            // The strict comparison puts a new edge before those already in its column.
            while (pool[prev].next && pool[pool[prev].next].column < edge.column)
                prev = pool[prev].next;
            edge.next = pool[prev].next;
            pool[prev].next = e;
        }
        const DWORD after = table[m].next;
        if (!after)
            break;
        // All vertices on one row add their edges before any span of that row is built.
        if (table[after].y == Y) {
            m = after;
            continue;
        }
        const SHORT Ynext = table[after].y;
        // The lower row is left to the next band, so a shape from y 0 to 10 fills rows 0 to 9.
        for (int row = Y; row < Ynext; ++row) {
            // Fetched again for each row because the pool may have grown since the last band.
            // Element 0 carries the row number and the spans follow from 1.
            SpanRow* out = pool.row();
            out[0].xEnd = static_cast<SHORT>(row);
            DWORD emitted = 0;
            int sum = 0;
            bool unsorted = false;
            SHORT previous = kHeadColumn;
            for (DWORD e = pool[0].next; e; e = pool[e].next) {
                PolygonEdge& edge = pool[e];
                auto emit = [&] {
                    SpanRow& pair = out[1 + emitted / 2];
                    (emitted % 2 ? pair.xEnd : pair.xStart) = edge.column;
                    ++emitted;
                };
                if (!winding) {
                    emit();
                } else {
                    // A span opens when the sum leaves 0 and closes when it returns: directions 1,
                    // 1, -1, -1 at columns 3, 7, 10, 12 give one span 3 to 12, where the alternate
                    // rule gives 3 to 7 and 10 to 12.
                    if (sum == 0)
                        emit();
                    sum += edge.direction;
                    if (sum == 0)
                        emit();
                }
                // The column was emitted above, so this step prepares the next row. The limits
                // keep the rounded column within a SHORT.
                edge.x = std::clamp(edge.x + edge.dxdy, -32767.0f, 32767.0f);
                edge.column = rounding && edge.dxdy > 0 ? ceilForm(edge.x) : floorForm(edge.x);
                if (edge.column < previous)
                    unsorted = true;
                previous = edge.column;
            }
            if (unsorted)
                resortByColumn(pool);
            SpanRequest span{&pdev, 0, emitted / 2 + 1, out, rq.clip};
            rq.callback(&span);
        }
        // Equality is enough, because an edge ends at a vertex and every distinct vertex row ends
        // a band. After a removal prev stays, so the following edge is tested too.
        for (DWORD prev = 0; pool[prev].next;) {
            const DWORD e = pool[prev].next;
            if (pool[e].endRow == Ynext) {
                // Unlinked before give(), which reuses the link for the free chain.
                pool[prev].next = pool[e].next;
                pool.give(e);
            } else {
                prev = e;
            }
        }
        m = after;
    }
done:
    // Also reached when the pool could not grow; the rows already handed to the callback stay
    // drawn and the result is 0.
    FlushScanline(&pdev);
    return result;
}

}  // namespace driver
