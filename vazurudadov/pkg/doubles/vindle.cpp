// The push-scan registration library as a package brings it: its registration leaves a mark in the
// registry, HKLM "SOFTWARE\VEXO\Vindle" "Registered" = 1.
#include "base/types.h"
#include "registry/registry.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VEXO\\Vindle", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0)
        return static_cast<HRESULT>(0x80004005);
    DWORD one = 1;
    RegSetValueExW(key, u"Registered", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    return 0;
}
