// Menus: the system menu of each window, with the calls that change and read its items.
#pragma once

#include "base/types.h"

inline constexpr UINT MF_BYCOMMAND = 0x00000000;
inline constexpr UINT MF_BYPOSITION = 0x00000400;
inline constexpr UINT MF_ENABLED = 0x00000000;
inline constexpr UINT MF_GRAYED = 0x00000001;
inline constexpr UINT MF_DISABLED = 0x00000002;
inline constexpr UINT MF_STRING = 0x00000000;
inline constexpr UINT MF_CHECKED = 0x00000008;
inline constexpr UINT MF_UNCHECKED = 0x00000000;
inline constexpr UINT MF_POPUP = 0x00000010;
inline constexpr UINT MF_SEPARATOR = 0x00000800;

extern "C" {
// The window's system menu (Restore, Move, Size, Minimize, Maximize, a separator, Close); `revert`
// puts back the default one and returns null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// The previous state (MF_GRAYED, MF_DISABLED), or -1 when the item does not exist.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // (UINT)-1 for no such item
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
HMENU CreatePopupMenu();
HMENU CreateMenu();
BOOL DestroyMenu(HMENU menu);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT check);
}

namespace ps::ui {

// Whether a system command is offered: its item in the window's system menu is neither greyed nor
// disabled (a window that never asked for its system menu offers every command).
bool systemCommandEnabled(HWND hwnd, UINT command);

}  // namespace ps::ui
