// Information icons beside unavailable options, and the tooltips that give the reasons.
#include <atomic>

#include "driverui/page_utilities.h"
#include "ui/message_queue.h"
#include "ui/common_controls.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Gives information icons to controls and creates the tooltips that go with them. Icon and tooltip
// both use the resource library of the dialog's context, or the process module when the context
// has none. The icon is loaded once and then shared by the dialogs of the process, while each call
// to CreateControlTooltip makes a new tooltip window. ResetTooltip works on a tooltip created
// earlier.
constexpr UINT kInfoIconId = 1077;
constexpr int kInfoIconSize = 18;
constexpr int kTipWidth = 300;
// A COLORREF holds blue, green and red from high to low byte, so this is red 0xFF, green 0xF6 and
// blue 0xD8.
constexpr COLORREF kTipBackground = 0xD8F6FF;   // light cream

// The handle is shared by controls of several dialogs, so no single dialog may destroy it.
std::atomic<HICON> infoIcon{nullptr};

HMODULE libraryOf(HWND dialog)
{
    const UiContext* ctx = ContextOfDialog(dialog);
    return ctx && ctx->resourceLibrary ? ctx->resourceLibrary : ProcessResourceModule();
}

// The process keeps the first icon that loads; a dialog without a library leaves the cache empty.
HICON informationIcon(HWND dialog)
{
    if (HICON icon = infoIcon.load()) return icon;
    HMODULE library = libraryOf(dialog);
    if (!library) return nullptr;
    auto icon = static_cast<HICON>(LoadImageW(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEW(kInfoIconId), IMAGE_ICON,
                                              kInfoIconSize, kInfoIconSize, 0));
    HICON none = nullptr;
    // If another thread stored its icon first, the failed exchange puts that handle into none, and
    // it is returned so that both threads use the same icon.
    if (icon && !infoIcon.compare_exchange_strong(none, icon)) return none;
    return icon;
}

}  // namespace

// The control receives its picture but ends up hidden; making it visible is a separate step for
// the page. Without an icon it is hidden all the same.
void ShowInfoIcon(HWND dialog, int controlId)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return;
    if (HICON icon = informationIcon(dialog)) SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    ShowWindow(control, SW_HIDE);
}

HWND CreateControlTooltip(HWND dialog, int controlId)
{
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    HWND control = GetDlgItem(dialog, controlId);
    auto instance = reinterpret_cast<HINSTANCE>(libraryOf(dialog));
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, instance, nullptr);
    if (!tip) return nullptr;
    SetWindowPos(tip, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is identified by a window handle, and the tooltip subclasses that window to see its
    // mouse messages, so the dialog need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = instance;
    // The text is not stored here. The tooltip asks the dialog for it with a notification whenever
    // it needs it, so the reason can change with the settings.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a maximum width also lets a long tip wrap over several lines.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
    SendMessageW(tip, TTM_SETTIPBKCOLOR, kTipBackground, 0);
    return tip;
}

// The tooltip is switched off and on again, but only while its control exists and is enabled;
// otherwise it is left alone.
void ResetTooltip(HWND dialog, HWND tooltip, int, SHORT controlId)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (!control || !IsWindowEnabled(control)) return;
    SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
    SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}

}  // namespace driverui
