// The predefined window classes (dialogs and controls), registered in every process on first use.
#pragma once

#include <span>

#include "window_state.h"

namespace ps::ui::detail {

struct SystemClass {
    const char16_t* name;
    WNDPROC proc;
    UINT style;
    int windowExtra;
    HBRUSH background;  // COLOR_x + 1 or null
};

// The core's own predefined classes, one row each (system_class_table.cpp).
std::vector<SystemClass> systemClassTable();

// Adds the predefined classes of a window library (the common controls, rich edit), called once when
// the library is loaded. Rows added after the first use are registered at once.
void addSystemClasses(std::span<const SystemClass> rows);

// Registers the predefined classes once. Call with the lock held.
void ensureSystemClasses();

// A class by name or atom (predefined ones included), or null. Call with the lock held.
std::shared_ptr<WindowClass> findClass(LPCWSTR name);

// Adds a class; 0 with the last error set (ERROR_CLASS_ALREADY_EXISTS). Call with the lock held.
ATOM registerClass(WindowClass cls);

}  // namespace ps::ui::detail
