// CDialog: modal and modeless dialogs from templates of the resource module, tied to their object
// from the first message the dialog procedure sees, and the data exchange with their controls.
#include "afx/dialog.h"

#include <cstdint>
#include <cstdlib>

#include "afx/app.h"
#include "base/message_box.h"
#include "base/text.h"
#include "ui/controls.h"

namespace {

// The dialog whose window DoModal or Create is making: tied to it at the first message its dialog
// procedure sees, so the owner-drawn controls' WM_MEASUREITEM already reach its table.
thread_local CDialog* t_creatingDialog = nullptr;

// Thrown by CDataExchange::Fail and caught in UpdateData, which lets a failed check leave
// DoDataExchange from any depth.
struct ExchangeFailed {};

INT_PTR AfxDlgProc(HWND hwnd, UINT, WPARAM, LPARAM)
{
    // The pointer is cleared before SubclassWindow runs, so messages sent during the tie cannot
    // bind the same object twice. A window that already has a permanent object is left alone.
    if (t_creatingDialog && !CWnd::FromHandlePermanent(hwnd)) std::exchange(t_creatingDialog, nullptr)->SubclassWindow(hwnd);
    return FALSE;  // every message reached the object's table through the subclassed procedure
}

}  // namespace

// Entries not found here are looked up in CWnd's map through the link. A derived dialog links to
// this map, so its own entries for IDOK or IDCANCEL win.
const afx::MessageMap* CDialog::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CDialog::HandleInitDialog>(WM_INITDIALOG),
        afx::OnCommand<&CDialog::OnOK>(IDOK),
        afx::OnCommand<&CDialog::OnCancel>(IDCANCEL),
    };
    static constexpr afx::MessageMap map{&CWnd::GetThisMessageMap, entries};
    return &map;
}

// The parent given by the caller comes first, then the main window if it still exists. A dialog
// that is itself the main window gets no owner, since it cannot own itself.
HWND CDialog::owner() const
{
    if (m_pParentWnd) return m_pParentWnd->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

// Blocks until EndDialog and returns the value given there. The flag must be set before the window
// exists, because a handler may call EndDialog as early as WM_INITDIALOG.
INT_PTR CDialog::DoModal()
{
    m_bModal = true;
    CDialog* saved = std::exchange(t_creatingDialog, this);
    INT_PTR result = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDHelp), owner(), AfxDlgProc,
                                       reinterpret_cast<LPARAM>(this));
    // AfxDlgProc normally took the pointer already. Restoring also covers a creation that failed
    // before any message, which would otherwise tie this object to the next dialog made on the
    // thread.
    t_creatingDialog = saved;
    m_bModal = false;
    return result;
}

// Returns as soon as the window is made; the caller's own loop then serves it. A null parent keeps
// the one set earlier, and owner() reads it, so it must be stored before the call.
BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    if (parent) m_pParentWnd = parent;
    m_bModal = false;
    CDialog* saved = std::exchange(t_creatingDialog, this);
    HWND hwnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId), owner(), AfxDlgProc,
                                     reinterpret_cast<LPARAM>(this));
    t_creatingDialog = saved;
    return hwnd != nullptr;
}

void CDialog::EndDialog(int result)
{
    // The system's EndDialog would merely hide a modeless dialog, so that kind is destroyed
    // instead.
    if (m_bModal) ::EndDialog(m_hWnd, result);
    else ::DestroyWindow(m_hWnd);
}

// The value becomes the result of WM_INITDIALOG, where TRUE lets the system set the first focus.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// The first exchange also subclasses the controls named by DDX_Control. An override must call this
// before it uses those control objects.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

// A failed check keeps the dialog open with the focus on the control at fault. OnCancel does no
// exchange, so the members keep their earlier values.
void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// TRUE copies controls to members, FALSE members to controls. The exchange is not undone on
// failure: members handled before the failing control already hold their new values.
BOOL CDialog::UpdateData(BOOL save)
{
    CDataExchange dx(this, save);
    try {
        DoDataExchange(&dx);
    } catch (const ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // A modal dialog's own system loop handles Tab, Enter and Escape. A modeless one depends on
    // the thread's loop, so it asks IsDialogMessageW for messages to itself or its children.
    if (m_bModal || !m_hWnd) return FALSE;
    return msg->hwnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) && ::IsDialogMessageW(m_hWnd, msg);
}

HWND CDataExchange::PrepareCtrl(int id)
{
    // Remembered so that Fail can put the focus on the control handled last.
    last_ = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return last_;
}

void CDataExchange::Fail()
{
    if (last_) ::SetFocus(last_);
    throw ExchangeFailed{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Runs on every exchange, but the control is subclassed once; the test keeps later UpdateData
    // calls from doing it again.
    if (!control.m_hWnd) control.SubclassWindow(dx->PrepareCtrl(id));
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(c, BM_GETCHECK, 0, 0));
    else ::SendMessageW(c, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The value is the checked button's position in its group: with the second of three checked it is
// 1, and with none it is -1. Writing -1 unchecks them all.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group: this button and the ones after it up to the next WS_GROUP.
    for (HWND c = first; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR style = ::GetWindowLongPtrW(c, GWL_STYLE);
        // The first button normally carries WS_GROUP itself, so it is left out of the test that
        // ends the group.
        if (c != first && (style & WS_GROUP)) break;
        // Other controls inside the group, such as a label, are passed over and do not count in
        // the index.
        if (::SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (dx->m_bSaveAndValidate) {
                if (::SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                ::SendMessageW(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = CWnd::FromHandle(c)->GetWindowText();
    else ::SetWindowTextW(c, value);
}

namespace {

void exchangeNumber(CDataExchange* dx, int id, long long& value, long long min, long long max)
{
    HWND c = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        ::SetWindowTextW(c, ps::to_utf16(std::to_string(value)).c_str());
        return;
    }
    std::string text = ps::to_utf8(CWnd::FromHandle(c)->GetWindowText().Trim().str());
    char* end = nullptr;
    long long parsed = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    // Empty text is tested first because end is still null then. "12x" stops at the x and is
    // refused; a number too large for strtoll comes back as its limit, which lies outside both
    // callers' ranges.
    if (text.empty() || *end || parsed < min || parsed > max) {
        AfxMessageBox(u"Please enter an integer.", MB_ICONEXCLAMATION);
        // Throws, so the assignment below is not reached and the member keeps its old value.
        dx->Fail();
    }
    value = parsed;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    long long v = value;
    // The limits are those of the target type, so the cast back loses nothing.
    exchangeNumber(dx, id, v, INT32_MIN, INT32_MAX);
    value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    long long v = value;
    exchangeNumber(dx, id, v, 0, UINT32_MAX);
    value = static_cast<UINT>(v);
}

// No selection is -1 in both directions: CB_GETCURSEL reports it so, and setting it clears the
// box.
void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(c, CB_GETCURSEL, 0, 0));
    else ::SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Call it right after the DDX_Text of the same control, as Fail moves the focus to whichever
// control was prepared last.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count)
{
    if (dx->m_bSaveAndValidate && value.GetLength() > count) {
        CString text;
        text.Format(u"Enter no more than %d characters.", count);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}
