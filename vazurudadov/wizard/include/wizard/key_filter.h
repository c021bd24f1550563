// The key filter every setup dialog applies before its messages are dispatched: Enter, Escape, Space
// and Alt+F4 do nothing, so no page ends or changes by the keyboard alone.
#pragma once

#include <array>
#include <span>

#include "base/types.h"
#include "ui/winuser.h"

namespace wizard {

// Extra virtual keys a page swallows besides the shared ones: "P" and the arrows on the more-methods
// page, the arrows on the USB-only page.
inline constexpr std::array<WPARAM, 5> kMoreMethodsKeys{0x50, 0x25, 0x26, 0x27, 0x28};
inline constexpr std::array<WPARAM, 4> kUsbOnlyKeys{0x25, 0x26, 0x27, 0x28};

// True when the message is to be swallowed. Swallowed: a key-down of Enter, Escape or Space; any
// message whose lParam is 0x2000; a key message (down or up, plain or system) whose key is F4
// (0x73), Space (0x20), numpad minus (0x6D), Insert (0x2D), Ctrl+Break (3) or one of `extra`. Typed
// characters (WM_CHAR) are never swallowed. While an edit control has the focus (`editFocused`),
// Space, numpad minus and "P" reach it.
bool IsSwallowedKey(const MSG& msg, std::span<const WPARAM> extra, bool editFocused);

// True when the window with the focus is an edit control (or a combo box's edit field).
bool EditHasFocus();

}  // namespace wizard
