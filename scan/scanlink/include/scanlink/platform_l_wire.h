// The wire of platform-L USB scanners: the 8-byte message header, the message numbers, the status words
// of the replies, the event codes of the data message and the layout of the 36-byte job setting. Every
// multi-byte field is little-endian. The library, the fake scanner and the tests read and write
// through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/endian.h"

namespace scanlink::wire_l {

inline constexpr uint16_t kMagic = 0x531B;  // goes out as 1B 53

// MsgHeader_L, the header of every message in both directions.
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kHeaderMagic = 0;     // 2
inline constexpr size_t kHeaderMessage = 2;   // 2: the message number; a reply repeats the request's
inline constexpr size_t kHeaderLength = 4;    // 2: bytes that follow the header
inline constexpr size_t kHeaderReserved = 6;  // 2: 0x80 in requests, the status word in replies
inline constexpr uint16_t kRequestReserved = 0x80;

enum Message : uint16_t {
    kMsgStartScan = 1,       // + job setting; replied with 9 bytes
    kMsgData = 2,            // sent by the device only: header, event code, data for event 0
    kMsgFeederStatus = 4,
    kMsgJobSetting = 5,      // + job setting
    kMsgRelease = 6,         // Msg_ReleaseScanResource_L
    kMsgCancel = 15,         // no reply
};

// Reply sizes: the start-scan reply carries one byte the host ignores; a data message its event code.
inline constexpr size_t kStartScanReplySize = kHeaderSize + 1;
inline constexpr size_t kDataReplySize = kHeaderSize + 2;

// Status words of the replies (Reserved1).
inline constexpr uint16_t kWordReleased = 0x0080;
inline constexpr uint16_t kWordReleaseBusy = 0x0082;
inline constexpr uint16_t kWordBusy = 0x0088;
inline constexpr uint16_t kWordFeederEmpty = 0x0180;
inline constexpr uint16_t kWordPaperPresent = 0x0280;
inline constexpr uint16_t kWordJam = 0x0380;
inline constexpr uint16_t kWordCoverOpen = 0x0480;

// Event codes of the data message.
enum Event : uint16_t {
    kEventData = 0,
    kEventJobEnd = 1,
    kEventCancelled = 3,
    kEventJam = 5,
    kEventPageEnd = 7,
    kEventCalibrating = 8,
    kEventPageStart = 9,
    kEventBackPageStart = 0x0209,
};

// JobSetting_L: 36 bytes, the same for the job-setting and the start-scan messages.
inline constexpr size_t kJobSettingSize = 36;
inline constexpr size_t kJobMode = 0;        // u8: 2 line art and grey, 3 colour
inline constexpr size_t kJobThree = 3;       // u8: 3
inline constexpr size_t kJobWidth = 4;       // u32: pixels of a device line
inline constexpr size_t kJobHeight = 8;      // u32: lines of the device page
inline constexpr size_t kJobResX = 20;       // u16
inline constexpr size_t kJobResY = 22;       // u16
inline constexpr size_t kJobSource = 24;     // u8: 1 flatbed, 3 feeder
inline constexpr size_t kJobDuplex = 25;     // u8: 2 two-sided
inline constexpr size_t kJobConst32 = 32;    // u8: 0x80
inline constexpr size_t kJobConst33 = 33;    // u8: 1
inline constexpr size_t kJobConst35 = 35;    // u8: 1
inline constexpr uint8_t kModeGrey = 2;
inline constexpr uint8_t kModeColour = 3;
inline constexpr uint8_t kSourceFlatbed = 1;
inline constexpr uint8_t kSourceFeeder = 3;
inline constexpr uint8_t kDuplexTwoSided = 2;

static_assert(kHeaderReserved + 2 == kHeaderSize);
static_assert(kJobConst35 + 1 == kJobSettingSize);
static_assert(kJobResY + 2 == kJobSource);

// A header with the magic, the message, the length and the last word.
inline void putHeader(uint8_t* p, uint16_t message, uint16_t length, uint16_t reserved)
{
    ps::put_le16(p + kHeaderMagic, kMagic);
    ps::put_le16(p + kHeaderMessage, message);
    ps::put_le16(p + kHeaderLength, length);
    ps::put_le16(p + kHeaderReserved, reserved);
}

}  // namespace scanlink::wire_l
