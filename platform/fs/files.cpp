// File handles: CreateFileW/A and the synchronous I/O on them.
#include "fs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "file_object.h"
#include "fs/atomic_file.h"
#include "fs/change_counter.h"
#include "fs/device_open.h"
#include "fs/paths.h"
#include "host_name.h"

namespace ps::fs::detail {

// Implements file handles over host descriptors. CreateFileW turns a Windows name, access and
// disposition into one host open and puts the descriptor into a FileObject behind a handle.
// ReadFile, WriteFile and FlushFileBuffers work on any IoObject, while the position and size calls
// need a FileObject and get it from fileOf. Creations, truncations and completed writes are noted
// in the path's change counter. The device opener and the create fault are process-wide settings
// that CreateFileW consults on its way to the open.
FileObject::FileObject(int fd, bool canRead, bool canWrite, std::filesystem::path host, bool deleteOnClose)
    : fd_(fd), canRead_(canRead), canWrite_(canWrite), host_(std::move(host)), deleteOnClose_(deleteOnClose)
{
}

FileObject::~FileObject()
{
    // This runs when the last shared pointer to the object goes, so a call still using the object
    // on another thread delays both the removal and the close.
    if (deleteOnClose_) ::unlink(host_.c_str());
    ::close(fd_);
}

bool FileObject::read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at)
{
    if (!canRead_) return fail(false, ERROR_ACCESS_DENIED);
    auto* out = static_cast<char*>(buffer);
    // The two halves join into one 64-bit offset: OffsetHigh 1 and Offset 16 give 4294967312. With
    // an offset, pread leaves the file pointer where it was; without one, read advances it.
    off_t offset = at ? static_cast<off_t>((static_cast<uint64_t>(at->OffsetHigh) << 32) | at->Offset) : 0;
    DWORD total = 0;
    // The host may return fewer bytes than asked, so the loop goes on until the buffer is full or
    // the file ends. An error midway still reports the bytes already read.
    while (total < size) {
        ssize_t n = at ? ::pread(fd_, out + total, size - total, offset + total) : ::read(fd_, out + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *done = total;
            setLastErrorFromErrno(errno == EISDIR ? EACCES : errno);
            return false;
        }
        if (n == 0) break;  // end of file: success with fewer bytes
        total += static_cast<DWORD>(n);
    }
    *done = total;
    return true;
}

