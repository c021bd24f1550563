// Sockets: Windows error codes, time-outs on the process clock and the rule on where traffic may go.
#include "net/winsock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "base/debug.h"
#include "clock/blocking.h"
#include "clock/time.h"

namespace {

// Gives host sockets a Winsock face: calls return SOCKET_ERROR and leave a translated code in this
// per-thread variable, which success does not reset. Connecting and sending to an address first
// pass destinationAllowed, which admits loopback and the hosts named in the environment. Receiving
// and sending on a socket loop between waitFor, which holds the time-out on the process clock, and
// a non-blocking host call. Time-outs live in a map keyed by descriptor and guarded by
// timeoutsLock, so a socket has to be closed through closesocket for its entry to go.
thread_local int lastError = 0;

// Returns SOCKET_ERROR so that callers can fail in one statement; those with another return type
// put their own value after a comma.
int fail(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}

// An errno without a case of its own becomes WSAEINVAL. EPIPE joins ECONNRESET because send
// suppresses the signal and sees the error instead.
int fromErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return WSAEACCES;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENOTCONN: return WSAENOTCONN;
    case ENOTSOCK:
    case EBADF: return WSAENOTSOCK;
    case EINTR: return WSAEINTR;
    case EAGAIN: return WSAEWOULDBLOCK;
    default: return WSAEINVAL;
    }
}

// INVALID_SOCKET and other values beyond an int become -1, which host calls reject with EBADF,
// reported as WSAENOTSOCK.
int fdOf(SOCKET s) { return s > static_cast<SOCKET>(INT32_MAX) ? -1 : static_cast<int>(s); }

// Zero means no limit, which is also what a socket without an entry gets.
struct Timeouts {
    DWORD receiveMs = 0;
    DWORD sendMs = 0;
};
std::mutex timeoutsLock;
std::map<int, Timeouts> timeouts;

// Returns a copy, so the lock is not held while the caller waits.
Timeouts timeoutsOf(int fd)
{
    std::lock_guard lock(timeoutsLock);
    auto found = timeouts.find(fd);
    return found == timeouts.end() ? Timeouts{} : found->second;
}

// True when the socket is ready for `events` (or has failed) within `ms` on the process clock (0: no limit).
bool waitFor(int fd, short events, DWORD ms)
{
    // A stored 0 means waiting without end, not a poll that returns at once.
    DWORD limit = ms == 0 ? INFINITE : ms;
    auto ready = [fd, events] {
        pollfd entry{fd, events, 0};
        // Errors and hang-ups count as ready too; the caller's next socket call then reports what
        // happened.
        return ::poll(&entry, 1, 0) != 0;
    };
    if (ps::clock::mode() == ps::clock::Mode::Real) {
        // Real time: the host waits on the socket itself.
        ULONGLONG deadline = limit == INFINITE ? UINT64_MAX : GetTickCount64() + limit;
        for (;;) {
            ULONGLONG now = GetTickCount64();
            if (now >= deadline) return ready();
            pollfd entry{fd, events, 0};
            // Waits are cut into slices of at most a minute, which keeps the value within poll's
            // int. A limit of 150000 ms is waited as 60000, 60000 and about 30000.
            int wait = static_cast<int>(std::min<ULONGLONG>(deadline - now, 60'000));
            if (::poll(&entry, 1, wait) != 0) return true;
        }
    }
    // On a clock that is not real, poll cannot measure the time-out, so the wait is handed to the
    // clock, with its state lock held on entry.
    std::unique_lock lock(ps::clock::stateLock());
    return ps::clock::blockUntil(lock, limit, {ready, ready, false, true});
}

// Gives an empty text for families other than IPv4 and IPv6, which destinationAllowed then refuses
// without consulting the list.
std::string dotted(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

bool listed(const std::string& destination)
{
    for (const std::string& host : ps::net::allowedHosts()) {
        if (host == destination) return true;
        // An entry may be a name, so it is also compared by the IPv4 address it resolves to.
        if (auto resolved = ps::net::resolveIpv4(host); resolved && *resolved == destination) return true;
    }
    return false;
}

}  // namespace

extern "C" int closesocket(SOCKET s)
{
    int fd = fdOf(s);
    {
        // The entry goes before the descriptor is closed. Once closed, the number can be reused by
        // another thread, whose fresh time-outs a later erase would remove.
        std::lock_guard lock(timeoutsLock);
        timeouts.erase(fd);
    }
    if (fd < 0 || ::close(fd) != 0) return fail(WSAENOTSOCK);
    return 0;
}

extern "C" int WSAGetLastError() { return lastError; }
extern "C" void WSASetLastError(int error) { lastError = error; }

namespace ps::net {

SOCKET socketOf(int family, int type, int protocol)
{
    int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) return fail(fromErrno(errno)), INVALID_SOCKET;
    return static_cast<SOCKET>(fd);
}

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    // Unix sockets stay within the machine and pass as loopback.
    return address->sa_family == AF_UNIX;
}

std::vector<std::string> allowedHosts()
{
    std::vector<std::string> hosts;
    const char* setting = std::getenv("PRINTSUITE_SPOOL_TCP_HOSTS");
    std::string_view rest = setting ? setting : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) hosts.emplace_back(item);
    }
    return hosts;
}

