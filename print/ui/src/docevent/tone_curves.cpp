// The tone curves of a USB printer: the status monitor names the printer's colour-collect file in its
// status file; its first 1,036 bytes go to the graphics driver at document start.
#include <cstdio>

#include "base/text.h"
#include "document_events.h"
#include "fs/cfile.h"
#include "fs/special_folders.h"
#include "profile/profile.h"

namespace driverui {

namespace {
// The monitor's folder under the user's application data (the folder names compare without regard
// to case, so the monitor's "krm7300" and this "KRM7300" are one folder).
constexpr char16_t kMonitorFolder[] = u"\\VEXO\\KRM7300\\";
}  // namespace

bool IsPlainFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

TRCDATA ReadToneCurves(const std::u16string& printerName)
{
    TRCDATA curves{};
    WCHAR appData[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData) < 0)
        return curves;
    std::u16string folder = std::u16string(ps::wview(appData)) + kMonitorFolder;
    std::u16string statusFile = folder + u"StatusWatch.dat";
    WCHAR name[128] = {};
    GetPrivateProfileStringW(printerName.c_str(), u"Filename", u"", name, 128, statusFile.c_str());
    // The status file is the user's to edit: a name that is not a plain file name would let its
    // content choose which file's bytes go into the print job. Such a name reads as missing.
    if (!IsPlainFileName(ps::wview(name))) return curves;
    // The ANSI code page is UTF-8 here: the conversion loses nothing.
    std::string path = ps::to_utf8(folder + name);
    if (FILE* f = ps::fs::fopenWindows(path.c_str(), "rb")) {
        size_t got = std::fread(curves.data(), 1, curves.size(), f);
        (void)got;  // a short file leaves zeros behind what it gave
        std::fclose(f);
    }
    return curves;
}

}  // namespace driverui
