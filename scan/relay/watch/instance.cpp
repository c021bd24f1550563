// The monitor's instance mutex.
#include "instance.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/handle.h"
#include "common/relay_config.h"
#include "sync/mutex.h"

namespace relaywatch {

// Lets one monitor per File Prefix run in a logon session, by creating a named mutex and checking
// whether it was there before. Prefix TST gives "Local\TST_SCANMONITOR", so families do not block
// each other.
bool ClaimInstance(LPCWSTR iniPath, HANDLE* mutex)
{
    std::u16string prefix = common::relay::ReadIniText(u"TWAIN", u"File Prefix", iniPath);
    std::u16string name = ps::format(u"Local\\%s_SCANMONITOR", prefix.c_str());
    OutputDebugStringW(ps::format(u"mutex name: %s", name.c_str()).c_str());
    HANDLE handle = CreateMutexW(nullptr, TRUE, name.c_str());
    // Read before the next log call, which could replace the last error.
    DWORD error = GetLastError();
    OutputDebugStringW(ps::format(u"hMutex is %p, the last error is %d", handle, static_cast<int>(error)).c_str());
    if (handle && error == ERROR_ALREADY_EXISTS) {
        // Closes just this process's handle; the first monitor's mutex lives on.
        CloseHandle(handle);
        *mutex = nullptr;
        return false;
    }
    *mutex = handle;
    return true;
}

}  // namespace relaywatch
