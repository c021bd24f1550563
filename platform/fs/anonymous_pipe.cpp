// Anonymous pipes over host pipes, and the standard handles over descriptors 0, 1 and 2.
#include "fs/pipes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/io_object.h"

namespace {

// A write to a pipe nobody reads raises SIGPIPE on the host; the platform answers with an error
// instead. The signal is held back for this thread during the write and a pending one consumed.
ssize_t writeWithoutSigpipe(int fd, const void* bytes, size_t size)
{
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    ssize_t n;
    do {
        n = ::write(fd, bytes, size);
    } while (n < 0 && errno == EINTR);
    int error = errno;
    if (n < 0 && error == EPIPE) {
        timespec none{};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

class PipeEnd final : public ps::fs::IoObject {
public:
    PipeEnd(int fd, bool reads, bool inheritable) : fd_(fd), reads_(reads), inheritable_(inheritable) {}
    ~PipeEnd() override { ::close(fd_); }

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        *done = 0;
        if (!reads_) return ps::fail(false, ERROR_ACCESS_DENIED);
        if (size == 0) return true;
        ssize_t n;
        do {
            n = ::read(fd_, buffer, size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return ps::fail(false, ps::errnoToWin32(errno));
        if (n == 0) return ps::fail(false, ERROR_BROKEN_PIPE);  // every writer is gone
        *done = static_cast<DWORD>(n);
        return true;
    }
    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        *done = 0;
        if (reads_) return ps::fail(false, ERROR_ACCESS_DENIED);
        const auto* in = static_cast<const char*>(buffer);
        while (*done < size) {
            ssize_t n = writeWithoutSigpipe(fd_, in + *done, size - *done);
            if (n < 0) return ps::fail(false, errno == EPIPE ? ERROR_NO_DATA : ps::errnoToWin32(errno));
            *done += static_cast<DWORD>(n);
        }
        return true;
    }
    int inheritableDescriptor() const override { return inheritable_ ? fd_ : -1; }

private:
    int fd_;
    bool reads_;
    bool inheritable_;
};

// A standard descriptor of the process: never closed with its handle.
class StdStream final : public ps::fs::IoObject {
public:
    explicit StdStream(int fd) : fd_(fd) {}

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        ssize_t n;
        do {
            n = ::read(fd_, buffer, size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return ps::fail(false, ps::errnoToWin32(errno));
        *done = static_cast<DWORD>(n);
        return true;
    }
    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        *done = 0;
        const auto* in = static_cast<const char*>(buffer);
        while (*done < size) {
            ssize_t n = writeWithoutSigpipe(fd_, in + *done, size - *done);
            if (n < 0) return ps::fail(false, errno == EPIPE ? ERROR_NO_DATA : ps::errnoToWin32(errno));
            *done += static_cast<DWORD>(n);
        }
        return true;
    }
    int inheritableDescriptor() const override { return fd_; }

private:
    int fd_;
};

}  // namespace

extern "C" BOOL CreatePipe(PHANDLE read, PHANDLE write, LPSECURITY_ATTRIBUTES attributes, DWORD)
{
    if (!read || !write) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    int fds[2];
    // Close-on-exec whatever the inheritance: a started program gets an end only as a standard
    // descriptor, so no other child keeps a write end open and a reader always sees the end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return ps::fail(FALSE, ps::errnoToWin32(errno));
    const bool inheritable = attributes && attributes->bInheritHandle;
    *read = ps::insertHandle(std::make_shared<PipeEnd>(fds[0], true, inheritable));
    *write = ps::insertHandle(std::make_shared<PipeEnd>(fds[1], false, inheritable));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" HANDLE GetStdHandle(DWORD which)
{
    int fd = which == STD_INPUT_HANDLE ? 0 : which == STD_OUTPUT_HANDLE ? 1 : which == STD_ERROR_HANDLE ? 2 : -1;
    if (fd < 0) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    static std::mutex lock;
    static HANDLE handles[3] = {};
    static std::shared_ptr<StdStream>* streams = new std::shared_ptr<StdStream>[3];
    std::lock_guard guard(lock);
    if (!streams[fd]) streams[fd] = std::make_shared<StdStream>(fd);
    // A handle the caller closed (its value perhaps given to another object since) is made anew.
    if (!handles[fd] || ps::lookupHandle(handles[fd]) != streams[fd]) handles[fd] = ps::insertHandle(streams[fd]);
    return handles[fd];
}
