// The machine entries a fresh Windows already has: the shell's all-users programs folder and the
// profile list.
#include <string>

#include "fs/paths.h"
#include "registry/machine_defaults.h"
#include "registry/registry.h"

namespace ps::registry {

namespace {

// A terminated text value, written when the value is missing.
void writeDefault(const std::u16string& keyPath, const char16_t* name, DWORD type, const std::u16string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

}  // namespace

void writeMachineDefaults()
{
    writeDefault(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Common Programs", REG_SZ,
                 u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    const std::u16string list = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    writeDefault(list + u"S-1-5-18", u"ProfileImagePath", REG_EXPAND_SZ, u"%systemroot%\\system32\\config\\systemprofile");
    writeDefault(list + u"S-1-5-19", u"ProfileImagePath", REG_EXPAND_SZ, u"%systemroot%\\ServiceProfiles\\LocalService");
    writeDefault(list + u"S-1-5-20", u"ProfileImagePath", REG_EXPAND_SZ, u"%systemroot%\\ServiceProfiles\\NetworkService");
    // The sandbox user under a fixed machine-local identifier.
    writeDefault(list + u"S-1-5-21-1004336348-1177238915-682003330-1001", u"ProfileImagePath", REG_EXPAND_SZ,
                 u"C:\\Users\\" + ps::fs::userName());
}

}  // namespace ps::registry
