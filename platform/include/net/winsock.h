// Sockets (TCP and UDP clients) as Windows Sockets 2 offers them. The host's socket, connect, send,
// recv, setsockopt and getaddrinfo keep their names and serve as they are; this area adds the
// Windows names, the error codes, time-outs measured on the process clock, and the rule on where
// traffic may go: loopback, or a host listed in PRINTSUITE_SPOOL_TCP_HOSTS (comma-separated
// addresses or names), the project's one allow-list.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "iphlp/resolver.h"

using SOCKET = uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

extern "C" {
int closesocket(SOCKET s);
// The error of this thread's last failed call of this area.
int WSAGetLastError();
void WSASetLastError(int error);
}

namespace ps::net {

// The host's socket as a SOCKET (INVALID_SOCKET on failure).
SOCKET socketOf(int family, int type, int protocol);

// Where outgoing traffic may go: loopback (127.0.0.0/8, ::1) or an allow-listed host.
bool destinationAllowed(const sockaddr* address, socklen_t size);
// 127.0.0.0/8, ::1, a v4-mapped loopback address, or a local (AF_UNIX) socket.
bool isLoopback(const sockaddr* address);
// The hosts PRINTSUITE_SPOOL_TCP_HOSTS allows besides loopback, trimmed, as written there.
std::vector<std::string> allowedHosts();

// connect() under the allow-list: a refused destination fails with WSAEACCES (and a debug line).
int connect(SOCKET s, const sockaddr* address, socklen_t size);
// sendto() under the same rule.
int sendTo(SOCKET s, const void* bytes, int size, int flags, const sockaddr* address, socklen_t addressSize);

// Receive and send time-outs in milliseconds on the process clock (0: wait without limit).
bool setTimeouts(SOCKET s, DWORD receiveMs, DWORD sendMs);
// recv() and send() that wait on the process clock and report Windows errors: SOCKET_ERROR with
// WSAETIMEDOUT when the time-out passes, WSAECONNRESET / WSAECONNABORTED for a dropped peer.
int recv(SOCKET s, void* bytes, int size, int flags);
int send(SOCKET s, const void* bytes, int size, int flags);
// One datagram and its sender, with the receive time-out of setTimeouts on the process clock. Under a
// virtual clock a datagram still on its way from another process gets a short real grace (see
// kDatagramGraceMs) before virtual time may run out, since the clock cannot see other processes.
int recvFrom(SOCKET s, void* bytes, int size, int flags, sockaddr* from, socklen_t* fromSize);
inline constexpr int kDatagramGraceMs = 200;

// PRINTSUITE_NET: KEY=VALUE pairs separated by "," or ";" naming the broadcast and multicast destinations and
// ports of the discovery protocols ("bcast4", "group6", "slp-port", "mdns-port", ...). The value of a
// key, or `fallback` when the setting or the key is absent.
std::string netSetting(std::string_view key, std::string_view fallback);
// The same for a port number; `fallback` when absent or not a number from 1 to 65535.
uint16_t netPort(std::string_view key, uint16_t fallback);

// Stream addresses of host and service: a literal address answers itself, a name goes through
// resolveIpv4. Empty (WSAHOST_NOT_FOUND) when the host does not resolve or the service is no number.
std::vector<sockaddr_storage> resolveStream(const std::string& host, const std::string& service);

}  // namespace ps::net
