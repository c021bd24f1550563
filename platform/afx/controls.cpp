// The control classes' members that fill records: list-view columns and items, tab items, tools.
#include "afx/controls.h"

// The parent receives WM_DRAWITEM and hands it back to the button, which paints itself in
// DrawItem. TRUE marks it as handled; other messages go to the base class.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

int CListCtrl::InsertColumn(int column, const WCHAR* heading, int format, int width, int subItem)
{
    LVCOLUMNW c{};
    // A negative width or subItem means "not given": its mask bit stays off and the control
    // ignores the field. Width 80 with subItem -1 sends format, text and width.
    c.mask = LVCF_FMT | LVCF_TEXT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<LPWSTR>(heading);
    c.iSubItem = subItem;
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
}

// Returns the index the control really used, which can differ from item in a sorted list, or -1 on
// failure. Use the result for later calls on the row.
int CListCtrl::InsertItem(int item, const WCHAR* text)
{
    LVITEMW i{};
    i.mask = LVIF_TEXT;
    i.iItem = item;
    i.pszText = const_cast<LPWSTR>(text);
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&i)));
}

// This message takes the row from wParam and reads the subitem and text alone, so no mask or iItem
// is filled in.
BOOL CListCtrl::SetItemText(int item, int subItem, const WCHAR* text)
{
    LVITEMW i{};
    i.iSubItem = subItem;
    i.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    WCHAR buffer[512]{};
    LVITEMW i{};
    i.iSubItem = subItem;
    i.pszText = buffer;
    i.cchTextMax = 512;
    LRESULT length = SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i));
    // The result counts the copied characters without the terminator. The clamp keeps the view
    // inside the buffer, so longer texts come back cut to 511 characters.
    return CString(std::u16string_view(buffer, static_cast<size_t>(std::clamp<LRESULT>(length, 0, 511))));
}

// Just the bits in mask change; state gives their new values. Item -1 applies the change to every
// row.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW i{};
    i.state = state;
    i.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW i{};
    // With LVIF_PARAM alone in the mask, the row's text, image and state stay as they are.
    i.mask = LVIF_PARAM;
    i.iItem = item;
    i.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&i)));
}

int CTabCtrl::InsertItem(int item, const WCHAR* text)
{
    TCITEMW t{};
    t.mask = TCIF_TEXT;
    t.pszText = const_cast<LPWSTR>(text);
    return static_cast<int>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&t)));
}

namespace {

// The tooltip control finds a tool by the pair hwnd and uId. Adding, updating and deleting must
// therefore build the same pair, and moving the tool to another parent in between breaks the
// match.
TTTOOLINFOW toolFor(CWnd* tool, const WCHAR* text)
{
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // As the class library adds tools: the owner passes the tool's mouse messages on with RelayEvent.
    info.uFlags = TTF_IDISHWND;
    info.hwnd = ::GetParent(tool->m_hWnd);
    info.uId = reinterpret_cast<UINT_PTR>(tool->m_hWnd);
    info.lpszText = const_cast<LPWSTR>(text);
    return info;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A popup has an owner rather than a parent, so the tip can reach beyond the dialog's edges;
    // topmost keeps it above the window it explains.
    return CreateEx(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | style, CRect(), parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const WCHAR* text)
{
    TTTOOLINFOW info = toolFor(tool, text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* tool)
{
    // Deletion matches on the window pair, so no text is needed.
    TTTOOLINFOW info = toolFor(tool, nullptr);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(const WCHAR* text, CWnd* tool)
{
    TTTOOLINFOW info = toolFor(tool, text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
