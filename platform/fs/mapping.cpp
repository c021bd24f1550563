// File mappings over host shared memory maps: file-backed or memory-only, views on 64 KiB boundaries.
#include "fs/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "file_object.h"

namespace {

// Provides Windows file mappings through host descriptors and mmap. Creating a mapping puts a
// descriptor, a fixed size and a write permission behind a handle. Mapping a view checks the
// request against these and records its address and length in a process-wide table, from which
// unmapping takes the length that munmap needs. A host map outlasts the descriptor it was made
// from, so views stay valid after the mapping object is gone.
class MappingObject : public ps::KernelObject {
public:
    MappingObject(int fd, uint64_t size, bool writable) : fd(fd), size(size), writable(writable) {}
    ~MappingObject() override { ::close(fd); }

    int fd;  // its own descriptor: the mapping outlives the file handle it was made from
    uint64_t size;
    bool writable;
};

struct Views {
    std::mutex lock;
    std::map<uintptr_t, size_t> lengths;  // view address -> mapped length
};

Views& views()
{
    // Allocated once and never freed, so the table still works while static destructors run at
    // exit.
    static auto* v = new Views;
    return *v;
}

}  // namespace

extern "C" HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                                     DWORD sizeLow, LPCWSTR name)
{
    if (name) {
        ps::debug::write("fs: named file mappings are not supported\n");
        return ps::fail(static_cast<HANDLE>(nullptr), ERROR_CALL_NOT_IMPLEMENTED);
    }
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE) return ps::fail(static_cast<HANDLE>(nullptr), ERROR_INVALID_PARAMETER);
    bool writable = protect == PAGE_READWRITE;
    uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;

    int fd;
    if (file == INVALID_HANDLE_VALUE) {
        // Backed by the page file on the platform: plain shared memory here.
        if (size == 0) return ps::fail(static_cast<HANDLE>(nullptr), ERROR_INVALID_PARAMETER);
        fd = ::memfd_create("file-mapping", MFD_CLOEXEC);
        // A new memory file has no length, so it is extended to the full size; the added bytes
        // read as zero.
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ps::setLastErrorFromErrno(errno);
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
    } else {
        auto object = ps::fs::detail::fileOf(file);
        if (!object) return nullptr;
        if (!object->canRead() || (writable && !object->canWrite())) return ps::fail(static_cast<HANDLE>(nullptr), ERROR_ACCESS_DENIED);
        struct stat st;
        if (::fstat(object->fd(), &st) != 0) return ps::setLastErrorFromErrno(errno), nullptr;
        uint64_t fileSize = static_cast<uint64_t>(st.st_size);
        if (size == 0) size = fileSize;
        // An empty file has nothing to map (the platform's ERROR_FILE_INVALID).
        if (size == 0) return ps::fail(static_cast<HANDLE>(nullptr), ERROR_INVALID_PARAMETER);
        // Touching pages beyond the end of a file raises SIGBUS, so a writable mapping grows the
        // file first. A read-only one may not change it and is refused.
        if (size > fileSize) {
            if (!writable) return ps::fail(static_cast<HANDLE>(nullptr), ERROR_ACCESS_DENIED);
            if (::ftruncate(object->fd(), static_cast<off_t>(size)) != 0) return ps::setLastErrorFromErrno(errno), nullptr;
        }
        fd = ::fcntl(object->fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return ps::setLastErrorFromErrno(errno), nullptr;
    }
    // Callers of this API also read the last error after success, where ERROR_ALREADY_EXISTS would
    // mean an existing named mapping.
    SetLastError(ERROR_SUCCESS);
    return ps::insertHandle(std::make_shared<MappingObject>(fd, size, writable));
}

extern "C" LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    auto object = ps::lookupHandleAs<MappingObject>(mapping);
    if (!object) return ps::fail(static_cast<LPVOID>(nullptr), ERROR_INVALID_HANDLE);
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % kAllocationGranularity != 0) return ps::fail(static_cast<LPVOID>(nullptr), ERROR_MAPPED_ALIGNMENT);
    // Write access wins when both bits are given, as in FILE_MAP_ALL_ACCESS. A copy view is
    // writable but private, so it is allowed even on a read-only mapping: its changes never reach
    // the file.
    bool copy = (access & FILE_MAP_COPY) && !(access & FILE_MAP_WRITE);
    bool write = (access & FILE_MAP_WRITE) || copy;
    if ((access & FILE_MAP_WRITE) && !object->writable) return ps::fail(static_cast<LPVOID>(nullptr), ERROR_ACCESS_DENIED);
    // The offset is tested first so the subtraction cannot wrap. With size 0x18000 and offset
    // 0x10000, 0x8000 bytes remain: a request for 0x9000 fails, and zero maps all 0x8000.
    if (offset >= object->size || bytes > object->size - offset) return ps::fail(static_cast<LPVOID>(nullptr), ERROR_ACCESS_DENIED);
    size_t length = bytes ? bytes : static_cast<size_t>(object->size - offset);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    void* view = ::mmap(nullptr, length, protection, copy ? MAP_PRIVATE : MAP_SHARED, object->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) return ps::setLastErrorFromErrno(errno), nullptr;
    auto& v = views();
    std::lock_guard guard(v.lock);
    v.lengths[reinterpret_cast<uintptr_t>(view)] = length;
    return view;
}

extern "C" BOOL UnmapViewOfFile(LPCVOID address)
{
    auto& v = views();
    size_t length;
    {
        std::lock_guard guard(v.lock);
        auto it = v.lengths.find(reinterpret_cast<uintptr_t>(address));
        if (it == v.lengths.end()) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);  // not a view's base
        length = it->second;
        // The entry goes before the unmapping: once the address is free, another thread's new view
        // may receive it, and a later erase would drop that view's record.
        v.lengths.erase(it);
    }
    ::munmap(const_cast<void*>(address), length);
    return TRUE;
}
