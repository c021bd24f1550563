// The "Edit" class: single- and multi-line text with a selection, a limit on typed text (EN_MAXTEXT),
// one level of undo, read-only and password forms, digits only, and EN_UPDATE/EN_CHANGE on every change.
#include <algorithm>
#include <cwctype>

#include "control_base.h"
#include "core_private.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// Keeps an edit control's text, selection and undo copy in an Edit and changes them in response to
// window messages. Typing, deleting and EM_REPLACESEL meet in replaceSelection, which saves the
// undo text, edits and then notifies through changed(); WM_SETTEXT and undo alter the text
// directly and call changed() themselves. Style flags are read from the window on use rather than
// copied, so a style change takes effect at the next message. Both selection ends must stay within
// the text, as the editing code uses them as offsets without testing them again.
constexpr size_t kNoLimit = 0x7FFFFFFE;

struct Edit {
    FontHolder font;
    std::u16string text;
    // The ends may be in either order, since EM_SETSEL stores them as given; code that needs a
    // range takes the min and max. Equal ends mean a caret with nothing selected.
    size_t selStart = 0;
    size_t selEnd = 0;
    size_t limit = kNoLimit;
    // Holds the whole text as it was before the last undoable step, not a difference.
    std::u16string undo;
    bool canUndo = false;
    bool typing = false;   // the last change was typing: the next typed character joins its undo step
    bool modified = false;
    WCHAR passwordChar = 0;
    bool focused = false;
};

// Call it last, after text, selection and flags are set, so that a parent reading the control
// during a notification finds the finished state.
void changed(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyCommand(hwnd, EN_UPDATE);
    notifyCommand(hwnd, EN_CHANGE);
}

void clampSelection(Edit& e)
{
    e.selStart = std::min(e.selStart, e.text.size());
    e.selEnd = std::min(e.selEnd, e.text.size());
}

// Replaces the selection. A user's change keeps the text before it for EM_UNDO.
void replaceSelection(HWND hwnd, Edit& e, std::u16string_view with, bool user, bool canUndo)
{
    size_t from = std::min(e.selStart, e.selEnd), to = std::max(e.selStart, e.selEnd);
    // A run of user edits saves its starting text once. Typing "abc" into an empty control leaves
    // undo empty, so a single undo removes all three letters; moving the caret clears `typing` and
    // starts a new step.
    if (canUndo && !(user && e.typing)) {
        e.undo = e.text;
        e.canUndo = true;
    }
    e.typing = user;
    // Needs `from` within the text, or replace throws. With "hello", selection 1 to 3 and "a", the
    // result is "halo" and the caret lands at 2.
    e.text.replace(from, to - from, with);
    e.selStart = e.selEnd = from + with.size();
    e.modified = true;
    changed(hwnd);
}

bool readOnly(HWND hwnd) { return (styleOf(hwnd) & ES_READONLY) != 0; }

