// The IPv4 search (SNMP or SLP from every local address) and the IPv6 search (SLP to the group).
// Destinations and ports are the PRINTSUITE_NET settings; sockets go through ps::net, so waits are
// measured on the process clock and only permitted destinations are reached.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "net/winsock.h"
#include "setup/cfg_paths.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

namespace {

// Finds printers by sending a question over UDP and collecting answers until a receive fails or
// times out. In SNMP mode the IPv4 broadcast only gathers the addresses of responders, and
// askResponder then questions them one by one over the same socket. In SLP mode each long enough
// reply goes straight through slpRecord, which also filters by model. The IPv6 search takes the
// printer's address from the reply's text, the IPv4 search from the datagram's sender. Both
// searches empty the caller's list first, so an early return leaves it empty.
constexpr int kReceiveBuffer = 1024;
constexpr DWORD kBroadcastWaitMs = 5000;
constexpr DWORD kUnicastWaitMs = 1000;
constexpr size_t kMaxResponders = 128;
// Shorter datagrams are dropped before parsing. A reply of 80 bytes is ignored by the IPv4 search
// but parsed by the IPv6 one.
constexpr size_t kMinSlpReply4 = 100;
constexpr size_t kMinSlpReply6 = 70;

// A datagram socket that closes itself.
struct Datagram {
    SOCKET s = INVALID_SOCKET;
    explicit Datagram(int family) : s(ps::net::socketOf(family, SOCK_DGRAM, IPPROTO_UDP)) {}
    ~Datagram()
    {
        if (s != INVALID_SOCKET) closesocket(s);
    }
    // Not copyable, because two objects holding one handle would both close it.
    Datagram(const Datagram&) = delete;
    Datagram& operator=(const Datagram&) = delete;
    explicit operator bool() const { return s != INVALID_SOCKET; }

    bool send(const std::vector<BYTE>& bytes, const sockaddr_storage& to) const
    {
        // The length passed must fit the address family, not the larger storage type. A send
        // counts as done only when the whole datagram was accepted.
        socklen_t size = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        return ps::net::sendTo(s, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                               size) == static_cast<int>(bytes.size());
    }
    // A datagram of up to 1,024 bytes and its sender; false on time-out or error.
    bool receive(std::vector<BYTE>& bytes, sockaddr_storage& from) const
    {
        // The buffer is set to full size before each receive, as the last call shrank it to the
        // length of its datagram.
        bytes.assign(kReceiveBuffer, 0);
        socklen_t size = sizeof from;
        int n = ps::net::recvFrom(s, bytes.data(), kReceiveBuffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // Only a negative count is a failure. An empty datagram gives true and an empty vector, so
        // callers check the size themselves.
        if (n < 0) return false;
        bytes.resize(static_cast<size_t>(n));
        return true;
    }
};

// Only a dotted numeric address is accepted. A host name gives nullopt, and no name lookup takes
// place.
std::optional<sockaddr_storage> ipv4Address(const std::string& text, uint16_t port)
{
    sockaddr_storage storage{};
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    if (inet_pton(AF_INET, text.c_str(), &in->sin_addr) != 1) return std::nullopt;
    return storage;
}

// Gives an empty text for a sender that is not IPv4.
std::string senderText(const sockaddr_storage& from)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&from)->sin_addr, text, sizeof text);
    return text;
}

// Keeps the low byte of each UTF-16 unit, so only ASCII text comes through unchanged. It makes the
// model name comparable with raw reply bytes.
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}

