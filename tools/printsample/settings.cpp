// Asking the queue's UI module for its settings record, as DocumentPropertiesW does.
#include "settings.h"

#include <cstring>
#include <vector>

#include "base/errors.h"
#include "module/library.h"
#include "spool/compstui.h"
#include "spool/winspool.h"

namespace printsample {

namespace {

using DocumentPropertySheetsFn = LONG (*)(PROPSHEETUI_INFO*, LPARAM);

// The UI module's Windows path, from the queue's driver record.
std::u16string uiModuleOf(HANDLE printer)
{
    // The first call, with no buffer, is expected to fail and only reports the size. A size below
    // the fixed structure means there is no record to read.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3W))
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed))
        return {};
    DRIVER_INFO_3W info;
    // The structure's string pointers refer to memory outside it, so the path is copied into a
    // string before the buffer goes.
    std::memcpy(&info, buffer.data(), sizeof info);
    return info.pConfigFile ? std::u16string(reinterpret_cast<const char16_t*>(info.pConfigFile)) : std::u16string();
}

}  // namespace

// Leaves *dm untouched unless the module's entry point is found; after that the record is cleared
// first, even if the call then fails.
bool documentProperties(const std::u16string& queue, XPSDEVMODE* dm)
{
    std::u16string name = queue;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr))
        return false;
    bool ok = false;
    const std::u16string ui = uiModuleOf(printer);
    HMODULE module = ui.empty() ? nullptr : LoadLibraryW(reinterpret_cast<LPCWSTR>(ui.c_str()));
    auto sheets = module ? reinterpret_cast<DocumentPropertySheetsFn>(
                               reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentPropertySheets")))
                         : nullptr;
    if (sheets) {
        *dm = XPSDEVMODE{};
        // pdmOut points at the public part, but cbOut is the size of the whole record, leaving
        // room for the private part. With only DM_OUT_BUFFER and no input record, the module is
        // asked for its settings without a dialog.
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = printer;
        header.pszPrinterName = reinterpret_cast<LPWSTR>(name.data());
        header.pdmOut = &dm->dmPublic;
        header.cbOut = sizeof *dm;
        header.fMode = DM_OUT_BUFFER;
        ok = sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0;
        // The module need not set an error itself, and callers print the last error.
        if (!ok)
            SetLastError(ERROR_INVALID_DATA);
    } else if (module) {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    // Kept across the clean-up, since FreeLibrary and ClosePrinter may overwrite it.
    const DWORD error = GetLastError();
    if (module)
        FreeLibrary(module);
    ClosePrinter(printer);
    SetLastError(error);
    return ok;
}

}  // namespace printsample
