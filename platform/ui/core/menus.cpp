// Menus as the window system keeps them: item lists behind menu handles, and each window's system menu.
#include "ui/menu.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "ui/messages.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Keeps menus as plain item lists in one table, looked up by handle, and gives a window its own
// system menu when first asked for. The exported functions take the window lock, resolve the
// handle with findMenu and the item with findItem, then read or change the item in place. The
// helpers take no lock themselves, so their callers must hold it for as long as they use the
// returned pointers. Nothing here draws; systemCommandEnabled lets other code ask whether a system
// command is greyed.
struct Item {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::u16string text;
};

struct Menu {
    std::vector<Item> items;
};

// Guarded by the window lock.
struct Menus {
    std::map<HMENU, Menu> menus;
    // Holds only handles; the items of a system menu are in `menus` like those of other menus.
    std::map<HWND, HMENU> systemMenus;
    uintptr_t next = 0x1000;
};

Menus& menus()
{
    // Never deleted, so the table still exists while static objects are destroyed at exit.
    static auto* m = new Menus;
    return *m;
}

HMENU newMenu()
{
    // Handles are numbers, not addresses: the first is 0x1004, the next 0x1008. A destroyed menu's
    // handle isn't given out again, so a stale one finds nothing.
    auto handle = reinterpret_cast<HMENU>(menus().next += 4);
    menus().menus[handle] = Menu{};
    return handle;
}

Menu* findMenu(HMENU menu)
{
    auto it = menus().menus.find(menu);
    return it == menus().menus.end() ? nullptr : &it->second;
}

// Takes `item` as an index with MF_BYPOSITION, otherwise as a command id. `index` is written only
// when an item is found. The pointer goes stale once items are inserted or erased.
Item* findItem(Menu& menu, UINT item, UINT flags, size_t* index = nullptr)
{
    if (flags & MF_BYPOSITION) {
        if (item >= menu.items.size()) return nullptr;
        if (index) *index = item;
        return &menu.items[item];
    }
    // Separators are passed over, as they often carry id 0 and would answer a search for command
    // 0. The first match wins if ids repeat.
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].id == item && !(menu.items[i].flags & MF_SEPARATOR)) {
            if (index) *index = i;
            return &menu.items[i];
        }
    return nullptr;
}

HMENU defaultSystemMenu()
{
    HMENU handle = newMenu();
    Menu& m = *findMenu(handle);
    // By position, the separator is item 5 and Close is item 6.
    m.items = {{0, SC_RESTORE, u"&Restore"}, {0, SC_MOVE, u"&Move"},         {0, SC_SIZE, u"&Size"},
               {0, SC_MINIMIZE, u"Mi&nimize"}, {0, SC_MAXIMIZE, u"Ma&ximize"}, {MF_SEPARATOR, 0, u""},
               {0, SC_CLOSE, u"&Close\tAlt+F4"}};
    return handle;
}

}  // namespace

namespace ps::ui {

// Answers true unless an item is found and is greyed or disabled. A window that never asked for
// its system menu therefore has all its commands enabled.
bool systemCommandEnabled(HWND hwnd, UINT command)
{
    Lock lock(uiLock());
    auto it = menus().systemMenus.find(hwnd);
    if (it == menus().systemMenus.end()) return true;
    Menu* m = findMenu(it->second);
    if (!m) return true;
    Item* item = findItem(*m, command, MF_BYCOMMAND);
    return !item || !(item->flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace ps::ui

extern "C" HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    Lock lock(uiLock());
    if (!find(hwnd)) return ps::fail<HMENU>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    auto& systemMenus = menus().systemMenus;
    auto it = systemMenus.find(hwnd);
    // Reverting drops the window's changed menu and returns null; the old handle is dead from then
    // on, and the next call without `revert` builds a fresh default.
    if (revert) {
        if (it != systemMenus.end()) {
            menus().menus.erase(it->second);
            systemMenus.erase(it);
        }
        return nullptr;
    }
    if (it != systemMenus.end()) return it->second;
    HMENU menu = defaultSystemMenu();
    systemMenus[hwnd] = menu;
    return menu;
}

// `enable` carries both the lookup mode for findItem and the new state. Returns the earlier grey
// and disabled bits, or -1 if there is no such item.
extern "C" DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    Item* it = m ? findItem(*m, item, enable) : nullptr;
    if (!it) return static_cast<DWORD>(-1);
    DWORD previous = it->flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so the old bits must be cleared first. A checked, greyed item (8 | 1) set
    // to MF_ENABLED becomes 8 and keeps its check mark.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

extern "C" UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    Item* it = m ? findItem(*m, item, flags) : nullptr;
    if (!it) return static_cast<UINT>(-1);
    return it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
}

extern "C" BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    if (!m) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // MF_BYPOSITION says how to read `position` and isn't a property of the item, so it isn't
    // stored.
    Item item{flags & ~MF_BYPOSITION, id, (flags & MF_SEPARATOR) || !text ? u"" : std::u16string(ps::wview(text))};
    size_t at = m->items.size();
    // The new item goes in front of the one found. In a menu of three, position 1 puts it at index
    // 1 and position 7 by position is cut to 3; an unknown command id also appends.
    if (position != static_cast<UINT>(-1)) {
        size_t index;
        if (findItem(*m, position, flags, &index)) at = index;
        else if (flags & MF_BYPOSITION) at = std::min<size_t>(position, m->items.size());
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return TRUE;
}

extern "C" BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    // -1 makes InsertMenuW skip the lookup and add at the end.
    return InsertMenuW(menu, static_cast<UINT>(-1), flags & ~MF_BYPOSITION, id, text);
}

extern "C" BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    size_t index;
    if (!m || !findItem(*m, position, flags, &index)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

// The two can be the same because DeleteMenu erases just the item and leaves other menus alone.
extern "C" BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return DeleteMenu(menu, position, flags); }

extern "C" int GetMenuItemCount(HMENU menu)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    return m ? static_cast<int>(m->items.size()) : ps::fail(-1, ERROR_INVALID_HANDLE);
}

extern "C" UINT GetMenuItemID(HMENU menu, int position)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    return static_cast<UINT>(m->items[static_cast<size_t>(position)].id);
}

extern "C" int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    Item* it = m ? findItem(*m, item, flags) : nullptr;
    if (!it) return 0;
    if (!buffer || size <= 0) return static_cast<int>(it->text.size());
    ps::copyTruncated(buffer, static_cast<size_t>(size), it->text);
    // `size` includes the terminator: ten characters into a buffer of 5 report 4. Without a buffer
    // the full length is returned, so callers can size one.
    return static_cast<int>(std::min<size_t>(it->text.size(), static_cast<size_t>(size) - 1));
}

extern "C" HMENU CreatePopupMenu()
{
    Lock lock(uiLock());
    return newMenu();
}

extern "C" HMENU CreateMenu() { return CreatePopupMenu(); }

extern "C" BOOL DestroyMenu(HMENU menu)
{
    Lock lock(uiLock());
    return menus().menus.erase(menu) ? TRUE : ps::fail(FALSE, ERROR_INVALID_HANDLE);
}

extern "C" BOOL CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Lock lock(uiLock());
    Menu* m = findMenu(menu);
    Item* it = m ? findItem(*m, item, check) : nullptr;
    if (!it) return static_cast<BOOL>(-1);
    BOOL previous = (it->flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    // MF_CHECKED or 0 as it was before; -1 above stands for no such item.
    return previous;
}