bool contains(const std::vector<BYTE>& bytes, size_t from, const std::string& text)
{
    // Without this check a short reply would put the start iterator past the end. A start equal to
    // the size is allowed and gives an empty haystack.
    if (from > bytes.size()) return false;
    std::string haystack(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return haystack.find(text) != std::string::npos;
}

// An SLP reply: parsed, its MAC taken, its model matched; the record when it is one of ours.
std::optional<NetPrinterInfo> slpRecord(const std::vector<BYTE>& reply, std::u16string_view netModel, std::u16string_view modelKey)
{
    NetPrinterInfo info;
    ParseDiscoveryReply(info, reply.data(), reply.size());
    std::string mac;
    // The MAC is cut out of the raw reply between its tag and the closing bracket, apart from the
    // general parse above.
    ExtractReplyField(mac, "(x-mac-addr=", reply.data(), reply.size(), ')');
    info.mac = to_utf16(mac).substr(0, 19);
    // The model named in the reply is replaced by the one matchNetModel returns. No match means
    // the device is not the wanted printer, and the reply is dropped.
    auto model = matchNetModel(info.model, netModel, modelKey);
    if (!model) return std::nullopt;
    info.model = model->substr(0, 255);
    return info;
}

// The unicast sysName, then sysDescr, questions to one responder.
void askResponder(const Datagram& socket, const std::string& responder, const NetSettings& settings,
                  const std::string& netModel, std::u16string_view modelKey, std::vector<NetPrinterInfo>& found)
{
    auto to = ipv4Address(responder, settings.snmpPort);
    // Nothing is received if the address text is invalid or the question could not be sent, so
    // such a responder costs no waiting time.
    if (!to || !socket.send(snmpGetRequest(kSysName, settings.community), *to)) return;
    std::vector<BYTE> answer;
    sockaddr_storage from{};
    // Goes on until a receive fails, so even a responder that answers at once costs one further
    // wait before the next one is asked.
    while (socket.receive(answer, from)) {
        // The tail is at most 63 bytes and never longer than the answer, which keeps the iterator
        // subtraction below in range. A key of 10 characters and an answer of 50 bytes give the
        // last 10 bytes.
        size_t n = std::min({modelKey.size(), size_t{63}, answer.size()});
        std::string tail(answer.end() - static_cast<std::ptrdiff_t>(n), answer.end());
        NetPrinterInfo info;
        info.model = std::u16string(modelKey);
        info.address = to_utf16(senderText(from));
        if (tail.find(netModel) != std::string::npos) {
            // sysName already holds the model name, so the second question is not needed.
            found.push_back(info);
        } else if (socket.send(snmpGetRequest(kSysDescr, settings.community), *to)) {
            std::vector<BYTE> description;
            sockaddr_storage descriptionFrom{};
            // Takes the next datagram on the shared socket, whoever sent it, which is why the
            // address is then set from this datagram's own sender. The first 40 bytes are left out
            // of the search for the model name.
            if (socket.receive(description, descriptionFrom) && contains(description, 40, netModel)) {
                info.address = to_utf16(senderText(descriptionFrom));
                found.push_back(info);
            }
        }
    }
}

}  // namespace

