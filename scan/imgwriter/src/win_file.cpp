// File handles through the platform's file calls.
#include "win_file.h"

#include <algorithm>

#include "base/errors.h"
#include "fs/files.h"
#include "fs/folders.h"

namespace imgwriter {

// Wraps the platform's file calls for the savers: FileHandle owns a handle, the open functions
// return one, and the helpers work on a plain HANDLE that they neither own nor close. Reads and
// writes start at the file pointer and move it, so successive calls continue where the last one
// stopped. Failures come back as false, -1 or an empty FileHandle.
FileHandle& FileHandle::operator=(FileHandle&& o) noexcept
{
    // Without this test, assigning a handle to itself would close it.
    if (this != &o) {
        reset();
        h_ = o.release();
    }
    return *this;
}

HANDLE FileHandle::release()
{
    HANDLE h = h_;
    h_ = nullptr;
    return h;
}

void FileHandle::reset()
{
    // The test skips null and INVALID_HANDLE_VALUE, the value CreateFileW returns on failure.
    if (*this) CloseHandle(h_);
    h_ = nullptr;
}

FileHandle createForWriting(const WCHAR* path)
{
    return FileHandle(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle openForReading(const WCHAR* path)
{
    return FileHandle(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle openForUpdate(const WCHAR* path)
{
    // OPEN_ALWAYS also creates a missing file, so an update does not need one to exist.
    return FileHandle(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool writeAll(HANDLE file, const void* data, size_t size)
{
    auto p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so larger buffers go out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        // Success with nothing written counts as failure, as the loop would otherwise never end.
        if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

int64_t readSome(HANDLE file, std::span<uint8_t> buffer)
{
    // One call may return fewer bytes than asked, and 0 at the end of the file; callers that need
    // more must loop.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), want, &got, nullptr)) return -1;
    return got;
}

int64_t fileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return -1;
    return size.QuadPart;
}

int64_t seekFile(HANDLE file, int64_t offset, int whence)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER at{};
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(file, distance, &at, method)) return -1;
    return at.QuadPart;
}

bool readWholeFile(HANDLE file, std::vector<uint8_t>& bytes)
{
    const int64_t size = fileSize(file);
    if (size < 0) return false;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (...) {
        return ps::fail(false, ERROR_NOT_ENOUGH_MEMORY);
    }
    size_t have = 0;
    while (have < bytes.size()) {
        const int64_t got = readSome(file, std::span(bytes).subspan(have));
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    // The buffer was sized for the whole file, but reading starts at the file pointer: from
    // position 100 of 1000 bytes, 900 remain.
    bytes.resize(have);
    return true;
}

std::function<bool(const uint8_t*, size_t)> fileSink(HANDLE file)
{
    // The sink holds the bare handle, so the file must stay open for as long as the sink is used.
    return [file](const uint8_t* data, size_t size) { return writeAll(file, data, size); };
}

bool copyFileBytes(const WCHAR* path, uint64_t length, HANDLE out)
{
    FileHandle in = openForReading(path);
    if (!in) return false;
    // Checked before anything is written, so a wrong length leaves `out` untouched.
    if (fileSize(in.get()) != static_cast<int64_t>(length)) return ps::fail(false, ERROR_INVALID_DATA);
    std::vector<uint8_t> block(std::min<uint64_t>(length, 1u << 20));
    uint64_t left = length;
    while (left > 0) {
        // Never asks for more than is left, so a file that grows meanwhile still yields exactly
        // `length` bytes.
        const int64_t got = readSome(in.get(), std::span(block).first(std::min<uint64_t>(left, block.size())));
        if (got <= 0) return false;
        if (!writeAll(out, block.data(), static_cast<size_t>(got))) return false;
        left -= static_cast<uint64_t>(got);
    }
    return true;
}

bool deleteFile(const std::u16string& path)
{
    if (path.empty()) return true;
    // A file or folder that is already missing counts as deleted.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace imgwriter
