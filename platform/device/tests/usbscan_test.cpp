// Usbscan devices: names, plugging in, USB transfer semantics over the endpoint, device-control requests.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/endian.h"
#include "base/errors.h"
#include "clock/time.h"
#include "device/endpoint.h"
#include "device/device_table.h"
#include "device/overlapped.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "fs/test_root.h"
#include "sync/event.h"
#include "sync/wait.h"

namespace usbscan = ps::device::usbscan;

namespace {

// Drives usbscan handles through Win32 calls while a thread of the test plays the device at the
// other end of the endpoint. Device plugs a description into the table and hands accepted
// connections to a function given by the test, which reads frames, acknowledges writes and sends
// tagged transfers. A host write completes on the device's acknowledgement; a read takes from the
// transfers sent for its endpoint. Handles are closed before the Device is destroyed, so that
// function sees its connection end and returns. Timeout tests switch to a virtual clock and
// restore the real one.
TEST(UsbscanName, ParsesPortsAndPipes)
{
    struct Case {
        std::u16string name;
        int port;  // -1: not a usbscan name
        int pipe;  // -1: none
    } cases[] = {
        {u"\\\\.\\Usbscan0", 0, -1},     {u"\\\\.\\USBSCAN5", 5, -1},   {u"\\\\.\\usbscan126", 126, -1},
        {u"\\\\.\\Usbscan5\\2", 5, 2},   {u"\\\\.\\Usbscan127", -1, -1}, {u"\\\\.\\Usbscan", -1, -1},
        {u"\\\\.\\Usbscan5x", -1, -1},   {u"\\\\.\\Usbscan5\\8", -1, -1}, {u"\\\\.\\Usbscan5\\", -1, -1},
        {u"\\\\?\\Usbscan5", -1, -1},    {u"Usbscan5", -1, -1},
    };
    for (const auto& c : cases) {
        auto parsed = usbscan::parseName(c.name);
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        ASSERT_EQ(parsed.has_value(), c.port >= 0);
        if (!parsed) continue;
        EXPECT_EQ(static_cast<int>(parsed->port), c.port);
        EXPECT_EQ(parsed->pipe ? static_cast<int>(*parsed->pipe) : -1, c.pipe);
    }
}

TEST(UsbscanName, PipeListsParse)
{
    // A trailing i marks an interrupt pipe; an address without it is a bulk pipe.
    auto pipes = usbscan::parsePipes("0x81,0x01,0x83i");
    ASSERT_TRUE(pipes);
    ASSERT_EQ(pipes->size(), 3u);
    EXPECT_EQ((*pipes)[0].EndpointAddress, 0x81);
    EXPECT_EQ((*pipes)[0].PipeType, USBSCAN_PIPE_BULK);
    EXPECT_EQ((*pipes)[2].EndpointAddress, 0x83);
    EXPECT_EQ((*pipes)[2].PipeType, USBSCAN_PIPE_INTERRUPT);
    // Refused in turn: an empty entry, text that is no number, an address that does not fit a
    // byte, and a list of nine pipes.
    for (const char* bad : {"0x81,,0x01", "zz", "0x181", "1,2,3,4,5,6,7,8,9"}) EXPECT_FALSE(usbscan::parsePipes(bad)) << bad;
}

// A device served from a thread of the test: `play` gets each accepted connection's socket.
class Device {
public:
    explicit Device(unsigned port, std::function<void(int)> play, const char* pipes = "0x81,0x01,0x83i,0x82,0x02")
        : port_(port), listener_(ps::device::endpointOf(usbscan::devicePath(port)))
    {
        // The listener is built in the initialiser list, so the endpoint is there before plug
        // makes the device visible. The thread starts last, when the members it uses exist.
        usbscan::Description d;
        d.vendorId = 0x1111;
        d.productId = 0x2222;
        // The result is dereferenced unchecked, so pipes must be a list that parsePipes accepts.
        d.pipes = *usbscan::parsePipes(pipes);
        EXPECT_TRUE(usbscan::plug(port, d));
        thread_ = std::thread([this, play = std::move(play)] {
            // Connections are served one after another: the next is accepted only once play has
            // returned. A negative accept, as after shutDown, ends the thread.
            for (int fd; (fd = listener_.accept()) >= 0;) {
                ++connections;
                play(fd);
                ::close(fd);
            }
        });
    }
    ~Device()
    {
        // Shutting down the listener releases a blocked accept, and only then can the join finish.
        // The join also waits for a running play, which is why tests close their handles first.
        listener_.shutDown();
        thread_.join();
        usbscan::unplug(port_);
    }
    // Counted on the device thread and read by the test's thread.
    std::atomic<int> connections{0};

private:
    unsigned port_;
    ps::device::EndpointListener listener_;
    std::thread thread_;
};

// The overlapped flag lets an event wait return while still pending. Reads and writes here pass no
// OVERLAPPED and are finished when the call returns.
HANDLE open(const std::u16string& name)
{
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

std::vector<BYTE> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Usbscan, AbsentOrUnservedDevicesAreNotFound)
{
    ps::fs::ScopedTestRoot root;
    SetLastError(0);
    EXPECT_EQ(open(u"\\\\.\\Usbscan3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Plugged into the table, but no endpoint serves it.
    ASSERT_TRUE(usbscan::plug(3, {0x1111, 0x2222, 0x100, *usbscan::parsePipes("0x81,0x01")}));
    SetLastError(0);
    EXPECT_EQ(open(u"\\\\.\\Usbscan3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Usbscan, ReadsKeepTransferBoundariesAndWritesAreOneTransferEach)
{
    ps::fs::ScopedTestRoot root;
    std::vector<usbscan::Frame> seen;
    // The device waits for the host's write before it sends anything, then queues transfers of 10,
    // 0 and 2 bytes. The last loop keeps the connection up until the host closes its handle.
    Device device(5, [&](int fd) {
        auto frame = usbscan::readFrame(fd);
        if (!frame) return;
        seen.push_back(*frame);
        usbscan::writeAck(fd, 0);
        usbscan::writeFrame(fd, 0x81, "0123456789", 10);
        usbscan::writeFrame(fd, 0x81, nullptr, 0);
        usbscan::writeFrame(fd, 0x81, "ab", 2);
        while (usbscan::readFrame(fd)) {}
    });
    // Written in capitals: the same device.
    HANDLE h = open(u"\\\\.\\USBSCAN5");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &done, nullptr));
    EXPECT_EQ(done, 5u);
    char buffer[64];
    // A read never joins two transfers. Asking for 4 of the 10 bytes leaves 6, and the next read
    // gets just those although it asks for 100. The empty transfer is a successful read of 0
    // bytes. Of "ab", one byte is taken and "b" stays for the last read.
    struct Step {
        DWORD ask;
        std::string expect;
    } steps[] = {{4, "0123"}, {100, "456789"}, {100, ""}, {1, "a"}, {100, "b"}};
    for (const auto& step : steps) {
        ASSERT_TRUE(ReadFile(h, buffer, step.ask, &done, nullptr));
        EXPECT_EQ(std::string(buffer, done), step.expect);
    }
    CloseHandle(h);
    // The device stored the frame before acknowledging it, and WriteFile returned on that
    // acknowledgement, so the plain vector can be read here.
    ASSERT_EQ(seen.size(), 1u);
    // A frame's tag is the endpoint address. A handle opened without a pipe number writes to 0x01,
    // the first OUT endpoint in the list.
    EXPECT_EQ(seen[0].tag, 0x01);
    EXPECT_EQ(seen[0].bytes, bytes("hello"));
}

TEST(Usbscan, HandlesOfOneProcessShareOneConnection)
{
    ps::fs::ScopedTestRoot root;
    std::vector<usbscan::Frame> seen;
    Device device(7, [&](int fd) {
        while (auto frame = usbscan::readFrame(fd)) {
            seen.push_back(*frame);
            // Control frames are not acknowledged; only data transfers are.
            if (frame->tag != usbscan::kTagControl) usbscan::writeAck(fd, 0);
        }
    });
    HANDLE write = open(u"\\\\.\\Usbscan7");
    HANDLE read = open(u"\\\\.\\Usbscan7");
    // The pipe number indexes the description's list from zero: 0x81, 0x01, 0x83, 0x82, 0x02.
    HANDLE pipe4 = open(u"\\\\.\\Usbscan7\\4");  // endpoint 0x02
    ASSERT_NE(write, INVALID_HANDLE_VALUE);
    ASSERT_NE(read, INVALID_HANDLE_VALUE);
    ASSERT_NE(pipe4, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(write, "x", 1, &done, nullptr));
    // This write also depends on the shared connection. The device is still busy with the first
    // one, so a second connection would get no acknowledgement.
    EXPECT_TRUE(WriteFile(pipe4, "y", 1, &done, nullptr));
    // A pipe handle of an OUT endpoint cannot read.
    EXPECT_FALSE(ReadFile(pipe4, &done, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    for (HANDLE h : {write, read, pipe4}) CloseHandle(h);
    EXPECT_EQ(device.connections, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tag, 0x01);
    EXPECT_EQ(seen[1].tag, 0x02);
}

TEST(Usbscan, DeviceControlAnswersFromTheDescriptionAndTellsTheDevice)
{
    ps::fs::ScopedTestRoot root;
    std::vector<usbscan::Frame> controls;  // complete once the connection has ended
    std::atomic<bool> sent{false}, ended{false};
    Device device(9, [&](int fd) {
        // Sent as soon as the host connects, so that the reset below has unread input to drop.
        usbscan::writeFrame(fd, 0x81, "stale", 5);
        sent = true;
        while (auto frame = usbscan::readFrame(fd))
            if (frame->tag == usbscan::kTagControl) controls.push_back(*frame);
        // Set after the last push, so a thread that sees it true can read the vector.
        ended = true;
    });
    HANDLE h = open(u"\\\\.\\Usbscan9");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &returned, nullptr));
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(descriptor.usVendorId, 0x1111);
    EXPECT_EQ(descriptor.usProductId, 0x2222);
    USBSCAN_PIPE_CONFIGURATION config{};
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_GET_PIPE_CONFIGURATION, nullptr, 0, &config, sizeof config, &returned, nullptr));
    // The pipes come back in the order of the description's list, so index 2 is its 0x83i entry.
    ASSERT_EQ(config.NumberOfPipes, 5u);
    EXPECT_EQ(config.PipeInfo[2].EndpointAddress, 0x83);
    EXPECT_EQ(config.PipeInfo[2].PipeType, USBSCAN_PIPE_INTERRUPT);

    USBSCAN_TIMEOUT timeout{7, 8, 9};
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &returned, nullptr));
    while (!sent) std::this_thread::yield();
    // The stale transfer may still be on its way; a reset drops whatever has arrived.
    ::usleep(20'000);
    ULONG all = ALL_PIPE;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_RESET_PIPE, &all, sizeof all, nullptr, 0, &returned, nullptr));
    SetLastError(0);
    // An unknown code is refused and sends the device nothing. Neither do the two queries above,
    // so five requests leave two control frames.
    EXPECT_FALSE(DeviceIoControl(h, 0x80002000, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    // Closing the last handle ends the connection, which makes the device's readFrame loop stop
    // and set ended.
    CloseHandle(h);
    while (!ended) std::this_thread::yield();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(ps::le32(controls[0].bytes.data()), usbscan::kControlSetTimeout);
    // The request code fills bytes 0 to 3 and 32-bit arguments follow, so the third timeout, 9,
    // sits at 4 + 2 * 4 = 12.
    EXPECT_EQ(ps::le32(controls[0].bytes.data() + 12), 9u);
    EXPECT_EQ(ps::le32(controls[1].bytes.data()), usbscan::kControlResetPipe);
    EXPECT_EQ(ps::le32(controls[1].bytes.data() + 4), ALL_PIPE);
}

TEST(Usbscan, ResetPipeDropsUnreadInput)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    std::atomic<bool> sent{false};
    Device device(10, [&](int fd) {
        usbscan::writeFrame(fd, 0x81, "stale", 5);
        // This says only that the device has written the frame. The pause after the wait for it
        // gives the bytes time to arrive before the reset.
        sent = true;
        while (usbscan::readFrame(fd)) {}
    });
    HANDLE h = open(u"\\\\.\\Usbscan10");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    while (!sent) std::this_thread::yield();
    ::usleep(50'000);
    ULONG all = ALL_PIPE;
    DWORD returned = 0, done = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_RESET_PIPE, &all, sizeof all, nullptr, 0, &returned, nullptr));
    // With one-second timeouts the read below ends by expiring. Had the reset left the input in
    // place, it would succeed with "stale" instead.
    USBSCAN_TIMEOUT timeout{1, 1, 1};
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &returned, nullptr));
    char buffer[8];
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    CloseHandle(h);
    // The clock belongs to the whole process, so it is put back for the tests that follow.
    ps::clock::useReal();
}

