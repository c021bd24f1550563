// Whole-file replacement by rename, and the cross-process update lock beside it.
#include "fs/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/errors.h"
#include "fs/change_counter.h"
#include "fs/paths.h"

namespace ps::fs {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Removes temporary files of writers killed before their rename. Every writer of the file holds its
// update lock, so a temporary file found while holding it belongs to no live writer.
void removeStaleTemporaries(const std::filesystem::path& file)
{
    std::string prefix = "." + file.filename().string() + ".";
    DIR* dir = ::opendir(file.parent_path().c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

UpdateLock::UpdateLock(const std::filesystem::path& file)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(pathHash(file)));
    std::filesystem::path lockFile = systemDir("locks") / name;
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        setLastErrorFromErrno(errno);
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        setLastErrorFromErrno(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

UpdateLock::~UpdateLock()
{
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
}

bool replaceFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode)
{
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
    removeStaleTemporaries(file);
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
        return false;
    }
    // No fsync: the promise is to other processes and to a writer killed mid-way, both of which the
    // rename keeps; the page cache is shared, so a reader sees the new bytes as soon as the name moves.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) {
        noteChange(file);
        return true;
    }
    if (ok) saved = errno;
    ::unlink(temp.c_str());
    setLastErrorFromErrno(saved);
    return false;
}

bool readToEnd(int fd, std::string& bytes)
{
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

bool readWholeFile(const std::filesystem::path& file, std::string& bytes)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        setLastErrorFromErrno(errno);
        return false;
    }
    bytes.clear();
    bool ok = readToEnd(fd, bytes);
    int saved = errno;
    ::close(fd);
    if (!ok) setLastErrorFromErrno(saved);
    return ok;
}

}  // namespace ps::fs
