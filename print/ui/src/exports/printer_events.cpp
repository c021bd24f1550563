// The spooler's printer and driver events and the printer upgrade.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "driverui/exports.h"
#include "driverui/printer_data.h"
#include "driverui/settings_file.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "spool/winspool.h"

using namespace driverui;

namespace {

// The pipe servers of the print processor's helpers learn that the queue is going away. Any failure is
// theirs to notice; the deletion goes on.
void sendClose(const WCHAR* pipe)
{
    HANDLE h = CreateFileW(pipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    static constexpr char16_t kClose[] = u"Close";  // 12 bytes with the terminator
    DWORD written = 0;
    WriteFile(h, kClose, sizeof kClose, &written, nullptr);
    CloseHandle(h);
}

struct PrinterDataHeader {
    WORD driverVersion;
    WORD size;
    BYTE reserved[4];
};
static_assert(sizeof(PrinterDataHeader) == 8);

}  // namespace

extern "C" BOOL DrvDriverEvent(DWORD event, DWORD, LPBYTE, LPARAM)
{
    if (event == DRIVER_EVENT_DELETE) {
        std::u16string path = LastSettingsFilePath();
        if (!path.empty()) DeleteFileW(path.c_str());
    }
    return FALSE;
}

extern "C" BOOL DrvPrinterEvent(LPWSTR, INT event, DWORD, LPARAM)
{
    switch (event) {
    case PRINTER_EVENT_DELETE:
        sendClose(u"\\\\.\\pipe\\xpsnamedpipe");
        sendClose(u"\\\\.\\pipe\\duplexnamedpipe");
        return TRUE;
    case PRINTER_EVENT_INITIALIZE:
    case PRINTER_EVENT_CACHE_REFRESH:
        // Writing the per-user record needs the UI context of the full library.
        OutputDebugStringA("DrvPrinterEvent: per-user settings at printer initialisation are not written yet\n");
        return ps::fail(FALSE, ERROR_CALL_NOT_IMPLEMENTED);
    default:
        return TRUE;
    }
}

extern "C" BOOL DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    if (level != 1 || !info) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!upgrade->pPrinterName || !OpenPrinterW(upgrade->pPrinterName, &printer, &defaults))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);

    WCHAR sizeName[] = u"PrinterDataSize";
    WCHAR dataName[] = u"PrinterData";
    DWORD type = 0, needed = 0, storedSize = 0;
    BYTE sizeBytes[4] = {};
    if (GetPrinterDataW(printer, sizeName, &type, sizeBytes, sizeof sizeBytes, &needed) == ERROR_SUCCESS)
        std::memcpy(&storedSize, sizeBytes, sizeof storedSize);
    std::vector<BYTE> stored;
    if (storedSize > 0 && storedSize <= 1 << 20) {
        stored.resize(storedSize);
        if (GetPrinterDataW(printer, dataName, &type, stored.data(), storedSize, &needed) != ERROR_SUCCESS)
            stored.clear();
    }

    PrinterDataHeader record{0x600, 8, {}};
    if (!stored.empty()) {
        std::memcpy(&record, stored.data(), std::min(stored.size(), sizeof record));
        if (stored.size() < sizeof record) std::memset(reinterpret_cast<BYTE*>(&record) + stored.size(), 0, sizeof record - stored.size());
        if (record.driverVersion < 0x600) {
            // An older record: keep no more of it than its own size field says.
            PrinterDataHeader fresh{};
            std::memcpy(&fresh, stored.data(), std::min<size_t>({stored.size(), sizeof fresh, size_t{record.size}}));
            fresh.driverVersion = 0x600;
            fresh.size = 8;
            record = fresh;
        }
    }
    WriteDriverPrinterData(printer, &record, sizeof record, PrinterDataPair::Printer);
    ClosePrinter(printer);
    return TRUE;
}