void typeCharacter(HWND hwnd, Edit& e, WCHAR c)
{
    if (readOnly(hwnd)) {
        MessageBeep(0);
        return;
    }
    if (c == VK_BACK) {
        if (e.selStart == e.selEnd) {
            if (e.selStart == 0) return;
            // With no selection, selects the character before the caret so that the shared
            // replacement path removes it.
            e.selStart = e.selEnd - 1;
        }
        replaceSelection(hwnd, e, u"", true, true);
        return;
    }
    bool multiLine = (styleOf(hwnd) & ES_MULTILINE) != 0;
    if (c == u'\r' && multiLine) c = u'\n';
    // Drops control characters silently, such as those from Ctrl combinations, and also Enter in a
    // single-line control. Tab passes.
    if (c < 0x20 && !(c == u'\n' && multiLine) && c != u'\t') return;
    if ((styleOf(hwnd) & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return;
    }
    if (styleOf(hwnd) & ES_UPPERCASE) c = static_cast<WCHAR>(std::towupper(c));
    if (styleOf(hwnd) & ES_LOWERCASE) c = static_cast<WCHAR>(std::towlower(c));
    // Replaced characters free their room: with limit 5 and "hello", two selected give 5 - 2 + 1 =
    // 4, which fits, while no selection gives 6 and EN_MAXTEXT.
    size_t selected = std::max(e.selStart, e.selEnd) - std::min(e.selStart, e.selEnd);
    // The limit holds typed text only; WM_SETTEXT and EM_REPLACESEL may go past it.
    if (e.text.size() - selected + 1 > e.limit) {
        notifyCommand(hwnd, EN_MAXTEXT);
        return;
    }
    std::u16string one(1, c);
    // Line breaks are stored as a pair; EM_GETLINECOUNT counts just the "\n" half.
    if (c == u'\n') one = u"\r\n";
    replaceSelection(hwnd, e, one, true, true);
}

void paint(HWND hwnd, Edit& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    bool grey = readOnly(hwnd) || !IsWindowEnabled(hwnd);
    // Read-only and disabled controls ask for static colours, so a parent colours them through
    // WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT.
    HBRUSH brush = askColours(hwnd, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &r, brush);
    HGDIOBJ oldFont = e.font.select(dc);
    SetBkMode(dc, TRANSPARENT);
    // Comes after the colour request so that the grey of a disabled control wins over a text
    // colour chosen there.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // The mask has one character per stored character and exists only for drawing; WM_GETTEXT
    // still returns the real text.
    std::u16string shown = e.passwordChar ? std::u16string(e.text.size(), e.passwordChar) : e.text;
    RECT textRect{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    DWORD style = static_cast<DWORD>(styleOf(hwnd));
    UINT format = DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
    if (style & ES_CENTER) format |= DT_CENTER;
    else if (style & ES_RIGHT) format |= DT_RIGHT;
    // DrawTextW centres vertically only together with DT_SINGLELINE, so multi-line text starts at
    // the top.
    if (!(style & ES_MULTILINE)) format |= DT_VCENTER;
    format = textDirection(hwnd, format);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &textRect, format);
    if (style & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Edit& e, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The font holder sees each message first; what it handles never reaches the switch.
    if (e.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case WM_CREATE:
        if (styleOf(hwnd) & ES_PASSWORD) e.passwordChar = u'*';
        return 0;
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The initial text is stored directly, without changed(), so creating the control sends no
        // EN_CHANGE. A resource-number name is not a pointer and must not be read as text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e.text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        // A new text from the program is a change like any other (EN_UPDATE, EN_CHANGE) but not undoable.
        e.text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        e.selStart = e.selEnd = 0;
        e.canUndo = false;
        e.typing = false;
        e.modified = false;
        changed(hwnd);
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam counts the terminator too: "hello" with wParam 4 copies "hel" and returns 3.
        size_t n = std::min<size_t>(e.text.size(), wParam - 1);
        std::copy_n(e.text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_CHAR: typeCharacter(hwnd, e, static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_DELETE:
            if (readOnly(hwnd)) return 0;
            if (e.selStart == e.selEnd) {
                if (e.selEnd >= e.text.size()) return 0;
                e.selEnd = e.selStart + 1;
            }
            replaceSelection(hwnd, e, u"", true, true);
            return 0;
        // Arrow keys move from selEnd and drop the selection.
        case VK_LEFT: e.selStart = e.selEnd = e.selEnd ? e.selEnd - 1 : 0; e.typing = false; return 0;
        case VK_RIGHT: e.selStart = e.selEnd = std::min(e.selEnd + 1, e.text.size()); e.typing = false; return 0;
        case VK_HOME: e.selStart = e.selEnd = 0; e.typing = false; return 0;
        case VK_END: e.selStart = e.selEnd = e.text.size(); e.typing = false; return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter only when the query is about that key; otherwise the dialog manager keeps
        // it for the default button.
        if ((styleOf(hwnd) & ES_MULTILINE) && (styleOf(hwnd) & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN &&
            msg->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
        e.focused = true;
        notifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        notifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case EM_GETSEL: {
        auto start = static_cast<DWORD>(std::min(e.selStart, e.selEnd)), end = static_cast<DWORD>(std::max(e.selStart, e.selEnd));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        // The packed result holds 16 bits for each end, so larger positions are capped at 0xFFFF;
        // the pointers receive the full values.
        return MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
        // Narrowing to int first makes -1 negative however the caller widened it. A negative start
        // drops the selection at selEnd, and a negative end means the end of the text, so 0 and -1
        // select everything.
        auto start = static_cast<intptr_t>(static_cast<int>(wParam)), end = static_cast<intptr_t>(static_cast<int>(lParam));
        if (start < 0) {
            e.selStart = e.selEnd = std::min(e.selEnd, e.text.size());
        } else {
            e.selStart = static_cast<size_t>(start);
            e.selEnd = end < 0 ? e.text.size() : static_cast<size_t>(end);
        }
        clampSelection(e);
        e.typing = false;
        return 0;
    }
    case EM_REPLACESEL:
        // Passing false for `user` ends any typing run, so the next typed character begins its own
        // undo step; wParam decides whether this replacement can be undone.
        replaceSelection(hwnd, e, lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string_view(),
                         false, wParam != 0);
        return 0;
    // Zero lifts the limit. Text already longer than a new limit is kept, but typing then needs a
    // selection large enough to make room.
    case EM_LIMITTEXT: e.limit = wParam ? static_cast<size_t>(wParam) : kNoLimit; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        if (!e.canUndo) return FALSE;
        // Undoing swaps the texts, so a second undo redoes.
        std::swap(e.text, e.undo);
        e.selStart = e.selEnd = e.text.size();
        e.typing = false;
        changed(hwnd);
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        e.canUndo = false;
        e.undo.clear();
        return 0;
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_SETREADONLY:
        SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (styleOf(hwnd) | ES_READONLY) : (styleOf(hwnd) & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        e.passwordChar = static_cast<WCHAR>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return e.passwordChar;
    case EM_SCROLLCARET: return TRUE;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(std::count(e.text.begin(), e.text.end(), u'\n') + 1);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: paint(hwnd, e); return 0;
    // Reports the background as erased because paint() fills the whole client area itself, which
    // avoids a flicker between the two.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Edit, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
