// Windows keeps a numbered copy (oem<N>.inf) of every INF installed from outside its own set; the ones
// whose manufacturer section names the package's device go with the product.
#include "setup/oem_inf.h"

#include <cstdio>

#include "base/debug.h"
#include "base/text.h"
#include "device/setupapi.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "module/library.h"
#include "profile/profile.h"
#include "setup/file_routines.h"
#include "setup/paths.h"
#include "setup/results.h"
#include "sysinfo/sysinfo.h"

namespace ps::setup {

namespace {

using UninstallOemInf = BOOL (*)(LPCWSTR, DWORD, PVOID);

// Version 5.0 exactly; a failed version query counts as false and leads removeCopy to the setupapi
// route.
bool isWindows2000()
{
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0;
}

void removeCopy(const std::u16string& folder, const std::u16string& name)
{
    // Only Windows 2000 needs the full path; the setupapi call takes the bare file name.
    std::u16string path = folder + u"\\" + name;
    if (isWindows2000()) {
        // A read-only file cannot be deleted, so the attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        size_t dot = path.rfind(u'.');
        // The precompiled form lies beside the INF under the same base name: oem7.inf goes with
        // oem7.PNF.
        DeleteFileW((path.substr(0, dot) + u".PNF").c_str());
        return;
    }
    // The function is looked up at run time because Windows 2000 does not export it. If the
    // library or the export is missing, the copy stays and nothing is reported.
    HMODULE setupapi = LoadLibraryW(u"setupapi.dll");
    auto uninstall = reinterpret_cast<UninstallOemInf>(
        reinterpret_cast<void*>(setupapi ? GetProcAddress(setupapi, "SetupUninstallOEMInfW") : nullptr));
    // The force flag removes the INF even while a device still uses it.
    if (uninstall) uninstall(name.c_str(), SUOI_FORCEDELETE, nullptr);
    if (setupapi) FreeLibrary(setupapi);
}

}  // namespace

// Walks the folder once per section name and removes each copy whose value under the key equals
// the expected text. The result is kDone even when no copy matched; only a first pass without any
// oem*.inf file gives kSystemCallFailed.
int RemoveOemInfs(std::u16string_view key, std::u16string_view expected)
{
    std::u16string folder = windowsFolder() + u"\\inf";
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::u16string keyName(key);
    bool firstPass = true;
    for (const char16_t* section : {u"Tavrin", u"Tavrin.NTx86", u"Ostiv", u"Ostiv.NTx86"}) {
        bool found = forEachEntry(folder + u"\\oem*.inf", [&](const WIN32_FIND_DATAW& data) {
            std::u16string name = data.cFileName;
            std::u16string path = folder + u"\\" + name;
            WCHAR value[260] = {};
            GetPrivateProfileStringW(section, keyName.c_str(), u"", value, 260, path.c_str());
            // The comparison is exact, including case.
            bool target = ps::wview(value) == expected;
            char line[1024];
            // The bounded print cuts long values to the buffer, which affects only the debug line.
            std::snprintf(line, sizeof line, "---inf型号信息--- %s=====%s", ps::to_utf8(value).c_str(),
                          ps::to_utf8(expected).c_str());
            OutputDebugStringA(line);
            std::snprintf(line, sizeof line, "====是否目标inf：%d ", target ? 1 : 0);
            OutputDebugStringA(line);
            if (target) removeCopy(folder, name);
        });
        // Only the first pass can find none; later ones may have removed the last copy themselves.
        if (!found) {
            if (firstPass) return kSystemCallFailed;
            break;
        }
        firstPass = false;
    }
    return kDone;
}

}  // namespace ps::setup
