// The browser control a package brings, as far as setup uses it: a version resource (embedded by
// the build) and a DllRegisterServer that registers the class at this file's own path and says so in
// the debug output.
#include <string>

#include "base/debug.h"
#include "base/text.h"
#include "base/types.h"
#include "module/library.h"
#include "registry/registry.h"

namespace {

HINSTANCE g_self = nullptr;

bool setDefault(const std::u16string& keyName, const std::u16string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0) return false;
    LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_self = self;
    return TRUE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    WCHAR path[MAX_PATH] = {};
    if (!g_self || !GetModuleFileNameW(g_self, path, MAX_PATH)) return static_cast<HRESULT>(0x80004005);
    const std::u16string classKey = u"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
    if (!setDefault(classKey, u"Shockwave Flash Object") || !setDefault(classKey + u"\\InprocServer32", path))
        return static_cast<HRESULT>(0x80004005);
    OutputDebugStringW((u"flash control: DllRegisterServer " + std::u16string(path) + u"\n").c_str());
    return 0;
}