bool FileObject::write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at)
{
    if (!canWrite_) return fail(false, ERROR_ACCESS_DENIED);
    auto* in = static_cast<const char*>(buffer);
    off_t offset = at ? static_cast<off_t>((static_cast<uint64_t>(at->OffsetHigh) << 32) | at->Offset) : 0;
    DWORD total = 0;
    while (total < size) {
        ssize_t n = at ? ::pwrite(fd_, in + total, size - total, offset + total) : ::write(fd_, in + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero is treated as a full disk; retrying it could loop forever.
        if (n <= 0) {
            *done = total;
            setLastErrorFromErrno(n < 0 ? errno : ENOSPC);
            return false;
        }
        total += static_cast<DWORD>(n);
    }
    *done = total;
    // The count moves only after the bytes are in the file, so whoever sees the new count can read
    // the new content. An empty write changes nothing and is not noted.
    if (total) noteChange(host_);
    return true;
}

bool FileObject::flush()
{
    // fsync gives EINVAL for descriptors that do not support syncing; that counts as success.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        setLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

// The returned shared pointer keeps the descriptor open for the caller even if the handle is
// closed meanwhile.
std::shared_ptr<FileObject> fileOf(HANDLE handle)
{
    auto file = lookupHandleAs<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace ps::fs::detail

int ps::fs::hostDescriptor(HANDLE file)
{
    // The descriptor still belongs to the file object, and this function's reference ends on
    // return. The caller must keep the handle open while using the number and must not close it.
    auto object = detail::fileOf(file);
    return object ? object->fd() : -1;
}

namespace {

using ps::fs::detail::FileObject;
using ps::fs::detail::fileOf;

// One matching bit is enough. An access of 0 satisfies neither this test nor wantsWrite, which
// leaves a handle that can be queried but not read or written.
bool wantsRead(DWORD access)
{
    return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | MAXIMUM_ALLOWED | FILE_READ_DATA);
}

bool wantsWrite(DWORD access)
{
    return access & (GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_WRITE_DATA | FILE_APPEND_DATA);
}

// Moves the file pointer; returns the new position or -1 with the last error set.
long long seek(const FileObject& file, long long distance, DWORD method)
{
    // The target is worked out as an absolute position first, so a negative one can be refused
    // before the pointer moves. In a 100-byte file, FILE_END with distance -10 gives 90. A target
    // past the end is accepted, and the file does not grow until something is written there.
    long long base;
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(file.fd(), 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        base = ::fstat(file.fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default: return ps::fail(-1LL, ERROR_INVALID_PARAMETER);
    }
    // A negative base comes only from a failed lseek or fstat, so errno still describes that
    // failure.
    if (base < 0) return ps::setLastErrorFromErrno(errno), -1;
    long long target = base + distance;
    if (target < 0) return ps::fail(-1LL, ERROR_NEGATIVE_SEEK);
    if (::lseek(file.fd(), target, SEEK_SET) < 0) return ps::setLastErrorFromErrno(errno), -1;
    return target;
}

}  // namespace

namespace {
// Atomic because an opener may be set while other threads are opening files; null means names go
// straight to the file system.
std::atomic<ps::fs::DeviceOpener> deviceOpener{nullptr};
}

void ps::fs::setDeviceOpener(DeviceOpener opener) { deviceOpener.store(opener); }

namespace {

struct CreateFault {
    std::u16string folder;
    DWORD error = 0;
};

std::mutex gCreateFaultLock;
CreateFault gCreateFault;

// The fault in force: the hook's, else the setting's ("<error>:<Windows folder>"); none when malformed.
std::optional<CreateFault> currentCreateFault()
{
    {
        std::lock_guard lock(gCreateFaultLock);
        // An empty folder means the hook is off, so setting one hands control back to the
        // environment setting.
        if (!gCreateFault.folder.empty()) return gCreateFault;
    }
    const char* setting = std::getenv("PRINTSUITE_CREATE_FAULT");
    if (!setting || !*setting) return std::nullopt;
    char* end = nullptr;
    unsigned long error = std::strtoul(setting, &end, 10);
    // "112:C:\Temp" gives error 112 and folder C:\Temp, because the number ends at the first
    // colon. A missing number, colon or folder, an error of 0 and one above 65535 all disable the
    // fault.
    if (end == setting || *end != ':' || end[1] == 0 || error == 0 || error > 0xFFFF) return std::nullopt;
    return CreateFault{ps::to_utf16(end + 1), static_cast<DWORD>(error)};
}

// The error a write open of `host` meets on the faulty medium, 0 when it is elsewhere.
DWORD createFaultFor(const std::filesystem::path& host)
{
    auto fault = currentCreateFault();
    if (!fault) return 0;
    auto folder = ps::fs::toHostPath(fault->folder);
    if (!folder) return 0;
    // The file's parent is compared, so files directly in the folder and deeper down are hit, but
    // not the folder's own path.
    std::filesystem::path inside = host.parent_path().lexically_normal();
    std::filesystem::path top = folder->lexically_normal();
    // A trailing slash leaves an empty last component that would match no real one; taking the
    // parent removes it.
    if (!top.has_filename()) top = top.parent_path();
    // Whole components are compared: with top /r/spool, a file in /r/spool/x is inside, while one
    // in /r/spool2 is not. Reaching the end of top means every component matched.
    auto [a, b] = std::mismatch(top.begin(), top.end(), inside.begin(), inside.end());
    return a == top.end() ? fault->error : 0;
}

}  // namespace

namespace ps::fs {
void setCreateFault(std::u16string_view windowsFolder, DWORD error)
{
    std::lock_guard lock(gCreateFaultLock);
    gCreateFault = CreateFault{std::u16string(windowsFolder), error};
}
}  // namespace ps::fs

extern "C" HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                              DWORD flagsAndAttributes, HANDLE)
{
    // Device names ("\\?\usb#...", "\\.\...") belong to the device area when it is loaded.
    if (auto opener = deviceOpener.load(); opener && name) {
        // Once the opener returns true its answer is final, even if the device handle is invalid;
        // false passes the name on to the file code.
        HANDLE device = INVALID_HANDLE_VALUE;
        if (opener(name, access, disposition, flagsAndAttributes, device)) return device;
    }
    auto host = ps::fs::detail::hostOf(name);
    if (!host) return INVALID_HANDLE_VALUE;
    bool read = wantsRead(access);
    bool write = wantsWrite(access);

    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!write) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
        flags |= O_TRUNC;
        break;
    default: return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    }

    struct stat st;
    bool existed = ::stat(host->c_str(), &st) == 0;
    if (existed) {
        // O_EXCL stays in the flags for a file that appears between this check and the open; both
        // cases report ERROR_FILE_EXISTS.
        if (disposition == CREATE_NEW) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_EXISTS);
        if (S_ISDIR(st.st_mode)) {
            // A folder opens (for its times and attributes) only when the caller asks for that.
            if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (flags & (O_CREAT | O_TRUNC)) == O_TRUNC)
                return ps::fail(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
            int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return ps::setLastErrorFromErrno(errno), INVALID_HANDLE_VALUE;
            if (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) SetLastError(ERROR_ALREADY_EXISTS);
            else SetLastError(ERROR_SUCCESS);
            // The object allows neither reading nor writing, so ReadFile and WriteFile on a folder
            // fail with access denied while its descriptor stays usable for queries.
            return ps::insertHandle(std::make_shared<FileObject>(fd, false, false, *host, false));
        }
        // The read-only attribute is the layer's own rule, so it holds for the superuser too.
        bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        if (ps::fs::isReadOnlyMode(st.st_mode) && (write || truncates))
            return ps::fail(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
    } else if (!(flags & O_CREAT)) {
        ps::fs::detail::setMissingError(*host);
        return INVALID_HANDLE_VALUE;
    }
    // Checked before the open so that a simulated failure neither creates nor truncates the file.
    // Plain reads of existing files are exempt.
    if (!existed || write || (flags & O_TRUNC))
        if (DWORD error = createFaultFor(*host)) return ps::fail(INVALID_HANDLE_VALUE, error);

    // O_TRUNC through a read-only descriptor is undefined on the host, so a truncating open always
    // asks for writing; the handle still allows only what the caller asked for.
    flags |= (read && write) || (flags & O_TRUNC) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // With appending as the only write right, the host puts each write at the end of the file
    // wherever the pointer stands.
    if ((access & FILE_APPEND_DATA) && !(access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL))) flags |= O_APPEND;
    // The mode matters only for a file created here. Its creator can still write through this
    // handle even with 0444, since the host checks permissions for later opens.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = ::open(host->c_str(), flags, mode);
    if (fd < 0) {
        if (errno == ENOENT) ps::fs::detail::setMissingError(*host);
        else if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else ps::setLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    if (!existed || (flags & O_TRUNC)) ps::fs::noteChange(*host);
    // The open has succeeded at this point; ERROR_ALREADY_EXISTS only tells the caller that the
    // file was there before.
    bool reported = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    bool deleteOnClose = flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    return ps::insertHandle(std::make_shared<FileObject>(fd, read, write, *host, deleteOnClose));
}

