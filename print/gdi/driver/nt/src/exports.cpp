// The driver library's four exports: attach and detach, the user-mode query and the function table.
#include <cstring>

#include "base/errors.h"
#include "ddi/driver.h"
#include "driverui/settings_record.h"
#include "drv_log.h"
#include "entry_points.h"
#include "module/library.h"
#include "module_state.h"

// The engine loads the library through DllMain, can put its user-mode question to
// DrvQueryDriverInfo, and gets kFunctionTable from DrvEnableDriver; its drawing and job calls then
// arrive through that table. C linkage and default visibility let the exports be found by their
// plain names.
#define DRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr DWORD kErrorBadDriverLevel = 119;
}

using namespace driver;

DRV_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    // Thread notifications fall through, and TRUE is returned in every case, so loading is never
    // refused here.
    if (reason == DLL_PROCESS_ATTACH) {
        setModuleHandle(reinterpret_cast<HMODULE>(module));
        logLine(u"====Core==== Entering DllEntryPoint\r\n");
    } else if (reason == DLL_PROCESS_DETACH) {
        logLine(u"====Core==== Leaving DllEntryPoint\r\n");
    }
    return TRUE;
}

DRV_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    constexpr DWORD kUserModeQuery = 1;
    if (mode != kUserModeQuery) {
        logLine(u"   ====Core==== DrvQueryDriverInfo default\r\n");
        return FALSE;
    }
    logLine(u"   ====Core==== DrvQueryDriverInfo DRVQUERY_USERMODE\r\n");
    // The size is reported even when the buffer is missing or short, so a caller can ask first and
    // call again.
    if (needed)
        *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD))
        return FALSE;
    DWORD one = 1;
    std::memcpy(buffer, &one, sizeof one);
    return TRUE;
}

DRV_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded)
{
    DrvDbgPrintA("DrvEnableDriver test struct alignment\nsizeof(XPSDEVMODE) is %d\nsizeof(DEVMODE) is %d\nsizeof(OEMDEV) is %d\n",
                 static_cast<int>(sizeof(XPSDEVMODE)), static_cast<int>(sizeof(DEVMODEW)), static_cast<int>(sizeof(OEMDEV)));
    if (iEngineVersion < 0x20000 || cj < sizeof(DRVENABLEDATA) || !pded) {
        logLine(u"====Core==== Leaving DrvEnableDriver because of invalid parameters\r\n");
        SetLastError(kErrorBadDriverLevel);
        return FALSE;
    }
    pded->iDriverVersion = 0x20000;
    pded->c = static_cast<ULONG>(kFunctionTable.size());
    // The table has static storage, so this pointer holds while the library is loaded. The cast
    // only suits the non-const field; the table must not be written through it.
    pded->pdrvfn = const_cast<DRVFN*>(kFunctionTable.data());
    return TRUE;
}

DRV_EXPORT void DrvDisableDriver()
{
    // There is nothing to release, as the table handed out was not allocated.
    logEnter("DrvDisableDriver");
    logLeave("DrvDisableDriver");
}
