// The built-in "setupapi.dll": what callers bind by name at run time, and the INF copies it removes.
#include <iterator>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "device/setupapi.h"
#include "fs/folders.h"
#include "module/builtin.h"

// Registers the setup functions under "setupapi.dll" at program start and implements the one that
// deletes a published INF together with its ".PNF" companion. The INF decides the outcome; the
// companion is optional.
extern "C" BOOL SetupUninstallOEMInfW(LPCWSTR infFileName, DWORD, PVOID)
{
    std::u16string_view name = ps::wview(infFileName);
    // The name is appended to the INF directory, so separators, a colon and the dot names are
    // refused to keep the path in that directory.
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos || name == u"." || name == u"..")
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string inf = u"C:\\Windows\\inf\\" + std::u16string(name);
    if (!DeleteFileW(inf.c_str())) return FALSE;  // its error stays the last error
    size_t dot = inf.rfind(u'.');
    // "oem3.inf" gives "oem3.PNF". Without a dot rfind returns npos, the largest value, so substr
    // keeps the whole name and the ending is simply added.
    std::u16string pnf = (dot > inf.rfind(u'\\') ? inf.substr(0, dot) : inf) + u".PNF";
    // A missing companion is no failure; its error is cleared below.
    DeleteFileW(pnf.c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

const ps::module::BuiltinExport kSetupapi[] = {
    PS_BUILTIN_EXPORT(SetupUninstallOEMInfW),
    PS_BUILTIN_EXPORT(SetupDiGetClassDevsW),
    PS_BUILTIN_EXPORT(SetupDiDestroyDeviceInfoList),
    PS_BUILTIN_EXPORT(SetupDiEnumDeviceInfo),
    PS_BUILTIN_EXPORT(SetupDiGetDeviceInstanceIdW),
    PS_BUILTIN_EXPORT(SetupDiGetDeviceRegistryPropertyW),
    PS_BUILTIN_EXPORT(SetupDiSetDeviceRegistryPropertyW),
    PS_BUILTIN_EXPORT(SetupDiCallClassInstaller),
    PS_BUILTIN_EXPORT(SetupDiGetDeviceInstallParamsW),
    PS_BUILTIN_EXPORT(SetupDiGetDeviceInfoListDetailW),
};

// Initialising this constant performs the registration, so no one has to call it; the table above
// is defined earlier in the same file and is ready by then.
const bool kAdded = [] {
    ps::module::addBuiltinModule(u"setupapi.dll", kSetupapi, std::size(kSetupapi));
    return true;
}();

}  // namespace