extern "C" HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (!name) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    std::u16string wide = ps::to_utf16(name);
    return CreateFileW(wide.c_str(), access, share, security, disposition, flagsAndAttributes, templateFile);
}

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    DWORD done = 0;
    if (read) *read = 0;
    auto object = ps::lookupHandleAs<ps::fs::IoObject>(file);
    if (!object) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // A null buffer is accepted when nothing is to be transferred.
    if (!buffer && toRead) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    bool ok = object->read(buffer, toRead, &done, overlapped);
    // Stored on failure too, so the caller learns how much was transferred before the error.
    if (read) *read = done;
    return ok ? TRUE : FALSE;
}

extern "C" BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)
{
    DWORD done = 0;
    if (written) *written = 0;
    auto object = ps::lookupHandleAs<ps::fs::IoObject>(file);
    if (!object) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!buffer && toWrite) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    bool ok = object->write(buffer, toWrite, &done, overlapped);
    if (written) *written = done;
    return ok ? TRUE : FALSE;
}

extern "C" DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method)
{
    auto object = fileOf(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    // Both halves are made unsigned before joining, or a negative low half would overwrite the
    // high one. High -1 with low -10 gives -10 as a whole; without a high half, the distance is
    // simply sign-extended.
    long long move = distanceHigh ? static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                           static_cast<uint32_t>(distance))
                                  : distance;
    long long position = seek(*object, move, method);
    if (position < 0) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
    // A low part equal to INVALID_SET_FILE_POINTER is told apart from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

extern "C" BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method)
{
    auto object = fileOf(file);
    if (!object) return FALSE;
    long long position = seek(*object, distance.QuadPart, method);
    if (position < 0) return FALSE;
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

extern "C" DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto object = fileOf(file);
    if (!object) return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(object->fd(), &st) != 0) return ps::setLastErrorFromErrno(errno), INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    // A size of 4294967295 has the same low half as INVALID_FILE_SIZE, so the cleared error marks
    // success.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(st.st_size);
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    auto object = fileOf(file);
    if (!object) return FALSE;
    if (!size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(object->fd(), &st) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
    size->QuadPart = st.st_size;
    return TRUE;
}

extern "C" BOOL SetEndOfFile(HANDLE file)
{
    auto object = fileOf(file);
    if (!object) return FALSE;
    if (!object->canWrite()) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
    // The file pointer becomes the new size: a position before the end cuts the file, one beyond
    // it extends the file with zeros.
    off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd(), position) != 0) return ps::setLastErrorFromErrno(errno), FALSE;
    ps::fs::noteChange(object->host());
    return TRUE;
}

extern "C" BOOL FlushFileBuffers(HANDLE file)
{
    auto object = ps::lookupHandleAs<ps::fs::IoObject>(file);
    if (!object) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return object->flush() ? TRUE : FALSE;
}
