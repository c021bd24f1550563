// The file delivery of "FILE:" queues, path ports and redirected documents.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "port_sink.h"

namespace ps::spool {
namespace {

// Delivers a job's bytes to a host file through one descriptor, which the sink owns from
// openFileSink until finish() or destruction, whichever comes first. A write that stops early
// returns the bytes that did arrive and leaves the reason in the last error.
class FileSink : public PortSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    ~FileSink() override
    {
        if (fd_ >= 0) ::close(fd_);
    }

    DWORD write(const BYTE* data, DWORD size) override
    {
        DWORD done = 0;
        while (done < size) {
            ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A zero return sets no errno, so a full disk is reported in its place.
                ps::setLastErrorFromErrno(n < 0 ? errno : ENOSPC);
                break;
            }
            done += static_cast<DWORD>(n);
        }
        return done;
    }

    bool finish() override
    {
        int fd = fd_;
        // Cleared before closing, so the destructor cannot close the same number again, even when
        // close fails.
        fd_ = -1;
        if (::close(fd) != 0) {
            ps::setLastErrorFromErrno(errno);
            return false;
        }
        return true;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<PortSink> openFileSink(const std::filesystem::path& hostFile)
{
    int fd = ::open(hostFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        ps::setLastErrorFromErrno(errno);
        return nullptr;
    }
    return std::make_unique<FileSink>(fd);
}

}  // namespace ps::spool
