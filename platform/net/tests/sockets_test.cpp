// Sockets: the allow-list of destinations, time-outs on the process clock, Windows errors.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/debug.h"
#include "clock/time.h"
#include "net/winsock.h"

namespace {

// Exercises the socket layer against real loopback sockets, with peers driven by plain host calls
// so that only one side is under test. Time-outs run on the virtual clock, where seconds pass
// without real waiting and elapsed time can be compared exactly. The clock and the environment
// variables belong to the whole process, so tests that change them put them back at the end. The
// port is given in host order, and 0 lets the host choose one.
sockaddr_in ipv4(const char* address, uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &in.sin_addr);
    return in;
}

// A loopback listener on a port of the host's choosing.
struct Listener {
    // Binds to port 0 and then asks the socket which port it got, so parallel runs do not collide.
    // Connections complete in the backlog, before anyone calls accept.
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in in = ipv4("127.0.0.1", 0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
        ::listen(fd, 4);
        socklen_t size = sizeof in;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
        port = ntohs(in.sin_port);
    }
    ~Listener() { ::close(fd); }
    int fd;
    uint16_t port;
};

// The caller owns the socket and has to close it.
SOCKET connectTo(uint16_t port)
{
    SOCKET s = ps::net::socketOf(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in = ipv4("127.0.0.1", port);
    EXPECT_EQ(ps::net::connect(s, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    return s;
}

TEST(Sockets, OnlyLoopbackAndListedHostsAreReachable)
{
    // The cases cover the whole 127 block, an entry after a comma and a space, a list naming only
    // a neighbouring address, and a listed name that resolves to some other address.
    struct Case {
        const char* address;
        const char* setting;  // nullptr: unset
        bool allowed;
    } cases[] = {
        {"127.0.0.1", nullptr, true},       {"127.3.4.5", nullptr, true},   {"10.1.2.3", nullptr, false},
        {"10.1.2.3", "10.1.2.4, 10.1.2.3", true}, {"10.1.2.3", "10.1.2.4", false}, {"192.168.0.1", "localhost", false},
    };
    for (const auto& c : cases) {
        if (c.setting) ::setenv("PRINTSUITE_SPOOL_TCP_HOSTS", c.setting, 1);
        else ::unsetenv("PRINTSUITE_SPOOL_TCP_HOSTS");
        // The port plays no part in the decision, and nothing is sent in this loop.
        sockaddr_in in = ipv4(c.address, 9);
        EXPECT_EQ(ps::net::destinationAllowed(reinterpret_cast<sockaddr*>(&in), sizeof in), c.allowed) << c.address;
    }
    ::unsetenv("PRINTSUITE_SPOOL_TCP_HOSTS");
    // A refused connection never leaves the machine, and says why. The socket is held to the loopback
    // device as well, so that even a broken check could not put a packet on the network.
    ps::debug::clear();
    SOCKET s = ps::net::socketOf(AF_INET, SOCK_STREAM, 0);
    // Skipping is preferred to running the refusal checks on a socket that could reach a real
    // network. The length 3 covers "lo" and its terminator.
    if (::setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0) {
        closesocket(s);
        GTEST_SKIP() << "cannot hold a socket to the loopback device (needs CAP_NET_RAW)";
    }
    sockaddr_in in = ipv4("10.1.2.3", 9);
    EXPECT_EQ(ps::net::connect(s, reinterpret_cast<sockaddr*>(&in), sizeof in), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    // The host's EACCES and EPERM also become WSAEACCES, so the error alone would not show who
    // refused; this message comes only from the allow-list check.
    EXPECT_NE(ps::debug::contents().find("10.1.2.3 is not loopback"), std::string::npos);
    EXPECT_EQ(ps::net::sendTo(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&in), sizeof in), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    closesocket(s);
}

TEST(Sockets, ReceiveTimeOutIsMeasuredOnTheProcessClock)
{
    // In this mode the 3000 ms below pass on the clock rather than in real time.
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    Listener listener;
    SOCKET s = connectTo(listener.port);
    // The accepted end stays open and silent, so recv can finish only by its time-out.
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_TRUE(ps::net::setTimeouts(s, 3'000, 3'000));
    char buffer[16];
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(ps::net::recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    // Equality holds because the clock moves by the time-out itself; on the real clock some extra
    // milliseconds would have to be allowed.
    EXPECT_EQ(GetTickCount64() - start, 3'000u);
    ::send(peer, "hi", 2, 0);
    // From here waitFor polls the socket in real time. The 3000 ms limit is still stored but is
    // not reached, as the data is already sent.
    ps::clock::useReal();
    EXPECT_EQ(ps::net::recv(s, buffer, sizeof buffer, 0), 2);
    // A peer that resets the connection.
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer);
    // Lingering for zero seconds makes the close send a reset, so recv sees ECONNRESET instead of
    // the 0 that an orderly close gives.
    EXPECT_EQ(ps::net::recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(closesocket(s), 0);
    // The descriptor is already gone, so the host's close fails and the call reports it.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
}

TEST(Sockets, DatagramsWithTheirSenderAndATimeOut)
{
    SOCKET a = ps::net::socketOf(AF_INET, SOCK_DGRAM, 0), b = ps::net::socketOf(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = ipv4("127.0.0.1", 0);
    ASSERT_EQ(::bind(a, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t size = sizeof at;
    ::getsockname(a, reinterpret_cast<sockaddr*>(&at), &size);
    sockaddr_in from = ipv4("127.0.0.1", 0);
    // The sender is bound as well, so its port is known and can be compared with what recvFrom
    // reports.
    ASSERT_EQ(::bind(b, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    size = sizeof from;
    ::getsockname(b, reinterpret_cast<sockaddr*>(&from), &size);
    ASSERT_EQ(ps::net::sendTo(b, "ping", 4, 0, reinterpret_cast<sockaddr*>(&at), sizeof at), 4);
    char buffer[16];
    sockaddr_storage sender{};
    socklen_t senderSize = sizeof sender;
    // Runs on the real clock with no time-out set, so it waits until the datagram is there.
    ASSERT_EQ(ps::net::recvFrom(a, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    // Both ports are in network order, so neither is converted.
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&sender)->sin_port, from.sin_port);
    // Nothing more comes: the time-out passes on the virtual clock.
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    ASSERT_TRUE(ps::net::setTimeouts(a, 5'000, 0));
    ULONGLONG start = GetTickCount64();
    // Null sender arguments are accepted when the caller does not need the address.
    EXPECT_EQ(ps::net::recvFrom(a, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    EXPECT_EQ(GetTickCount64() - start, 5'000u);
    // Later tests in the same process expect real time.
    ps::clock::useReal();
    closesocket(a);
    closesocket(b);
}

TEST(Sockets, TheDiscoverySetting)
{
    ::setenv("PRINTSUITE_NET", "bcast4=127.0.0.9, group6=::1;slp-port=4270,mdns-port=x,other", 1);
    EXPECT_EQ(ps::net::netSetting("bcast4", "255.255.255.255"), "127.0.0.9");
    // The semicolon ends the item; the colons inside the address do not.
    EXPECT_EQ(ps::net::netSetting("group6", "ff02::116"), "::1");
    // "other" has no '=', so it counts as not set.
    EXPECT_EQ(ps::net::netSetting("other", "d"), "d");
    EXPECT_EQ(ps::net::netPort("slp-port", 427), 4270);
    // "x" is not a number, so the fallback port is used.
    EXPECT_EQ(ps::net::netPort("mdns-port", 5353), 5353);
    ::unsetenv("PRINTSUITE_NET");
    EXPECT_EQ(ps::net::netSetting("bcast4", "255.255.255.255"), "255.255.255.255");
    EXPECT_EQ(ps::net::netPort("slp-port", 427), 427);
}

TEST(Sockets, LiteralAddressesAnswerThemselves)
{
    auto v4 = ps::net::resolveStream("127.0.0.7", "23010");
    ASSERT_EQ(v4.size(), 1u);
    auto* in = reinterpret_cast<sockaddr_in*>(&v4[0]);
    EXPECT_EQ(ntohs(in->sin_port), 23010);
    EXPECT_EQ(ntohl(in->sin_addr.s_addr), 0x7F000007u);
    EXPECT_EQ(ps::net::resolveStream("::1", "9200").size(), 1u);
    EXPECT_EQ(ps::net::resolveStream("localhost", "9200").size(), 1u);
    // Service names are refused even when the host is valid.
    EXPECT_TRUE(ps::net::resolveStream("127.0.0.1", "http").empty());
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

}  // namespace
