// Where a report list view puts its header, rows, cells and tick boxes: shared by the control and
// the test driver, which ticks a row by clicking its box.
#pragma once

#include <vector>

#include "base/records.h"

namespace ps::ui::detail {

inline constexpr int kListHeaderHeight = 20;
inline constexpr int kListRowHeight = 17;
inline constexpr int kTickBoxSize = 13;

struct ListViewHit {
    int row = -1;
    int column = -1;
    bool onTickBox = false;
};

struct ListViewGeometry {
    int header = kListHeaderHeight;  // 0 without a header
    bool checkboxes = false;
    std::vector<int> columnWidths;
    int scrollX = 0;  // pixels the report view is scrolled to the left (LVM_SCROLL)
    int rowHeight = kListRowHeight;  // an owner-drawn list's rows are as high as its parent measures them

    RECT row(int index, int clientWidth) const
    {
        int top = header + index * rowHeight;
        return RECT{-scrollX, top, clientWidth - scrollX, top + rowHeight};
    }
    // A list without columns shows its one text across the whole row.
    RECT cell(int index, int column, int clientWidth) const
    {
        RECT r = row(index, clientWidth);
        if (columnWidths.empty()) return r;
        int left = -scrollX;
        for (int c = 0; c < column && c < static_cast<int>(columnWidths.size()); ++c) left += columnWidths[static_cast<size_t>(c)];
        int width = column < static_cast<int>(columnWidths.size()) ? columnWidths[static_cast<size_t>(column)] : 0;
        return RECT{left, r.top, left + width, r.bottom};
    }
    RECT tickBox(int index) const
    {
        int top = header + index * rowHeight + (rowHeight - kTickBoxSize) / 2;
        return RECT{3 - scrollX, top, 3 - scrollX + kTickBoxSize, top + kTickBoxSize};
    }
    int totalWidth() const
    {
        int width = 0;
        for (int w : columnWidths) width += w;
        return width;
    }
    ListViewHit hitTest(POINT p, int rows) const
    {
        ListViewHit hit;
        if (p.y < header || p.x < 0) return hit;
        int index = (p.y - header) / rowHeight;
        if (index >= rows) return hit;
        hit.row = index;
        hit.column = 0;
        int left = -scrollX;
        for (size_t c = 0; c < columnWidths.size(); ++c) {
            if (p.x >= left && p.x < left + columnWidths[c]) hit.column = static_cast<int>(c);
            left += columnWidths[c];
        }
        RECT box = tickBox(index);
        hit.onTickBox = checkboxes && p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
        return hit;
    }
};

}  // namespace ps::ui::detail
