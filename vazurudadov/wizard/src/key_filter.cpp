/*
 * Decides which keyboard messages the wizard should swallow, leaving space, numeric minus and P to
 * a focused edit box.
 */
#include "wizard/key_filter.h"

#include <algorithm>
#include <string>

namespace wizard {

namespace {

bool isKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool typesIntoEdit(WPARAM key) { return key == 0x20 || key == 0x6D || key == 0x50; }

}  // namespace

bool IsSwallowedKey(const MSG& msg, std::span<const WPARAM> keys, bool editFocused)
{
    // Tested before the message type, so it applies to other messages too.
    if (msg.lParam == 0x2000) return true;
    if (!isKeyMessage(msg.message)) return false;
    const WPARAM key = msg.wParam;
    if (editFocused && typesIntoEdit(key)) return false;
    // Enter, Escape and space are swallowed on key down even when the caller's list lacks them.
    if (msg.message == WM_KEYDOWN && (key == 0x0D || key == 0x1B || key == 0x20)) return true;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool EditHasFocus()
{
    HWND focus = GetFocus();
    if (!focus) return false;
    WCHAR name[32] = {};
    GetClassNameW(focus, name, 32);
    return std::u16string_view(name) == u"Edit";
}

}  // namespace wizard
