// GetAdaptersInfo over an adapter file named by PRINTSUITE_ADAPTERS, or over the host's interfaces.
#include "iphlp/iphlpapi.h"

#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "base/errors.h"

namespace {

using ps::iphlp::Adapter;

// Answers adapter queries with an array of fixed-size records, linked through their Next pointers.
// The adapters come from a text file when the environment variable names one, otherwise from the
// host's link-layer interfaces; both sources produce the same Adapter list, which the exported
// function copies into the caller's buffer. A bad line rejects the whole file rather than being
// skipped. The source is read again on every call, so a size obtained earlier may no longer be
// enough.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts exactly six two-digit hex octets, each pair separated by ':' or '-', with nothing before
// or after. For example "0a" gives 0 * 16 + 10 = 10.
std::optional<std::vector<BYTE>> parseMac(std::string_view text)
{
    std::vector<BYTE> mac;
    size_t i = 0;
    while (mac.size() < 6) {
        if (i + 2 > text.size()) return std::nullopt;
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        mac.push_back(static_cast<BYTE>(hi * 16 + lo));
        i += 2;
        if (mac.size() < 6) {
            if (i >= text.size() || (text[i] != ':' && text[i] != '-')) return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return mac;
}

// The host's interfaces in index order: Ethernet 6, wireless 71 (a "wireless" folder in sysfs),
// loopback 24, everything else 1. The description is the interface name.
std::vector<Adapter> hostAdapters()
{
    std::map<unsigned, Adapter> byIndex;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // The AF_PACKET entry is the one that carries the hardware address, type and index; the
        // IPv4 and IPv6 entries of the same interface are passed over.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        Adapter adapter;
        adapter.name = a->ifa_name;
        adapter.description = a->ifa_name;
        // Capped at the record's address size, because GetAdaptersInfo copies the address without
        // checking its length again.
        adapter.address.assign(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH));
        if (ll->sll_hatype == ARPHRD_LOOPBACK) adapter.type = MIB_IF_TYPE_LOOPBACK;
        else if (ll->sll_hatype == ARPHRD_PPP) adapter.type = MIB_IF_TYPE_PPP;
        else if (ll->sll_hatype == ARPHRD_ETHER) {
            std::error_code ec;
            // Wireless cards also report ARPHRD_ETHER, so only sysfs tells them apart. With the
            // error_code overload a failed lookup counts as not wireless instead of throwing.
            bool wireless = std::filesystem::exists(std::filesystem::path("/sys/class/net") / a->ifa_name / "wireless", ec);
            adapter.type = wireless ? IF_TYPE_IEEE80211 : MIB_IF_TYPE_ETHERNET;
        }
        byIndex[static_cast<unsigned>(ll->sll_ifindex)] = std::move(adapter);
    }
    freeifaddrs(list);
    std::vector<Adapter> out;
    for (auto& [index, adapter] : byIndex) out.push_back(std::move(adapter));
    return out;
}

// Cuts text that is too long and always terminates it. The capacity must be at least 1, or cap - 1
// wraps around.
void copyText(char* dst, size_t cap, const std::string& src)
{
    size_t n = std::min(src.size(), cap - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

namespace ps::iphlp {

// Reads one adapter per line as type, MAC address and optional description: "71 00:11:22:33:44:55
// Office card" gives type 71, six address bytes and "Office card". Blank lines and lines starting
// with '#' are skipped; empty text gives an empty list, not a failure.
std::optional<std::vector<Adapter>> parseAdapterList(std::string_view text)
{
    std::vector<Adapter> out;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == '#') continue;
        line.remove_prefix(start);

        size_t typeEnd = line.find_first_of(" \t");
        if (typeEnd == std::string_view::npos) return std::nullopt;
        std::string_view typeText = line.substr(0, typeEnd);
        // Nine digits at most keeps the value within 999999999, so the stoul below cannot throw
        // and the result fits 32 bits.
        if (typeText.empty() || typeText.size() > 9 ||
            !std::all_of(typeText.begin(), typeText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        line.remove_prefix(typeEnd);
        // When only blanks remain, find_first_not_of returns npos; the min turns that into the
        // line's length, and the empty address then fails in parseMac.
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        size_t macEnd = line.find_first_of(" \t");
        auto mac = parseMac(line.substr(0, macEnd));
        if (!mac) return std::nullopt;
        std::string_view description;
        if (macEnd != std::string_view::npos) {
            description = line.substr(macEnd);
            description.remove_prefix(std::min(description.size(), description.find_first_not_of(" \t")));
        }
        Adapter adapter;
        adapter.type = static_cast<UINT>(std::stoul(std::string(typeText)));
        adapter.address = *mac;
        adapter.description = std::string(description);
        // Numbered by adapters accepted so far, so comments and blank lines leave no gaps: the
        // first is "adapter0".
        adapter.name = "adapter" + std::to_string(out.size());
        out.push_back(std::move(adapter));
    }
    return out;
}

}  // namespace ps::iphlp

extern "C" ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, ULONG* size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    std::vector<Adapter> adapters;
    // An empty variable counts as unset. Once a file is named, failing to open or parse it is an
    // error; the host's interfaces are not used instead.
    if (const char* file = std::getenv("PRINTSUITE_ADAPTERS"); file && *file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return ERROR_FILE_NOT_FOUND;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = ps::iphlp::parseAdapterList(text);
        if (!parsed) return ERROR_INVALID_DATA;
        adapters = std::move(*parsed);
    } else {
        adapters = hostAdapters();
    }
    if (adapters.empty()) return ERROR_NO_DATA;

    ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    // A null buffer or one too small gets the required size back and nothing else is written.
    if (!info || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(info, 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        IP_ADAPTER_INFO& row = info[i];
        const Adapter& a = adapters[i];
        row.Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
        // Indexes are positions in this list starting at 1, not the system's interface indexes.
        row.ComboIndex = static_cast<DWORD>(i + 1);
        row.Index = static_cast<DWORD>(i + 1);
        copyText(row.AdapterName, sizeof(row.AdapterName), a.name);
        copyText(row.Description, sizeof(row.Description), a.description);
        row.AddressLength = static_cast<UINT>(a.address.size());
        std::copy(a.address.begin(), a.address.end(), row.Address);
        row.Type = a.type;
    }
    return ERROR_SUCCESS;
}
