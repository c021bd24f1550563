// The process's own temporary folder.
#include "temp_folder.h"

#include <mutex>

#include "base/errors.h"
#include "base/format.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "sync/thread.h"

namespace scanrelay {

namespace {

// Guards g_folder, which both functions read and change.
std::mutex g_lock;
std::u16string g_folder;

}  // namespace

std::u16string ProcessTempFolder()
{
    std::lock_guard lock(g_lock);
    // The remembered path is used only while the folder still exists; if it was deleted meanwhile,
    // it is made again.
    if (!g_folder.empty() && GetFileAttributesW(g_folder.c_str()) != INVALID_FILE_ATTRIBUTES) return g_folder;
    WCHAR temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp)) return {};
    std::u16string folder = ps::format(u"%sScanRelay-%u\\", temp, static_cast<unsigned>(GetCurrentProcessId()));
    // A folder left by an ended process of the same id is taken over.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    // Remembered only after success, so a failed attempt is repeated at the next call.
    g_folder = folder;
    return g_folder;
}

void RemoveProcessTempFolder()
{
    std::lock_guard lock(g_lock);
    if (g_folder.empty()) return;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((g_folder + u"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // RemoveDirectoryW takes only an empty folder, so the files go first and the search
            // handle is closed before it runs.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((g_folder + data.cFileName).c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(g_folder.c_str());
    // A later ProcessTempFolder then makes the folder anew.
    g_folder.clear();
}

}  // namespace scanrelay
