// The item list a list box and a combo box share: texts with their item data, sorting, searching
// and one selection; drawing its rows; and the owner-drawn item height both ask their parent for.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "control_base.h"

namespace ps::ui::detail {

// A user's choice of item `wParam`, as the driver makes it (the drop-down list's click in one step).
UINT userSelectMessage();

struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
};

struct Items {
    std::vector<Item> items;
    int selected = -1;
    bool sorted = false;

    LRESULT add(std::u16string text, int at = -1)
    {
        if (sorted && at < 0) {
            auto it = std::upper_bound(items.begin(), items.end(), text,
                                       [](const std::u16string& t, const Item& i) { return ps::compareNoCase(t, i.text) < 0; });
            at = static_cast<int>(it - items.begin());
        } else if (at < 0 || at > static_cast<int>(items.size())) {
            at = static_cast<int>(items.size());
        }
        items.insert(items.begin() + at, Item{std::move(text), 0});
        if (selected >= at) ++selected;
        return at;
    }
    bool valid(WPARAM index) const { return index < items.size(); }
    // LB_GETTEXT and CB_GETLBTEXT: the item's text into the caller's buffer (which the platform
    // assumes large enough: the callers ask for the length first). -1 for no such item.
    LRESULT copyText(WPARAM index, LPARAM buffer) const
    {
        if (!valid(index) || !buffer) return -1;
        const std::u16string& text = items[index].text;
        std::copy(text.begin(), text.end(), reinterpret_cast<LPWSTR>(buffer));
        reinterpret_cast<LPWSTR>(buffer)[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    LRESULT textLength(WPARAM index) const { return valid(index) ? static_cast<LRESULT>(items[index].text.size()) : -1; }
    LRESULT data(WPARAM index) const { return valid(index) ? static_cast<LRESULT>(items[index].data) : -1; }
    bool setData(WPARAM index, LPARAM value)
    {
        if (!valid(index)) return false;
        items[index].data = static_cast<ULONG_PTR>(value);
        return true;
    }
    // Prefix match (or whole match) without regard to case, starting after `start` and wrapping.
    LRESULT find(WPARAM start, LPCWSTR text, bool exact) const
    {
        if (!text || items.empty()) return -1;
        std::u16string_view wanted(text);
        size_t first = start < items.size() ? start + 1 : 0;
        for (size_t n = 0; n < items.size(); ++n) {
            size_t i = (first + n) % items.size();
            std::u16string_view t = items[i].text;
            bool hit = exact ? ps::equalNoCase(t, wanted) : t.size() >= wanted.size() && ps::equalNoCase(t.substr(0, wanted.size()), wanted);
            if (hit) return static_cast<LRESULT>(i);
        }
        return -1;
    }
};

// The rows of `items` in `area`, `height` pixels each, the selection highlighted; with an owner-draw
// type (ODT_LISTBOX, ODT_COMBOBOX) the parent of `owner` draws each row on WM_DRAWITEM instead.
void paintItems(HDC dc, const Items& items, RECT area, int height, HWND owner, UINT ownerDrawType);

// WM_MEASUREITEM to the parent: an owner-drawn item's height; `height` stays when it answers 0.
inline void measureOwnerDrawn(HWND hwnd, UINT type, int& height)
{
    MEASUREITEMSTRUCT m{type, static_cast<UINT>(idOf(hwnd)), 0, 0, static_cast<UINT>(height), 0};
    SendMessageW(GetParent(hwnd), WM_MEASUREITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&m));
    if (m.itemHeight) height = static_cast<int>(m.itemHeight);
}

}  // namespace ps::ui::detail
