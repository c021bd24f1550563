// The kernel object behind a file handle: an open host descriptor with the access it was opened for.
#pragma once

#include <filesystem>
#include <memory>

#include "base/types.h"
#include "fs/io_object.h"

namespace ps::fs::detail {

class FileObject : public IoObject {
public:
    FileObject(int fd, bool canRead, bool canWrite, std::filesystem::path host, bool deleteOnClose);
    ~FileObject() override;

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) override;
    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) override;
    bool flush() override;

    int fd() const { return fd_; }
    bool canRead() const { return canRead_; }
    bool canWrite() const { return canWrite_; }
    const std::filesystem::path& host() const { return host_; }

private:
    int fd_;
    bool canRead_;
    bool canWrite_;
    std::filesystem::path host_;
    bool deleteOnClose_;
};

// The file object behind a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<FileObject> fileOf(HANDLE handle);

}  // namespace ps::fs::detail
