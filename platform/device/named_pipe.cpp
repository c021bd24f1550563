// Named pipe clients over Unix seqpacket sockets, with the server's credentials checked before use.
#include "device/named_pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/io_object.h"
#include "fs/paths.h"

namespace {

// Opens Windows pipe names as clients of Unix sockets and wraps each connection in a handle object
// for reading and writing. A name is first checked by isPipeName and then mapped by pipeSocketOf
// to a socket file. Both openPipe and WaitNamedPipeW go through connectPipe, whose result they
// turn into Windows errors; openPipe keeps the connection, while WaitNamedPipeW only probes and
// closes it.
constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
constexpr DWORD kProbeStepMs = 10;

// Owns the connected descriptor and closes it when the last reference to the object goes.
class PipeClient : public ps::fs::IoObject {
public:
    explicit PipeClient(int fd) : fd_(fd) {}
    ~PipeClient() override { ::close(fd_); }

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        // Only a negative result is an error; zero, as after the server has closed, succeeds with
        // no bytes.
        if (n < 0) return ps::fail(false, ERROR_BROKEN_PIPE);
        if (done) *done = static_cast<DWORD>(n);
        return true;
    }
    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        // One WriteFile is one message, whatever the read mode.
        ssize_t n = ::send(fd_, buffer, size, MSG_NOSIGNAL);
        // With MSG_NOSIGNAL a vanished server shows up as this error; otherwise SIGPIPE could end
        // the process.
        if (n < 0) return ps::fail(false, ERROR_NO_DATA);
        if (done) *done = static_cast<DWORD>(n);
        return true;
    }
    DWORD mode = PIPE_READMODE_BYTE;

private:
    int fd_;
};

// Busy means the server's backlog is full, and Foreign that a server answered but runs as neither
// this user nor root. Absent covers the other failures. With Connected, the caller owns the
// descriptor.
enum class Connect { Connected, Busy, Absent, Foreign };

// A non-blocking connect: a full backlog answers at once instead of waiting.
Connect connectPipe(const std::filesystem::path& socketPath, int& fd)
{
    fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Connect::Absent;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.native().size() >= sizeof addr.sun_path) {
        ::close(fd);
        return Connect::Absent;
    }
    // The structure starts zeroed and the copy leaves its last byte alone, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved because close may overwrite errno.
        int e = errno;
        ::close(fd);
        fd = -1;
        // For a non-blocking Unix socket, EAGAIN is how a full backlog is reported.
        return e == EAGAIN ? Connect::Busy : Connect::Absent;
    }
    // The pipe's bytes go only to a server of this user or of the system.
    ucred peer{};
    socklen_t length = sizeof peer;
    // If the credentials can't be read, the server is refused as well.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || (peer.uid != ::getuid() && peer.uid != 0)) {
        ::close(fd);
        fd = -1;
        return Connect::Foreign;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking mode is back on by now, so later reads and writes wait as a plain pipe's would.
    return Connect::Connected;
}

}  // namespace

namespace ps::device {

// A bare prefix with no name after it is refused.
bool isPipeName(std::u16string_view name)
{
    return name.size() > kPipePrefix.size() && ps::equalNoCase(name.substr(0, kPipePrefix.size()), kPipePrefix);
}

// The name must already have passed isPipeName, since the prefix is cut off by length alone.
// "\\.\pipe\Print\Jobs" maps to "print_jobs" in the pipes folder.
std::filesystem::path pipeSocketOf(std::u16string_view name)
{
    std::u16string pipe(name.substr(kPipePrefix.size()));
    for (auto& c : pipe) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);  // pipe names ignore case
        if (c == u'/' || c == u'\\') c = u'_';
    }
    return ps::fs::systemDir("pipes") / ps::to_utf8(pipe);
}

HANDLE openPipe(std::u16string_view name)
{
    int fd = -1;
    switch (connectPipe(pipeSocketOf(name), fd)) {
    case Connect::Connected: break;
    case Connect::Busy: return ps::fail(INVALID_HANDLE_VALUE, ERROR_PIPE_BUSY);
    case Connect::Foreign: return ps::fail(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
    case Connect::Absent: return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    }
    // The new object takes over the descriptor.
    HANDLE h = ps::insertHandle(std::make_shared<PipeClient>(fd));
    SetLastError(ERROR_SUCCESS);
    return h;
}

}  // namespace ps::device

extern "C" BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout)
{
    if (!name || !ps::device::isPipeName(ps::wview(name))) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::filesystem::path socketPath = ps::device::pipeSocketOf(ps::wview(name));
    if (timeout == NMPWAIT_USE_DEFAULT_WAIT) timeout = 50;
    // Kept in 64 bits, so adding a large timeout can't wrap around.
    ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        int fd = -1;
        Connect state = connectPipe(socketPath, fd);
        if (fd >= 0) ::close(fd);  // the instance was free; the caller connects again
        // A foreign server counts as available here; the openPipe that follows refuses it with
        // access denied.
        if (state == Connect::Connected || state == Connect::Foreign) return TRUE;
        // A missing pipe fails at once, and only a busy one is waited for.
        if (state == Connect::Absent) return ps::fail(FALSE, ERROR_FILE_NOT_FOUND);
        // Tested after a probe, so even the shortest timeout gets one attempt.
        if (timeout != NMPWAIT_WAIT_FOREVER && GetTickCount64() >= deadline) return ps::fail(FALSE, ERROR_SEM_TIMEOUT);
        Sleep(kProbeStepMs);
    }
}

extern "C" BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD, LPDWORD)
{
    // The cast gives null for handles of other kinds as well as unknown ones.
    auto client = std::dynamic_pointer_cast<PipeClient>(ps::lookupHandle(pipe));
    if (!client) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // A null mode is allowed and leaves the current one in place.
    if (mode) client->mode = *mode;
    return TRUE;
}
