// What the controls share: their state kept behind the window, notifications to the parent, colours
// asked of the parent, and the font.
#pragma once

#include <memory>
#include <string>

#include "base/format.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace ps::ui::detail {

// The window extra bytes of a control hold a pointer to its state, made at WM_NCCREATE and freed at
// WM_NCDESTROY; `State` is the control's own struct.
inline constexpr int kControlExtra = sizeof(void*);

template <class State>
State* controlState(HWND hwnd)
{
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// Dispatches a control's messages to `handle` once its state exists; creates and frees the state.
template <class State, LRESULT (*Handle)(HWND, State&, UINT, WPARAM, LPARAM)>
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* state = new State;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    }
    State* state = controlState<State>(hwnd);
    if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LRESULT result = Handle(hwnd, *state, message, wParam, lParam);
        SetWindowLongPtrW(hwnd, 0, 0);
        delete state;
        return result;
    }
    return Handle(hwnd, *state, message, wParam, lParam);
}

inline HWND parentOf(HWND hwnd) { return GetParent(hwnd); }
inline int idOf(HWND hwnd) { return GetDlgCtrlID(hwnd); }

// WM_COMMAND to the parent with the control's id and a notification code.
inline void notifyCommand(HWND hwnd, WORD code)
{
    if (HWND parent = parentOf(hwnd))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(idOf(hwnd)), code), reinterpret_cast<LPARAM>(hwnd));
}

// WM_NOTIFY to the parent; the header's window, id and code are filled in here.
template <class Record>
LRESULT notifyParent(HWND hwnd, UINT code, Record& record)
{
    NMHDR& header = reinterpret_cast<NMHDR&>(record);
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(idOf(hwnd));
    header.code = code;
    HWND parent = parentOf(hwnd);
    return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&record)) : 0;
}

// The brush the parent answers for the control's colours (its DC's text and background colours set
// by the parent too), or the system's default.
inline HBRUSH askColours(HWND hwnd, HDC dc, UINT message)
{
    HWND parent = parentOf(hwnd);
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(hwnd)))
                        : nullptr;
    return brush ? brush : reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
}

inline std::u16string windowText(HWND hwnd)
{
    int length = GetWindowTextLengthW(hwnd);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

inline LONG_PTR styleOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

// The text flags a window's extended styles ask for: WS_EX_RTLREADING reads right to left, and
// WS_EX_RIGHT puts a left-aligned text on the right.
inline UINT textDirection(HWND hwnd, UINT format)
{
    LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (ex & WS_EX_RTLREADING) format |= DT_RTLREADING;
    if ((ex & WS_EX_RIGHT) && !(format & DT_CENTER)) format |= DT_RIGHT;
    return format;
}

// Font handling every control shares: WM_SETFONT stores, WM_GETFONT answers.
struct FontHolder {
    HFONT font = nullptr;
    bool handle(UINT message, WPARAM wParam, LRESULT& result, HWND hwnd, LPARAM lParam)
    {
        if (message == WM_SETFONT) {
            font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            result = 0;
            return true;
        }
        if (message == WM_GETFONT) {
            result = reinterpret_cast<LRESULT>(font);
            return true;
        }
        return false;
    }
    HGDIOBJ select(HDC dc) const { return SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT)); }
};

}  // namespace ps::ui::detail
