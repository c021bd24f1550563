// Folder trees: copy, delete, the per-user product folders, empty parents.
#include "setup/file_routines.h"

#include <vector>

#include "base/message_box.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "process/process.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/registry_text.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"

namespace ps::setup {

namespace {

// Walks folder trees through one shared loop, forEachEntry, which hands each entry except the dot
// folders to a callback. Copying and deleting recurse from inside that callback, each level with
// its own search handle. The tree functions report 2 for a folder that is missing or cannot be
// searched, but failures on single entries do not change the result. Removing the product folders
// of all users builds on the same delete and then clears the empty levels above.
constexpr char16_t kProfileList[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Without this test the recursion would enter the same folder again through "." and climb to the
// parent through "..".
bool isDotEntry(const WIN32_FIND_DATAW& data)
{
    std::u16string_view name = ps::wview(data.cFileName);
    return name == u"." || name == u"..";
}

int copyTree(const std::u16string& source, std::u16string_view destination, size_t rootChars)
{
    bool searched = forEachEntry(source + u"\\*", [&](const WIN32_FIND_DATAW& data) {
        std::u16string entry = source + u"\\" + data.cFileName;
        // The first rootChars characters of the full path are replaced by the destination. With
        // source "C:\pkg\drv" and 11, the entry "C:\pkg\drv\a.dll" lands as "a.dll" below the
        // destination; with 7 it lands as "drv\a.dll". The limit keeps substr from throwing when
        // the count is longer than the path.
        std::u16string target = joinPath(destination, std::u16string_view(entry).substr(std::min(rootChars, entry.size())));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!PathFileExistsW(target.c_str())) {
                CreateDirectoryW(target.c_str(), nullptr);
                SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
            }
            // The same destination and count are passed down, because each target is worked out
            // from the full path. The result of the inner call is not used.
            copyTree(entry, destination, rootChars);
        } else {
            CopyFileW(entry.c_str(), target.c_str(), FALSE);
        }
    });
    // Says only whether this folder could be searched, not whether its files were copied.
    return searched ? 0 : 2;
}

}  // namespace

// Returns false when the search finds nothing at all. A folder holding only the dot entries gives
// true without a visit.
bool forEachEntry(const std::u16string& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& visit)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        if (!isDotEntry(data)) visit(data);
    } while (FindNextFileW(find, &data));
    // The handle is closed before returning. DeleteFolderTree depends on this, since an open
    // search can keep Windows from removing the folder.
    FindClose(find);
    return true;
}

int CopyFolderTree(std::u16string_view source, std::u16string_view destination, size_t rootLengthBytes)
{
    if (source.empty() || destination.empty()) return 2;
    std::u16string from(source);
    while (from.size() > 3 && from.back() == u'\\') from.pop_back();
    // The caller gives the root length in bytes, two for each UTF-16 unit: 22 bytes are 11
    // characters.
    return copyTree(from, destination, rootLengthBytes / sizeof(char16_t));
}

int CopyPackageFolderOrExit(HWND owner, std::u16string_view source, std::u16string_view destination,
                            size_t rootLengthBytes, std::u16string_view languageName)
{
    int result = CopyFolderTree(source, destination, rootLengthBytes);
    if (result != 2) return result;
    std::u16string text = loadResText(203), caption = loadResText(156);
    // The process ends once the message is confirmed. The code 2 reaches the caller only if the
    // box returned something else, for example because it could not be shown.
    if (ShowMessageBox(MB_OK, languageName, owner, text.c_str(), caption.c_str()) == IDOK) ExitProcess(1);
    return result;
}

