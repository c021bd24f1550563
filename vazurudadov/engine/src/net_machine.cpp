// The machine side of the address checks: local addresses, the first adapter, wireless adapters and
// ping. Addresses and adapters come from the process's network namespace (the address table and the
// adapter addresses), so a test in a namespace of its own sees only what it made there.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "iphlp/iphlpapi.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/usb_exchange.h"

namespace ps::setup {

namespace {

// The address table of the namespace, sorted by address (first octet first).
std::vector<in_addr> ipv4Table()
{
    std::vector<in_addr> table;
    ULONG size = 0;
    if (GetIpAddrTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return table;
    std::vector<BYTE> buffer(size);
    auto* rows = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    if (GetIpAddrTable(rows, &size, TRUE) != ERROR_SUCCESS) return table;
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
        in_addr address{};
        address.s_addr = rows->table[i].dwAddr;
        table.push_back(address);
    }
    return table;
}

std::string dotted(in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Closes a descriptor on every path.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int GetLocalIPv4Addresses(std::vector<std::string>& addresses)
{
    addresses.clear();
    auto table = ipv4Table();
    for (size_t i = 0; i < table.size() && i < 8; ++i) {
        std::string text = dotted(table[i]);
        if (text != "127.0.0.1") addresses.push_back(text);
    }
    return static_cast<int>(addresses.size());
}

void GetLocalIPByHostName(std::string& address)
{
    // The local host name resolves to the first address of the table other than 127.0.0.1.
    for (in_addr entry : ipv4Table()) {
        std::string text = dotted(entry);
        if (text == "127.0.0.1") continue;
        address = text.substr(0, 127);
        return;
    }
}

bool CheckFirstAdapterFlags()
{
    ULONG size = 0;
    if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) return false;
    std::vector<IP_ADAPTER_ADDRESSES> buffer(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, buffer.data(), &size) != ERROR_SUCCESS) return true;
    const IP_ADAPTER_ADDRESSES& first = buffer[0];
    bool ipv4 = first.Flags & IP_ADAPTER_IPV4_ENABLED;
    bool ipv6 = first.Flags & IP_ADAPTER_IPV6_ENABLED;
    return !(ipv4 || (!ipv6 && first.IfIndex != 0));
}

bool HasWirelessAdapter()
{
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return false;
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != ERROR_SUCCESS) return false;
    std::string line;
    for (IP_ADAPTER_INFO* adapter = info; adapter; adapter = adapter->Next) {
        std::string part = line + " des " + adapter->Description + " type is " + std::to_string(adapter->Type) + "**";
        line = part.substr(0, 1023);
        if (adapter->Type == IF_TYPE_IEEE80211) {
            OutputDebugStringA(line.c_str());
            return true;
        }
    }
    OutputDebugStringA(line.c_str());
    return false;
}

bool PingHost(std::u16string_view address)
{
    std::string target = to_utf8(address);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* resolved = nullptr;
    hints.ai_flags = AI_NUMERICHOST;  // only the one name a test may resolve is an address text
    if (getaddrinfo(target.c_str(), "0", &hints, &resolved) != 0 || !resolved) return false;
    sockaddr_in to = *reinterpret_cast<sockaddr_in*>(resolved->ai_addr);
    freeaddrinfo(resolved);
    Descriptor raw{::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)};
    if (raw.fd < 0) return false;
    int ttl = 128;
    setsockopt(raw.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(raw.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return false;
    WORD identifier = static_cast<WORD>(::getpid());
    WORD sequence = static_cast<WORD>(GetTickCount64());
    auto request = buildEchoRequest(identifier, sequence);
    if (::sendto(raw.fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(request.size()))
        return false;
    // Only our echo reply from the target counts; anything else is read and ignored until the end.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{raw.fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
        BYTE reply[1024];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t got = ::recvfrom(raw.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) return false;
        if (from.sin_addr.s_addr != to.sin_addr.s_addr || got < 20) continue;
        size_t header = (reply[0] & 0x0F) * 4u;
        if (static_cast<size_t>(got) < header + 8) continue;
        const BYTE* icmp = reply + header;
        if (icmp[0] == 0 && std::memcmp(icmp + 4, request.data() + 4, 4) == 0) return true;
    }
}

}  // namespace ps::setup
