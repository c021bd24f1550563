// CPoint, CSize and CRect: the platform's POINT, SIZE and RECT with arithmetic, layout-identical so
// they pass wherever the records do.
#pragma once

#include <utility>

#include "base/records.h"
#include "ui/geometry.h"

// Adds arithmetic and comparison to the platform's plain records by deriving from them, without
// new data or virtual functions. Implicit constructors take the records in, and CRect's conversion
// operators let an object be passed where a RECT pointer is wanted. Rectangles follow the
// platform's rule that the right and bottom edges lie outside, which is why widths are plain
// differences.
class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int x, int y) : SIZE{x, y} {}
    constexpr CSize(SIZE s) : SIZE(s) {}
    friend constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x, int y) : POINT{x, y} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    // A point packed in an LPARAM (signed 16-bit halves), as mouse messages carry it.
    explicit constexpr CPoint(LPARAM packed)
        : POINT{static_cast<short>(packed & 0xFFFF), static_cast<short>((packed >> 16) & 0xFFFF)} {}
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    constexpr CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    constexpr CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // The difference of two points is a size, while adding or subtracting a size gives another
    // point: (10, 8) - (4, 3) is the size (6, 5).
    constexpr CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    friend constexpr bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
};

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    // Negative when the edges are reversed; call NormalizeRect first if they may be.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, while -5 and 0 give
    // -2.
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // True for a zero or negative width or height, not only for all zeros.
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    // The left and top edges count as inside, the right and bottom do not, so adjoining rectangles
    // never both claim a point.
    bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Moves all four edges inward, so the width shrinks by twice dx: 100 wide with dx 10 becomes
    // 80.
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(int l, int t, int r, int b)
    {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    // When the two do not overlap, this rectangle is set to zeros and the result is false.
    bool IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b) != FALSE; }
    // An empty source is ignored, so the union with it is simply the other rectangle.
    bool UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b) != FALSE; }
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    operator LPRECT() { return this; }
    operator const RECT*() const { return this; }
    // Compares edges, not areas: two empty rectangles at different places are unequal.
    friend constexpr bool operator==(const CRect& a, const CRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// Pointers to these classes are used as pointers to the records, so a data member or virtual
// function added above would break that; this stops the build if the size changes.
static_assert(sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE) && sizeof(CRect) == sizeof(RECT));
