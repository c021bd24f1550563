// The wire of platform-K USB scanners: the XML lock tasks of pipe pair 1, and on pipe pair 2 the
// 20-byte message header, the messages with their opcodes and lengths, the camera and window records,
// the configuration overrides and the 12-byte status block. Numbers are big-endian unless a field says
// otherwise. The library, the fake scanner and the tests read and write through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/endian.h"

namespace scanlink::wire_k {

// The endpoints of the two pipe pairs.
inline constexpr uint8_t kPair1In = 0x81, kPair1Out = 0x01, kPair2In = 0x82, kPair2Out = 0x02;

// MsgHeader_K.
inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kHeaderMagic = 0;      // "CMD\0"
inline constexpr size_t kHeaderId = 4;         // u32
inline constexpr size_t kHeaderLength = 8;     // u32: payload sent or reply data asked for
inline constexpr size_t kHeaderDirection = 12;
inline constexpr size_t kHeaderOpcode = 13;
inline constexpr size_t kHeaderFlag = 15;
inline constexpr uint8_t kDirectionIn = 0x80;  // the device answers with data
inline constexpr uint8_t kDirectionOut = 0x00; // the host sends a payload
static_assert(kHeaderFlag + 1 + 4 == kHeaderSize);

// The message numbers of the scan thread's state machine.
enum Msg : uint32_t {
    kMsgLock = 1,
    kMsgCheckVersion = 2,
    kMsgUnlock = 3,
    kMsgInquiry = 4,
    kMsgPaperDetected = 13,
    kMsgGetConfig = 14,
    kMsgSetConfig = 15,
    kMsgCreateCamera = 16,
    kMsgWindowAdd = 17,
    kMsgWindowOrder = 18,
    kMsgScanBegin = 19,
    kMsgRequestHeader = 20,
    kMsgScanRequestStop = 21,
    kMsgScanEnd = 22,
    kMsgRequestImage = 255,
};

struct MessageInfo {
    uint32_t number;
    const char* name;
    uint8_t opcode;
    uint8_t direction;
    uint32_t length;        // payload or reply data; 0 for the image request (its length is the piece's)
    uint32_t quilloLength;  // the length in the Quillo variant
};
inline constexpr std::array<MessageInfo, 13> kMessages{{
    {kMsgCheckVersion, "Msg_CheckInterfaceVersion_K", 1, kDirectionIn, 2, 2},
    {kMsgInquiry, "Msg_Inquiry_K", 16, kDirectionIn, 236, 257},
    {kMsgPaperDetected, "Msg_GetPaperDetected_K", 23, kDirectionIn, 1, 1},
    {kMsgGetConfig, "Msg_GetConfig_K", 32, kDirectionIn, 757, 757},
    {kMsgSetConfig, "Msg_SetConfig_K", 32, kDirectionOut, 757, 757},
    {kMsgCreateCamera, "Msg_CreateCamera_K", 33, kDirectionOut, 36, 37},
    {kMsgWindowAdd, "Msg_WindowAdd_K", 34, kDirectionOut, 87, 87},
    {kMsgWindowOrder, "Msg_SetWindowOrder_K", 35, kDirectionOut, 4, 4},
    {kMsgScanBegin, "Msg_ScanBegin_K", 48, kDirectionIn, 8, 8},
    {kMsgRequestHeader, "Msg_RequestHeader_K", 49, kDirectionIn, 213, 213},
    {kMsgScanRequestStop, "Msg_ScanRequestStop_K", 51, kDirectionOut, 0, 0},
    {kMsgScanEnd, "Msg_ScanEnd_K", 52, kDirectionIn, 12, 12},
    {kMsgRequestImage, "Msg_RequestImage_K", 50, kDirectionIn, 0, 0},
}};

// The table row of a message number, or null.
inline const MessageInfo* messageInfo(uint32_t number)
{
    for (const auto& m : kMessages)
        if (m.number == number) return &m;
    return nullptr;
}
// The row of the message a header's opcode and direction name, or null.
inline const MessageInfo* messageOfOpcode(uint8_t opcode, uint8_t direction)
{
    for (const auto& m : kMessages)
        if (m.opcode == opcode && m.direction == direction) return &m;
    return nullptr;
}

// The header of a message: the id on the wire is the number, except 1 for the version check.
inline std::array<uint8_t, kHeaderSize> header(const MessageInfo& m, uint32_t length)
{
    std::array<uint8_t, kHeaderSize> h{};
    h[0] = 'C', h[1] = 'M', h[2] = 'D', h[3] = 0;
    ps::put_be32(&h[kHeaderId], m.number == kMsgCheckVersion ? 1 : m.number);
    ps::put_be32(&h[kHeaderLength], length);
    h[kHeaderDirection] = m.direction;
    h[kHeaderOpcode] = m.opcode;
    h[kHeaderFlag] = m.number == kMsgScanBegin ? 0x40 : m.number == kMsgCheckVersion ? 0x0E : 0;
    return h;
}

// The status block ending every binary reply.
inline constexpr size_t kStatusSize = 12;
inline constexpr uint32_t kStatusTag = 0x53545300;  // read little-endian: the bytes 00 "S" "T" "S"
inline constexpr size_t kStatusCode = 8;
enum DeviceStatus : uint8_t {
    kDevOk = 0,
    kDevNoImage = 1,
    kDevEndOfOutput = 2,
    kDevJam = 3,
    kDevMultiFeed = 4,
    kDevCritical = 6,
    kDevCoverOpen = 7,
    kDevCleanGuides = 11,
};
inline std::array<uint8_t, kStatusSize> statusBlock(uint8_t code)
{
    std::array<uint8_t, kStatusSize> s{};
    ps::put_le32(&s[0], kStatusTag);
    s[kStatusCode] = code;
    return s;
}

// Reply data the host keeps.
inline constexpr size_t kInquiryKind = 220;
inline constexpr size_t kConfigSize = 757;
inline constexpr size_t kScanBeginChunk = 0, kScanBeginHeightMax = 4;  // u32 each
inline constexpr size_t kImageHeaderSize = 213;
inline constexpr size_t kImageSizeAt = 4, kImageWidthAt = 21, kImageHeightAt = 25;  // u32, unaligned

// Camera record: 36 bytes, 37 in the Quillo variant.
inline constexpr size_t kCameraSize = 36, kCameraSizeQuillo = 37;
inline constexpr uint8_t kCameraFirst = 18, kCameraSecond = 19;

// Window record: 87 bytes.
inline constexpr size_t kWindowSize = 87;
inline constexpr size_t kWindowIndex = 0, kWindowCamera = 2, kWindowColour = 3, kWindowRes = 4, kWindowRes2 = 6;
inline constexpr size_t kWindowWidth = 16, kWindowHeight = 20;  // u32 each
inline constexpr size_t kWindowExposure = 69;                  // u32: 3,600,000
static_assert(kWindowExposure + 4 < kWindowSize);

// Window order: 4 bytes.
inline constexpr size_t kWindowOrderSize = 4;

// The configuration bytes the host replaces before sending the block back.
struct ConfigOverride {
    size_t offset;
    size_t size;  // 1, 2 or 4 bytes, big-endian
    uint32_t flatbed, feeder;
};
inline constexpr std::array<ConfigOverride, 18> kConfigOverrides{{
    {0, 1, 1, 1}, {1, 1, 0, 0}, {2, 1, 1, 1}, {3, 2, 2, 2}, {5, 2, 2, 2}, {7, 1, 0, 0},
    {85, 1, 0, 0}, {86, 2, 0, 0}, {88, 1, 0, 0}, {89, 2, 2400, 2400}, {91, 2, 0, 0}, {93, 1, 2, 2},
    {94, 1, 2, 2}, {101, 1, 1, 1}, {104, 1, 5, 0}, {532, 4, 20400, 16800}, {755, 1, 1, 0}, {756, 1, 0, 0},
}};

// The lock tasks of pipe pair 1.
inline constexpr std::string_view kLockTask =
    "<task bytes='00000000000000000130' id='00000000000000000001' reply='00000000000000000000'>\n"
    "\t<resourcelock></resourcelock>\n</task>\n";
static_assert(kLockTask.size() == 130);
inline constexpr std::string_view kUnlockTaskHead =
    "<task bytes='00000000000000000170' id='00000000000000000001' reply='00000000000000000000'>\n"
    "\t<resourceunlock>\n\t<lockid>";
inline constexpr std::string_view kUnlockTaskTail = "</lockid></resourceunlock>\n</task>\n";
// The unlock task for a lock id: its bytes attribute keeps the length of a 17-character id.
inline std::string unlockTask(std::string_view lockId)
{
    return std::string(kUnlockTaskHead) + std::string(lockId) + std::string(kUnlockTaskTail);
}
static_assert(kUnlockTaskHead.size() + 17 + kUnlockTaskTail.size() == 170);
inline constexpr size_t kTaskReplyMax = 300;

}  // namespace scanlink::wire_k
