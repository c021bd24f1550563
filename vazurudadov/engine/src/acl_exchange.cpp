// The command channel's request bytes, the reply loops of the address and host-name queries, and the
// ICMP echo request.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "base/endian.h"
#include "setup/usb_exchange.h"

namespace ps::setup {

namespace {

using driverui::acl::AclHeader;
using driverui::acl::AclResponse;

// Builds the command channel's request, reads the replies to the address and host-name queries,
// and builds an ICMP echo packet. Both reply loops take one AclResponse at a time from readReply;
// a reply that belongs to another query is skipped and its payload drained, so that the next read
// starts at a reply and not inside old data. When a loop stops, the last reply's cmdData decides
// whether a payload is read at all. Reading and pausing come in as the caller's functions, so no
// device is opened or held here.
constexpr size_t kAddressPayload = 240;
constexpr size_t kIpv4Field = 48;
constexpr size_t kHostNameMax = 259;
constexpr DWORD kUnreadBytes = 10;

// The pause comes before the read, so each turn of a reply loop gives the device time to answer.
// The bytes are also logged in hex, whatever command they hold.
AclResponse readReply(const ChannelRead& read, const ChannelPause& pause)
{
    pause();
    AclResponse reply;  // cleared: a read that brings nothing leaves a reply of command 0
    read(reply.bytes.data(), AclResponse::kSize);
    std::string line = "pAclResponse = ";
    // One formatted byte takes four characters and the NUL, which fits the eight.
    char hex[8];
    for (BYTE b : reply.bytes) {
        std::snprintf(hex, sizeof hex, " %02X ", b);
        line += hex;
    }
    OutputDebugStringA(line.c_str());
    return reply;
}

// A NUL-terminated text within its field; a field without NUL gives all its bytes.
std::string fieldText(const BYTE* field, size_t size)
{
    const BYTE* end = std::find(field, field + size, BYTE{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field));
}

bool has(const AclResponse& reply, Command command) { return reply.echoes(command); }

}  // namespace

// Takes bytes off the channel and drops them: a count of 600 goes as reads of 256, 256 and 88. The
// count falls by the size asked for, not by what arrived, so the loop ends even on a channel that
// has run dry.
void drainChannel(const ChannelRead& read, size_t count)
{
    BYTE piece[256];
    while (count) {
        DWORD size = static_cast<DWORD>(std::min(count, sizeof piece));
        read(piece, size);
        count -= size;
    }
}

// The exit sequence stands at both ends, around the enter sequence, the header and the payload.
// The header's length is a WORD, so a payload must stay within 65535 bytes.
std::vector<BYTE> buildAclRequest(Command command, std::string_view payload)
{
    using driverui::acl::kEnterAcl;
    using driverui::acl::kUniversalExit;
    AclHeader header(command, static_cast<WORD>(payload.size()));
    std::vector<BYTE> request;
    request.reserve(kUniversalExit.size() * 2 + kEnterAcl.size() + AclHeader::kSize + payload.size());
    request.insert(request.end(), kUniversalExit.begin(), kUniversalExit.end());
    request.insert(request.end(), kEnterAcl.begin(), kEnterAcl.end());
    request.insert(request.end(), header.bytes.begin(), header.bytes.end());
    request.insert(request.end(), payload.begin(), payload.end());
    request.insert(request.end(), kUniversalExit.begin(), kUniversalExit.end());
    return request;
}

PrinterAddresses readAddressReply(const ChannelRead& read, const ChannelPause& pause)
{
    AclResponse reply;
    for (int replies = 0; replies < kMaxReplies; ++replies) {
        reply = readReply(read, pause);
        if (has(reply, Command::QueryNamed)) {
            // A named reply left over from another query: its payload goes.
            char line[64];
            std::snprintf(line, sizeof line, "****needReadBytes：%d\n", reply.payloadLength());
            drainChannel(read, reply.payloadLength());
            OutputDebugStringA(line);
            continue;
        }
        // This reply is skipped with nothing drained, unlike the ones around it.
        if (has(reply, Command::ReadAgain)) continue;
        if (has(reply, Command::SocQuery)) {
            drainChannel(read, kUnreadBytes);
            continue;
        }
        // A command not handled above ends the wait.
        break;
    }
    PrinterAddresses addresses;
    if (reply.cmdData() != 0) {
        // Cleared first, so a read that brings nothing gives two empty addresses. The IPv4 text
        // has the first 48 bytes and the IPv6 text the other 192.
        BYTE payload[kAddressPayload] = {};
        read(payload, kAddressPayload);
        addresses.ipv4 = fieldText(payload, kIpv4Field);
        addresses.ipv6 = fieldText(payload + kIpv4Field, kAddressPayload - kIpv4Field);
        std::string line = "IPV4: " + addresses.ipv4 + " ; IPV6: " + addresses.ipv6;
        OutputDebugStringA(line.c_str());
    }
    return addresses;
}

// Works as readAddressReply does, but here an address reply is the leftover, and its payload has
// the fixed size of 240 bytes.
std::string readHostNameReply(const ChannelRead& read, const ChannelPause& pause)
{
    AclResponse reply;
    for (int replies = 0; replies < kMaxReplies; ++replies) {
        reply = readReply(read, pause);
        if (has(reply, Command::AddressQuery)) {
            drainChannel(read, kAddressPayload);
            continue;
        }
        if (has(reply, Command::SocQuery)) {
            OutputDebugStringA("0XFFEE数据未读取完-\n");
            drainChannel(read, kUnreadBytes);
            continue;
        }
        break;
    }
    std::string name;
    WORD length = reply.payloadLength();
    if (reply.cmdData() != 0 && length > 0) {
        BYTE text[kHostNameMax + 1] = {};
        // A length of 300 reads 259 bytes here and leaves 41 to drain.
        size_t taken = std::min<size_t>(length, kHostNameMax);
        read(text, static_cast<DWORD>(taken));
        name = fieldText(text, taken);
        if (length > taken) drainChannel(read, length - taken);  // the rest of a longer name stays off the channel
    }
    char line[400];
    std::snprintf(line, sizeof line, "hostName(length=%hu): %s \r\n", length, name.c_str());
    OutputDebugStringA(line);
    return name;
}

// Adds the bytes as little-endian 16-bit words and returns the complement, so the result has to be
// stored low byte first, as buildEchoRequest does. An odd last byte counts as the low half of a
// word.
WORD internetChecksum(const BYTE* bytes, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(bytes[i]) | (static_cast<uint32_t>(bytes[i + 1]) << 8);
    if (size % 2) sum += bytes[size - 1];
    sum = (sum >> 16) + (sum & 0xFFFF);
    // The first fold can carry again: 0x1FFFF becomes 0x10000, this step makes it 0x10001, and the
    // result is 0xFFFE.
    sum += sum >> 16;
    return static_cast<WORD>(~sum & 0xFFFF);
}

// Eight header bytes, then 32 bytes of filler.
std::array<BYTE, 40> buildEchoRequest(WORD identifier, WORD sequence)
{
    std::array<BYTE, 40> packet{};
    packet[0] = 8;  // echo request, code 0
    // Identifier and sequence go out in the host's order, as the platform's callers fill them.
    ps::put_le16(&packet[4], identifier);
    ps::put_le16(&packet[6], sequence);
    std::fill(packet.begin() + 8, packet.end(), BYTE{'E'});
    // Computed last, over the whole packet, while bytes 2 and 3 are still zero; a field filled
    // after this would make the checksum wrong.
    ps::put_le16(&packet[2], internetChecksum(packet.data(), packet.size()));
    return packet;
}

}  // namespace ps::setup
