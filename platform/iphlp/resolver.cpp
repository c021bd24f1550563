// Host name resolution for the port lookup: literals and localhost locally, the rest by the host's
// resolver or a test's.
#include "iphlp/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

namespace ps::net {
namespace {

// Turns host names into dotted IPv4 text and back, with helpers that parse and print addresses.
// Forward lookups try a literal, then localhost, then the installed resolver or, without one,
// getaddrinfo. Reverse lookups know loopback and otherwise depend on an installed hook. One mutex
// guards both hooks.
std::mutex lock;
Resolver& installed()
{
    static Resolver r;
    return r;
}

std::optional<std::string> hostResolver(const std::string& name)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the sockaddr_in cast below valid. The first address
    // returned is the one used.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    auto* in = reinterpret_cast<sockaddr_in*>(list->ai_addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    freeaddrinfo(list);
    return std::string(text);
}

}  // namespace

std::optional<std::string> resolveIpv4(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    in_addr literal{};
    // inet_pton takes the four-part form only, so "10.1" is treated as a name and goes on to the
    // resolver.
    if (inet_pton(AF_INET, name.c_str(), &literal) == 1) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &literal, text, sizeof text);
        return std::string(text);
    }
    if (strcasecmp(name.c_str(), "localhost") == 0) return std::string("127.0.0.1");
    // The hook is copied under the lock and called outside it, so a slow resolver blocks nobody
    // and may itself call setResolver.
    Resolver r;
    {
        std::lock_guard<std::mutex> g(lock);
        r = installed();
    }
    return r ? r(name) : hostResolver(name);
}

// An empty Resolver brings the host's lookup back.
void setResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> g(lock);
    installed() = std::move(resolver);
}

namespace {
ReverseResolver& installedReverse()
{
    static ReverseResolver r;
    return r;
}
}  // namespace

std::optional<std::string> reverseLookupIpv4(uint32_t networkOrderAddress)
{
    std::string dotted = inetNtoa(networkOrderAddress);
    if ((ntohl(networkOrderAddress) >> 24) == 127) return std::string("localhost");
    ReverseResolver r;
    {
        std::lock_guard<std::mutex> g(lock);
        r = installedReverse();
    }
    return r ? r(dotted) : std::nullopt;
}

void setReverseResolver(ReverseResolver resolver)
{
    std::lock_guard<std::mutex> g(lock);
    installedReverse() = std::move(resolver);
}

uint32_t inetAddr(const char* text)
{
    // The host's inet_aton takes the same classic forms; it also takes trailing blanks and text after
    // them, which the platform refuses.
    if (!text || !*text) return kInaddrNone;
    for (const char* p = text; *p; ++p)
        if (*p == ' ' || *p == '\t' || *p == '\n') return kInaddrNone;
    in_addr address{};
    if (inet_aton(text, &address) == 0) return kInaddrNone;
    return address.s_addr;
}

std::string inetNtoa(uint32_t networkOrderAddress)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = networkOrderAddress;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace ps::net

extern "C" int WSAStartup(WORD versionRequested, WSADATA* data)
{
    if (data) {
        std::memset(data, 0, sizeof *data);
        WORD asked = versionRequested;
        // The low byte is the major version, the high byte the minor: 0x0101 is echoed, while
        // 0x0302 (2.3) and 0x0003 (3.0) get 2.2.
        data->wVersion = (asked & 0xFF) > 2 || ((asked & 0xFF) == 2 && (asked >> 8) > 2) ? 0x0202 : asked;
        data->wHighVersion = 0x0202;
    }
    return 0;
}

extern "C" int WSACleanup() { return 0; }
