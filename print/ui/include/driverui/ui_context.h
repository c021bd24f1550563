// UiContext: DriverUi's per-printer working context: the settings copy and its two part pointers, the
// field table, the sheet it serves, the queue's names and flags, the resource libraries and the device
// page's values.
#pragma once

#include <array>
#include <memory>

#include "base/types.h"
#include "driverui/device_settings.h"
#include "driverui/field_table.h"
#include "driverui/settings_record.h"

namespace driverui {

class UiResources;

struct UiContext {
    UiContext() : privatePart(&settings.dmPrivate), publicPart(&settings.dmPublic) {}
    // The two pointers aim into the context's own settings, so a context is never copied.
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    HANDLE sheet = nullptr;               // the common property sheet, for adding pages and notices
    void* propertyHeader = nullptr;       // the document property header of a document sheet
    XPSDEVMODE settings{};
    void* sheetFunction = nullptr;        // the sheet's service function
    OEMDEV* privatePart;
    DEVMODEW* publicPart;
    HANDLE printer = nullptr;
    std::array<OEMDEVFIELD, kOemDevFieldSlots> fieldTable{};
    LONG activePage = 0;                  // 1 general, 2 paper, 3 layout and quality, 4 watermark
    WCHAR driverName[MAX_PATH] = {};
    LONG committed = 0;                   // set by every commit; the pages clear it
    LONG deviceSheet = 0;                 // 1 for the device sheet, 0 for the document sheet
    LONG networkPrinter = 0;              // the queue is a network connection
    LONG noPermission = 0;                // opened without permission to change settings
    std::shared_ptr<const XPSDEVMODE> initialSettings;   // the record the sheet began with, under noPermission
    HMODULE resourceLibrary = nullptr;    // this context's reference to the UI resource library
    HMODULE bitmapLibrary = nullptr;      // the picture library
    std::shared_ptr<const UiResources> resources;  // the resource library's strings
    DeviceSettings deviceSettings{};
};

// A new context for the queue, with the queue's and then the caller's settings merged in; null when
// the queue cannot be read, its driver name is too long, or the picture library does not load.
std::unique_ptr<UiContext> GetUiContext(HANDLE printer, const DEVMODEW* callerDevMode);

// The fresh context's defaults: field table, public and private defaults for its driver name, the
// process-wide default copy, no custom papers.
void InitUiContextDefaults(UiContext& ctx);

// The process-wide copy of the first fresh context (the general page's defaults); null before one.
const UiContext* DefaultUiContext();

// Frees the context and its references to the resource libraries.
void ReleaseUiContext(std::unique_ptr<UiContext> ctx);

// The drivers whose names begin with this are colour printers; any other gets monochrome defaults.
inline constexpr char16_t kColourDriverPrefix[] = u"VEXO KRM";

}  // namespace driverui
