// The restart registration at the manager's start.
#include "restart_registration.h"

#include "base/errors.h"
#include "module/library.h"
#include "sysinfo/sysinfo.h"

namespace scanrelay {

// Decides from the system's version whether to register the program for restart, and does so
// through a function looked up at run time. RegisterForRestart feeds the reported version into
// this test; 6.0 build 6000 passes, while 6.1 fails on its minor number.
bool RestartRegistrationWanted(DWORD major, DWORD minor, DWORD build)
{
    return major >= 6 && minor == 0 && build >= 6000;
}

bool RegisterForRestart()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version) ||
        !RestartRegistrationWanted(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber))
        return false;
    HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
    if (!kernel) kernel = LoadLibraryW(u"KERNEL32.DLL");  // a system module: never unloaded
    using Register = HRESULT (*)(LPCWSTR, DWORD);
    // Looking the function up keeps the program loadable on systems that lack it; a null pointer
    // then ends in false.
    auto registerRestart = kernel ? reinterpret_cast<Register>(reinterpret_cast<void*>(
                                        GetProcAddress(kernel, "RegisterApplicationRestart")))
                                  : nullptr;
    return registerRestart && SUCCEEDED(registerRestart(u"/RESTART", 0));
}

}  // namespace scanrelay
