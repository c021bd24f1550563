// Device files: opening a device path reaches its endpoint; reads end by the handle's time-outs.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/errors.h"
#include "device/comm.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "fs/files.h"
#include "fs/test_root.h"

namespace {

constexpr char16_t kPath[] = u"\\\\?\\usb#vid_0482&pid_0001#s1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

HANDLE openDevice()
{
    return CreateFileW(kPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(DeviceFile, NothingServingIsFileNotFound)
{
    ps::fs::ScopedTestRoot root;
    SetLastError(0);
    EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(DeviceFile, WritesReachTheEndpointAndRepliesComeBack)
{
    ps::fs::ScopedTestRoot root;
    ps::device::EndpointListener listener(ps::device::endpointOf(kPath));
    ASSERT_TRUE(listener.listening());
    std::string received;
    std::thread device([&] {
        int fd = listener.accept();
        char buffer[64];
        ssize_t n = ::recv(fd, buffer, 5, MSG_WAITALL);
        received.assign(buffer, n > 0 ? n : 0);
        ::send(fd, "reply", 5, 0);
        ::close(fd);
    });
    HANDLE h = openDevice();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &done, nullptr));
    char reply[16] = {};
    // The device closes after five bytes: the read succeeds with what came.
    EXPECT_TRUE(ReadFile(h, reply, sizeof reply, &done, nullptr));
    EXPECT_EQ(std::string(reply, done), "reply");
    EXPECT_TRUE(CloseHandle(h));
    device.join();
    EXPECT_EQ(received, "hello");
}

TEST(DeviceFile, SilentDeviceEndsTheReadAtItsTimeOutWithFewerBytes)
{
    ps::fs::ScopedTestRoot root;
    ps::device::EndpointListener listener(ps::device::endpointOf(kPath));
    std::thread device([&] {
        int fd = listener.accept();
        ::send(fd, "ab", 2, 0);
        char sink[4];
        ::recv(fd, sink, sizeof sink, 0);  // until the caller closes
        ::close(fd);
    });
    HANDLE h = openDevice();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS defaults{};
    ASSERT_TRUE(GetCommTimeouts(h, &defaults));
    EXPECT_EQ(defaults.ReadTotalTimeoutConstant, ps::device::kDefaultTimeouts.ReadTotalTimeoutConstant);
    COMMTIMEOUTS limits{20, 1, 20, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &limits));
    char reply[16] = {};
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(h, reply, sizeof reply, &done, nullptr));
    EXPECT_EQ(done, 2u);
    CloseHandle(h);
    device.join();
}

TEST(DeviceFile, CommTimeoutsBelongToDeviceHandlesOnly)
{
    ps::fs::ScopedTestRoot root;
    HANDLE file = CreateFileW(u"C:\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS limits{};
    SetLastError(0);
    EXPECT_FALSE(SetCommTimeouts(file, &limits));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(file);
}

}  // namespace
