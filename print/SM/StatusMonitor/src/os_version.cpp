// The version code: the extended version record first, then the plain one.
#include "statusmonitor/os_version.h"

#include "module/library.h"
#include "sysinfo/sysinfo.h"
#include "ui/message_queue.h"
#include "ui/geometry.h"

namespace {

// Turns the Windows version into a small code and lets a message through from lower-integrity
// senders. GetOsVersionKind tries the extended record, falls back on the plain one, and has ntCode
// sort the NT versions. It returns FALSE only if neither record can be read; a version without a
// code gives TRUE and 0.
int ntCode(DWORD major, DWORD minor, bool extended, BYTE productType)
{
    const bool workstation = productType == VER_NT_WORKSTATION;
    if (major <= 4) return 5;
    if (major == 5 && minor == 0) return 6;
    if (major == 5 && minor == 1) return 7;
    if (major == 5 && minor == 2) {
        if (extended && workstation) return 14;
        return GetSystemMetrics(SM_SERVERR2) ? 12 : 8;
    }
    // Only the extended record tells a workstation from a server.
    if (major == 6 && minor == 0) return !extended ? 0 : workstation ? 9 : 10;
    if (major == 6 && minor == 1) return extended && workstation ? 11 : 13;
    if (major == 6 && minor == 2) return extended && workstation ? 15 : 16;
    return 0;
}

}  // namespace

BOOL GetOsVersionKind(int& code)
{
    code = 0;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    bool extended = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)) != FALSE;
    if (!extended) {
        // The size field tells the system which record is wanted. The plain one has no product
        // type, so wProductType stays 0 and extended warns ntCode not to rely on it.
        info = OSVERSIONINFOEXW{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) return FALSE;
    }
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: code = 1; break;
    case VER_PLATFORM_WIN32_WINDOWS:
        code = info.dwMinorVersion == 0 ? 2 : info.dwMinorVersion == 10 ? 3 : info.dwMinorVersion == 90 ? 4 : 0;
        break;
    case VER_PLATFORM_WIN32_NT:
        code = ntCode(info.dwMajorVersion, info.dwMinorVersion, extended, info.wProductType);
        break;
    default: break;
    }
    return TRUE;
}

void AllowMessageFromLowerIntegrity(UINT message)
{
    HMODULE user32 = LoadLibraryW(u"user32.dll");
    if (!user32) return;
    using ChangeFilter = BOOL (*)(UINT, DWORD);
    // Looked up at run time, so the program still starts where user32.dll lacks the function; the
    // call then has no effect.
    if (auto change = reinterpret_cast<ChangeFilter>(reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter"))))
        change(message, MSGFLT_ADD);
    FreeLibrary(user32);
}
