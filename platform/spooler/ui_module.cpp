// The spooler's calls into a queue's printer-driver UI module: document properties, device
// capabilities and the printer events, each with the module loaded by name for the call.
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "gdi/devmode.h"
#include "module/library.h"
#include "spool/compstui.h"
#include "spool/ui_module.h"
#include "spool/winddiui.h"
#include "spool/winspool.h"
#include "ui_module.h"

namespace ps::spool {

UiModule::UiModule(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (driver->pConfigFile && *driver->pConfigFile) module_ = LoadLibraryW(driver->pConfigFile);
}

UiModule::~UiModule()
{
    if (module_) FreeLibrary(module_);
}

namespace {

using DrvDocumentPropertySheetsFn = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
using DrvDeviceCapabilitiesFn = DWORD (*)(HANDLE, LPWSTR, WORD, LPVOID, DEVMODEW*);
using DrvPrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
using CommonPropertySheetUIFn = LONG (*)(HWND, DrvDocumentPropertySheetsFn, LPARAM, DWORD*);

// The common property sheet belongs to the window system, above the spooler: it is bound by name when
// the process has it, as the spooler reaches compstui.dll. Null in a process without windows.
CommonPropertySheetUIFn commonPropertySheet()
{
    return reinterpret_cast<CommonPropertySheetUIFn>(dlsym(RTLD_DEFAULT, "CommonPropertySheetUIW"));
}

}  // namespace

void raisePrinterEvent(std::u16string_view printerName, INT event)
{
    std::u16string name(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
    {
        UiModule ui(printer);
        if (auto f = ui.entry<DrvPrinterEventFn>("DrvPrinterEvent")) f(name.data(), event, 0, 0);
    }
    ClosePrinter(printer);
}

}  // namespace ps::spool

extern "C" LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input, DWORD mode)
{
    if (!printer) return ps::fail(-1L, ERROR_INVALID_HANDLE);
    auto prompt = (mode & DM_IN_PROMPT) ? ps::spool::commonPropertySheet() : nullptr;
    if ((mode & DM_IN_PROMPT) && !prompt) return ps::fail(-1L, ERROR_NOT_SUPPORTED);  // no sheet without a window system
    ps::spool::UiModule ui(printer);
    auto sheets = ui.entry<ps::spool::DrvDocumentPropertySheetsFn>("DrvDocumentPropertySheets");
    if (!sheets) return ps::fail(-1L, ERROR_PROC_NOT_FOUND);
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, deviceName, (mode & DM_IN_BUFFER) ? input : nullptr, output, 0,
                                  mode & ~DM_IN_BUFFER};
    if (mode == 0 || !output) header.fMode = 0;
    else header.cbOut = 0x7FFFFFFF;  // the caller's buffer holds the size the size query gave
    if (prompt) {
        LONG shown = prompt(window, sheets, reinterpret_cast<LPARAM>(&header), nullptr);
        return shown < 0 ? -1 : shown == CPSUI_OK ? IDOK : IDCANCEL;
    }
    LONG answer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (mode == 0 || !output) return answer < 0 ? answer : static_cast<LONG>(header.cbOut);
    return answer < 0 ? answer : IDOK;
}

extern "C" int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output, const DEVMODEW* devMode)
{
    std::u16string name(ps::wview(device));
    HANDLE printer = nullptr;
    if (!device || !OpenPrinterW(name.data(), &printer, nullptr)) return -1;
    int answer = -1;
    {
        ps::spool::UiModule ui(printer);
        if (auto f = ui.entry<ps::spool::DrvDeviceCapabilitiesFn>("DrvDeviceCapabilities"))
            answer = static_cast<int>(f(printer, name.data(), capability, output, const_cast<DEVMODEW*>(devMode)));
    }
    ClosePrinter(printer);
    return answer;
}
