// Fuzzes what printers send setup: the whole input is a received datagram (SLP attribute reply or
// SNMP response) and, read in order, the bytes of the USB command channel. Every routine must stay
// inside the bytes it was given and within its output limits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/types.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/usb_exchange.h"

using namespace ps::setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A datagram never exceeds the 1,024-byte receive buffer; exact-size copies let ASan see overreads.
    size_t datagram = std::min<size_t>(size, 1024);
    std::vector<BYTE> reply(data, data + datagram);
    NetPrinterInfo info;
    ParseDiscoveryReply(info, reply.data(), reply.size());
    if (info.model.size() > 255 || info.printerName.size() > 255 || info.mac.size() > 19 || info.seen != 1) std::abort();
    std::string field;
    ExtractReplyField(field, "(x-mac-addr=", reply.data(), reply.size(), ')');
    if (field.size() > 32) std::abort();
    std::string text(reply.begin(), reply.end());
    ExtractReplyText(text.c_str(), "x-ip-addr=", field);
    if (field.size() > 255) std::abort();
    IsMakerSnmpReply(reply.data(), reply.size());
    IsSnmpSysObjectIdReply(reply.data(), reply.size());
    IsIPv6AddressText(std::u16string(text.begin(), text.begin() + std::min<size_t>(text.size(), 64)));

    // The channel: every read takes the next bytes, and nothing once they run out.
    size_t at = 0;
    ChannelRead read = [&](BYTE* buffer, DWORD count) {
        size_t n = std::min<size_t>(count, size - at);
        std::copy_n(data + at, n, buffer);
        at += n;
    };
    ChannelPause pause = [] {};
    auto addresses = readAddressReply(read, pause);
    if (addresses.ipv4.size() > 48 || addresses.ipv6.size() > 192) std::abort();
    at = 0;
    if (readHostNameReply(read, pause).size() > 259) std::abort();
    return 0;
}
