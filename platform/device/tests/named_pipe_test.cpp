// Named pipe clients: connecting, the busy and absent answers, one message per write, and the
// server's credentials.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "base/errors.h"
#include "device/named_pipe.h"
#include "fs/files.h"
#include "fs/test_root.h"

namespace {

// Checks the client side of named pipes by running the Win32 calls against a real Unix socket.
// PipeServer listens at the socket path derived from the pipe name, and clients connect into its
// backlog before anything accepts them. One thread can therefore open, write and close first, and
// collect the message afterwards. The server must exist before the client opens the name, or the
// open reports it as absent.
class PipeServer {
public:
    explicit PipeServer(const char16_t* name, int backlog = 4)
    {
        auto path = ps::device::pipeSocketOf(name);
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, backlog), 0);
    }
    ~PipeServer() { ::close(fd_); }
    // The first message of the next connection that sends one.
    std::string message()
    {
        // A connection closed without sending makes recv return 0; it is passed over and the next
        // one accepted.
        for (;;) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return {};
            char buffer[256];
            ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            ::close(c);
            if (n > 0) return std::string(buffer, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
};

TEST(NamedPipe, WritesOneMessageToTheServer)
{
    ps::fs::ScopedTestRoot root;
    PipeServer server(u"\\\\.\\pipe\\TestPipe");
    // The name differs from the server's in case and must still reach the same socket.
    HANDLE h = CreateFileW(u"\\\\.\\PIPE\\testpipe", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD mode = PIPE_READMODE_MESSAGE, written = 0;
    EXPECT_TRUE(SetNamedPipeHandleState(h, &mode, nullptr, nullptr));
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    EXPECT_TRUE(WriteFile(h, "de", 2, &written, nullptr));
    CloseHandle(h);
    // SOCK_SEQPACKET keeps record boundaries, so one recv gives "abc" and not "abcde", even after
    // the client has closed.
    EXPECT_EQ(server.message(), "abc");
}

TEST(NamedPipe, AbsentServerAndFullBacklog)
{
    ps::fs::ScopedTestRoot root;
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"\\\\.\\pipe\\nobody", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\nobody", 100));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    PipeServer server(u"\\\\.\\pipe\\busy", 0);
    std::vector<HANDLE> open;
    DWORD error = 0;
    // Nothing accepts, so the opened connections fill the queue. How many fit is up to the kernel,
    // hence a loop of up to 8 tries.
    for (int i = 0; i < 8 && !error; ++i) {
        HANDLE h = CreateFileW(u"\\\\.\\pipe\\busy", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) error = GetLastError();
        else open.push_back(h);
    }
    EXPECT_EQ(error, ERROR_PIPE_BUSY);
    EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\busy", 30));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
    for (HANDLE h : open) CloseHandle(h);
}

}  // namespace
