// The printer command channel as build/decode pairs: each operation's request bytes and the reading of
// its reply into DeviceSettings. Nothing here does I/O.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "device/comm.h"
#include "driverui/acl_records.h"
#include "driverui/device_settings.h"

namespace driverui::acl {

// The read time-outs the reading commands set on the device handle; writes are not limited.
inline constexpr COMMTIMEOUTS kReadTimeouts{1'000, 300, 3'000, 0, 0};

// Reply buffers: a larger announced payload is refused unread.
inline constexpr size_t kNamedPayloadLimit = 1'024;

enum class Timeouts {
    HandleDefault,  // the handle's own
    BeforeWrites,   // kReadTimeouts set right after opening
    AfterWrites,    // kReadTimeouts set between the writes and the reads
};

enum class ReplyRead {
    None,            // nothing is read
    Header,          // the 16-byte header
    HeaderPayload,   // the header, then the payload it announces
    PayloadOnEcho,   // the header, then the payload only when the echo matches
};

struct Request {
    explicit Request(AclHeader requestHeader) : header(requestHeader) {}

    AclHeader header;
    std::vector<BYTE> body;  // written together with the header
    std::string payload;     // written on its own, without a terminator
    Timeouts timeouts = Timeouts::HandleDefault;
    ReplyRead read = ReplyRead::Header;
    size_t payloadLimit = 0;

    Command command() const { return static_cast<Command>(ps::be16(&header.bytes[AclHeader::kCommand])); }
    // Everything written in one conversation: universal exit and ACL line, header and body, payload,
    // universal exit.
    std::vector<BYTE> wire() const;
};

struct Reply {
    bool headerComplete = false;   // all 16 header bytes arrived
    AclResponse header;
    std::vector<BYTE> payload;     // what arrived of the announced payload
    bool payloadComplete = true;   // as many bytes as announced arrived
    bool payloadTooLong = false;   // the announced length exceeded the buffer; nothing was read
};

// The three auto power-off rows: name, tag, default.
struct NamedRow {
    std::string_view name;
    std::string_view tag;
    BYTE fallback;
};
inline constexpr std::array<NamedRow, 3> kAutoPowerOffRows{{
    {"EnableShut", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->", 0},
    {"Shuttime", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->", 4},
    {"Shutcondition", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->", 0},
}};

// Builders.
Request buildQueryAutoPowerOff();
Request buildGetNamedValue(std::string_view tag);
Request buildSetNamedValue(std::string_view name, long value);
Request buildGetSleepTime();
Request buildSetSleepTime(WORD minutes);
Request buildGetSilentPrint();
Request buildSetSilentPrint(BYTE on);
Request buildGetTonerSave();
Request buildSetTonerSave(BYTE on);
Request buildGetDeviceBlock();
// nullopt for a selector the printer does not know.
std::optional<Request> buildSetDeviceBlock(const DeviceSettings& settings, WORD selector);
Request buildGetTrayBlock();
Request buildSetTrayBlock(const DeviceSettings& settings);
Request buildGetLevel();
Request buildSetLevel(LONG level);
Request buildSendDeviceAction(WORD action);
Request buildSendConfirmedCommand();

// Decoders: true when the reply is accepted; reads store into `settings` only then.
std::array<BYTE, 3> parseAutoPowerOff(std::string_view payload);
bool decodeQueryAutoPowerOff(const Reply& reply, DeviceSettings& settings);  // stores in every case
bool decodeGetNamedValue(const Reply& reply, long& value);
bool decodeAccepted(const Reply& reply, Command command);  // echo and cmdData 0x0001
bool decodeGetSleepTime(const Reply& reply, DeviceSettings& settings);
bool decodeGetSilentPrint(const Reply& reply, DeviceSettings& settings);
bool decodeGetTonerSave(const Reply& reply, DeviceSettings& settings);
bool decodeGetDeviceBlock(const Reply& reply, DeviceSettings& settings);
bool decodeGetTrayBlock(const Reply& reply, DeviceSettings& settings);
bool decodeGetLevel(const Reply& reply, DeviceSettings& settings);
bool decodeSetLevel(const Reply& reply);

}  // namespace driverui::acl
