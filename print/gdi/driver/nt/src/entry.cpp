// The driver's exports, its function table and the device instance: creation, completion, surface,
// reset and release.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "capabilities.h"
#include "dl_frame.h"
#include "ddi/driver.h"
#include "ddi/engine.h"
#include "drv_log.h"
#include "entry_points.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "module_state.h"
#include "page_layout.h"
#include "settings.h"
#include "spool/winspool.h"

namespace driver {
namespace {

// Builds the device instance the engine draws through and takes it down again. EnablePDEV
// allocates and fills it and returns its address as the handle; the later calls turn that handle
// back into the instance and check it before use. CompletePDEV must run before EnableSurface, and
// ResetPDEV carries a running job from one instance to another. DisableSurface and DisablePDEV
// release what the earlier calls made.
HMODULE gModule = nullptr;

// GPTR gives zero-filled memory, so members not yet set read as null and releasePdev can run on a
// half-built instance. No constructor runs.
template <class T>
T* globalNew(size_t bytes = sizeof(T))
{
    return static_cast<T*>(GlobalAlloc(GPTR, bytes));
}

// Works from the inside out, the table before the format record that points to it and the instance
// last. The surface is not deleted here; DisableSurface does that.
void releasePdev(PDEV* pdev)
{
    if (!pdev)
        return;
    if (pdev->pColorFormat) {
        if (pdev->pColorFormat->pTable)
            GlobalFree(pdev->pColorFormat->pTable);
        GlobalFree(pdev->pColorFormat);
    }
    if (pdev->hPalette)
        EngDeletePalette(pdev->hPalette);
    // Cleared while the memory is still owned, so the released block no longer carries the mark of
    // a live instance.
    pdev->dwGuardHead = pdev->dwGuardTail = 0;
    GlobalFree(pdev);
}

// Port and driver names of the printer's level-2 information, as ANSI text.
void takePrinterNames(PDEV* pdev)
{
    DWORD needed = 0;
    // The first call passes no buffer and only learns the size. A failure here or in the second
    // call leaves the names as they were, and creation goes on.
    GetPrinterW(pdev->hPrinter, 2, nullptr, 0, &needed);
    if (!needed)
        return;
    std::vector<BYTE> buf(needed);
    if (!GetPrinterW(pdev->hPrinter, 2, buf.data(), needed, &needed))
        return;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    auto copy = [](const WCHAR* src, char* dst, size_t cap) {
        if (!src)
            return;
        std::u16string_view w = ps::wview(src);
        // Two limits apply: cap - 1 keeps room for the closing NUL, and a name of 10 UTF-16 units
        // takes at most 20 bytes.
        size_t limit = std::min(cap - 1, 2 * w.size());
        std::string a = ps::to_utf8(w);
        if (a.size() > limit)
            a.resize(limit);
        std::memcpy(dst, a.data(), a.size());
        dst[a.size()] = 0;
    };
    copy(info->pPortName, pdev->szPortName, sizeof pdev->szPortName);
    copy(info->pDriverName, pdev->szDriverName, sizeof pdev->szDriverName);
}

// Cuts after the last slash of either kind and lowers only A to Z, so "C:\Bin\App.EXE" becomes
// "app.exe". A path without a slash is kept whole.
std::u16string lastComponent(std::u16string path)
{
    if (auto at = path.find_last_of(u"\\/"); at != std::u16string::npos)
        path.erase(0, at + 1);
    for (auto& c : path)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return path;
}

std::u16string programName()
{
    WCHAR buf[MAX_PATH]{};
    // A null module names the running program, not this driver. On failure n is 0 and the empty
    // name matches neither program EnablePDEV looks for.
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return lastComponent(std::u16string(buf, std::min<DWORD>(n, MAX_PATH)));
}

}  // namespace

bool checkPdev(const PDEV* pdev, const char* entry, bool logReason)
{
    if (IsValidPDEV(pdev))
        return true;
    // StartPage and SendPage pass false and fail without this line; the last error is set either
    // way.
    if (logReason)
        logLeaveBecause(entry, "invalid PDEV");
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Returns null until a handle is recorded; driverFileName relies on that to fall back to asking
// the loader for its path.
HMODULE recordedHandle() { return gModule; }
void setModuleHandle(HMODULE module) { gModule = module; }

HMODULE moduleHandle()
{
    if (gModule)
        return gModule;
    Dl_info info{};
    // The load address of the module that holds this function serves as the handle when none was
    // recorded.
    if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) && info.dli_fbase)
        return static_cast<HMODULE>(info.dli_fbase);
    return nullptr;
}

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR pwszDeviceName, HANDLE hDriver)
{
    constexpr const char* kName = "DrvEnablePDEV";
    logEnter(kName);
    auto* pdev = globalNew<PDEV>();
    if (!pdev) {
        logLeaveBecause(kName, "overflow heap size");
        return nullptr;
    }
    pdev->hModule = moduleHandle();
    pdev->hPrinter = hDriver;
    // Cut to 259 units, so that with the NUL, which the copy below includes, at most 260 are
    // written.
    std::u16string cfg = configPath().substr(0, 259);
    std::memcpy(pdev->szCfgPath, cfg.c_str(), (cfg.size() + 1) * sizeof(WCHAR));
    OutputDebugStringW(pdev->szCfgPath);
    if (!pdev->hModule) {
        releasePdev(pdev);
        logLeaveBecause(kName, "pdev->hModule == NULL");
        return nullptr;
    }
    takePrinterNames(pdev);
    pdev->pColorFormat = globalNew<DeviceColorFormat>();
    if (!pdev->pColorFormat) {
        releasePdev(pdev);
        logLeaveBecause(kName, "overflow heap size");
        return nullptr;
    }
    // The guards are written only once the colour format exists, so EnableSurface can use
    // pColorFormat without a null test.
    pdev->dwGuardHead = pdev->dwGuardTail = kPdevGuard;
    pdev->flPageState = 0;
    DrvDefaultSettings(&pdev->enviro, pwszDeviceName);
    if (!FillPsDevData(&pdev->enviro, pdm)) {
        releasePdev(pdev);
        logLeaveBecause(kName, "FillPsDevData failed");
        return nullptr;
    }
    pdev->dwResX = pdev->dwResY = 600;
    // Where the two scales differ the private percentage wins, and it is settled before
    // DrvPageSetup is handed the settings.
    if (pdev->enviro.dmPublic.dmScale != privateScalePercent(pdev->enviro))
        pdev->enviro.dmPublic.dmScale = static_cast<SHORT>(privateScalePercent(pdev->enviro));
    DrvPageSetup(pdev, &pdev->enviro);

    GDIINFO gi;
    FillGdiInfo(pdev, &gi);
    // Copies no more than the size the caller gave, so a caller with a shorter structure gets only
    // its leading part.
    if (pdevcaps)
        std::memcpy(pdevcaps, &gi, std::min<size_t>(cjCaps, sizeof gi));
    DEVINFO di;
    if (!FillDevInfo(pdev, &di)) {
        releasePdev(pdev);
        logLeaveBecause(kName, "FillDevInfo failed");
        return nullptr;
    }
    if (pdi)
        std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof di));
    for (ULONG i = 0; phsurfPatterns && i < cPat; ++i)
        phsurfPatterns[i] = nullptr;

    std::u16string program = programName();
    // Both names are written in lower case because programName folds the case. The first program
    // gets no device at all; for the second, drawing calls wait and report success.
    if (program == u"devmodecorruptw.exe") {
        releasePdev(pdev);
        return nullptr;
    }
    pdev->bStressMode = program == u"printdrvstress.exe";
    logLeave(kName);
    return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    constexpr const char* kName = "DrvCompletePDEV";
    logEnter(kName);
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!checkPdev(pdev, kName))
        return;
    pdev->hEngineDevice = hdev;
    logLeave(kName);
}