bool destinationAllowed(const sockaddr* address, socklen_t)
{
    // sendTo comes through here as well, so it needs an explicit address even on a connected
    // socket.
    if (!address) return false;
    if (isLoopback(address)) return true;
    std::string text = dotted(address);
    if (!text.empty() && listed(text)) return true;
    ps::debug::write("net: " + text + " is not loopback; PRINTSUITE_SPOOL_TCP_HOSTS lists the hosts allowed\n");
    return false;
}

int connect(SOCKET s, const sockaddr* address, socklen_t size)
{
    if (!destinationAllowed(address, size)) return fail(WSAEACCES);
    for (;;) {
        if (::connect(fdOf(s), address, size) == 0) return 0;
        if (errno != EINTR) return fail(fromErrno(errno));
    }
}

int sendTo(SOCKET s, const void* bytes, int size, int flags, const sockaddr* address, socklen_t addressSize)
{
    if (!destinationAllowed(address, addressSize)) return fail(WSAEACCES);
    ssize_t n = ::sendto(fdOf(s), bytes, static_cast<size_t>(size), flags | MSG_NOSIGNAL, address, addressSize);
    return n < 0 ? fail(fromErrno(errno)) : static_cast<int>(n);
}

// Only recorded here, not set on the host socket; recv, recvFrom and send look the values up
// before each wait.
bool setTimeouts(SOCKET s, DWORD receiveMs, DWORD sendMs)
{
    if (fdOf(s) < 0) return fail(WSAENOTSOCK), false;
    std::lock_guard lock(timeoutsLock);
    timeouts[fdOf(s)] = {receiveMs, sendMs};
    return true;
}

int recv(SOCKET s, void* bytes, int size, int flags)
{
    int fd = fdOf(s);
    if (fd < 0 || size < 0) return fail(WSAEINVAL);
    for (;;) {
        if (!waitFor(fd, POLLIN, timeoutsOf(fd).receiveMs)) return fail(WSAETIMEDOUT);
        // MSG_DONTWAIT leaves all blocking to waitFor. If the data is gone by now, EAGAIN leads
        // back to another wait.
        ssize_t n = ::recv(fd, bytes, static_cast<size_t>(size), flags | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EAGAIN && errno != EINTR) return fail(fromErrno(errno));
    }
}

int recvFrom(SOCKET s, void* bytes, int size, int flags, sockaddr* from, socklen_t* fromSize)
{
    int fd = fdOf(s);
    if (fd < 0 || size < 0) return fail(WSAEINVAL);
    for (;;) {
        // A clock that is not real can pass the whole time-out at once, so a datagram still on its
        // way gets a short wait in real time first.
        if (ps::clock::mode() != ps::clock::Mode::Real) {
            pollfd entry{fd, POLLIN, 0};
            ::poll(&entry, 1, kDatagramGraceMs);
        }
        if (!waitFor(fd, POLLIN, timeoutsOf(fd).receiveMs)) return fail(WSAETIMEDOUT);
        ssize_t n = ::recvfrom(fd, bytes, static_cast<size_t>(size), flags | MSG_DONTWAIT, from, fromSize);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EAGAIN && errno != EINTR) return fail(fromErrno(errno));
    }
}

// The first item with exactly this key wins. Spaces around an item are trimmed but not those
// beside '=', and "key=" gives an empty value rather than the fallback.
std::string netSetting(std::string_view key, std::string_view fallback)
{
    const char* setting = std::getenv("PRINTSUITE_NET");
    std::string_view rest = setting ? setting : "";
    while (!rest.empty()) {
        size_t comma = rest.find_first_of(",;");
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == key) return std::string(item.substr(equals + 1));
    }
    return std::string(fallback);
}

uint16_t netPort(std::string_view key, uint16_t fallback)
{
    std::string text = netSetting(key, "");
    char* end = nullptr;
    unsigned long port = std::strtoul(text.c_str(), &end, 10);
    // The whole text must be a number from 1 to 65535; "4270x", "0" and "70000" all give the
    // fallback.
    if (text.empty() || *end || port == 0 || port > 65535) return fallback;
    return static_cast<uint16_t>(port);
}

int send(SOCKET s, const void* bytes, int size, int flags)
{
    int fd = fdOf(s);
    if (fd < 0 || size < 0) return fail(WSAEINVAL);
    for (;;) {
        if (!waitFor(fd, POLLOUT, timeoutsOf(fd).sendMs)) return fail(WSAETIMEDOUT);
        // May send less than `size`; the count returned tells the caller how much went.
        ssize_t n = ::send(fd, bytes, static_cast<size_t>(size), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EAGAIN && errno != EINTR) return fail(fromErrno(errno));
    }
}

// Gives one address or none, with WSAHOST_NOT_FOUND set for none. The service must be a decimal
// number, as names such as "http" are not looked up.
std::vector<sockaddr_storage> resolveStream(const std::string& host, const std::string& service)
{
    std::vector<sockaddr_storage> found;
    char* end = nullptr;
    unsigned long port = std::strtoul(service.c_str(), &end, 10);
    if (service.empty() || *end || port > 65535) return fail(WSAHOST_NOT_FOUND), found;
    sockaddr_storage address{};
    // Both pointers view the same zeroed storage, so only the branch that parsed the host may fill
    // in its family and port.
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
    } else if (auto v4 = resolveIpv4(host); v4 && ::inet_pton(AF_INET, v4->c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
    } else {
        return fail(WSAHOST_NOT_FOUND), found;
    }
    found.push_back(address);
    return found;
}

}  // namespace ps::net
