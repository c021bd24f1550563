// Feeds arbitrary printer replies (header, then payload) to every reply rule of the command channel.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driverui/acl_protocol.h"

using namespace driverui::acl;

namespace {

// Builds the reply as the exchange would have read it for a request with this payload limit.
Reply replyOf(const uint8_t* data, size_t size, size_t limit, bool wantsPayload)
{
    Reply reply;
    reply.headerComplete = size >= AclResponse::kSize;
    if (!reply.headerComplete) return reply;
    std::memcpy(reply.header.bytes.data(), data, AclResponse::kSize);
    if (!wantsPayload) return reply;
    size_t announced = reply.header.payloadLength();
    if (announced > limit) {
        reply.payloadTooLong = true;
        return reply;
    }
    size_t got = std::min(announced, size - AclResponse::kSize);
    reply.payload.assign(data + AclResponse::kSize, data + AclResponse::kSize + got);
    reply.payloadComplete = got == announced;
    return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A reply is a 16-byte header and at most a 1,024-byte payload; more adds nothing.
    if (size > 2 * 1024) return 0;
    driverui::DeviceSettings settings;
    Reply named = replyOf(data, size, kNamedPayloadLimit, true);
    decodeQueryAutoPowerOff(named, settings);
    long value = 0;
    decodeGetNamedValue(named, value);
    decodeAccepted(named, Command::SetNamed);
    decodeGetDeviceBlock(replyOf(data, size, DeviceBlock::kSize, true), settings);
    decodeGetTrayBlock(replyOf(data, size, TrayBlock::kSize, true), settings);
    Reply header = replyOf(data, size, 0, false);
    decodeGetSleepTime(header, settings);
    decodeGetSilentPrint(header, settings);
    decodeGetTonerSave(header, settings);
    decodeGetLevel(header, settings);
    decodeSetLevel(header);
    parseAutoPowerOff(std::string_view(reinterpret_cast<const char*>(data), size));
    // The level is the printer's 16-bit value plus 7 in 16-bit arithmetic, so any reply stores a level
    // that writing back gives the printer the very value it reported.
    if (header.headerComplete && header.header.echoes(Command::GetLevel) && header.header.status() == kAccepted) {
        Request back = buildSetLevel(settings.deviceLevel);
        if (ps::be16(&back.header.bytes[AclHeader::kValue]) != header.header.value()) std::abort();
    } else if (settings.deviceLevel != 0) {
        std::abort();
    }
    return 0;
}
