// Owners and whole-buffer helpers over the platform's file handles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

namespace imgwriter {

// Closes a kernel handle when it goes out of scope (files, finds use FindHandle).
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(FileHandle&& o) noexcept : h_(o.release()) {}
    FileHandle& operator=(FileHandle&& o) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE release();
    void reset();

private:
    HANDLE h_ = nullptr;
};

// Opens for reading and writing, replacing any file of that name.
FileHandle createForWriting(const WCHAR* path);
// Opens an existing file for reading.
FileHandle openForReading(const WCHAR* path);
// Opens for reading and writing, keeping the contents of a file already there.
FileHandle openForUpdate(const WCHAR* path);

bool writeAll(HANDLE file, const void* data, size_t size);
inline bool writeAll(HANDLE file, std::string_view text) { return writeAll(file, text.data(), text.size()); }
// Reads up to `buffer.size()` bytes; the count read, or -1 on error.
int64_t readSome(HANDLE file, std::span<uint8_t> buffer);
// The size of an open file, or -1.
int64_t fileSize(HANDLE file);
// Moves the file pointer (whence as in lseek) and answers the new position, or -1.
int64_t seekFile(HANDLE file, int64_t offset, int whence);
// Reads the rest of an open file.
bool readWholeFile(HANDLE file, std::vector<uint8_t>& bytes);
// Appends everything handed to it to the file (a JPEG coder's output).
std::function<bool(const uint8_t*, size_t)> fileSink(HANDLE file);

// Copies exactly `length` bytes of the file at `path` into `out`, in blocks; fails when the file's size is
// not `length` (its offsets are already in the cross-reference table).
bool copyFileBytes(const WCHAR* path, uint64_t length, HANDLE out);

// Deletes a file; false when it was there and could not be deleted. An empty path is left alone.
bool deleteFile(const std::u16string& path);

}  // namespace imgwriter