BOOL ResetPDEV(DHPDEV oldDev, DHPDEV newDev)
{
    constexpr const char* kName = "DrvResetPDEV";
    logEnter(kName);
    auto* from = reinterpret_cast<PDEV*>(oldDev);
    auto* to = reinterpret_cast<PDEV*>(newDev);
    // Both instances must pass before anything moves, so a refused call leaves the job where it
    // was.
    if (!checkPdev(from, kName) || !checkPdev(to, kName))
        return FALSE;
    // The run-time state of a job moves to the new instance; its settings stay its own. The job text and
    // time came by escape, not with the settings, so they stay the application's too.
    DLCMF_ResetTransfer(to, from);
    to->enviro.priv.wJobStringSize = from->enviro.priv.wJobStringSize;
    // The whole array is copied, not just the stated size, so nothing of the new instance's own
    // text remains behind it.
    std::memcpy(to->enviro.priv.szJobString, from->enviro.priv.szJobString, sizeof to->enviro.priv.szJobString);
    to->enviro.priv.dwJobTime = from->enviro.priv.dwJobTime;
    logLeave(kName);
    return TRUE;
}

HSURF EnableSurface(DHPDEV dhpdev)
{
    constexpr const char* kName = "DrvEnableSurface";
    logEnter(kName);
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!checkPdev(pdev, kName))
        return nullptr;
    DeviceColorFormat* cf = pdev->pColorFormat;
    // A table left from an earlier call is used again. If a later step here fails it stays with
    // the instance, to be freed by DisableSurface or releasePdev.
    if (!cf->pTable) {
        cf->pTable = static_cast<BYTE*>(GlobalAlloc(GPTR, 1024));
        if (!cf->pTable) {
            logLeaveBecause(kName, "overflow heap size");
            return nullptr;
        }
    }
    cf->bReserved = 0;
    cf->dwValue = 0;
    cf->bMark = 0xFF;
    HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{pdev->lSurfWidth, pdev->lSurfHeight}, BMF_24BPP);
    if (!surface)
        return nullptr;
    constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                             HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
    // Pins the combined value, so a change to the list or to a HOOK constant that alters it stops
    // the build.
    static_assert(kHooks == 0x24FB);
    // The surface is stored in the instance only after this succeeds; on failure it is deleted
    // here and hSurface keeps its former value.
    if (!EngAssociateSurface(surface, pdev->hEngineDevice, kHooks)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    pdev->hSurface = surface;
    logLeave(kName);
    return surface;
}

void DisableSurface(DHPDEV dhpdev)
{
    constexpr const char* kName = "DrvDisableSurface";
    logEnter(kName);
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!checkPdev(pdev, kName))
        return;
    if (pdev->pColorFormat && pdev->pColorFormat->pTable) {
        GlobalFree(pdev->pColorFormat->pTable);
        // With the pointer null, releasePdev skips the table and a later EnableSurface allocates a
        // new one.
        pdev->pColorFormat->pTable = nullptr;
    }
    if (pdev->hSurface)
        EngDeleteSurface(pdev->hSurface);
    // Cleared so that a second call does not delete the same surface again.
    pdev->hSurface = nullptr;
    logLeave(kName);
}

void DisablePDEV(DHPDEV dhpdev)
{
    constexpr const char* kName = "DrvDisablePDEV";
    logEnter(kName);
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!checkPdev(pdev, kName))
        return;
    // The instance is gone after this call, so only the entry name may be used below.
    releasePdev(pdev);
    logLeave(kName);
}

}  // namespace driver

