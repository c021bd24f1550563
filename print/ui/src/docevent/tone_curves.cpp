// The tone curves of a USB printer: the status monitor names the printer's colour-collect file in its
// status file; its first 1,036 bytes go to the graphics driver at document start.
#include <cstdio>

#include "base/text.h"
#include "common/status_file.h"
#include "document_events.h"
#include "fs/cfile.h"
#include "fs/special_folders.h"
#include "profile/profile.h"

namespace driverui {

TRCDATA ReadToneCurves(const std::u16string& printerName)
{
    TRCDATA curves{};
    WCHAR appData[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData) < 0)
        return curves;
    // The monitor's folder names compare without regard to case: its "krm7300" and the readers'
    // "KRM7300" are one folder.
    std::u16string folder = std::u16string(ps::wview(appData)) + u"\\" + statusfile::kVendorFolder + u"\\" +
                            statusfile::kModelFolderReaders + u"\\";
    std::u16string statusFile = folder + statusfile::kFileName;
    WCHAR name[128] = {};
    GetPrivateProfileStringW(printerName.c_str(), statusfile::key::Filename, u"", name, 128, statusFile.c_str());
    // The status file is the user's to edit: a name that is not a plain file name would let its
    // content choose which file's bytes go into the print job. Such a name reads as missing.
    if (!statusfile::IsPlainFileName(ps::wview(name))) return curves;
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
