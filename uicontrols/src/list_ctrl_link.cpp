// The link list: its cell map, set-up, cell activation through the shell and the column under the
// pointer.
#include "uicontrols/list_ctrl_link.h"

#include "gdi/gdi.h"
#include "process/shell.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/window.h"

namespace {
// Makes a list view whose cells can open links. m_Items maps a "row x column" key to a cell's
// link, its visited flag and a pointer to one of two property sets owned by the control.
// InitLinkList prepares the fonts, cursors and scroll origin, AddLinkItem and InsertLinkItem fill
// the cells, and a click reaches OnItemActivate. GetCellLook tells how a cell is to be drawn.
constexpr int kMostColumns = 100;
constexpr UINT kChangeMaskLeftToParent = 4;
}  // namespace

// A system cursor is shared, so it must not be destroyed.
CLinkProperties::CLinkProperties() : m_hCursor(::LoadCursorW(nullptr, IDC_HAND)) {}

const afx::MessageMap* CListCtrlLink::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnNotifyReflectEx<&CListCtrlLink::OnItemActivate>(LVN_ITEMACTIVATE),
    };
    static constexpr afx::MessageMap map{&CListCtrl::GetThisMessageMap, entries};
    return &map;
}

CListCtrlLink::~CListCtrlLink() { m_Items.RemoveAll(); }

CString CListCtrlLink::CellKey(int row, int column)
{
    CString key;
    // The separator keeps cells apart whose digits run together: row 1, column 11 is "1 x 11", row
    // 11, column 1 is "11 x 1".
    key.Format(u"%d x %d", row, column);
    return key;
}

void CListCtrlLink::makeFont(CFont& font, BOOL underline)
{
    // An existing font is kept, so running InitLinkList again does not create it anew, and a later
    // change of the underline setting has no effect on it.
    if (font.m_hObject)
        return;
    LOGFONTW lf{};
    HFONT current = GetFont();
    // GetObjectW returns the number of bytes it filled in; if that falls short, the stock GUI font
    // serves as the model.
    if (!current || ::GetObjectW(current, sizeof lf, &lf) != sizeof lf)
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = underline ? 1 : 0;
    font.CreateFontIndirect(&lf);
}

void CListCtrlLink::InitLinkList()
{
    m_hArrowCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // Row 0's position at set-up is the reference from which HitTestColumn works out the
    // horizontal scroll.
    GetItemPosition(0, &m_ptOrigin);
    // The view kind is a number in the low style bits, so small icon (2) must be cleared while
    // report (1) is set; both together would be 3, the list view.
    ModifyStyle(LVS_SMALLICON, LVS_REPORT);
    SetExtendedStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    SetFocus();
    SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_PlainProperties.m_bUnderline = FALSE;
    // Both colours are black, so a plain cell looks the same after a visit.
    m_PlainProperties.m_Color = 0;
    m_PlainProperties.m_VisitedColor = 0;
    m_PlainProperties.m_hCursor = m_hArrowCursor ? m_hArrowCursor : ::LoadCursorW(nullptr, IDC_HAND);
    makeFont(m_LinkFont, m_LinkProperties.m_bUnderline);
    makeFont(m_PlainFont, m_PlainProperties.m_bUnderline);
}

int CListCtrlLink::AddLinkItem(int row, const WCHAR* text)
{
    // The control may place the row elsewhere than asked, so the returned index, not `row`, forms
    // the key.
    int index = InsertItem(row, text);
    auto item = std::make_unique<CLinkItem>();
    item->m_pProperties = &m_PlainProperties;
    SetLinkItem(index, 0, std::move(item));
    return index;
}

BOOL CListCtrlLink::InsertLinkItem(const WCHAR* link, int row, int column, const WCHAR* text)
{
    BOOL set = SetItemText(row, column, text);
    auto item = std::make_unique<CLinkItem>();
    // A null or empty link makes a plain cell, which OnItemActivate does not open.
    if (link && *link) {
        item->SetLink(link);
        item->m_pProperties = &m_LinkProperties;
    } else {
        item->m_pProperties = &m_PlainProperties;
    }
    SetLinkItem(row, column, std::move(item));
    return set;
}

// A cell without an item gives null; callers have to test for it.
CLinkItem* CListCtrlLink::GetLinkItem(int row, int column) { return m_Items[CellKey(row, column)].get(); }

void CListCtrlLink::SetLinkItem(int row, int column, std::unique_ptr<CLinkItem> item)
{
    // Setting a cell again replaces its item and with it the visited flag, so pointers from
    // GetLinkItem should not be kept.
    m_Items.SetAt(CellKey(row, column), std::shared_ptr<CLinkItem>(std::move(item)));
}

CLinkItem* CListCtrlLink::HitTestColumn(int row)
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    RECT window{};
    GetWindowRect(&window);
    if (pointer.x < window.left || pointer.x >= window.right || pointer.y < window.top || pointer.y >= window.bottom)
        return nullptr;
    // Column 0 starts at the window's left edge plus row 0's shift since set-up (the scroll).
    POINT now{};
    GetItemPosition(0, &now);
    // Example: window left 100, row 0 moved from x 4 to -46, so the edge is 50. With widths 80 and
    // 60 and the pointer at 150, column 0 ends at 130 and column 1 at 190: column 1 is hit.
    int edge = window.left + (now.x - m_ptOrigin.x);
    int column = 0;
    for (; column < kMostColumns; ++column) {
        int width = GetColumnWidth(column);
        // Width 0 marks the end of the columns; the lookup then uses a column number past the last
        // one.
        if (width <= 0 || edge + width > pointer.x)
            break;
        edge += width;
    }
    return GetLinkItem(row, column);
}

BOOL CListCtrlLink::OnItemActivate(NMHDR* header, LRESULT* result)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    if (activate->uChanged == kChangeMaskLeftToParent) {
        *result = 0;
        // FALSE lets the parent handle the notification; the TRUE at the end keeps it here.
        return FALSE;
    }
    int found = -1;
    for (int row = GetTopIndex(); row < GetItemCount(); ++row) {
        RECT bounds{};
        GetItemRect(row, &bounds, LVIR_BOUNDS);
        // Both edges count, so a point on the border of two rows goes to the upper one: with rows
        // 20 to 37 and 37 to 54, y = 37 finds the first.
        if (bounds.top <= activate->ptAction.y && activate->ptAction.y <= bounds.bottom) {
            found = row;
            break;
        }
    }
    if (found >= 0) {
        CLinkItem* item = GetLinkItem(found, activate->iSubItem);
        if (item && !item->GetLink().IsEmpty()) {
            ::ShellExecuteW(m_hWnd, nullptr, item->GetLink(), nullptr, nullptr, SW_SHOWNORMAL);
            // Set whatever the shell call returned; GetCellLook gives the visited colour from then
            // on.
            item->m_bVisited = true;
        }
    }
    *result = 1;
    return TRUE;
}

bool CListCtrlLink::GetCellLook(int row, int column, COLORREF* colour, HFONT* font)
{
    CLinkItem* item = GetLinkItem(row, column);
    if (!item)
        return false;
    if (colour && item->m_pProperties)
        *colour = item->m_bVisited ? item->m_pProperties->m_VisitedColor : item->m_pProperties->m_Color;
    // An item without properties gets the link font, while the caller's colour is left as it was.
    if (font)
        *font = (!item->m_pProperties || item->m_pProperties->m_bUnderline) ? static_cast<HFONT>(m_LinkFont)
                                                                            : static_cast<HFONT>(m_PlainFont);
    return true;
}
