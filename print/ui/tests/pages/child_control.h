// The page tests' child controls: a control of a class, with an id and style, on a test page.
#pragma once

#include <cstdint>

#include "ui/window.h"

namespace driverui::testing {

// A visible child of `parent`, 100 × 100 at its corner.
inline HWND childControl(HWND parent, const char16_t* cls, int id, DWORD style)
{
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

}  // namespace driverui::testing