void SearchNetPrinterIPv4(std::u16string_view modelKey, std::vector<NetPrinterInfo>& found, std::u16string_view mode)
{
    found.clear();
    std::u16string netModel = cfgTextByKey(cfg::kNetModel, modelKey);
    std::string netModel8 = narrow(netModel);
    // Only the exact text "1" selects SNMP; each other mode, the empty one included, means SLP.
    bool snmp = mode == u"1";
    NetSettings settings = netSettings();
    std::vector<std::string> locals;
    if (GetLocalIPv4Addresses(locals) == 0) return;
    for (const auto& local : locals) {
        // Responders and socket belong to one local address. A failure in the steps below skips
        // just that address, and the Datagram closes its socket on each way out.
        std::vector<std::string> responders;
        Datagram socket(AF_INET);
        if (!socket) continue;
        int on = 1;
        // Sending to a broadcast address is refused by the system unless this option is set first.
        setsockopt(static_cast<int>(socket.s), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Port 0 lets the system choose a free port. Binding to the local address makes it the
        // source of the questions, so answers come back to it.
        auto bindTo = ipv4Address(local, 0);
        if (!bindTo || ::bind(static_cast<int>(socket.s), reinterpret_cast<sockaddr*>(&*bindTo), sizeof(sockaddr_in)) != 0) continue;
        auto to = ipv4Address(settings.bcast4, snmp ? settings.snmpPort : settings.slpPort);
        if (!to) continue;
        if (snmp) {
            socket.send(snmpGetRequest(kSysObjectId, settings.community), *to);
        } else {
            // Four sends with pauses between, as printers that sleep may miss the first.
            const DWORD pauses[] = {1000, 500, 1000};
            socket.send(slpAttributeRequest(), *to);
            for (DWORD pause : pauses) {
                Sleep(pause);
                socket.send(slpAttributeRequest(), *to);
            }
        }
        // Set after the sends. Replies that arrive during the pauses, 2.5 seconds in total for
        // SLP, wait in the socket's buffer and are read by the loop below.
        if (!ps::net::setTimeouts(socket.s, kBroadcastWaitMs, 0)) continue;
        std::vector<BYTE> reply;
        sockaddr_storage from{};
        while (socket.receive(reply, from)) {
            if (snmp) {
                // Either reply form marks a responder. Beyond 128 entries replies are still read
                // but no longer noted.
                if ((IsMakerSnmpReply(reply.data(), reply.size()) || IsSnmpSysObjectIdReply(reply.data(), reply.size())) &&
                    responders.size() < kMaxResponders)
                    responders.push_back(senderText(from));
            } else if (reply.size() >= kMinSlpReply4) {
                if (auto record = slpRecord(reply, netModel, modelKey)) {
                    // The sender's address is used here, whatever address the reply's text gives.
                    // Each matching reply adds a record, so one printer can appear more than once.
                    record->address = to_utf16(senderText(from));
                    found.push_back(std::move(*record));
                }
            }
        }
        Sleep(1);
        if (snmp) {
            // The unicast questions use the shorter wait of one second, since it is spent at least
            // once for each responder that could be asked.
            ps::net::setTimeouts(socket.s, kUnicastWaitMs, 0);
            for (const auto& responder : responders) askResponder(socket, responder, settings, netModel8, modelKey, found);
        }
    }
}

void SearchNetPrinterIPv6(std::vector<NetPrinterInfo>& found, std::u16string_view modelKey)
{
    found.clear();
    std::u16string netModel = cfgTextByKey(cfg::kNetModel, modelKey);
    NetSettings settings = netSettings();
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // The group must be given as a numeric address, so getaddrinfo cannot start a name lookup.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* group = nullptr;
    std::string port = std::to_string(settings.slpPort);
    if (getaddrinfo(settings.group6.c_str(), port.c_str(), &hints, &group) != 0 || !group) return;
    sockaddr_storage to{};
    // The address is copied out before the list is freed. The smaller of the two sizes is used so
    // that the copy cannot run past the storage.
    std::memcpy(&to, group->ai_addr, std::min<size_t>(group->ai_addrlen, sizeof to));
    freeaddrinfo(group);
    Datagram socket(AF_INET6);
    if (!socket) return;
    Sleep(7000);
    socket.send(slpAttributeRequest(), to);
    if (!ps::net::setTimeouts(socket.s, kBroadcastWaitMs, 0)) return;
    std::vector<BYTE> reply;
    sockaddr_storage from{};
    while (socket.receive(reply, from)) {
        // A reply that is short, of another model or without a usable address is skipped, and the
        // loop goes on with the next one.
        if (reply.size() < kMinSlpReply6) continue;
        auto record = slpRecord(reply, netModel, modelKey);
        if (!record) continue;
        // The address is the printer's own statement: only an address text may become a port name.
        // The datagram's head holds zero bytes, so they are read as blanks to reach the attributes.
        std::string text(reply.begin(), reply.end());
        std::replace(text.begin(), text.end(), '\0', ' ');
        std::string address;
        ExtractReplyText(text.c_str(), "x-ip-addr=", address);
        std::u16string wide = to_utf16(address);
        // An IPv4 address is accepted as well, since a printer reached over IPv6 may state either
        // kind.
        if (!IsIPv6AddressText(wide) && !isIpv4AddressText(wide)) {
            OutputDebugStringA(("SearchNetPrinterIPv6: reply dropped, x-ip-addr is no address: " + address).c_str());
            continue;
        }
        record->address = wide;
        found.push_back(std::move(*record));
    }
    Sleep(1);
}

}  // namespace ps::setup
