// The address tests and the name resolver of the status monitor.
#include "statusmonitor/addresses.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/text.h"
#include "iphlp/resolver.h"
#include "statusmonitor/sm_trace.h"

// Tells whether a text is an IP address and turns a host name or a port location into one.
// IsIPAddress picks the IPv4 or the IPv6 test by the first dot or colon it meets.
// AddressFromLocation cuts the host out of a location, keeps it if IsUsableAddress accepts it, and
// otherwise has GetHostIP resolve it into a buffer that must hold 64 chars.
bool IsIPv4Text(std::string_view text)
{
    if (text.empty() || text.back() == '.') return false;
    int dots = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.') {
            if (text[i] < '0' || text[i] > '9') return false;
            continue;
        }
        size_t length = i - start;
        if (length < 1 || length > 3) return false;
        int value = 0;
        for (size_t j = start; j < i; ++j) value = value * 10 + (text[j] - '0');
        if (value > 255) return false;
        if (i < text.size()) ++dots;
        start = i + 1;
    }
    return dots == 3;
}

bool IsIPv6Text(const char* text)
{
    in6_addr address{};
    return text && inet_pton(AF_INET6, text, &address) == 1;
}

bool IsIPAddress(const char* text)
{
    if (!text) return false;
    const char* separator = std::strpbrk(text, ".:");
    if (!separator) return false;
    return *separator == '.' ? IsIPv4Text(text) : IsIPv6Text(text);
}

bool IsUsableAddress(std::u16string_view text)
{
    text = text.substr(0, 63);
    text = text.substr(0, text.find(u'.'));
    // The decimal value of the leading digits; what does not begin with digits counts as 0.
    long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        // Stops a long run of digits from overflowing value; beyond 100000 it can no longer be
        // 255.
        if (value > 100000) break;
    }
    return value != 255;
}

namespace MultiLanCom {

int GetHostIP(const char* name, char* output)
{
    if (!name || !*name || !output) return 0;
    WSADATA data;
    if (int error = WSAStartup(0x0202, &data)) {
        SMTrace(6, "WSAStartup failed: %d\n", error);
        return 0;
    }
    std::string found;
    // A leading letter means a name, which is looked up forward; anything else must parse as an
    // address and have a reverse entry.
    unsigned char first = static_cast<unsigned char>(name[0]);
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
        if (auto address = ps::net::resolveIpv4(name)) found = *address;
    } else {
        uint32_t address = ps::net::inetAddr(name);
        // gethostbyaddr's entry carries the address asked for.
        if (address != ps::net::kInaddrNone && ps::net::reverseLookupIpv4(address)) found = ps::net::inetNtoa(address);
    }
    if (found.empty()) {
        SMTrace(6, "GetHostIP failed: %d\n", 11001);
        return 0;
    }
    std::snprintf(output, 64, "%s", found.c_str());
    return 1;
}

}  // namespace MultiLanCom

std::u16string AddressFromLocation(std::u16string_view location)
{
    // The last colon is taken as the start of the port number: //host:9100 becomes //host and then
    // host.
    size_t colon = location.rfind(u':');
    std::u16string_view cut = colon == std::u16string_view::npos ? location : location.substr(0, colon);
    size_t slashes = cut.find(u"//");
    if (slashes != std::u16string_view::npos) cut = cut.substr(slashes + 2);
    if (cut.empty()) return {};
    std::u16string address(cut);
    if (!IsUsableAddress(address)) {
        char resolved[64] = {};
        if (!MultiLanCom::GetHostIP(ps::to_utf8(address).c_str(), resolved)) return {};
        address = ps::to_utf16(resolved);
    }
    return address.substr(0, 63);
}
