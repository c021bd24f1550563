// Device files: opening a device path reaches its endpoint; reads end by the handle's time-outs.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/errors.h"
#include "clock/time.h"
#include "device/comm.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "device/overlapped.h"
#include "device/usbprint.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "fs/test_root.h"
#include "sync/event.h"
#include "sync/wait.h"

namespace {

// Tests device handles against an EndpointListener that plays the device on the other end of a
// socket. A test creates the listener for kPath's endpoint before opening the path, and a thread
// accepts the connection, sends and receives. Plain handles are tested for blocking reads with
// time-outs, overlapped ones for pending, completed and cancelled reads, and a second listener
// takes control requests. Each test has its own root, so endpoints do not meet.
constexpr char16_t kPath[] = u"\\\\?\\usb#vid_0482&pid_0001#s1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

HANDLE openDevice()
{
    return CreateFileW(kPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The path is well formed but no listener exists, so the open itself has to fail.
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
    // Without a listening socket the thread below would have nothing to accept.
    ASSERT_TRUE(listener.listening());
    std::string received;
    std::thread device([&] {
        int fd = listener.accept();
        char buffer[64];
        // Waits for the full five bytes, since a stream may deliver them in pieces.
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
    // Sixteen bytes were asked for and five came, so done sets the length of the comparison.
    EXPECT_EQ(std::string(reply, done), "reply");
    EXPECT_TRUE(CloseHandle(h));
    // The thread writes received, so it must have ended before the text is compared.
    device.join();
    EXPECT_EQ(received, "hello");
}

// The device sends two bytes and then stays silent with the connection open, so nothing but the
// time-out can end the read.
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
    // Interval 20, multiplier 1, constant 20: for 16 bytes the total limit is 16 * 1 + 20 = 36 ms.
    COMMTIMEOUTS limits{20, 1, 20, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &limits));
    char reply[16] = {};
    // Starts at a value the read cannot give, so the 2 below must have been written by the call.
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(h, reply, sizeof reply, &done, nullptr));
    EXPECT_EQ(done, 2u);
    // Closing ends the recv the thread is blocked in; joining first would wait for ever.
    CloseHandle(h);
    device.join();
}

TEST(DeviceFile, CommTimeoutsBelongToDeviceHandlesOnly)
{
    ps::fs::ScopedTestRoot root;
    // A valid handle of another kind, which shows that the refusal is about the type of the
    // handle.
    HANDLE file = CreateFileW(u"C:\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS limits{};
    SetLastError(0);
    EXPECT_FALSE(SetCommTimeouts(file, &limits));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(file);
}

}  // namespace

namespace {

// Same path and access as openDevice, but reads on this handle may return before they are
// finished.
HANDLE openOverlapped()
{
    return CreateFileW(kPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

TEST(DeviceFileOverlapped, AReadWithNothingWaitingIsPendingUntilTheDeviceSends)
{
    ps::fs::ScopedTestRoot root;
    ps::device::EndpointListener listener(ps::device::endpointOf(kPath));
    int peer = -1;
    // Accepts in a thread while the open connects. Joining it after the open makes peer usable in
    // the test's own thread.
    std::thread accept([&] { peer = listener.accept(); });
    HANDLE h = openOverlapped();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    accept.join();
    // Manual reset: it stays set after a wait, which is why the test resets it itself before the
    // second read.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    char reply[16] = {};
    DWORD done = 99;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, reply, sizeof reply, &done, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // Asks without waiting, so an unfinished read is reported instead of blocking.
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    ASSERT_EQ(::send(peer, "data", 4, 0), 4);
    // The ten seconds are just an upper bound; the wait ends as soon as the data completes the
    // read.
    EXPECT_EQ(WaitForSingleObject(event, 10'000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(std::string(reply, done), "data");
    // Bytes already waiting complete the next read at once, with its event set.
    ASSERT_EQ(::send(peer, "more", 4, 0), 4);
    // Cleared first, so the zero wait further down proves that the second read set it.
    ResetEvent(event);
    EXPECT_TRUE(ReadFile(h, reply, sizeof reply, &done, &overlapped));
    EXPECT_EQ(std::string(reply, done), "more");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
    CloseHandle(event);
    ::close(peer);
}

TEST(DeviceFileOverlapped, ASilentDeviceTimesOutOnTheVirtualClockAndCancelFinishesTheRead)
{
    ps::fs::ScopedTestRoot root;
    ps::device::EndpointListener listener(ps::device::endpointOf(kPath));
    int peer = -1;
    std::thread accept([&] { peer = listener.accept(); });
    HANDLE h = openOverlapped();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    accept.join();
    // Switched on after the connection stands, so the five seconds below pass on the virtual
    // clock.
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    char reply[16];
    DWORD done = 0;
    ULONGLONG before = GetTickCount64();
    EXPECT_FALSE(ReadFile(h, reply, sizeof reply, &done, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(event, 5'000), WAIT_TIMEOUT);
    // The automatic clock moves by exactly the length of the wait, hence equality and not a range.
    EXPECT_EQ(GetTickCount64() - before, 5'000u);
    EXPECT_TRUE(CancelIo(h));
    // Waiting is allowed here because the cancelled read is finished; it reports the abort and no
    // bytes.
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(done, 0u);
    // Back to real time before the write, and for the tests that follow.
    ps::clock::useReal();
    // A write completes at once.
    EXPECT_TRUE(WriteFile(h, "x", 1, &done, &overlapped));
    EXPECT_TRUE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(done, 1u);
    EXPECT_TRUE(CloseHandle(h));
    CloseHandle(event);
    ::close(peer);
}

TEST(DeviceFileControl, RequestsReachTheControlSocketBesideTheEndpoint)
{
    ps::fs::ScopedTestRoot root;
    ps::device::EndpointListener listener(ps::device::endpointOf(kPath));
    HANDLE h = openDevice();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD value = 0, returned = 0;
    // No control socket: the device takes no requests.
    SetLastError(0);
    // The data endpoint is being served, yet that alone does not answer control requests.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_USBPRINT_GET_PROTOCOL, nullptr, 0, &value, sizeof value, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);

    // Created after the handle was opened and refused once, so the control socket is looked for at
    // the request, not at the open.
    ps::device::EndpointListener control(ps::device::usbprint::controlEndpointOf(ps::device::endpointOf(kPath)));
    std::optional<ps::device::usbprint::ControlRequest> seen;
    std::thread device([&] {
        int fd = control.accept();
        seen = ps::device::usbprint::readRequest(fd);
        ps::device::usbprint::ControlReply reply;
        // The number 4 as a little-endian DWORD, which the caller reads back as value.
        reply.output = {4, 0, 0, 0};
        auto bytes = ps::device::usbprint::encodeReply(reply);
        ::send(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
    });
    DWORD in = 7;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_USBPRINT_GET_PROTOCOL, &in, sizeof in, &value, sizeof value, &returned, nullptr));
    // seen is filled by the thread, so it is read after the join.
    device.join();
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(returned, 4u);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->code, IOCTL_USBPRINT_GET_PROTOCOL);
    // The DWORD 7 arrives as its four bytes, lowest first.
    EXPECT_EQ(seen->input, (std::vector<BYTE>{7, 0, 0, 0}));
    // The request also carries how much room the caller has: the 4 bytes of value.
    EXPECT_EQ(seen->outputRoom, 4u);
    EXPECT_TRUE(CloseHandle(h));
}

}  // namespace