TEST(Usbscan, ExpiredReadsAndWritesFailOnTheProcessClock)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    // A device that neither sends nor takes anything.
    Device device(11, [](int fd) { while (usbscan::readFrame(fd)) {} });
    HANDLE h = open(u"\\\\.\\Usbscan11");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8];
    DWORD done = 0, returned = 0;
    // Never set: 120 s.
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    // Exact equality is possible because the clock is virtual; real waits would overshoot.
    EXPECT_EQ(GetTickCount64() - start, 120'000u);
    // Values are in seconds, ticks in milliseconds. Reads use the first, 3 giving 3000, and writes
    // the second, 4 giving 4000.
    USBSCAN_TIMEOUT timeout{3, 4, 5};
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &returned, nullptr));
    start = GetTickCount64();
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(GetTickCount64() - start, 3'000u);
    start = GetTickCount64();
    // The device does read this frame but never acknowledges it, so the write runs into its
    // timeout.
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(GetTickCount64() - start, 4'000u);
    CloseHandle(h);
    ps::clock::useReal();
}

TEST(Usbscan, InjectedFailuresAndAVanishedDeviceFailTransfers)
{
    ps::fs::ScopedTestRoot root;
    // A fixed script that the host calls below must follow in order: a failure for the read, a
    // refusing acknowledgement for the first write, then a close without one for the second.
    Device device(12, [](int fd) {
        BYTE error[4];
        // The number in a kTagFail frame becomes the host's last error unchanged.
        ps::put_le32(error, 433);
        usbscan::writeFrame(fd, usbscan::kTagFail, error, 4);
        usbscan::readFrame(fd);
        usbscan::writeAck(fd, ERROR_ACCESS_DENIED);
        usbscan::readFrame(fd);  // then the device goes away
    });
    HANDLE h = open(u"\\\\.\\Usbscan12");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8];
    DWORD done = 0;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), 433u);
    // An acknowledgement with a nonzero code fails the write with that code.
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteFile(h, "y", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    // The loss of the connection lasts: a read after the failed write reports the same error.
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(h);
}

