// "user32.dll" as a built-in system module: a program that loads it by name and binds a function
// (ChangeWindowMessageFilter) gets the window core's own.
#include "base/message_box.h"
#include "gdi/gdi.h"
#include "module/builtin.h"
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
#include "ui/window.h"

namespace ps::ui::detail {

namespace {

using ps::module::BuiltinExport;

// Publishes the window core's functions under the module name user32.dll, so that code binding
// them by name reaches the same functions as code linked directly. The table pairs names with
// functions through PS_BUILTIN_EXPORT, and the initialiser of kAdded hands it to the module
// registry while static objects are being set up. No other code here runs, so a function becomes
// available by name through its row alone. Functions that take text are listed under their wide
// names, ending in W. CreateWindowW has no row, since the Windows headers make it a macro over
// CreateWindowExW. The rows are only roughly alphabetical: AnimateWindow stands between two
// AdjustWindowRect entries.
const BuiltinExport kUser32[] = {
    PS_BUILTIN_EXPORT(AdjustWindowRect), PS_BUILTIN_EXPORT(AnimateWindow), PS_BUILTIN_EXPORT(AdjustWindowRectEx), PS_BUILTIN_EXPORT(AppendMenuW),
    PS_BUILTIN_EXPORT(BeginPaint), PS_BUILTIN_EXPORT(BringWindowToTop), PS_BUILTIN_EXPORT(CallNextHookEx),
    PS_BUILTIN_EXPORT(CallWindowProcW), PS_BUILTIN_EXPORT(ChangeWindowMessageFilter),
    PS_BUILTIN_EXPORT(ChangeWindowMessageFilterEx), PS_BUILTIN_EXPORT(CheckDlgButton),
    PS_BUILTIN_EXPORT(CheckMenuItem), PS_BUILTIN_EXPORT(CheckRadioButton), PS_BUILTIN_EXPORT(ChildWindowFromPoint),
    PS_BUILTIN_EXPORT(ClientToScreen), PS_BUILTIN_EXPORT(CopyRect), PS_BUILTIN_EXPORT(CreateDialogIndirectParamW),
    PS_BUILTIN_EXPORT(CreateDialogParamW), PS_BUILTIN_EXPORT(CreateMenu), PS_BUILTIN_EXPORT(CreatePopupMenu),
    PS_BUILTIN_EXPORT(CreateWindowExW), PS_BUILTIN_EXPORT(DefDlgProcW), PS_BUILTIN_EXPORT(DefWindowProcW),
    PS_BUILTIN_EXPORT(DeleteMenu), PS_BUILTIN_EXPORT(DestroyCursor), PS_BUILTIN_EXPORT(DestroyIcon),
    PS_BUILTIN_EXPORT(DestroyMenu), PS_BUILTIN_EXPORT(DestroyWindow), PS_BUILTIN_EXPORT(DispatchMessageW),
    PS_BUILTIN_EXPORT(DrawEdge), PS_BUILTIN_EXPORT(DrawFocusRect), PS_BUILTIN_EXPORT(DrawIcon),
    PS_BUILTIN_EXPORT(DrawIconEx), PS_BUILTIN_EXPORT(DrawTextW), PS_BUILTIN_EXPORT(EnableMenuItem),
    PS_BUILTIN_EXPORT(EnableWindow), PS_BUILTIN_EXPORT(EndDialog), PS_BUILTIN_EXPORT(EndPaint),
    PS_BUILTIN_EXPORT(EnumChildWindows), PS_BUILTIN_EXPORT(EnumThreadWindows), PS_BUILTIN_EXPORT(EnumWindows),
    PS_BUILTIN_EXPORT(EqualRect), PS_BUILTIN_EXPORT(FillRect), PS_BUILTIN_EXPORT(FindWindowExW),
    PS_BUILTIN_EXPORT(FindWindowW), PS_BUILTIN_EXPORT(FrameRect), PS_BUILTIN_EXPORT(GetActiveWindow),
    PS_BUILTIN_EXPORT(GetAncestor), PS_BUILTIN_EXPORT(GetAsyncKeyState), PS_BUILTIN_EXPORT(GetCapture),
    PS_BUILTIN_EXPORT(GetClassInfoExW), PS_BUILTIN_EXPORT(GetClassInfoW), PS_BUILTIN_EXPORT(GetClassLongPtrW),
    PS_BUILTIN_EXPORT(GetClassNameW), PS_BUILTIN_EXPORT(GetClientRect), PS_BUILTIN_EXPORT(GetCursor),
    PS_BUILTIN_EXPORT(GetCursorPos), PS_BUILTIN_EXPORT(GetDC), PS_BUILTIN_EXPORT(GetDesktopWindow),
    PS_BUILTIN_EXPORT(GetDialogBaseUnits), PS_BUILTIN_EXPORT(GetDlgCtrlID), PS_BUILTIN_EXPORT(GetDlgItem),
    PS_BUILTIN_EXPORT(GetDlgItemInt), PS_BUILTIN_EXPORT(GetDlgItemTextW), PS_BUILTIN_EXPORT(GetFocus),
    PS_BUILTIN_EXPORT(GetForegroundWindow), PS_BUILTIN_EXPORT(GetKeyState), PS_BUILTIN_EXPORT(GetLastActivePopup),
    PS_BUILTIN_EXPORT(GetMenuState), PS_BUILTIN_EXPORT(GetMessagePos), PS_BUILTIN_EXPORT(GetMessageTime),
    PS_BUILTIN_EXPORT(GetMessageW), PS_BUILTIN_EXPORT(GetNextDlgGroupItem), PS_BUILTIN_EXPORT(GetNextDlgTabItem),
    PS_BUILTIN_EXPORT(GetParent), PS_BUILTIN_EXPORT(GetSysColor), PS_BUILTIN_EXPORT(GetSysColorBrush),
    PS_BUILTIN_EXPORT(GetSystemMenu), PS_BUILTIN_EXPORT(GetSystemMetrics), PS_BUILTIN_EXPORT(GetUpdateRect),
    PS_BUILTIN_EXPORT(GetWindow), PS_BUILTIN_EXPORT(GetWindowDC), PS_BUILTIN_EXPORT(GetWindowLongPtrW),
    PS_BUILTIN_EXPORT(GetWindowLongW), PS_BUILTIN_EXPORT(GetWindowPlacement), PS_BUILTIN_EXPORT(GetWindowRect),
    PS_BUILTIN_EXPORT(GetWindowTextLengthW), PS_BUILTIN_EXPORT(GetWindowTextW),
    PS_BUILTIN_EXPORT(GetWindowThreadProcessId), PS_BUILTIN_EXPORT(InflateRect), PS_BUILTIN_EXPORT(InsertMenuW),
    PS_BUILTIN_EXPORT(IntersectRect), PS_BUILTIN_EXPORT(InvalidateRect), PS_BUILTIN_EXPORT(InvalidateRgn),
    PS_BUILTIN_EXPORT(IsChild), PS_BUILTIN_EXPORT(IsDialogMessageW), PS_BUILTIN_EXPORT(IsDlgButtonChecked),
    PS_BUILTIN_EXPORT(IsIconic), PS_BUILTIN_EXPORT(IsRectEmpty), PS_BUILTIN_EXPORT(IsWindow),
    PS_BUILTIN_EXPORT(IsWindowEnabled), PS_BUILTIN_EXPORT(IsWindowVisible), PS_BUILTIN_EXPORT(KillTimer),
    PS_BUILTIN_EXPORT(LoadBitmapW), PS_BUILTIN_EXPORT(LoadCursorW), PS_BUILTIN_EXPORT(LoadIconW),
    PS_BUILTIN_EXPORT(LoadStringW), PS_BUILTIN_EXPORT(MapDialogRect), PS_BUILTIN_EXPORT(MapWindowPoints),
    PS_BUILTIN_EXPORT(MessageBeep), PS_BUILTIN_EXPORT(MessageBoxW), PS_BUILTIN_EXPORT(MoveWindow),
    PS_BUILTIN_EXPORT(MsgWaitForMultipleObjects), PS_BUILTIN_EXPORT(MsgWaitForMultipleObjectsEx),
    PS_BUILTIN_EXPORT(OffsetRect), PS_BUILTIN_EXPORT(PeekMessageW), PS_BUILTIN_EXPORT(PostMessageW),
    PS_BUILTIN_EXPORT(PostQuitMessage), PS_BUILTIN_EXPORT(PostThreadMessageW), PS_BUILTIN_EXPORT(PtInRect),
    PS_BUILTIN_EXPORT(RedrawWindow), PS_BUILTIN_EXPORT(RegisterClassExW), PS_BUILTIN_EXPORT(RegisterClassW),
    PS_BUILTIN_EXPORT(RegisterWindowMessageW), PS_BUILTIN_EXPORT(ReleaseCapture), PS_BUILTIN_EXPORT(ReleaseDC),
    PS_BUILTIN_EXPORT(ScreenToClient), PS_BUILTIN_EXPORT(SendDlgItemMessageW), PS_BUILTIN_EXPORT(SendMessageTimeoutW),
    PS_BUILTIN_EXPORT(SendMessageW), PS_BUILTIN_EXPORT(SendNotifyMessageW), PS_BUILTIN_EXPORT(SetActiveWindow),
    PS_BUILTIN_EXPORT(SetCapture), PS_BUILTIN_EXPORT(SetClassLongPtrW), PS_BUILTIN_EXPORT(SetCursor),
    PS_BUILTIN_EXPORT(SetCursorPos), PS_BUILTIN_EXPORT(SetDlgItemInt), PS_BUILTIN_EXPORT(SetDlgItemTextW),
    PS_BUILTIN_EXPORT(SetFocus), PS_BUILTIN_EXPORT(SetForegroundWindow), PS_BUILTIN_EXPORT(SetParent),
    PS_BUILTIN_EXPORT(SetRect), PS_BUILTIN_EXPORT(SetRectEmpty), PS_BUILTIN_EXPORT(SetTimer),
    PS_BUILTIN_EXPORT(SetWindowLongPtrW), PS_BUILTIN_EXPORT(SetWindowLongW), PS_BUILTIN_EXPORT(SetWindowPlacement),
    PS_BUILTIN_EXPORT(SetWindowPos), PS_BUILTIN_EXPORT(SetWindowTextW), PS_BUILTIN_EXPORT(SetWindowsHookExW),
    PS_BUILTIN_EXPORT(ShowWindow), PS_BUILTIN_EXPORT(SystemParametersInfoW), PS_BUILTIN_EXPORT(TrackMouseEvent),
    PS_BUILTIN_EXPORT(TranslateMessage), PS_BUILTIN_EXPORT(UnhookWindowsHookEx), PS_BUILTIN_EXPORT(UnionRect),
    PS_BUILTIN_EXPORT(UnregisterClassW), PS_BUILTIN_EXPORT(UpdateWindow), PS_BUILTIN_EXPORT(ValidateRect),
    PS_BUILTIN_EXPORT(WaitMessage), PS_BUILTIN_EXPORT(WindowFromPoint),
};

// The variable exists for the side effect of its initialiser: a call cannot stand alone at
// namespace scope, so a lambda makes it and returns a value to store. It runs during static
// initialisation, after kUser32, which is defined earlier in the same source file. The order
// relative to other source files is not fixed, so the registration must not depend on objects that
// those set up dynamically. If this object file is left out when linking from a static library,
// the module is not registered, as no other code refers to kAdded.
const bool kAdded = [] {
    // std::size counts the rows, so adding or removing an export needs no other edit. The table is
    // passed as a pointer and a count; it has static storage, so the pointer stays good after this
    // call returns.
    ps::module::addBuiltinModule(u"user32.dll", kUser32, std::size(kUser32));
    // The value carries no outcome: it is true whatever the call above did.
    return true;
}();

}  // namespace

}  // namespace ps::ui::detail
