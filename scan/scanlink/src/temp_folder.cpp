// The per-process temporary folder and its uses.
#include "temp_folder.h"

#include <mutex>

#include "base/text.h"
#include "base/errors.h"
#include "fs/find.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "switches.h"
#include "sync/thread.h"

namespace scanlink {
namespace {

std::mutex lock;
int uses = 0;
std::u16string made;  // empty until made in this process

std::u16string tempRoot()
{
    WCHAR temp[260];
    DWORD n = GetTempPathW(260, temp);
    std::u16string path = n && n < 260 ? std::u16string(temp, n) : std::u16string();
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path;
}

// Deletes the files of the folder and the folder itself.
void removeFolder(const std::u16string& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::u16string name(found.cFileName);
            if (name != u"." && name != u"..") DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolderUse::TempFolderUse()
{
    std::lock_guard guard(lock);
    ++uses;
}

TempFolderUse::~TempFolderUse()
{
    std::lock_guard guard(lock);
    if (--uses > 0 || made.empty()) return;
    if (!g_bKeepImageFiles) removeFolder(made);
    made.clear();
}

std::u16string TempFolderUse::path() const
{
    std::lock_guard guard(lock);
    if (!made.empty()) return made;
    std::u16string root = tempRoot();
    std::u16string folder = root + u"ScanLink-" + ps::to_utf16(std::to_string(GetCurrentProcessId())) + u"\\";
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        if (GetLastError() != ERROR_ALREADY_EXISTS) return root;
        // Left by a process that had this id before and died: nothing in it belongs to anyone.
        removeFolder(folder);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) return root;
    }
    made = folder;
    return made;
}

}  // namespace scanlink