// A device whose button is worked from the host: each bulk-out transfer is taken, then a word of it
// makes the device send on its interrupt pipe 0x83 ("press", "two"), send one bulk-in byte ("sync": the
// host's read of it shows everything sent before has arrived), or go away ("bye").
void buttonDevice(int fd)
{
    while (auto frame = usbscan::readFrame(fd)) {
        if (frame->tag == usbscan::kTagControl) continue;
        // The acknowledgement leaves before any reply, so a finished write does not show that the
        // interrupt transfer has arrived. That is what "sync" is for.
        usbscan::writeAck(fd, 0);
        std::string word(frame->bytes.begin(), frame->bytes.end());
        // The length is given explicitly because the data contains zero bytes.
        if (word == "press") usbscan::writeFrame(fd, 0x83, "\x56\x02\x01\x00\x02\x00\x00", 7);
        if (word == "two") {
            usbscan::writeFrame(fd, 0x83, "ABCDEFGHIJKLMN", 14);
            usbscan::writeFrame(fd, 0x83, "xyz", 3);
        }
        if (word == "sync") usbscan::writeFrame(fd, 0x81, "s", 1);
        if (word == "bye") return;
    }
}

TEST(UsbscanEvent, OverlappedWaitsCompleteWithTheInterruptTransferOrTheirError)
{
    ps::fs::ScopedTestRoot root;
    Device device(13, buttonDevice);
    HANDLE h = open(u"\\\\.\\Usbscan13");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Manual reset, so the event stays signalled after a wait on it. The test never resets it;
    // starting the next overlapped request does.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    // Shorter than the 14-byte transfer of "two", to show the cut.
    BYTE buffer[12] = {};
    DWORD returned = 0, done = 0;
    // A failing ASSERT_TRUE returns from the lambda only; the test body carries on.
    auto say = [&](const char* word) { ASSERT_TRUE(WriteFile(h, word, static_cast<DWORD>(std::strlen(word)), &done, nullptr)); };
    auto sync = [&] {
        say("sync");
        char byte = 0;
        ASSERT_TRUE(ReadFile(h, &byte, 1, &done, nullptr));
        EXPECT_EQ(byte, 's');  // the bulk pipe never sees the interrupt pipe's transfers
    };
    // All requests share one OVERLAPPED and one buffer, so a wait must have completed before the
    // next is started.
    auto wait = [&] {
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer, sizeof buffer, &returned, &overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    };
    // Waiting on the event comes first, so GetOverlappedResult can be asked not to block and must
    // find the request complete.
    auto result = [&](DWORD& count) {
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        return GetOverlappedResult(h, &overlapped, &count, FALSE);
    };

    // Pending until the button is pressed; other transfers leave it pending.
    wait();
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    sync();
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    say("press");
    DWORD count = 0;
    ASSERT_TRUE(result(count));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + count), (std::vector<BYTE>{0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}));

    // Transfers sent while no wait is pending are held, one per wait, cut to the buffer.
    say("two");
    sync();
    wait();
    ASSERT_TRUE(result(count));
    // Of 14 bytes the first 12 fit. The remaining "MN" is dropped, not kept: the next wait yields
    // "xyz".
    EXPECT_EQ(std::string(buffer, buffer + count), "ABCDEFGHIJKL");
    wait();
    ASSERT_TRUE(result(count));
    EXPECT_EQ(std::string(buffer, buffer + count), "xyz");

    // Cancelling the event pipe (or all of the handle's transfers) completes the wait before it returns.
    ULONG eventPipe = EVENT_PIPE, readPipe = READ_DATA_PIPE;
    wait();
    // Cancelling the read pipe must leave the event wait alone, so the request is still incomplete
    // afterwards.
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_CANCEL_IO, &readPipe, sizeof readPipe, nullptr, 0, &returned, nullptr));
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_CANCEL_IO, &eventPipe, sizeof eventPipe, nullptr, 0, &returned, nullptr));
    // A timeout of 0 proves the point: the event is already signalled when the cancelling call
    // returns.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    wait();
    EXPECT_TRUE(CancelIo(h));
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);

    // A device that goes away ends the wait with ERROR_GEN_FAILURE.
    wait();
    say("bye");
    // TRUE makes the call block, because the acknowledgement of "bye" can reach the host before
    // the connection's end does.
    EXPECT_FALSE(GetOverlappedResult(h, &overlapped, &done, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(h);
    CloseHandle(event);
}

TEST(UsbscanEvent, RequestsTheHandleCannotServe)
{
    ps::fs::ScopedTestRoot root;
    // The list has no interrupt pipe, unlike the default one that the second device keeps.
    Device device(14, buttonDevice, "0x81,0x01");
    Device interrupt(15, buttonDevice);
    HANDLE bulkOnly = open(u"\\\\.\\Usbscan14");
    // Opened directly and not through the helper, which would add the overlapped flag.
    HANDLE plain = CreateFileW(u"\\\\.\\Usbscan15", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(bulkOnly, INVALID_HANDLE_VALUE);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    BYTE buffer[12];
    DWORD returned = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No interrupt pipe to wait on.
    EXPECT_FALSE(DeviceIoControl(bulkOnly, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer, sizeof buffer, &returned, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    // No buffer, and a cancel without its pipe type.
    EXPECT_FALSE(DeviceIoControl(plain, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(DeviceIoControl(plain, IOCTL_CANCEL_IO, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Without FILE_FLAG_OVERLAPPED the wait blocks until the transfer comes.
    DWORD done = 0;
    // The button is pressed before the wait: this thread would block in the wait and could not
    // press it later. The transfer is held until it is asked for.
    ASSERT_TRUE(WriteFile(plain, "press", 5, &done, nullptr));
    ASSERT_TRUE(DeviceIoControl(plain, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer, sizeof buffer, &returned, nullptr));
    EXPECT_EQ(returned, 7u);
    EXPECT_EQ(buffer[0], 0x56);
    CloseHandle(overlapped.hEvent);
    CloseHandle(bulkOnly);
    CloseHandle(plain);
}

}  // namespace
