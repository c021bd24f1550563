// File and folder operations by Windows name: delete, copy, move, folders, attributes, full and current paths.
#include "fs/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/debug_channel.h"
#include "base/errors.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/change_counter.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "host_name.h"

namespace {

constexpr ps::debug::Channel kChannel("file");

using ps::fs::detail::hostOf;
using ps::fs::detail::setMissingError;

// Copies the remaining bytes of `in` to `out` through user space, a large block at a time.
bool copyByReadWrite(int in, int out)
{
    constexpr size_t kBlock = size_t(1) << 20;
    auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
        ssize_t n = ::read(in, buffer.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Copies the bytes and permission bits of `from` over `to` (created or truncated).
bool copyContents(const std::filesystem::path& from, const std::filesystem::path& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return ps::setLastErrorFromErrno(errno), false;
    struct stat st;
    ::fstat(in, &st);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        ps::setLastErrorFromErrno(errno);
        ::close(in);
        return false;
    }
    // Setup copies packages of hundreds of megabytes: the kernel copies within the machine without
    // passing the bytes through this process (and shares the blocks where the file system can). Where
    // it cannot (another file system on an older kernel, a file without a real size), the bytes go
    // through a buffer.
    errno = 0;
    bool ok = true, byKernel = true;
    off_t copied = 0;
    while (byKernel) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied += n;
        } else if (n == 0) {
            if (copied > 0) break;
            byKernel = false;  // nothing at all: an empty file, or one whose size is not real
        } else if (errno == EINTR) {
            continue;
        } else if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            byKernel = false;
        } else {
            ok = false;
            break;
        }
    }
    if (ok && !byKernel) ok = copyByReadWrite(in, out);
    if (!ok) ps::setLastErrorFromErrno(errno ? errno : EIO);
    // The copy keeps the read-only attribute, as on the platform.
    ::fchmod(out, st.st_mode & 07777);
    ::close(in);
    ::close(out);
    return ok;
}

}  // namespace

extern "C" BOOL DeleteFileW(LPCWSTR name)
{
    auto host = hostOf(name);
    if (!host) return FALSE;
    struct stat st;
    if (::lstat(host->c_str(), &st) != 0) return setMissingError(*host), FALSE;
    if (S_ISDIR(st.st_mode) || ps::fs::isReadOnlyMode(st.st_mode)) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
    if (::unlink(host->c_str()) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
    ps::fs::noteChange(*host);
    return TRUE;
}

extern "C" BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists)
{
    auto from = hostOf(existing);
    if (!from) return FALSE;
    auto to = hostOf(target);
    if (!to) return FALSE;
    struct stat st;
    if (::stat(from->c_str(), &st) != 0) return setMissingError(*from), FALSE;
    if (S_ISDIR(st.st_mode)) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
    struct stat dst;
    if (::stat(to->c_str(), &dst) == 0) {
        if (failIfExists) return ps::fail(FALSE, ERROR_FILE_EXISTS);
        if (S_ISDIR(dst.st_mode) || ps::fs::isReadOnlyMode(dst.st_mode)) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
        if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return ps::fail(FALSE, ERROR_SHARING_VIOLATION);
    }
    bool copied = copyContents(*from, *to);
    ps::fs::noteChange(*to);
    return copied ? TRUE : FALSE;
}

extern "C" BOOL CopyFileExW(LPCWSTR existing, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID, LPBOOL cancel, DWORD flags)
{
    if (progress) {
        kChannel.fixme("CopyFileExW: progress routines are not called");
        return ps::fail(FALSE, ERROR_CALL_NOT_IMPLEMENTED);
    }
    if (cancel && *cancel) return ps::fail(FALSE, ERROR_REQUEST_ABORTED);
    return CopyFileW(existing, target, (flags & COPY_FILE_FAIL_IF_EXISTS) ? TRUE : FALSE);
}

extern "C" BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags)
{
    auto from = hostOf(existing);
    if (!from) return FALSE;
    if (!target) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);  // deleting at reboot has no meaning here
    auto to = hostOf(target);
    if (!to) return FALSE;
    struct stat st;
    if (::lstat(from->c_str(), &st) != 0) return setMissingError(*from), FALSE;
    struct stat dst;
    if (::lstat(to->c_str(), &dst) == 0) {
        if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) {
            // The case-insensitive lookup found the source itself: a rename that changes only the
            // case of the name, which takes the spelling the caller gave.
            auto spelled = ps::fs::fullWindowsPath(ps::wview(target));
            if (!spelled) return FALSE;
            std::u16string last = spelled->substr(spelled->find_last_of(u'\\') + 1);
            std::filesystem::path renamed = to->parent_path() / ps::to_utf8(last);
            if (::rename(from->c_str(), renamed.c_str()) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
            ps::fs::noteChange(*from);
            ps::fs::noteChange(renamed);
            return TRUE;
        }
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return ps::fail(FALSE, ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode) || ps::fs::isReadOnlyMode(dst.st_mode)) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
    }
    auto moved = [&] {
        ps::fs::noteChange(*from);
        ps::fs::noteChange(*to);
        return TRUE;
    };
    if (::rename(from->c_str(), to->c_str()) == 0) return moved();
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        if (!copyContents(*from, *to)) return FALSE;
        ::unlink(from->c_str());
        return moved();
    }
    if (errno == ENOENT) return setMissingError(*to), FALSE;
    return ps::setLastErrorFromErrno(errno), FALSE;
}

