// "SysListView32" in report view: columns, rows of cells, item states with tick boxes as state
// images (1 unticked, 2 ticked), LVN_ITEMCHANGING/LVN_ITEMCHANGED on every state change, clicks and
// custom drawing as the parent asks for it; an owner-drawn list leaves each row to its parent.
#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "comctl_private.h"
#include "core/control_base.h"
#include "core/item_list.h"
#include "list_view_layout.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// Keeps a table of columns and rows in memory, paints it and reports what the user does to the
// parent window. Messages arrive at one handler, which edits the per-window state through small
// helpers and invalidates the window. Painting and hit testing both build their geometry afresh
// from that state, so they agree on where cells lie. Row state changes made by clicks, keys and
// LVM_SETITEMSTATE go through one function that lets the parent refuse. Since the parent can call
// back into the list during a notice, row indexes and references must be checked or fetched again
// after one.
constexpr COLORREF kDefaultColour = CLR_DEFAULT;

// The defaults stand when LVM_INSERTCOLUMNW leaves out the width or format.
struct Column {
    std::u16string title;
    int width = 60;
    int format = LVCFMT_LEFT;
};

// The cells may be fewer than the columns; cellText reads a missing one as empty, so a new column
// need not lengthen each row.
struct Row {
    std::vector<std::u16string> cells;  // one per column that has been given a text
    // LVIS_* bits, with the state image's index in bits 12 to 15.
    UINT state = 0;
    LPARAM param = 0;
    int image = 0;
};

struct ListView {
    FontHolder font;
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD exStyle = 0;
    // The three colours keep CLR_DEFAULT as it is and look up the system colour when used, so they
    // follow a change of system colours.
    COLORREF background = kDefaultColour;
    COLORREF textColour = kDefaultColour;
    COLORREF textBackground = kDefaultColour;
    // Follows WM_SETFOCUS and WM_KILLFOCUS. Without LVS_SHOWSELALWAYS, a selection is drawn just
    // while this is set.
    bool focused = false;
    int scrollX = 0;  // report view only: how far the columns are scrolled to the left
    // Replaced by the parent's measurement in an owner-drawn list. It must stay above zero, as
    // LVM_GETCOUNTPERPAGE divides by it.
    int rowHeight = kListRowHeight;
};

// The index is unsigned, so a negative row cast to WPARAM becomes a huge number and fails the same
// test.
bool validRow(const ListView& l, WPARAM row) { return row < l.rows.size(); }

const std::u16string& cellText(const Row& row, size_t column)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::u16string empty;
    return column < row.cells.size() ? row.cells[column] : empty;
}

