// The family ini as the push-scan programs read it.
#include "common/relay_config.h"

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "profile/profile.h"

namespace common::relay {

namespace {

// Reads settings from the family ini and turns them into answers and paths for the push-scan
// programs. The readers go through ReadIniText, where a missing key and an empty value look alike.
// The sibling finder tries the folder named after the file prefix first and then the numbered ini
// folders, while the settings path is built below the user's AppData folder.
constexpr size_t kPathChars = 260;

bool fileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Steps 1-4 of the finder for one program name.
int findSibling(LPCWSTR iniPath, std::u16string_view name, WCHAR* buffer)
{
    buffer[0] = u'\0';
    std::u16string prefix = ReadIniText(u"TWAIN", u"File Prefix", iniPath);
    WCHAR windows[kPathChars] = {};
    GetWindowsDirectoryW(windows, kPathChars);
    // Only the folder varies between tries. Folder abc, prefix xyz and name Tool.exe give
    // twain_32\VEXO\abc\xyzTool.exe below the Windows folder.
    auto candidate = [&](const std::u16string& folder) {
        return ps::format(u"%s\\twain_32\\VEXO\\%s\\%s%s", windows, folder.c_str(), prefix.c_str(),
                          std::u16string(name).c_str());
    };
    std::u16string found = candidate(prefix);
    // A candidate longer than the buffer can't be handed on, so it counts as missing.
    auto usable = [&](const std::u16string& path) { return path.size() < kPathChars && fileExists(path); };
    if (!usable(found)) {
        found.clear();
        // The first empty PushN ends the search, so the entries must be numbered from 1 without
        // gaps: with Push2 missing, Push3 is never read.
        for (int n = 1;; ++n) {
            std::u16string folder = ReadIniText(u"ScanRelay", ps::format(u"Push%d", n).c_str(), iniPath);
            if (folder.empty()) return 0;
            std::u16string path = candidate(folder);
            if (usable(path)) {
                found = std::move(path);
                break;
            }
        }
    }
    ps::copyTruncated(buffer, kPathChars, found);
    return 1;
}

}  // namespace

// Exact and case-sensitive: "true" and "1" count as false, as does a missing key.
bool IsFlagText(std::u16string_view value) { return value == u"TRUE"; }

std::u16string ReadIniText(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath, DWORD chars)
{
    std::u16string value(chars, u'\0');
    // The count returned excludes the terminator, so resizing to it leaves just the text. A longer
    // value is cut to chars - 1 characters.
    DWORD n = GetPrivateProfileStringW(section, key, u"", value.data(), chars, iniPath);
    value.resize(n);
    return value;
}

bool ReadIniFlag(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath)
{
    return IsFlagText(ReadIniText(section, key, iniPath));
}

bool IsPlatformC(LPCWSTR iniPath) { return ReadIniText(u"TWAIN", u"File Prefix", iniPath) == u"skv5700"; }

int GetRelayWatchPath(LPCWSTR iniPath, WCHAR* buffer) { return findSibling(iniPath, kRelayWatchTail, buffer); }

int GetScanRelayPath(LPCWSTR iniPath, WCHAR* buffer) { return findSibling(iniPath, kScanRelayTail, buffer); }

std::u16string ScanRelaySettingsPath(LPCWSTR iniPath)
{
    constexpr std::u16string_view kFileName = u"scanrelay_settings.dat";
    WCHAR appData[kPathChars] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) != S_OK) {
        OutputDebugStringW(u"Error: failed to get AppData foler path.");
        // A bare name, which resolves against the current directory.
        return std::u16string(kFileName);
    }
    // The two ini values carry their own backslashes.
    std::u16string folder = appData + ReadIniText(u"TWAIN", u"Setting Folder", iniPath);
    // CreateDirectoryW makes a single level, so the outer folder comes first. Failure is ignored
    // because the folder usually exists already.
    CreateDirectoryW(folder.c_str(), nullptr);
    std::u16string path = appData + ReadIniText(u"TWAIN", u"Setting Path", iniPath);
    CreateDirectoryW(path.c_str(), nullptr);
    return path + std::u16string(kFileName);
}

}  // namespace common::relay
