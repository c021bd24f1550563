// The transports against scripted peers: short reads, time-outs on the process clock, the mapping of
// system errors, and whole messages from two writing threads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "base/endian.h"
#include "clock/time.h"
#include "memory_stream.h"
#include "network_stream.h"
#include "switches.h"
#include "test_support.h"
#include "usb_stream.h"

namespace {

namespace usbscan = ps::device::usbscan;

// A listener on the scanner port 23010 at a loopback address of this test process's own.
class TcpPeer {
public:
    TcpPeer()
    {
        unsigned pid = static_cast<unsigned>(::getpid());
        address_ = "127." + std::to_string(1 + (pid >> 16) % 250) + "." + std::to_string((pid >> 8) & 255) + "." +
                   std::to_string(pid & 255);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Lets the bind succeed while connections of an earlier peer on this address still linger
        // in TIME_WAIT.
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(23010);
        ::inet_pton(AF_INET, address_.c_str(), &in.sin_addr);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
        ::listen(fd_, 4);
    }
    ~TcpPeer() { ::close(fd_); }
    const char* address() const { return address_.c_str(); }
    int accept() { return ::accept(fd_, nullptr, nullptr); }

private:
    std::string address_;
    int fd_;
};

TEST(NetworkStream, APeerThatClosesEarlyGivesTheShortCount)
{
    TcpPeer peer;
    CNetworkStream stream;
    // The kernel completes the connection from the listen backlog, so Open can return before this
    // same thread gets to accept.
    ASSERT_EQ(stream.Open(peer.address()), 0);
    int fd = peer.accept();
    std::vector<char> bytes(600, 'a');
    ::send(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    std::vector<char> buffer(1000);
    int32_t got = -1;
    // The 600 bytes sent before the close still arrive. The end of the stream after them is no
    // error: the status is 0 and only the count tells that 400 bytes are missing.
    EXPECT_EQ(stream.Read(buffer.data(), 1000, &got), 0);
    EXPECT_EQ(got, 600);
    EXPECT_EQ(stream.Close(), 0);
}

TEST(NetworkStream, ASilentPeerTimesOutOnTheProcessClock)
{
    TcpPeer peer;
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    CNetworkStream stream;
    ASSERT_EQ(stream.Open(peer.address()), 0);
    int fd = peer.accept();
    char buffer[16];
    int32_t got = -1;
    // A new connection waits 120 s; SetTimeout changes it.
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(stream.Read(buffer, sizeof buffer, &got), 14);
    // The comparison can be exact because GetTickCount64 follows the virtual clock here.
    EXPECT_EQ(GetTickCount64() - start, 120'000u);
    stream.SetTimeout(3);
    start = GetTickCount64();
    EXPECT_EQ(stream.Read(buffer, sizeof buffer, &got), 14);
    EXPECT_EQ(GetTickCount64() - start, 3'000u);
    EXPECT_EQ(got, 0);
    // The clock belongs to the whole process, so later tests would otherwise run on virtual time.
    ps::clock::useReal();
    ::close(fd);
}

TEST(NetworkStream, NothingListeningFailsTheOpen)
{
    CNetworkStream stream;
    // TcpPeer's second number starts at 1, so no peer of this file listens at 127.0.0.1.
    EXPECT_EQ(stream.Open("127.0.0.1"), 9);
    EXPECT_EQ(stream.Open("10.255.255.1"), 9);  // not loopback, not allowed: never leaves the machine
}

TEST(NetworkStream, TwoWritingThreadsDeliverWholeMessages)
{
    TcpPeer peer;
    CNetworkStream stream;
    ASSERT_EQ(stream.Open(peer.address()), 0);
    int fd = peer.accept();
    constexpr int kMessages = 1000;
    constexpr size_t kSize = 100 * 1024;
    int whole = 0, torn = 0;
    // The reader must run alongside the writers: 2000 messages of 102,400 bytes are far more than
    // the socket buffers hold, and the writes would block. Only this thread touches the two
    // counters until it is joined.
    std::thread reader([&] {
        std::vector<unsigned char> message(kSize);
        for (int i = 0; i < 2 * kMessages; ++i) {
            // MSG_WAITALL collects a full message, which keeps each receive aligned with a message
            // boundary. A shorter result means the connection ended or failed.
            if (::recv(fd, message.data(), kSize, MSG_WAITALL) != static_cast<ssize_t>(kSize)) break;
            // Each writer fills its messages with one letter, so a block holding both letters
            // shows that two writes were interleaved.
            bool uniform = std::all_of(message.begin(), message.end(), [&](unsigned char c) { return c == message[0]; });
            ++(uniform ? whole : torn);
        }
    });
    auto writer = [&](unsigned char fill) {
        std::vector<unsigned char> message(kSize, fill);
        for (int i = 0; i < kMessages; ++i) {
            int32_t sent = 0;
            ASSERT_EQ(stream.Write(message.data(), kSize, &sent), 0);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    reader.join();
    // Checking torn alone would also pass if the reader had stopped early.
    EXPECT_EQ(whole, 2 * kMessages);
    EXPECT_EQ(torn, 0);
    ::close(fd);
}

TEST(UsbStream, SystemErrorsMapToStatuses)
{
    // The configured ids are decimal: 4369 is 0x1111 and 8738 is 0x2222, the ids the fake device
    // is plugged in with.
    scanlink::test::StagedRoot root;
    root.set(u"LLD", u"vid", u"4369");
    root.set(u"LLD", u"pid1(model1)", u"8738");
    struct Case {
        DWORD error;
        int32_t status;
    } cases[] = {{2, 12}, {31, 12}, {433, 12}, {5, 14}, {995, 14}, {87, 9}, {1167, 9}};
    // The device sends all the failures at once and each Read below takes one, so both loops must
    // walk the table in the same order. The lambda refers to cases, which is declared before the
    // device and so outlives its thread.
    scanlink::test::FakeUsbDevice device(5, 0x1111, 0x2222, [&](int fd) {
        for (const auto& c : cases) {
            BYTE word[4];
            ps::put_le32(word, c.error);
            usbscan::writeFrame(fd, usbscan::kTagFail, word, 4);
        }
        // Keeps the connection open until the stream closes it; returning would close it from the
        // device's side.
        while (usbscan::readFrame(fd)) {}
    });
    CUSBStream stream;
    ASSERT_EQ(stream.Open("\\\\.\\USBSCAN5"), 0);
    // Open was given the name in capitals; the stream keeps its own spelling of it.
    EXPECT_STREQ(stream.m_szPortName, "\\\\.\\Usbscan5");
    for (const auto& c : cases) {
        char buffer[8];
        int32_t got = -1;
        EXPECT_EQ(stream.Read(buffer, sizeof buffer, &got), c.status) << c.error;
    }
    stream.Close();
}

TEST(UsbStream, AReadTimesOutOnTheProcessClock)
{
    scanlink::test::StagedRoot root;
    root.set(u"LLD", u"vid", u"4369");
    root.set(u"LLD", u"pid1(model1)", u"8738");
    // Without a play function the device reads frames and answers none, so the read can only time
    // out.
    scanlink::test::FakeUsbDevice device(6, 0x1111, 0x2222, nullptr);
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    CUSBStream stream;
    // Not a port name: the ports are tried in order.
    ASSERT_EQ(stream.Open(nullptr), 0);
    EXPECT_STREQ(stream.m_szPortName, "\\\\.\\Usbscan6");
    stream.SetTimeout(3);
    char buffer[8];
    int32_t got = -1;
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(stream.Read(buffer, sizeof buffer, &got), 14);
    EXPECT_EQ(GetTickCount64() - start, 3'000u);
    stream.Close();
    ps::clock::useReal();
}

}  // namespace

namespace {

TEST(MemoryStream, RepliesComeInPiecesAndFailuresTakeTheirTurn)
{
    CMemoryStream stream;
    stream.queueReply({1, 2, 3, 4, 5});
    stream.failNextRead(12);
    stream.queueReply({});
    stream.failNextWrite(9);
    uint8_t buffer[8];
    int32_t got = -1;
    // The five bytes come as 2 and then 3, since a read does not run on into what is queued next.
    // Then come the failure 12 and the empty reply, which is a success with no bytes. With the
    // queue used up, the last read gives 14.
    struct Step {
        int32_t ask, result, got;
    } steps[] = {{2, 0, 2}, {8, 0, 3}, {8, 12, 0}, {8, 0, 0}, {8, 14, 0}};
    for (const auto& s : steps) {
        EXPECT_EQ(stream.Read(buffer, s.ask, &got), s.result);
        EXPECT_EQ(got, s.got);
    }
    EXPECT_EQ(stream.Write("ab", 2, &got), 9);
    EXPECT_EQ(stream.Write("cd", 2, &got), 0);
    // The failure was used up by the first write, which left no record, so "cd" is the only entry.
    ASSERT_EQ(stream.writes().size(), 1u);
    EXPECT_EQ(stream.writes()[0], (std::vector<uint8_t>{'c', 'd'}));
}

}  // namespace