ListViewGeometry geometryOf(HWND hwnd, const ListView& l)
{
    ListViewGeometry g;
    // A hidden header has height 0, which paintHeader takes as nothing to draw.
    g.header = (styleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : kListHeaderHeight;
    g.checkboxes = (l.exStyle & LVS_EX_CHECKBOXES) != 0;
    for (auto& c : l.columns) g.columnWidths.push_back(c.width);
    g.scrollX = l.scrollX;
    g.rowHeight = l.rowHeight;
    return g;
}

// Changes a row's state under `mask`, asking the parent first (a non-zero answer to
// LVN_ITEMCHANGING refuses) and telling it after. Rows whose state does not change say nothing.
bool setRowState(HWND hwnd, ListView& l, size_t index, UINT state, UINT mask)
{
    Row& row = l.rows[index];
    // Bits outside the mask survive. State 0x1003 (image 1, selected, focused) with new state
    // 0x2000 under mask 0xF000 gives 0x2003.
    UINT next = (row.state & ~mask) | (state & mask);
    if (next == row.state) return true;
    NMLISTVIEW n{};
    n.iItem = static_cast<int>(index);
    n.uNewState = next;
    n.uOldState = row.state;
    n.uChanged = LVIF_STATE;
    n.lParam = row.param;
    if (notifyParent(hwnd, LVN_ITEMCHANGING, n)) return false;
    // The parent may have removed rows while it was asked.
    if (index >= l.rows.size()) return false;
    // Looked up again instead of using row: if the parent inserted or removed rows during the
    // notice, the vector may have moved and the reference would dangle.
    l.rows[index].state = next;
    notifyParent(hwnd, LVN_ITEMCHANGED, n);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// A user's choice of one row: every other row loses the selection and the focus, then this row
// gains both (the platform's order of LVN_ITEMCHANGED).
void selectOnly(HWND hwnd, ListView& l, size_t index)
{
    // The size is read on each pass because the parent may remove rows during a notice; the target
    // row is checked again below for the same reason.
    for (size_t i = 0; i < l.rows.size(); ++i)
        if (i != index && (l.rows[i].state & (LVIS_SELECTED | LVIS_FOCUSED))) setRowState(hwnd, l, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index < l.rows.size()) setRowState(hwnd, l, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void toggleTick(HWND hwnd, ListView& l, size_t index)
{
    // Image 2 becomes 1 and any other image becomes 2, so a row without a box gets a ticked one.
    // The change goes through setRowState, so the parent can refuse it.
    UINT image = (l.rows[index].state & LVIS_STATEIMAGEMASK) >> 12;
    setRowState(hwnd, l, index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

LRESULT copyCell(const ListView& l, WPARAM index, LVITEMW* item)
{
    // The buffer must have room for at least the terminator. The result is the number of
    // characters copied without it, and 0 also stands for a bad request.
    if (!item || !validRow(l, index) || !item->pszText || item->cchTextMax <= 0) return 0;
    const std::u16string& text = cellText(l.rows[index], static_cast<size_t>(std::max(item->iSubItem, 0)));
    // Longer text is cut: "Report" with cchTextMax 4 is copied as "Rep" and returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(text.begin(), n, item->pszText);
    item->pszText[n] = 0;
    return static_cast<LRESULT>(n);
}

bool setCell(HWND hwnd, ListView& l, WPARAM index, int column, LPCWSTR text)
{
    // Column 0 is accepted even in a list without columns; a higher one must exist. With three
    // columns, 0 to 2 are valid.
    if (!validRow(l, index) || column < 0 || (column > 0 && static_cast<size_t>(column) >= std::max<size_t>(l.columns.size(), 1)))
        return false;
    Row& row = l.rows[index];
    // Cells are added up to the wanted column, and those skipped on the way are empty.
    if (row.cells.size() <= static_cast<size_t>(column)) row.cells.resize(static_cast<size_t>(column) + 1);
    // LPSTR_TEXTCALLBACKW is a marker value, not an address that can be read, so it is stored as
    // empty text like a null pointer.
    row.cells[static_cast<size_t>(column)] = (text && text != LPSTR_TEXTCALLBACKW) ? text : u"";
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

LRESULT insertRow(HWND hwnd, ListView& l, const LVITEMW* item)
{
    // A row is inserted through its first column; the texts of the others are set afterwards.
    if (!item || item->iSubItem != 0) return -1;
    Row row;
    if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW) row.cells.push_back(item->pszText);
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    // A starting state is stored directly, so the parent gets LVN_INSERTITEM but no
    // LVN_ITEMCHANGING or LVN_ITEMCHANGED for it.
    if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
    // A list with tick boxes gives every new row an unticked box unless the caller chose one.
    if ((l.exStyle & LVS_EX_CHECKBOXES) && !((item->mask & LVIF_STATE) && (item->stateMask & LVIS_STATEIMAGEMASK)))
        row.state |= INDEXTOSTATEIMAGEMASK(1);
    // A negative position becomes 0 and one past the end appends: with three rows, position 10
    // gives row 3. The caller learns the real index from the result.
    size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(item->iItem, 0)), 0, l.rows.size());
    l.rows.insert(l.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    NMLISTVIEW n{};
    n.iItem = static_cast<int>(at);
    // Read from the stored row, since the local one has been moved from.
    n.lParam = l.rows[at].param;
    notifyParent(hwnd, LVN_INSERTITEM, n);
    InvalidateRect(hwnd, nullptr, TRUE);
    return static_cast<LRESULT>(at);
}

void deleteRow(HWND hwnd, ListView& l, size_t index, bool tell)
{
    // The index must be valid here, as the row is read before the check below. The parent is told
    // while the row still exists, so it can still query it.
    if (tell) {
        NMLISTVIEW n{};
        n.iItem = static_cast<int>(index);
        n.lParam = l.rows[index].param;
        notifyParent(hwnd, LVN_DELETEITEM, n);
    }
    // Checked after the notice, during which the parent may have removed rows itself.
    if (index < l.rows.size()) l.rows.erase(l.rows.begin() + static_cast<std::ptrdiff_t>(index));
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT getItem(const ListView& l, LVITEMW* item)
{
    // A negative iItem turns into a huge unsigned value and is refused by validRow.
    if (!item || !validRow(l, static_cast<WPARAM>(item->iItem))) return FALSE;
    const Row& row = l.rows[static_cast<size_t>(item->iItem)];
    // Text comes from the column in iSubItem, while state, parameter and image belong to the whole
    // row. A missing text buffer does not make the call fail.
    if (item->mask & LVIF_TEXT) copyCell(l, static_cast<WPARAM>(item->iItem), item);
    if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
    if (item->mask & LVIF_PARAM) item->lParam = row.param;
    if (item->mask & LVIF_IMAGE) item->iImage = row.image;
    return TRUE;
}

LRESULT setItem(HWND hwnd, ListView& l, const LVITEMW* item)
{
    if (!item || !validRow(l, static_cast<WPARAM>(item->iItem))) return FALSE;
    auto index = static_cast<size_t>(item->iItem);
    if ((item->mask & LVIF_TEXT) && !setCell(hwnd, l, index, item->iSubItem, item->pszText)) return FALSE;
    // What follows belongs to the row as a whole, so a call for a later column changes its text
    // and nothing else.
    if (item->iSubItem != 0) return TRUE;
    if (item->mask & LVIF_PARAM) l.rows[index].param = item->lParam;
    if (item->mask & LVIF_IMAGE) l.rows[index].image = item->iImage;
    // Done last because it notifies the parent, which may change the rows; the index is not used
    // after it. The result stays TRUE even if the parent refuses the new state.
    if (item->mask & LVIF_STATE) setRowState(hwnd, l, index, item->state, item->stateMask);
    return TRUE;
}

LRESULT nextItem(const ListView& l, WPARAM start, LPARAM flags)
{
    auto from = static_cast<int>(start);
    // Both flags together ask for a row that has both states. With neither, any row matches, so
    // the search simply returns the following one.
    UINT wanted = 0;
    if (flags & LVNI_SELECTED) wanted |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
    // The search begins after the start row, so -1 begins at row 0, and it does not wrap round.
    // With rows 1 and 4 selected, starting at -1, 1 and 4 gives 1, 4 and -1.
    for (size_t i = static_cast<size_t>(std::max(from + 1, 0)); i < l.rows.size(); ++i)
        if ((l.rows[i].state & wanted) == wanted) return static_cast<LRESULT>(i);
    return -1;
}

COLORREF colourOr(COLORREF colour, int system) { return colour == kDefaultColour ? GetSysColor(system) : colour; }

// Asks the parent about one drawing stage; 0 when the parent does not draw by itself.
LRESULT customDraw(HWND hwnd, NMLVCUSTOMDRAW& cd, DWORD stage)
{
    cd.nmcd.dwDrawStage = stage;
    return notifyParent(hwnd, NM_CUSTOMDRAW, cd);
}

void drawTick(HDC dc, RECT box, bool ticked)
{
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!ticked) return;
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // The tick's points are taken from the box's edges: in a box from (0, 0) to (13, 13) the pen
    // goes from (3, 6) to (5, 9) and up to (10, 3).
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.bottom - 4);
    LineTo(dc, box.right - 3, box.top + 3);
    // The pen has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paintHeader(HWND hwnd, const ListView& l, HDC dc, const ListViewGeometry& g, const RECT& client)
{
    if (!g.header) return;
    // Starts left of the window by the scrolled distance. With scrollX 20 and widths 60 and 80,
    // the cells span -20 to 40 and 40 to 120.
    int x = -g.scrollX;
    for (size_t c = 0; c < l.columns.size(); ++c) {
        RECT cell{x, 0, x + l.columns[c].width, g.header};
        x = cell.right;
        FillRect(dc, &cell, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        RECT text{cell.left + 6, cell.top, cell.right - 4, cell.bottom};
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, l.columns[c].title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // Fills the strip to the right of the last column, so the header reaches the window's edge.
    if (x < client.right) {
        RECT rest{x, 0, client.right, g.header};
        FillRect(dc, &rest, GetSysColorBrush(COLOR_3DFACE));
    }
    (void)hwnd;
}

// LVS_OWNERDRAWFIXED: the list paints its background and header, and its parent draws every row
// across all columns on WM_DRAWITEM; no custom-draw notices are sent for the rows.
void paintOwnerDrawnRows(HWND hwnd, const ListView& l, HDC dc, const ListViewGeometry& g, const RECT& client)
{
    const UINT id = static_cast<UINT>(idOf(hwnd));
    for (size_t i = 0; i < l.rows.size(); ++i) {
        RECT rowRect = g.row(static_cast<int>(i), client.right);
        // Rows run downwards, so the first one below the window ends the work.
        if (rowRect.top >= client.bottom) break;
        const Row& row = l.rows[i];
        UINT state = 0;
        // The states handed to the parent follow the list's own painting: selection needs the
        // keyboard focus or LVS_SHOWSELALWAYS. The focus mark needs the keyboard focus in either
        // case.
        if ((row.state & LVIS_SELECTED) && (l.focused || (styleOf(hwnd) & LVS_SHOWSELALWAYS))) state |= ODS_SELECTED;
        if ((row.state & LVIS_FOCUSED) && l.focused) state |= ODS_FOCUS;
        DRAWITEMSTRUCT item{ODT_LISTVIEW, id, static_cast<UINT>(i), ODA_DRAWENTIRE, state, hwnd, dc, rowRect,
                            static_cast<ULONG_PTR>(row.param)};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&item));
    }
}

void paint(HWND hwnd, ListView& l)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(hwnd, &client);
    ListViewGeometry g = geometryOf(hwnd, l);
    HBRUSH background = CreateSolidBrush(colourOr(l.background, COLOR_WINDOW));
    FillRect(dc, &client, background);
    DeleteObject(background);
    HGDIOBJ oldFont = l.font.select(dc);
    SetBkMode(dc, TRANSPARENT);

    // This branch ends the paint itself, so it must restore the font and call EndPaint just as the
    // end of the function does.
    if (styleOf(hwnd) & LVS_OWNERDRAWFIXED) {
        paintHeader(hwnd, l, dc, g, client);
        paintOwnerDrawnRows(hwnd, l, dc, g, client);
        if (styleOf(hwnd) & WS_BORDER) FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return;
    }

    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    // The answer decides what else the parent is asked: notices per row need CDRF_NOTIFYITEMDRAW,
    // and the closing one needs CDRF_NOTIFYPOSTPAINT. CDRF_SKIPDEFAULT leaves out header and rows,
    // but not the border.
    LRESULT asked = customDraw(hwnd, cd, CDDS_PREPAINT);
    if (!(asked & CDRF_SKIPDEFAULT)) {
        paintHeader(hwnd, l, dc, g, client);
        bool full = (l.exStyle & LVS_EX_FULLROWSELECT) != 0;
        bool showSelection = l.focused || (styleOf(hwnd) & LVS_SHOWSELALWAYS);
        for (size_t i = 0; i < l.rows.size(); ++i) {
            RECT rowRect = g.row(static_cast<int>(i), client.right);
            if (rowRect.top >= client.bottom) break;
            const Row& row = l.rows[i];
            bool selected = showSelection && (row.state & LVIS_SELECTED);
            // The notice is shared by all rows, so its row fields and colours are set again each
            // time; otherwise colours the parent chose for one row would carry over to the next.
            cd.nmcd.rc = rowRect;
            cd.nmcd.dwItemSpec = i;
            cd.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
            cd.nmcd.lItemlParam = row.param;
            cd.iSubItem = 0;
            cd.clrText = colourOr(l.textColour, selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            cd.clrTextBk = colourOr(l.textBackground, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            // The parent may change the colours in cd during this call, so they are read from
            // there afterwards. Without CDRF_NOTIFYITEMDRAW the row is drawn in the usual way.
            LRESULT itemAsk = (asked & CDRF_NOTIFYITEMDRAW) ? customDraw(hwnd, cd, CDDS_ITEMPREPAINT) : CDRF_DODEFAULT;
            // Leaves out everything else for this row, including the grid line and the post-paint
            // notice.
            if (itemAsk & CDRF_SKIPDEFAULT) continue;
            // With full-row selection the background is filled once here, before any cell's text;
            // otherwise the loop below fills the first cell alone.
            if (selected && full) {
                HBRUSH b = CreateSolidBrush(cd.clrTextBk);
                FillRect(dc, &rowRect, b);
                DeleteObject(b);
            }
            // At least one pass, so a list without columns still shows the first cell's text.
            for (size_t c = 0; c < std::max<size_t>(l.columns.size(), 1); ++c) {
                RECT cell = g.cell(static_cast<int>(i), static_cast<int>(c), client.right);
                // Each cell starts from a copy of the row's notice, so colours changed for one
                // cell do not reach the next.
                NMLVCUSTOMDRAW sub = cd;
                sub.iSubItem = static_cast<int>(c);
                sub.nmcd.rc = cell;
                // With CDRF_NEWFONT the parent has selected its own font into the DC for this cell.
                bool ownFont = false;
                if (itemAsk & CDRF_NOTIFYSUBITEMDRAW) {
                    LRESULT subAsk = customDraw(hwnd, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                    if (subAsk & CDRF_SKIPDEFAULT) continue;
                    ownFont = (subAsk & CDRF_NEWFONT) != 0;
                }
                if (c == 0 && g.checkboxes) {
                    // Without a state image no box is drawn, but the text is still moved past its
                    // place, so that rows with and without a box line up.
                    UINT image = (row.state & LVIS_STATEIMAGEMASK) >> 12;
                    if (image) drawTick(dc, g.tickBox(static_cast<int>(i)), image == 2);
                    cell.left = g.tickBox(static_cast<int>(i)).right + 2;
                }
                // Comes after the left edge has moved, so the highlight does not cover the tick
                // box.
                if (selected && !full && c == 0) {
                    HBRUSH b = CreateSolidBrush(sub.clrTextBk);
                    FillRect(dc, &cell, b);
                    DeleteObject(b);
                }
                SetTextColor(dc, sub.clrText);
                RECT text{cell.left + 4, cell.top, cell.right - 2, cell.bottom};
                // The test for no columns comes first, because the single pass made then has no
                // column to look up.
                UINT align = l.columns.empty() || l.columns[c].format == LVCFMT_LEFT ? DT_LEFT
                             : l.columns[c].format == LVCFMT_RIGHT                 ? DT_RIGHT
                                                                                   : DT_CENTER;
                DrawTextW(dc, cellText(row, c).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
                // Puts the list's font back, or the cells that follow would be drawn in the
                // parent's.
                if (ownFont) l.font.select(dc);
            }
            if (l.exStyle & LVS_EX_GRIDLINES) {
                // One pixel high, along the row's bottom edge and inside its rectangle.
                RECT line{rowRect.left, rowRect.bottom - 1, rowRect.right, rowRect.bottom};
                FillRect(dc, &line, GetSysColorBrush(COLOR_3DLIGHT));
            }
            if (itemAsk & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, cd, CDDS_ITEMPOSTPAINT);
        }
    }
    if (asked & CDRF_NOTIFYPOSTPAINT) {
        // The rectangle still holds the last row drawn and must cover the whole client area again.
        cd.nmcd.rc = client;
        customDraw(hwnd, cd, CDDS_POSTPAINT);
    }
    if (styleOf(hwnd) & WS_BORDER) FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void clicked(HWND hwnd, ListView& l, UINT message, LPARAM lParam)
{
    // Sends the focus messages before anything else, so the parent gets NM_SETFOCUS ahead of the
    // click. The geometry is taken afterwards, in case the parent changed the list in response.
    SetFocus(hwnd);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ListViewGeometry g = geometryOf(hwnd, l);
    ListViewHit hit = g.hitTest(p, static_cast<int>(l.rows.size()));
    // A right click reports the row but leaves selection and ticks alone. A left press on a tick
    // box changes the tick without selecting the row.
    if (hit.row >= 0 && message != WM_RBUTTONDOWN) {
        auto index = static_cast<size_t>(hit.row);
        if (hit.onTickBox && message == WM_LBUTTONDOWN) toggleTick(hwnd, l, index);
        else selectOnly(hwnd, l, index);
    }
    NMITEMACTIVATE n{};
    n.iItem = hit.row;
    n.iSubItem = hit.column;
    n.ptAction = p;
    // The row is checked again, since the notices sent by the tick or selection change may have
    // led the parent to remove it. A click outside the rows is still reported, with a parameter of
    // 0.
    n.lParam = hit.row >= 0 && validRow(l, static_cast<WPARAM>(hit.row)) ? l.rows[static_cast<size_t>(hit.row)].param : 0;
    UINT code = message == WM_LBUTTONDBLCLK ? NM_DBLCLK : message == WM_RBUTTONDOWN ? NM_RCLICK : NM_CLICK;
    notifyParent(hwnd, code, n);
    // Activation follows the click notice. It takes a double click, or a single one with
    // LVS_EX_ONECLICKACTIVATE, and a hit on the tick box does not count.
    bool activates = hit.row >= 0 && !hit.onTickBox &&
                     (message == WM_LBUTTONDBLCLK || (message == WM_LBUTTONDOWN && (l.exStyle & LVS_EX_ONECLICKACTIVATE)));
    if (activates) notifyParent(hwnd, LVN_ITEMACTIVATE, n);
}

LRESULT handle(HWND hwnd, ListView& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The font holder sees each message first; what it handles does not reach the switch.
    if (l.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!column) return -1;
        Column c;
        if ((column->mask & LVCF_TEXT) && column->pszText) c.title = column->pszText;
        if (column->mask & LVCF_WIDTH) c.width = std::max(column->cx, 0);
        // Keeps the two alignment bits (left 0, right 1, centre 2) and drops other format flags,
        // because painting compares the value with the plain alignments.
        if (column->mask & LVCF_FMT) c.format = column->fmt & 3;
        // A position beyond the last column appends, and the result tells the caller which index
        // was used.
        size_t at = std::min<size_t>(wParam, l.columns.size());
        l.columns.insert(l.columns.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
        // The cells of the later columns move along with them.
        for (auto& row : l.rows)
            if (at > 0 && row.cells.size() > at) row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(at), u"");
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
        if (wParam >= l.columns.size()) return FALSE;
        l.columns.erase(l.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Takes the column's text out of each row so that later texts stay under their own
        // columns: removing column 1 turns {a, b, c} into {a, c}. Shorter rows have no cell there
        // to remove.
        for (auto& row : l.rows)
            if (row.cells.size() > wParam) row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETCOLUMNW: {
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!column || wParam >= l.columns.size()) return FALSE;
        const Column& c = l.columns[wParam];
        if (column->mask & LVCF_WIDTH) column->cx = c.width;
        if (column->mask & LVCF_FMT) column->fmt = c.format;
        if ((column->mask & LVCF_TEXT) && column->pszText && column->cchTextMax > 0) {
            size_t n = std::min(c.title.size(), static_cast<size_t>(column->cchTextMax - 1));
            std::copy_n(c.title.begin(), n, column->pszText);
            column->pszText[n] = 0;
        }
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < l.columns.size() ? l.columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (wParam >= l.columns.size()) return FALSE;
        // The width is the low word read as a signed number, and a negative one is held at 0.
        l.columns[wParam].width = std::max(static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_INSERTITEMW: return insertRow(hwnd, l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
        if (!validRow(l, wParam)) return FALSE;
        deleteRow(hwnd, l, wParam, true);
        return TRUE;
    case LVM_DELETEALLITEMS: {
        // A parent answering TRUE to LVN_DELETEALLITEMS asks for no LVN_DELETEITEM per row.
        NMLISTVIEW n{};
        // No single row is meant, so the item index is -1.
        n.iItem = -1;
        bool quiet = notifyParent(hwnd, LVN_DELETEALLITEMS, n) != 0;
        while (!l.rows.empty()) deleteRow(hwnd, l, 0, !quiet);
        return TRUE;
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(l.rows.size());
    case LVM_GETITEMW: return getItem(l, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: return setItem(hwnd, l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: return copyCell(l, wParam, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        return item && setCell(hwnd, l, wParam, item->iSubItem, item->pszText) ? TRUE : FALSE;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!item) return FALSE;
        // Row -1 changes every row.
        if (wParam == static_cast<WPARAM>(-1)) {
            // The size is tested on every pass because each change can notify the parent, which
            // may remove rows.
            for (size_t i = 0; i < l.rows.size(); ++i) setRowState(hwnd, l, i, item->state, item->stateMask);
            return TRUE;
        }
        if (!validRow(l, wParam)) return FALSE;
        // The result says that the row exists, not that the parent agreed to the change.
        setRowState(hwnd, l, wParam, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: return validRow(l, wParam) ? static_cast<LRESULT>(l.rows[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: return nextItem(l, wParam, lParam);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l.exStyle;
        // A mask of 0 means that all style bits are replaced. Otherwise the others stay: old style
        // 0x20 with mask 4 and value 4 gives 0x24.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        l.exStyle = (l.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Turning tick boxes on gives the rows without a state image an unticked box.
        if ((l.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (auto& row : l.rows)
                if (!(row.state & LVIS_STATEIMAGEMASK)) row.state |= INDEXTOSTATEIMAGEMASK(1);
        InvalidateRect(hwnd, nullptr, TRUE);
        // The caller gets the style as it was before the change.
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l.exStyle;
    // Passing CLR_DEFAULT here returns the list to the system colour, which the matching get
    // message then reports.
    case LVM_SETBKCOLOR: l.background = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return colourOr(l.background, COLOR_WINDOW);
    case LVM_SETTEXTCOLOR: l.textColour = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return colourOr(l.textColour, COLOR_WINDOWTEXT);
    case LVM_SETTEXTBKCOLOR: l.textBackground = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return colourOr(l.textBackground, COLOR_WINDOW);
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !validRow(l, wParam)) return FALSE;
        RECT client;
        GetClientRect(hwnd, &client);
        ListViewGeometry g = geometryOf(hwnd, l);
        // For LVM_GETSUBITEMRECT the caller passes the column in the rectangle's top field, so it
        // must be read before the rectangle is overwritten. Column 0 gives the whole row.
        int column = message == LVM_GETSUBITEMRECT ? r->top : 0;
        *r = message == LVM_GETSUBITEMRECT && column > 0 ? g.cell(static_cast<int>(wParam), column, client.right)
                                                         : g.row(static_cast<int>(wParam), client.right);
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        // Where the row's item starts: the left edge of its first column and the row's top.
        auto* p = reinterpret_cast<POINT*>(lParam);
        if (!p || !validRow(l, wParam)) return FALSE;
        // A right edge of 0 will do, because just the left and top are used.
        RECT row = geometryOf(hwnd, l).row(static_cast<int>(wParam), 0);
        *p = POINT{row.left, row.top};
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        // Goes through the same geometry as painting and clicks, so the scrolled columns and the
        // header are taken into account.
        ListViewHit hit = geometryOf(hwnd, l).hitTest(info->pt, static_cast<int>(l.rows.size()));
        info->iItem = hit.row;
        info->iSubItem = hit.column;
        info->flags = hit.row < 0 ? LVHT_NOWHERE : hit.onTickBox ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
        return hit.row;
    }
    case LVM_ENSUREVISIBLE: return validRow(l, wParam) ? TRUE : FALSE;
    // Painting starts at row 0 and there is no vertical scrolling, so the top row does not change.
    case LVM_GETTOPINDEX: return 0;
    case LVM_SCROLL: {
        // Horizontal only (every row fits): clamped to the columns' width beyond the client area.
        RECT client;
        GetClientRect(hwnd, &client);
        // Zero when the columns fit, which also brings scrollX back to 0. With 300 of columns in a
        // client width of 200 the limit is 100, so scrolling by 50 from 80 stops at 100; a
        // negative distance scrolls back.
        int widest = std::max(0, geometryOf(hwnd, l).totalWidth() - client.right);
        l.scrollX = std::clamp(l.scrollX + static_cast<int>(wParam), 0, widest);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOUNTPERPAGE: {
        RECT client;
        GetClientRect(hwnd, &client);
        // Counts whole rows below the header: a height of 200 with a header of 20 and rows of 18
        // gives 10. A window lower than its header gives 0, not a negative count.
        return std::max(0, (client.bottom - geometryOf(hwnd, l).header) / l.rowHeight);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: clicked(hwnd, l, message, lParam); return 0;
    case WM_KEYDOWN: {
        LRESULT focus = nextItem(l, static_cast<WPARAM>(-1), LVNI_FOCUSED);
        // Without tick boxes or a focused row, the space bar goes to the default procedure.
        if (wParam == VK_SPACE && focus >= 0 && (l.exStyle & LVS_EX_CHECKBOXES)) {
            toggleTick(hwnd, l, static_cast<size_t>(focus));
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && !l.rows.empty()) {
            // With no focused row either arrow goes to row 0. At the first or last row the step
            // leads outside the list and is ignored, but the key still counts as handled.
            LRESULT next = focus < 0 ? 0 : focus + (wParam == VK_DOWN ? 1 : -1);
            if (next >= 0 && validRow(l, static_cast<WPARAM>(next))) selectOnly(hwnd, l, static_cast<size_t>(next));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Makes the dialog manager pass the arrow keys to the list instead of moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Set before the parent is told, so a repaint during the notice already shows the right
        // selection. The repaint below is needed because the highlight depends on focus.
        l.focused = message == WM_SETFOCUS;
        NMHDR n{};
        notifyParent(hwnd, l.focused ? NM_SETFOCUS : NM_KILLFOCUS, n);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT: paint(hwnd, l); return 0;
    // paint fills the whole client area, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_WINDOWPOSCHANGED:
        // An owner-drawn list asks its parent for the row height again whenever its size changes.
        if (styleOf(hwnd) & LVS_OWNERDRAWFIXED) {
            measureOwnerDrawn(hwnd, ODT_LISTVIEW, l.rowHeight);
            // Keeps the height usable as a divisor whatever the parent answered.
            l.rowHeight = std::max(l.rowHeight, 1);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: {
        // Rows go with LVN_DELETEITEM, so a parent can free what their item data points at.
        while (!l.rows.empty()) deleteRow(hwnd, l, 0, true);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Ties the window procedure to a ListView as its state and to the handler above.
LRESULT listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<ListView, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
