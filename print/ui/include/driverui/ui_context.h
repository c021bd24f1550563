// UiContext: DriverUi's per-printer working context, here the part the field access and the option
// model work on (the settings copy, its two part pointers, the field table and the active page).
#pragma once

#include <array>

#include "base/types.h"
#include "driverui/field_table.h"
#include "driverui/settings_record.h"

namespace driverui {

struct UiContext {
    UiContext() : privatePart(&settings.dmPrivate), publicPart(&settings.dmPublic) {}
    // The two pointers aim into the context's own settings, so a context is never copied.
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    XPSDEVMODE settings{};
    OEMDEV* privatePart;
    DEVMODEW* publicPart;
    std::array<OEMDEVFIELD, kOemDevFieldSlots> fieldTable{};
    LONG activePage = 0;          // 1 general, 2 paper, 3 layout and quality, 4 watermark
};

}  // namespace driverui
