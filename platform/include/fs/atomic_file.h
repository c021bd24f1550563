// Whole-file updates that other processes see either before or after, never in between.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::fs {

// Serialises read-modify-write updates of one host file among all threads and processes of the root:
// an exclusive lock on a lock file in the root's system folder, named after the file's host path, so
// the user's folders hold nothing but the file. Blocks until the lock is held.
class UpdateLock {
public:
    explicit UpdateLock(const std::filesystem::path& file);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // False (with the last error set) when the lock file could not be opened.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Replaces the file's contents in one step: the bytes go to a temporary file in the same folder,
// which is then renamed over the file. A reader sees the old or the new contents, and a writer
// killed half-way leaves the old file (its temporary file goes with the next replacement). Call it
// holding the file's UpdateLock. The file keeps its permission bits (`mode` for a new one).
// Returns false with the last error set.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0644);

// Reads a whole file. False with the last error set.
bool readWholeFile(const std::filesystem::path& file, std::string& bytes);

// Appends everything from the descriptor's position to its end. False with errno set.
bool readToEnd(int fd, std::string& bytes);

// FILE_ATTRIBUTE_READONLY as the file layer sees it: no write bit at all.
inline bool isReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

}  // namespace ps::fs
