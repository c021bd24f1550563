// stdio streams opened by Windows name.
#include "fs/cfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/change_counter.h"
#include "fs/paths.h"
#include "host_name.h"

namespace ps::fs {

// Opens a stdio stream for a Windows name: the name becomes a host path, the mode string becomes
// open flags, and the resulting descriptor is wrapped with fdopen. Opening the descriptor here
// lets the code add O_NOFOLLOW and turn down writes to read-only files beforehand. Failures are
// reported twice, in errno for C callers and as the platform's last error. The wide entry point
// converts both strings to UTF-8 and takes the same path.
FILE* fopenWindows(const char* name, const char* mode)
{
    if (!name || !mode || !*mode) {
        errno = EINVAL;
        return fail(static_cast<FILE*>(nullptr), ERROR_INVALID_PARAMETER);
    }
    auto host = toHostPath(to_utf16(name));
    if (!host) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return nullptr;
    }
    std::string hostMode;
    bool plus = false, exclusive = false;
    // The '+' may stand anywhere before a comma, so "r+b" and "rb+" both open for reading and
    // writing.
    for (const char* m = mode; *m; ++m) {
        if (*m == '+') plus = true;
        else if (*m == 'x') exclusive = true;
        // 't', 'b' and the platform's ',ccs=' suffix change nothing for UTF-8 text here.
        if (*m == ',') break;
    }
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; hostMode = plus ? "r+" : "r"; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; hostMode = plus ? "w+" : "w"; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; hostMode = plus ? "a+" : "a"; break;
    default: errno = EINVAL; return fail(static_cast<FILE*>(nullptr), ERROR_INVALID_PARAMETER);
    }
    if (exclusive) flags |= O_EXCL;
    struct stat st;
    // This must come before the open, since mode "w" would already have emptied the file. A
    // missing file fails the stat and is left to open.
    if (::stat(host->c_str(), &st) == 0 && (flags & (O_WRONLY | O_RDWR)) && isReadOnlyMode(st.st_mode)) {
        errno = EACCES;
        return fail(static_cast<FILE*>(nullptr), ERROR_ACCESS_DENIED);
    }
    int fd = ::open(host->c_str(), flags, 0666);
    if (fd < 0) {
        // Setting the last error may disturb errno, so the value is kept and put back.
        int saved = errno;
        if (saved == ENOENT) detail::setMissingError(*host);
        else setLastErrorFromErrno(saved);
        errno = saved;
        return nullptr;
    }
    // A stream's later writes go past the file layer: they are seen by caches within their recheck time.
    if (flags & (O_WRONLY | O_RDWR)) noteChange(*host);
    FILE* stream = ::fdopen(fd, hostMode.c_str());
    if (!stream) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        setLastErrorFromErrno(saved);
    }
    return stream;
}

}  // namespace ps::fs

extern "C" FILE* _wfopen(LPCWSTR name, LPCWSTR mode)
{
    if (!name || !mode) {
        errno = EINVAL;
        return ps::fail(static_cast<FILE*>(nullptr), ERROR_INVALID_PARAMETER);
    }
    return ps::fs::fopenWindows(ps::to_utf8(ps::wview(name)).c_str(), ps::to_utf8(ps::wview(mode)).c_str());
}
