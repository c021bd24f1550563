// The key filter every setup dialog applies before its messages are dispatched: Enter, Escape, Space
// and Alt+F4 do nothing, so no page ends or changes by the keyboard alone.
#pragma once

#include <array>
#include <span>

#include "base/types.h"
#include "ui/winuser.h"

namespace wizard {

// The keys (wParam of a key message) a dialog swallows: the shared set, and the pages' own sets.
inline constexpr std::array<WPARAM, 5> kSetupKeys{0x73, 0x20, 0x6D, 0x2D, 3};
inline constexpr std::array<WPARAM, 10> kMoreMethodsKeys{0x73, 0x20, 0x6D, 0x2D, 3, 0x50, 0x25, 0x26, 0x27, 0x28};
inline constexpr std::array<WPARAM, 9> kUsbOnlyKeys{0x73, 0x20, 0x6D, 0x2D, 3, 0x25, 0x26, 0x27, 0x28};
inline constexpr std::array<WPARAM, 6> kAddressPageKeys{0x20, 3, 0x25, 0x26, 0x27, 0x28};

// True when the message is to be swallowed: a key-down of Enter, Escape or Space; any message whose
// lParam is 0x2000; a key message (down or up, plain or system) whose key is one of `keys`
// (F4 with Alt among them: Alt+F4 does nothing). Typed characters (WM_CHAR) are never swallowed by
// their code. While an edit control has the focus (`editFocused`), Space, numpad minus and "P" reach it.
bool IsSwallowedKey(const MSG& msg, std::span<const WPARAM> keys, bool editFocused);

// True when the window with the focus is an edit control (or a combo box's edit field).
bool EditHasFocus();

}  // namespace wizard
