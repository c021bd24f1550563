// "user32.dll", "comctl32.dll", "riched20.dll" and "msftedit.dll" as built-in system modules: a
// program that loads one by name and binds a function (ChangeWindowMessageFilter, InitCommonControlsEx)
// gets the window system's own. Loading a rich-edit module is how programs make sure its classes
// exist; here they always do.
#include "base/message_box.h"
#include "gdi/gdi.h"
#include "module/builtin.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/hooks.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"

namespace ps::ui::detail {

namespace {

using ps::module::BuiltinExport;

// Publishes the window system's functions under Windows module names, so that a program looking
// one up by name at run time reaches the implementation linked into the process. entry turns a
// function of whatever signature into a FARPROC, the macro pairs that address with the function's
// name, and two constant tables collect the pairs per module. The initialiser of kAdded then hands
// the tables to the module registry during static initialisation, so no explicit set-up call is
// needed. Two further modules are registered by name alone.
template <class F>
FARPROC entry(F* function)
{
    // Through a data pointer: the caller casts back to the real type, as with any GetProcAddress result.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

// The string and the address come from the same token, so they cannot drift apart:
// PS_EXPORT_ENTRY(GetDC) becomes {"GetDC", entry(&GetDC)}. The name must refer to a single
// function, because an overloaded one would leave the compiler unable to deduce F.
#define PS_EXPORT_ENTRY(name) {#name, entry(&name)}

// What a lookup in user32.dll can find. The names are the real exported ones, so text functions
// carry their W suffix: SendMessageW is listed and a plain SendMessage is not. A function added
// here must be declared by one of the included headers. The rows stand in name order but those of
// kComctl32 do not, so order is no rule that both tables keep.
const BuiltinExport kUser32[] = {
    PS_EXPORT_ENTRY(AdjustWindowRect), PS_EXPORT_ENTRY(AdjustWindowRectEx), PS_EXPORT_ENTRY(AppendMenuW),
    PS_EXPORT_ENTRY(BeginPaint), PS_EXPORT_ENTRY(BringWindowToTop), PS_EXPORT_ENTRY(CallNextHookEx),
    PS_EXPORT_ENTRY(CallWindowProcW), PS_EXPORT_ENTRY(ChangeWindowMessageFilter),
    PS_EXPORT_ENTRY(ChangeWindowMessageFilterEx), PS_EXPORT_ENTRY(CheckDlgButton), PS_EXPORT_ENTRY(CheckMenuItem),
    PS_EXPORT_ENTRY(CheckRadioButton), PS_EXPORT_ENTRY(ChildWindowFromPoint), PS_EXPORT_ENTRY(ClientToScreen),
    PS_EXPORT_ENTRY(CopyRect), PS_EXPORT_ENTRY(CreateDialogIndirectParamW), PS_EXPORT_ENTRY(CreateDialogParamW),
    PS_EXPORT_ENTRY(CreateMenu), PS_EXPORT_ENTRY(CreatePopupMenu), PS_EXPORT_ENTRY(CreateWindowExW),
    PS_EXPORT_ENTRY(DefDlgProcW), PS_EXPORT_ENTRY(DefWindowProcW), PS_EXPORT_ENTRY(DeleteMenu),
    PS_EXPORT_ENTRY(DestroyCursor), PS_EXPORT_ENTRY(DestroyIcon), PS_EXPORT_ENTRY(DestroyMenu),
    PS_EXPORT_ENTRY(DestroyWindow), PS_EXPORT_ENTRY(DispatchMessageW), PS_EXPORT_ENTRY(DrawEdge),
    PS_EXPORT_ENTRY(DrawFocusRect), PS_EXPORT_ENTRY(DrawIcon), PS_EXPORT_ENTRY(DrawIconEx),
    PS_EXPORT_ENTRY(DrawTextW), PS_EXPORT_ENTRY(EnableMenuItem), PS_EXPORT_ENTRY(EnableWindow),
    PS_EXPORT_ENTRY(EndDialog), PS_EXPORT_ENTRY(EndPaint), PS_EXPORT_ENTRY(EnumChildWindows),
    PS_EXPORT_ENTRY(EnumThreadWindows), PS_EXPORT_ENTRY(EnumWindows), PS_EXPORT_ENTRY(EqualRect),
    PS_EXPORT_ENTRY(FillRect), PS_EXPORT_ENTRY(FindWindowExW), PS_EXPORT_ENTRY(FindWindowW),
    PS_EXPORT_ENTRY(FrameRect), PS_EXPORT_ENTRY(GetActiveWindow), PS_EXPORT_ENTRY(GetAncestor),
    PS_EXPORT_ENTRY(GetAsyncKeyState), PS_EXPORT_ENTRY(GetCapture), PS_EXPORT_ENTRY(GetClassInfoExW),
    PS_EXPORT_ENTRY(GetClassInfoW), PS_EXPORT_ENTRY(GetClassLongPtrW), PS_EXPORT_ENTRY(GetClassNameW),
    PS_EXPORT_ENTRY(GetClientRect), PS_EXPORT_ENTRY(GetCursor), PS_EXPORT_ENTRY(GetCursorPos), PS_EXPORT_ENTRY(GetDC),
    PS_EXPORT_ENTRY(GetDesktopWindow), PS_EXPORT_ENTRY(GetDialogBaseUnits), PS_EXPORT_ENTRY(GetDlgCtrlID),
    PS_EXPORT_ENTRY(GetDlgItem), PS_EXPORT_ENTRY(GetDlgItemInt), PS_EXPORT_ENTRY(GetDlgItemTextW),
    PS_EXPORT_ENTRY(GetFocus), PS_EXPORT_ENTRY(GetForegroundWindow), PS_EXPORT_ENTRY(GetKeyState),
    PS_EXPORT_ENTRY(GetLastActivePopup), PS_EXPORT_ENTRY(GetMenuState), PS_EXPORT_ENTRY(GetMessagePos),
    PS_EXPORT_ENTRY(GetMessageTime), PS_EXPORT_ENTRY(GetMessageW), PS_EXPORT_ENTRY(GetNextDlgGroupItem),
    PS_EXPORT_ENTRY(GetNextDlgTabItem), PS_EXPORT_ENTRY(GetParent), PS_EXPORT_ENTRY(GetSysColor),
    PS_EXPORT_ENTRY(GetSysColorBrush), PS_EXPORT_ENTRY(GetSystemMenu), PS_EXPORT_ENTRY(GetSystemMetrics),
    PS_EXPORT_ENTRY(GetUpdateRect), PS_EXPORT_ENTRY(GetWindow), PS_EXPORT_ENTRY(GetWindowDC),
    PS_EXPORT_ENTRY(GetWindowLongPtrW), PS_EXPORT_ENTRY(GetWindowLongW), PS_EXPORT_ENTRY(GetWindowPlacement),
    PS_EXPORT_ENTRY(GetWindowRect), PS_EXPORT_ENTRY(GetWindowTextLengthW), PS_EXPORT_ENTRY(GetWindowTextW),
    PS_EXPORT_ENTRY(GetWindowThreadProcessId), PS_EXPORT_ENTRY(InflateRect), PS_EXPORT_ENTRY(InsertMenuW),
    PS_EXPORT_ENTRY(IntersectRect), PS_EXPORT_ENTRY(InvalidateRect), PS_EXPORT_ENTRY(InvalidateRgn),
    PS_EXPORT_ENTRY(IsChild), PS_EXPORT_ENTRY(IsDialogMessageW), PS_EXPORT_ENTRY(IsDlgButtonChecked),
    PS_EXPORT_ENTRY(IsIconic), PS_EXPORT_ENTRY(IsRectEmpty), PS_EXPORT_ENTRY(IsWindow),
    PS_EXPORT_ENTRY(IsWindowEnabled), PS_EXPORT_ENTRY(IsWindowVisible), PS_EXPORT_ENTRY(KillTimer),
    PS_EXPORT_ENTRY(LoadBitmapW), PS_EXPORT_ENTRY(LoadCursorW), PS_EXPORT_ENTRY(LoadIconW),
    PS_EXPORT_ENTRY(LoadStringW), PS_EXPORT_ENTRY(MapDialogRect), PS_EXPORT_ENTRY(MapWindowPoints),
    PS_EXPORT_ENTRY(MessageBeep), PS_EXPORT_ENTRY(MessageBoxW), PS_EXPORT_ENTRY(MoveWindow),
    PS_EXPORT_ENTRY(MsgWaitForMultipleObjects), PS_EXPORT_ENTRY(MsgWaitForMultipleObjectsEx),
    PS_EXPORT_ENTRY(OffsetRect), PS_EXPORT_ENTRY(PeekMessageW), PS_EXPORT_ENTRY(PostMessageW),
    PS_EXPORT_ENTRY(PostQuitMessage), PS_EXPORT_ENTRY(PostThreadMessageW), PS_EXPORT_ENTRY(PtInRect),
    PS_EXPORT_ENTRY(RedrawWindow), PS_EXPORT_ENTRY(RegisterClassExW), PS_EXPORT_ENTRY(RegisterClassW),
    PS_EXPORT_ENTRY(RegisterWindowMessageW), PS_EXPORT_ENTRY(ReleaseCapture), PS_EXPORT_ENTRY(ReleaseDC),
    PS_EXPORT_ENTRY(ScreenToClient), PS_EXPORT_ENTRY(SendDlgItemMessageW), PS_EXPORT_ENTRY(SendMessageTimeoutW),
    PS_EXPORT_ENTRY(SendMessageW), PS_EXPORT_ENTRY(SendNotifyMessageW), PS_EXPORT_ENTRY(SetActiveWindow),
    PS_EXPORT_ENTRY(SetCapture), PS_EXPORT_ENTRY(SetClassLongPtrW), PS_EXPORT_ENTRY(SetCursor),
    PS_EXPORT_ENTRY(SetCursorPos), PS_EXPORT_ENTRY(SetDlgItemInt), PS_EXPORT_ENTRY(SetDlgItemTextW),
    PS_EXPORT_ENTRY(SetFocus), PS_EXPORT_ENTRY(SetForegroundWindow), PS_EXPORT_ENTRY(SetParent),
    PS_EXPORT_ENTRY(SetRect), PS_EXPORT_ENTRY(SetRectEmpty), PS_EXPORT_ENTRY(SetTimer),
    PS_EXPORT_ENTRY(SetWindowLongPtrW), PS_EXPORT_ENTRY(SetWindowLongW), PS_EXPORT_ENTRY(SetWindowPlacement),
    PS_EXPORT_ENTRY(SetWindowPos), PS_EXPORT_ENTRY(SetWindowTextW), PS_EXPORT_ENTRY(SetWindowsHookExW),
    PS_EXPORT_ENTRY(ShowWindow), PS_EXPORT_ENTRY(SystemParametersInfoW), PS_EXPORT_ENTRY(TrackMouseEvent),
    PS_EXPORT_ENTRY(TranslateMessage), PS_EXPORT_ENTRY(UnhookWindowsHookEx), PS_EXPORT_ENTRY(UnionRect),
    PS_EXPORT_ENTRY(UnregisterClassW), PS_EXPORT_ENTRY(UpdateWindow), PS_EXPORT_ENTRY(ValidateRect),
    PS_EXPORT_ENTRY(WaitMessage), PS_EXPORT_ENTRY(WindowFromPoint),
};

// _TrackMouseEvent is the name comctl32 uses for mouse tracking, beside TrackMouseEvent in the
// user32 table; each module answers to its own spelling. The property sheet functions belong here
// too, as on Windows.
const BuiltinExport kComctl32[] = {
    PS_EXPORT_ENTRY(InitCommonControls), PS_EXPORT_ENTRY(InitCommonControlsEx), PS_EXPORT_ENTRY(_TrackMouseEvent),
    PS_EXPORT_ENTRY(PropertySheetW), PS_EXPORT_ENTRY(CreatePropertySheetPageW), PS_EXPORT_ENTRY(DestroyPropertySheetPage),
};

#undef PS_EXPORT_ENTRY

// The lambda runs for its side effect; the true it returns only gives the constant something to
// hold. It must stay below both tables: entry uses reinterpret_cast, so their contents may be
// filled in at run time, and objects within one source file are initialised from top to bottom.
// Placed above them, it could register tables that are not filled yet.
const bool kAdded = [] {
    // std::size counts the rows of the array itself, so a new row needs no count to be changed.
    // The tables have static storage, so a pointer to them stays valid while the program runs.
    ps::module::addBuiltinModule(u"user32.dll", kUser32, std::size(kUser32));
    ps::module::addBuiltinModule(u"comctl32.dll", kComctl32, std::size(kComctl32));
    // A null table with a count of 0 registers the name with no functions to bind. The classes
    // programs expect from these two modules, RichEdit20W and RICHEDIT50W, come from
    // systemClassTable instead.
    ps::module::addBuiltinModule(u"riched20.dll", nullptr, 0);
    ps::module::addBuiltinModule(u"msftedit.dll", nullptr, 0);
    return true;
}();

}  // namespace

}  // namespace ps::ui::detail
