// The printer's USB command channel as setup uses it: request bytes, the reply loops of the address
// and host-name queries, the device transfers and lookups, and the ICMP echo request.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "driverui/acl_records.h"

namespace ps::setup {

using driverui::acl::Command;

// Universal exit, "@PJL ENTER LANGUAGE=ACL\r\n", the 16-byte header (payload length big-endian),
// the payload, universal exit: one buffer for one write.
std::vector<BYTE> buildAclRequest(Command command, std::string_view payload = {});
inline constexpr std::string_view kHostNameQuery = "<!--#ssi IDr OID_NETWORK_HOST_NAME -->";

// The reply loops read through this: fill at most `size` bytes of `buffer`, leaving what nothing
// overwrote (the device's overlapped read, or bytes in a test).
using ChannelRead = std::function<void(BYTE* buffer, DWORD size)>;
// Called before each reply header is read (the 200 ms pause on the device).
using ChannelPause = std::function<void()>;
inline constexpr int kMaxReplies = 10;
// Reads `count` bytes off the channel into nothing, in pieces that fit a small buffer.
void drainChannel(const ChannelRead& read, size_t count);

struct PrinterAddresses {
    std::string ipv4, ipv6;
};
// The address query's replies: stray named replies drained, "read again" and the 10 unread bytes
// skipped, then the 240-byte payload split at 48 when the reply says data follows.
PrinterAddresses readAddressReply(const ChannelRead& read, const ChannelPause& pause);
// The host-name query's replies: a stray address reply drained, then the announced name (259 bytes at most).
std::string readHostNameReply(const ChannelRead& read, const ChannelPause& pause);

// Overlapped transfers on the printer's device: at most 5 attempts while fewer bytes than asked have
// moved; a pending attempt is waited for at most 5,000 ms on the process clock, then cancelled and
// finished. Nothing is reported: a read buffer keeps what nothing overwrote.
void AsyncWriteFile(HANDLE device, const BYTE* buffer, DWORD size);
void AsyncReadFile(HANDLE device, BYTE* buffer, DWORD size);

// Setup's own lookup among the IPP-over-USB interfaces (beside common's of the same name): skips
// "pi_" and non-"mi_00" interfaces and "#dot4#" paths; the last match wins; 520 characters at most.
bool GetPrinterDeviceName_IPP(std::u16string_view portName, std::u16string& devicePath);
// Opens the port's device for reading and writing; INVALID_HANDLE_VALUE for an empty name, one that
// does not begin with "USB" (case-sensitive), or a port without a device.
HANDLE openPrinterDevice(std::u16string_view portName);

// The address and host-name queries: true when the device opened and the exchange ended (outputs
// empty when the printer gave nothing); false, outputs untouched, when it could not be opened.
bool GetPrinterIP(std::u16string_view portName, std::string& ipv4, std::string& ipv6);
bool GetPrinterHostName(std::u16string_view portName, std::string& hostName);
// False when the first queue on exactly this port has jobs.
bool IsPrinterAvailable(std::u16string_view portName);

// The 40-byte ICMP echo request: type 8, identifier, sequence, 32 bytes of 'E', RFC 1071 checksum.
std::array<BYTE, 40> buildEchoRequest(WORD identifier, WORD sequence);
WORD internetChecksum(const BYTE* bytes, size_t size);

}  // namespace ps::setup
