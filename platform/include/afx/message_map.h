// Message maps: one static table per class, consulted before its base class's table. Entries are made
// by the constexpr builders below from member functions, each with the signature its message carries.
//
//   const afx::MessageMap* CMyDialog::GetThisMessageMap()
//   {
//       static constexpr afx::MessageEntry entries[] = {
//           afx::OnCommand<&CMyDialog::OnApply>(IDC_APPLY),
//           afx::OnNotify<&CMyDialog::OnItemChanged>(IDC_LIST, LVN_ITEMCHANGED),
//           afx::On<WM_TIMER, &CMyDialog::OnTimer>(),
//           afx::OnMessage<&CMyDialog::OnWorkerDone>(WM_APP + 1),
//       };
//       static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
//       return &map;
//   }
#pragma once

#include <span>

#include "afx/geometry.h"
#include "base/types.h"
#include "ui/controls.h"
#include "ui/messages.h"
#include "ui/window.h"

class CCmdTarget;
class CWnd;
class CDC;

namespace afx {

enum class EntryKind : unsigned char {
    Message,          // a window message, by number
    Command,          // WM_COMMAND by control id (range) and notification code
    Notify,           // WM_NOTIFY by control id (range) and code
    Reflect,          // WM_COMMAND notification reflected to the control that sent it
    ReflectEx,        // the same; an answer of FALSE lets the parent's entry run too
    NotifyReflect,    // WM_NOTIFY reflected to the control that sent it
    NotifyReflectEx,  // the same; FALSE lets the parent's entry run too
    CtlColorReflect,  // WM_CTLCOLOR* reflected to the control being coloured
    ThreadMessage,    // a message posted to a thread (no window)
};

// Calls the member; true when the entry handled the message (reflect-ex entries may decline).
using Thunk = bool (*)(CCmdTarget* self, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageEntry {
    UINT message;
    UINT code;
    UINT firstId;
    UINT lastId;
    EntryKind kind;
    Thunk call;
};

struct MessageMap {
    const MessageMap* (*base)();
    std::span<const MessageEntry> entries;
};

// All WM_CTLCOLOR* messages reach one entry under this number (the old combined message).
inline constexpr UINT WM_CTLCOLOR = 0x0019;

namespace detail {

template <class M>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <auto Member>
using ClassOf = typename MemberOf<decltype(Member)>::type;

template <auto Member>
auto* self(CCmdTarget* target)
{
    return static_cast<ClassOf<Member>*>(target);
}

CWnd* wnd(HWND hwnd);  // CWnd::FromHandle
CDC* dc(HDC hdc);      // CDC::FromHandle
UINT currentMessage();  // the message the calling thread's innermost window procedure handles

inline CPoint point(LPARAM l) { return CPoint(l); }

// The cracked call of a window message: the arguments the class library passes and what becomes of
// the answer.
template <UINT Msg, auto Member>
bool crack(CCmdTarget* target, WPARAM w, LPARAM l, LRESULT* r)
{
    auto* s = self<Member>(target);
    if constexpr (Msg == WM_CREATE) {
        *r = (s->*Member)(reinterpret_cast<CREATESTRUCTW*>(l));
    } else if constexpr (Msg == WM_DESTROY || Msg == WM_CLOSE || Msg == WM_PAINT || Msg == WM_MOUSELEAVE ||
                         Msg == WM_NCDESTROY) {
        (s->*Member)();
    } else if constexpr (Msg == WM_QUERYENDSESSION) {
        *r = (s->*Member)();
    } else if constexpr (Msg == WM_ENDSESSION || Msg == WM_ENABLE) {
        (s->*Member)(static_cast<BOOL>(w));
    } else if constexpr (Msg == WM_ERASEBKGND) {
        *r = (s->*Member)(dc(reinterpret_cast<HDC>(w)));
    } else if constexpr (Msg == WM_TIMER) {
        (s->*Member)(static_cast<UINT_PTR>(w));
    } else if constexpr (Msg == WM_CTLCOLOR) {
        *r = reinterpret_cast<LRESULT>((s->*Member)(dc(reinterpret_cast<HDC>(w)), wnd(reinterpret_cast<HWND>(l)),
                                                     currentMessage() - WM_CTLCOLORMSGBOX));
    } else if constexpr (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP || Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDOWN ||
                         Msg == WM_RBUTTONUP || Msg == WM_MOUSEMOVE || Msg == WM_MOUSEHOVER) {
        (s->*Member)(static_cast<UINT>(w), point(l));
    } else if constexpr (Msg == WM_SETCURSOR) {
        *r = (s->*Member)(wnd(reinterpret_cast<HWND>(w)), LOWORD(l), HIWORD(l));
    } else if constexpr (Msg == WM_NCHITTEST) {
        *r = (s->*Member)(point(l));
    } else if constexpr (Msg == WM_SYSCOMMAND) {
        (s->*Member)(static_cast<UINT>(w), l);
    } else if constexpr (Msg == WM_QUERYDRAGICON) {
        *r = reinterpret_cast<LRESULT>((s->*Member)());
    } else if constexpr (Msg == WM_HELP) {
        *r = (s->*Member)(reinterpret_cast<HELPINFO*>(l));
    } else if constexpr (Msg == WM_CONTEXTMENU) {
        (s->*Member)(wnd(reinterpret_cast<HWND>(w)), point(l));
    } else if constexpr (Msg == WM_SHOWWINDOW) {
        (s->*Member)(static_cast<BOOL>(w), static_cast<UINT>(l));
    } else if constexpr (Msg == WM_SETFOCUS || Msg == WM_KILLFOCUS) {
        (s->*Member)(wnd(reinterpret_cast<HWND>(w)));
    } else if constexpr (Msg == WM_SETFONT) {
        (s->*Member)(reinterpret_cast<HFONT>(w), static_cast<BOOL>(l));
    } else if constexpr (Msg == WM_MEASUREITEM) {
        (s->*Member)(static_cast<int>(w), reinterpret_cast<MEASUREITEMSTRUCT*>(l));
        *r = TRUE;
    } else if constexpr (Msg == WM_DRAWITEM) {
        (s->*Member)(static_cast<int>(w), reinterpret_cast<DRAWITEMSTRUCT*>(l));
        *r = TRUE;
    } else if constexpr (Msg == WM_WINDOWPOSCHANGED || Msg == WM_WINDOWPOSCHANGING) {
        (s->*Member)(reinterpret_cast<WINDOWPOS*>(l));
    } else if constexpr (Msg == WM_SIZE) {
        (s->*Member)(static_cast<UINT>(w), static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    } else if constexpr (Msg == WM_MOVE) {
        (s->*Member)(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    } else if constexpr (Msg == WM_HSCROLL || Msg == WM_VSCROLL) {
        (s->*Member)(static_cast<UINT>(LOWORD(w)), static_cast<UINT>(HIWORD(w)), wnd(reinterpret_cast<HWND>(l)));
    } else if constexpr (Msg == WM_KEYDOWN || Msg == WM_KEYUP || Msg == WM_CHAR || Msg == WM_SYSKEYDOWN) {
        (s->*Member)(static_cast<UINT>(w), static_cast<UINT>(l & 0xFFFF), static_cast<UINT>((l >> 16) & 0xFFFF));
    } else if constexpr (Msg == WM_COPYDATA) {
        *r = (s->*Member)(wnd(reinterpret_cast<HWND>(w)), reinterpret_cast<COPYDATASTRUCT*>(l));
    } else if constexpr (Msg == WM_DEVICECHANGE) {
        *r = (s->*Member)(static_cast<UINT>(w), static_cast<DWORD_PTR>(l));
    } else if constexpr (Msg == WM_POWERBROADCAST) {
        *r = (s->*Member)(static_cast<UINT>(w), l);
    } else {
        static_assert(Msg == 0, "no cracker for this message: use OnMessage");
    }
    return true;
}

template <auto Member>
bool command(CCmdTarget* t, WPARAM, LPARAM, LRESULT*)
{
    (self<Member>(t)->*Member)();
    return true;
}
template <auto Member>
bool commandRange(CCmdTarget* t, WPARAM w, LPARAM, LRESULT*)
{
    (self<Member>(t)->*Member)(static_cast<UINT>(LOWORD(w)));
    return true;
}
template <auto Member>
bool notify(CCmdTarget* t, WPARAM, LPARAM l, LRESULT* r)
{
    (self<Member>(t)->*Member)(reinterpret_cast<NMHDR*>(l), r);
    return true;
}
template <auto Member>
bool notifyEx(CCmdTarget* t, WPARAM, LPARAM l, LRESULT* r)
{
    return (self<Member>(t)->*Member)(reinterpret_cast<NMHDR*>(l), r) != FALSE;
}
template <auto Member>
bool commandEx(CCmdTarget* t, WPARAM, LPARAM, LRESULT*)
{
    return (self<Member>(t)->*Member)() != FALSE;
}
template <auto Member>
bool message(CCmdTarget* t, WPARAM w, LPARAM l, LRESULT* r)
{
    *r = (self<Member>(t)->*Member)(w, l);
    return true;
}
template <auto Member>
bool threadMessage(CCmdTarget* t, WPARAM w, LPARAM l, LRESULT*)
{
    (self<Member>(t)->*Member)(w, l);
    return true;
}
template <auto Member>
bool ctlColorReflect(CCmdTarget* t, WPARAM w, LPARAM, LRESULT* r)
{
    HBRUSH brush = (self<Member>(t)->*Member)(dc(reinterpret_cast<HDC>(w)), currentMessage() - WM_CTLCOLORMSGBOX);
    *r = reinterpret_cast<LRESULT>(brush);
    return brush != nullptr;  // no brush: the parent colours it
}

}  // namespace detail

// A window message with the class library's cracked arguments (WM_CREATE, WM_TIMER, WM_PAINT, ...;
// afx::WM_CTLCOLOR for every WM_CTLCOLOR*).
template <UINT Msg, auto Member>
constexpr MessageEntry On() { return {Msg, 0, 0, 0, EntryKind::Message, &detail::crack<Msg, Member>}; }
// Any message as LRESULT f(WPARAM, LPARAM): user, application and registered messages.
template <auto Member>
constexpr MessageEntry OnMessage(UINT message) { return {message, 0, 0, 0, EntryKind::Message, &detail::message<Member>}; }
// void f() for a command or a control notification (BN_CLICKED is 0, so a button's click is a command).
template <auto Member>
constexpr MessageEntry OnCommand(UINT id) { return {WM_COMMAND, 0, id, id, EntryKind::Command, &detail::command<Member>}; }
template <auto Member>
constexpr MessageEntry OnControl(UINT code, UINT id) { return {WM_COMMAND, code, id, id, EntryKind::Command, &detail::command<Member>}; }
// void f(UINT id) for the commands first..last.
template <auto Member>
constexpr MessageEntry OnCommandRange(UINT first, UINT last)
{
    return {WM_COMMAND, 0, first, last, EntryKind::Command, &detail::commandRange<Member>};
}
// void f(NMHDR*, LRESULT*) for WM_NOTIFY of one control and code.
template <auto Member>
constexpr MessageEntry OnNotify(UINT id, UINT code) { return {WM_NOTIFY, code, id, id, EntryKind::Notify, &detail::notify<Member>}; }
// Reflected to the control itself: void f() / BOOL f() for its WM_COMMAND notifications, and
// void f(NMHDR*, LRESULT*) / BOOL f(NMHDR*, LRESULT*) for its WM_NOTIFY codes.
template <auto Member>
constexpr MessageEntry OnControlReflect(UINT code) { return {WM_COMMAND, code, 0, 0, EntryKind::Reflect, &detail::command<Member>}; }
template <auto Member>
constexpr MessageEntry OnControlReflectEx(UINT code) { return {WM_COMMAND, code, 0, 0, EntryKind::ReflectEx, &detail::commandEx<Member>}; }
template <auto Member>
constexpr MessageEntry OnNotifyReflect(UINT code) { return {WM_NOTIFY, code, 0, 0, EntryKind::NotifyReflect, &detail::notify<Member>}; }
template <auto Member>
constexpr MessageEntry OnNotifyReflectEx(UINT code) { return {WM_NOTIFY, code, 0, 0, EntryKind::NotifyReflectEx, &detail::notifyEx<Member>}; }
// HBRUSH f(CDC*, UINT) when the control is about to be painted; a null brush leaves it to the parent.
template <auto Member>
constexpr MessageEntry OnCtlColorReflect() { return {WM_CTLCOLOR, 0, 0, 0, EntryKind::CtlColorReflect, &detail::ctlColorReflect<Member>}; }
// void f(WPARAM, LPARAM) for a message posted to a CWinThread.
template <auto Member>
constexpr MessageEntry OnThreadMessage(UINT message) { return {message, 0, 0, 0, EntryKind::ThreadMessage, &detail::threadMessage<Member>}; }

}  // namespace afx

// The root of every message map.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    static const afx::MessageMap* GetThisMessageMap();
    virtual const afx::MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    // The first entry of the most derived table that matches, or null.
    const afx::MessageEntry* FindEntry(afx::EntryKind kind, UINT message, UINT code = 0, UINT id = 0) const;
};
