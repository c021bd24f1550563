// The wire of platform-C scanners: 4-byte commands, the 8-byte reply in its two forms (a status or
// the header of a data block) and the 160-byte scan-info block. Every multi-byte field is
// little-endian. The library, the fake scanner and the tests read and write through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/endian.h"

namespace scanlink::wire_c {

// CmdPacket_C: the id in byte 0, bytes 1 to 3 zero.
inline constexpr size_t kCommandSize = 4;
enum Command : uint8_t {
    kCmdNextPage = 0x12,
    kCmdLock = 0x20,
    kCmdScanInfo = 0x21,  // followed at once by the scan-info block
    kCmdCancel = 0x22,
    kCmdUnlock = 0x30,
    kCmdReserved46 = 0x46,  // accepted by the status exchange, never sent by the library
    kCmdReserved52 = 0x52,
};

// The reply: 'S' status or 'T' data header.
inline constexpr size_t kReplySize = 8;
inline constexpr uint8_t kReplyStatus = 'S';
inline constexpr uint8_t kReplyData = 'T';
inline constexpr size_t kReplyKind = 0;
inline constexpr size_t kReplyCode = 1;     // 'S': signed status
inline constexpr size_t kReplyFeeder = 2;   // 'S': feeder status, for the debug output
inline constexpr size_t kReplyPageEnd = 3;  // 'S': debug output at the end of a page
inline constexpr size_t kReplyError = 4;    // 'S': error code of status 15
inline constexpr size_t kReplyLength = 1;   // 'T': u32, the data block's length
enum Status : int8_t {
    kStatusDone = 0,
    kStatusStop = 1,      // stopped by the device, or no further page
    kStatusNotYet = 2,    // the next page is not there yet
    kStatusError = 15,
};
inline constexpr uint8_t kErrorBusy = 2;

// ScanInfo_C: 40 little-endian 32-bit fields; the offsets named here, the rest zero.
inline constexpr size_t kScanInfoSize = 160;
inline constexpr size_t kInfoSource = 0;
inline constexpr size_t kInfoColour = 72;   // 2 grey, 4 colour
inline constexpr size_t kInfoBits = 76;     // 8 or 24
inline constexpr size_t kInfoResX = 88;
inline constexpr size_t kInfoResY = 92;
inline constexpr size_t kInfoLeft = 96;     // window in device pixels
inline constexpr size_t kInfoTop = 100;
inline constexpr size_t kInfoWidth = 104;
inline constexpr size_t kInfoLength = 108;
inline constexpr int32_t kColourGrey = 2;
inline constexpr int32_t kColourRgb = 4;

// The constant fields, offset and value, as every block carries them.
struct InfoConstant {
    size_t offset;
    int32_t value;
};
inline constexpr std::array<InfoConstant, 15> kInfoConstants{{
    {20, 8500}, {24, 11690}, {28, -127}, {32, 127}, {36, 1}, {40, -127}, {44, 127}, {48, 1},
    {56, 7}, {60, 5100}, {64, -945}, {68, 1000}, {140, 1}, {144, 0}, {148, 1},
}};

static_assert(kInfoLength + 4 <= kScanInfoSize && 148 + 4 <= kScanInfoSize);
static_assert(kReplyLength + 4 <= kReplySize && kReplyError < kReplySize);

inline std::array<uint8_t, kCommandSize> command(uint8_t id) { return {id, 0, 0, 0}; }

inline std::array<uint8_t, kReplySize> statusReply(int8_t status, uint8_t error = 0, uint8_t feeder = 0)
{
    std::array<uint8_t, kReplySize> r{};
    r[kReplyKind] = kReplyStatus;
    r[kReplyCode] = static_cast<uint8_t>(status);
    r[kReplyFeeder] = feeder;
    r[kReplyError] = error;
    return r;
}

inline std::array<uint8_t, kReplySize> dataHeader(uint32_t length)
{
    std::array<uint8_t, kReplySize> r{};
    r[kReplyKind] = kReplyData;
    ps::put_le32(&r[kReplyLength], length);
    return r;
}

}  // namespace scanlink::wire_c
