// The thread-local last error and the one errno-to-Windows table.
#include "base/errors.h"

#include <cerrno>

namespace {
// Keeps the last Windows error code separately for each thread, starting at 0, and translates
// errno values into such codes so that POSIX failures can be reported through GetLastError.
thread_local DWORD t_lastError = 0;
}

extern "C" void SetLastError(DWORD error) { t_lastError = error; }
extern "C" DWORD GetLastError() { return t_lastError; }

namespace ps {

// Only translates and leaves the last error alone. Several errno values share a code, so the
// mapping cannot be reversed: EACCES, EROFS and EISDIR all give ERROR_ACCESS_DENIED. A value
// without a case becomes ERROR_GEN_FAILURE.
DWORD errnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_BUSY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_GEN_FAILURE;
    case ELOOP: return ERROR_ACCESS_DENIED;
    case EXDEV: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

// An err of 0 stores ERROR_SUCCESS and so clears an earlier error.
DWORD setLastErrorFromErrno(int err)
{
    DWORD code = errnoToWin32(err);
    SetLastError(code);
    return code;
}

}  // namespace ps