// Empties the folder from the bottom up, then removes it. It returns 0 once the folder was found,
// even if some entries could not be deleted.
int DeleteFolderTree(std::u16string_view folder)
{
    std::u16string root(folder);
    while (root.size() > 3 && root.back() == u'\\') root.pop_back();
    if (root.empty() || !PathFileExistsW(root.c_str())) return 2;
    forEachEntry(root + u"\\*.*", [&](const WIN32_FIND_DATAW& data) {
        std::u16string entry = root + u"\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A read-only mark would make removing the folder fail, so it is cleared before going
            // down.
            SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFolderTree(entry);
        } else if (!DeleteFileW(entry.c_str())) {
            // Attributes are touched only after a failed delete, then the delete is tried once
            // more.
            SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(entry.c_str());
        }
    });
    if (!RemoveDirectoryW(root.c_str())) {
        SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The last call covers a path that names a file: the search below it finds nothing, and
        // RemoveDirectoryW cannot remove it.
        if (!RemoveDirectoryW(root.c_str())) DeleteFileW(root.c_str());
    }
    return 0;
}

// For "C:\a\b" it tries "C:\a\b", then "C:\a", and stops at "C:". A path without a colon is left
// alone. When one level is not empty the levels above it are still tried, but they fail too
// because they contain it.
int RemoveEmptyFolders(std::u16string_view folder)
{
    if (folder.empty()) return 3;
    std::u16string path(folder);
    while (path.size() > 3 && path.back() == u'\\') path.pop_back();
    // Up from the folder while the path still names something below a drive ("X:" alone is the root).
    while (path.find(u':') != std::u16string::npos && path.size() > 3) {
        RemoveDirectoryW(path.c_str());  // fails, and leaves it, when it is not empty
        size_t slash = path.rfind(u'\\');
        if (slash == std::u16string::npos) break;
        path.resize(slash);
    }
    return 0;
}

void DeleteProfileFolders()
{
    std::vector<std::u16string> dirs = cfgListTexts(cfg::kFolderDir);
    // A package without Dir texts would name every user's whole roaming folder: nothing is deleted then.
    if (joinPath(u"", dirs).empty()) return;

    std::u16string appData = specialFolder(CSIDL_APPDATA);
    if (appData.empty()) return;
    std::u16string_view roaming = appData;
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &list) != ERROR_SUCCESS) return;
    std::vector<std::u16string> users;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites the size with the length of the name, so it has to be set again in
        // each round.
        DWORD size = 256;
        if (RegEnumKeyExW(list, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string_view sid(name, size);
        // These are the built-in accounts LocalSystem, LocalService and NetworkService, not
        // people's profiles.
        if (sid == u"S-1-5-18" || sid == u"S-1-5-19" || sid == u"S-1-5-20") continue;
        HKEY profile = nullptr;
        if (RegOpenKeyExW(list, name, 0, KEY_READ, &profile) != ERROR_SUCCESS) continue;
        // Only the last component is kept, so an unexpanded variable such as "%SystemDrive%" at
        // the start of the path does no harm.
        if (auto image = readText(profile, u"ProfileImagePath")) users.emplace_back(fileNamePart(*image));
        RegCloseKey(profile);
    }
    RegCloseKey(list);

    // The profiles' root: the roaming folder without "\AppData\Roaming" (or "\Application Data") and
    // without the current user's folder name.
    bool roamingLayout = roaming.ends_with(u"Roaming");
    std::u16string_view myProfile = roamingLayout ? folderPart(folderPart(roaming)) : folderPart(roaming);
    std::u16string root(folderPart(myProfile));
    for (const auto& user : users) {
        // An empty name would make the path point at the profiles' root instead of a user's
        // folder.
        if (user.empty()) continue;
        std::u16string data = joinPath(root, user) + (roamingLayout ? u"\\AppData\\Roaming" : u"\\Application Data");
        // The check at the top guarantees that the Dir texts add something, so this path lies
        // below the user's data folder and not on it.
        std::u16string product = joinPath(data, dirs);
        DeleteFolderTree(product);
        // The empty product levels above it go too, but never the user's own application-data folder.
        for (std::u16string parent(folderPart(product)); parent.size() > data.size(); parent = folderPart(parent))
            if (!RemoveDirectoryW(parent.c_str())) break;
    }
}

}  // namespace ps::setup