extern "C" BOOL MoveFileW(LPCWSTR existing, LPCWSTR target)
{
    return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED);
}

extern "C" BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES)
{
    auto host = hostOf(name);
    if (!host) return FALSE;
    // Folders are private to their owner: job folders hold the pages of documents being printed.
    if (::mkdir(host->c_str(), 0700) == 0) return TRUE;
    if (errno == EEXIST) return ps::fail(FALSE, ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return ps::fail(FALSE, ERROR_PATH_NOT_FOUND);
    return ps::setLastErrorFromErrno(errno), FALSE;
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR name)
{
    auto host = hostOf(name);
    if (!host) return FALSE;
    struct stat st;
    if (::lstat(host->c_str(), &st) != 0) return setMissingError(*host), FALSE;
    if (!S_ISDIR(st.st_mode)) return ps::fail(FALSE, ERROR_INVALID_NAME);  // the platform's ERROR_DIRECTORY
    if (host->parent_path() == ps::fs::root()) return ps::fail(FALSE, ERROR_ACCESS_DENIED);  // a drive root
    if (::rmdir(host->c_str()) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
    return TRUE;
}

extern "C" BOOL PathFileExistsW(LPCWSTR name)
{
    auto host = hostOf(name);
    if (!host) return FALSE;
    struct stat st;
    if (::stat(host->c_str(), &st) != 0) return setMissingError(*host), FALSE;
    return TRUE;
}

extern "C" LPWSTR PathAddBackslashW(LPWSTR path)
{
    if (!path) return nullptr;
    size_t length = 0;
    while (length < MAX_PATH && path[length]) ++length;
    if (length >= MAX_PATH) return nullptr;
    if (length == 0 || path[length - 1] == u'\\') return path + length;
    if (length + 1 >= MAX_PATH) return nullptr;
    path[length] = u'\\';
    path[length + 1] = u'\0';
    return path + length + 1;
}

extern "C" DWORD GetFileAttributesW(LPCWSTR name)
{
    auto host = hostOf(name);
    if (!host) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (::stat(host->c_str(), &st) != 0) return setMissingError(*host), INVALID_FILE_ATTRIBUTES;
    return ps::fs::detail::attributesOf(st);
}

extern "C" BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    auto host = hostOf(name);
    if (!host) return FALSE;
    struct stat st;
    if (::stat(host->c_str(), &st) != 0) return setMissingError(*host), FALSE;
    // Only READONLY has a meaning here; on a folder the platform keeps it as a shell marker, so
    // folders are left writable.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(0222);
    else if (ps::fs::isReadOnlyMode(mode)) mode |= 0200;
    if (::chmod(host->c_str(), mode) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
    ps::fs::noteChange(*host);
    return TRUE;
}

extern "C" DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart)
{
    if (!name) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    auto full = ps::fs::fullWindowsPath(ps::wview(name), &error);
    if (!full) return 0;
    DWORD result = ps::fs::detail::copyOrNeeded(*full, size, buffer);
    if (filePart && result < size) {
        size_t slash = full->find_last_of(u'\\');
        *filePart = slash + 1 < full->size() ? buffer + slash + 1 : nullptr;
    }
    return result;
}

extern "C" DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    return ps::fs::detail::copyOrNeeded(ps::fs::currentDirectory(), size, buffer);
}

extern "C" BOOL SetCurrentDirectoryW(LPCWSTR name)
{
    if (!name) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto full = ps::fs::fullWindowsPath(ps::wview(name));
    if (!full) return FALSE;
    auto host = ps::fs::toHostPath(*full);
    if (!host) return FALSE;
    struct stat st;
    if (::stat(host->c_str(), &st) != 0) return setMissingError(*host), FALSE;
    if (!S_ISDIR(st.st_mode)) return ps::fail(FALSE, ERROR_INVALID_NAME);  // the platform's ERROR_DIRECTORY
    // The folder keeps the spelling found on disk, as the platform reports it afterwards.
    ps::fs::setCurrentDirectory(ps::fs::toWindowsPath(*host));
    return TRUE;
}

extern "C" BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                    PULARGE_INTEGER totalFree)
{
    // A null folder is the current drive.
    auto host = hostOf(folder ? folder : u"\\");
    if (!host) return FALSE;
    struct statvfs fs;
    if (::statvfs(host->c_str(), &fs) != 0) return setMissingError(*host), FALSE;
    ULONGLONG available = ULONGLONG{fs.f_bavail} * fs.f_frsize;
    ULONGLONG free = ULONGLONG{fs.f_bfree} * fs.f_frsize;
    // Tests of low-disk paths cannot fill the machine's disk: the setting stands in for it.
    if (const char* setting = std::getenv("PRINTSUITE_DISKFREE"); setting && *setting) {
        char* end = nullptr;
        ULONGLONG figure = std::strtoull(setting, &end, 10);
        if (*end == 0) available = free = figure;
    }
    if (freeToCaller) freeToCaller->QuadPart = available;
    if (total) total->QuadPart = ULONGLONG{fs.f_blocks} * fs.f_frsize;
    if (totalFree) totalFree->QuadPart = free;
    return TRUE;
}
