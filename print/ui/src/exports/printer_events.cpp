// The spooler's printer and driver events and the printer upgrade.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "device/named_pipe.h"
#include "driverui/exports.h"
#include "driverui/printer_data.h"
#include "driverui/settings_file.h"
#include "driverui/ui_context.h"
#include "module/library.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "spool/winspool.h"

using namespace driverui;

namespace {

constexpr DWORD kPipeBusyWaitMs = 20000;
constexpr char16_t kPrintProcessor[] = u"VEXO KRM7300ADN Series Processor";

// The pipe servers of the print processor's helpers learn that the queue is going away. A busy pipe
// is waited for; any other failure is theirs to notice, and the deletion goes on.
void sendClose(const WCHAR* pipe)
{
    HANDLE h = INVALID_HANDLE_VALUE;
    for (;;) {
        h = CreateFileW(pipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) break;
        if (!WaitNamedPipeW(pipe, kPipeBusyWaitMs)) return;
    }
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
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

template <class F>
F boundExport(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A new queue (or a refreshed cache) gets the current user's settings record and the driver's print
// processor. Without a context the record is not written; the print processor is set all the same.
BOOL initializeQueue(LPWSTR printerName, const HANDLE* asSpooler)
{
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!printerName || !OpenPrinterW(printerName, &printer, asSpooler ? nullptr : &all)) return FALSE;
    if (std::unique_ptr<UiContext> ctx = GetUiContext(printer, nullptr)) {
        WriteDriverPrinterData(printer, &ctx->settings, sizeof ctx->settings, PrinterDataPair::PrivateDevmode);
        ReleaseUiContext(std::move(ctx));
    }
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed, 0);
    if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
        std::u16string processor(kPrintProcessor);
        reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrintProcessor = processor.data();
        SetPrinterW(printer, 2, info.data(), 0);
    }
    ClosePrinter(printer);
    return TRUE;
}

}  // namespace

extern "C" BOOL DrvDriverEvent(DWORD event, DWORD, LPBYTE, LPARAM)
{
    if (event == DRIVER_EVENT_DELETE) {
        std::u16string path = LastSettingsFilePath();
        if (!path.empty()) DeleteFileW(path.c_str());
    }
    return FALSE;
}

extern "C" BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM)
{
    switch (event) {
    case PRINTER_EVENT_DELETE:
        sendClose(u"\\\\.\\pipe\\xpsnamedpipe");
        sendClose(u"\\\\.\\pipe\\duplexnamedpipe");
        return TRUE;
    case PRINTER_EVENT_INITIALIZE:
        return initializeQueue(printerName, nullptr);
    case PRINTER_EVENT_CACHE_REFRESH: {
        // The cached queue is refreshed as the spooler itself, then the client is impersonated again.
        HMODULE spoolss = LoadLibraryW(u"spoolss.dll");
        auto revert = spoolss ? boundExport<HANDLE (*)()>(spoolss, "RevertToPrinterSelf") : nullptr;
        auto impersonate = spoolss ? boundExport<BOOL (*)(HANDLE)>(spoolss, "ImpersonatePrinterClient") : nullptr;
        if (!revert || !impersonate) {
            if (spoolss) FreeLibrary(spoolss);
            return FALSE;
        }
        HANDLE token = revert();
        BOOL answer = initializeQueue(printerName, token ? &token : nullptr);
        if (token) impersonate(token);
        FreeLibrary(spoolss);
        return answer;
    }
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
