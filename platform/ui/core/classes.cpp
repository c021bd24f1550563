// Window classes: registration, lookup by name or atom, class data.
#include <cstring>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "system_classes.h"
#include "window_state.h"

namespace ps::ui::detail {

// Keeps the table of window classes and answers the API calls that register, remove, look up and
// change them. The table is keyed by upper-cased name, so lookups ignore case; an atom is found by
// scanning the entries. The exported functions check their arguments, take the UI lock and then
// work on the shared table, and the two helpers expect that lock to be held already. Entries are
// shared pointers, so a class found here stays alive while the caller holds it, even after it
// leaves the table.
std::shared_ptr<WindowClass> findClass(LPCWSTR name)
{
    // Must come before the search, so that a built-in class is found even if nothing has been
    // registered yet.
    ensureSystemClasses();
    auto& s = state();
    if (!name) return nullptr;
    // A value that fits in 16 bits is an atom and not a pointer, so this test has to come before
    // the name is read as text.
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, cls] : s.classes)
            if (cls->atom == atom) return cls;
        return nullptr;
    }
    auto it = s.classes.find(ps::upperCase(wview(name)));
    return it == s.classes.end() ? nullptr : it->second;
}

// Takes the class by value and moves it into the table. All checks come before the atom is drawn,
// so a refused registration uses up no atom and leaves the table as it was.
ATOM registerClass(WindowClass cls)
{
    auto& s = state();
    std::u16string key = ps::upperCase(cls.name);
    if (key.empty()) return fail<ATOM>(0, ERROR_INVALID_PARAMETER);
    // The key is upper-cased, so "MyClass" and "MYCLASS" clash.
    if (s.classes.count(key)) return fail<ATOM>(0, ERROR_CLASS_ALREADY_EXISTS);
    if (cls.classExtra < 0 || cls.windowExtra < 0 || cls.classExtra > 40000 || cls.windowExtra > 40000)
        return fail<ATOM>(0, ERROR_INVALID_PARAMETER);
    cls.atom = s.nextAtom++;
    // The extra class bytes start as zero, and their number is the bound that GetClassLongPtrW and
    // SetClassLongPtrW check against.
    cls.extra.assign(static_cast<size_t>(cls.classExtra), 0);
    auto shared = std::make_shared<WindowClass>(std::move(cls));
    s.classes[key] = shared;
    return shared->atom;
}

}  // namespace ps::ui::detail

using namespace ps::ui::detail;

extern "C" ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    // The name must be real text: an atom in its place is refused, since the table needs a string
    // for its key.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName))
        return ps::fail<ATOM>(0, ERROR_INVALID_PARAMETER);
    WindowClass cls;
    // The name is copied, so the caller's string need not outlive the call.
    cls.name = ps::wview(wc->lpszClassName);
    cls.style = wc->style;
    cls.proc = wc->lpfnWndProc;
    cls.classExtra = wc->cbClsExtra;
    cls.windowExtra = wc->cbWndExtra;
    cls.instance = wc->hInstance;
    cls.icon = wc->hIcon;
    cls.smallIcon = wc->hIconSm;
    cls.cursor = wc->hCursor;
    cls.background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls.menuName = ps::wview(wc->lpszMenuName);
    Lock lock(uiLock());
    // The built-in classes go in first, so a new class that reuses one of their names is refused
    // as a duplicate.
    ensureSystemClasses();
    return registerClass(std::move(cls));
}

extern "C" ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) return ps::fail<ATOM>(0, ERROR_INVALID_PARAMETER);
    // Widens the older structure, with the right size filled in and no small icon, so both calls
    // share the same checks.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                   wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

extern "C" BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    Lock lock(uiLock());
    auto cls = findClass(className);
    // A built-in class cannot be removed and is reported as if it did not exist.
    if (!cls || cls->system) return ps::fail(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    if (cls->windows > 0) return ps::fail(FALSE, ERROR_CLASS_HAS_WINDOWS);
    // The local shared pointer keeps the class, and with it the name used here, alive through the
    // erase.
    state().classes.erase(ps::upperCase(cls->name));
    return TRUE;
}

extern "C" BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    if (!wc) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    auto cls = findClass(className);
    if (!cls) return ps::fail(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    // The name points at the registered class's own copy, which lives as long as the class.
    *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), cls->style, cls->proc, cls->classExtra, cls->windowExtra, cls->instance,
                      cls->icon, cls->cursor, cls->background, nullptr, cls->name.c_str(), cls->smallIcon};
    return cls->atom;
}

extern "C" BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc)
{
    if (!wc) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    WNDCLASSEXW ex{};
    // On failure the caller's structure is left untouched.
    if (!GetClassInfoExW(instance, className, &ex)) return FALSE;
    *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                    ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

extern "C" ULONG_PTR GetClassLongPtrW(HWND hwnd, int index)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<ULONG_PTR>(0, ERROR_INVALID_WINDOW_HANDLE);
    WindowClass& c = *w->cls;
    // Negative indexes name fixed fields; zero and above are byte offsets into the extra class
    // bytes.
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.smallIcon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.windowExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.classExtra);
    case GCW_ATOM: return c.atom;
    default:
        // The whole value must fit: with 16 extra bytes and an 8-byte value, offsets 0 to 8 work
        // and 9 is refused.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR value;
            // Copied bytewise because the offset need not be aligned for a pointer-sized value.
            std::memcpy(&value, c.extra.data() + index, sizeof value);
            return value;
        }
        return ps::fail<ULONG_PTR>(0, ERROR_INVALID_INDEX);
    }
}

extern "C" ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<ULONG_PTR>(0, ERROR_INVALID_WINDOW_HANDLE);
    // The change is made in the class object the window points to, not in the window itself.
    WindowClass& c = *w->cls;
    // Stores the new value in a handle or pointer field, converted to that field's type, and
    // returns the old one. The style is a plain integer, so it has its own case below.
    auto swap = [&](auto& field) {
        auto old = reinterpret_cast<ULONG_PTR>(field);
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
        return old;
    };
    switch (index) {
    case GCLP_HCURSOR: return swap(c.cursor);
    case GCLP_HICON: return swap(c.icon);
    case GCLP_HICONSM: return swap(c.smallIcon);
    case GCLP_HBRBACKGROUND: return swap(c.background);
    case GCLP_WNDPROC: return swap(c.proc);
    case GCL_STYLE: {
        ULONG_PTR old = c.style;
        c.style = static_cast<UINT>(value);
        return old;
    }
    // The module, atom and extra-size indexes have no case here. They are negative, so they fail
    // the offset test and end in ERROR_INVALID_INDEX, which keeps those fields read-only.
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR old;
            // The old value has to be read before the new one overwrites it.
            std::memcpy(&old, c.extra.data() + index, sizeof old);
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            return old;
        }
        return ps::fail<ULONG_PTR>(0, ERROR_INVALID_INDEX);
    }
}
