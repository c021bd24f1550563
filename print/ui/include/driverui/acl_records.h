// The printer command channel's wire records: request and reply headers, the device and tray blocks.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/endian.h"
#include "base/types.h"

namespace driverui::acl {

// The PJL universal exit (ESC "%-12345X") and the line that switches the printer to its command language.
inline constexpr std::string_view kUniversalExit = "\x1b%-12345X";
inline constexpr std::string_view kEnterAcl = "@PJL ENTER LANGUAGE=ACL\r\n";
static_assert(kUniversalExit.size() == 9 && kEnterAcl.size() == 25);

// Command words, named by their big-endian value on the wire.
enum class Command : WORD {
    AddressQuery = 0xFF0F,  // setup: the printer's IPv4 and IPv6 texts
    SetNamed = 0xFF20,
    QueryNamed = 0xFF21,
    ReadAgain = 0xFF80,  // reply: read once more
    SetSleepTime = 0xFF82,
    GetSleepTime = 0xFF83,
    DeviceAction = 0xFF84,
    SetSilentPrint = 0xFF86,
    GetSilentPrint = 0xFF87,
    GetTonerSave = 0xFF97,
    SetTonerSave = 0xFF98,
    SetTrayBlock = 0xFF9B,
    GetTrayBlock = 0xFF9C,
    ConfirmedCommand = 0xFFAA,
    SetDeviceBlock = 0xFFAC,
    GetDeviceBlock = 0xFFAD,
    SocQuery = 0xFFEE,  // setup's system-on-chip query; as a reply: 10 bytes of earlier data unread
    SetLevel = 0xFE11,
    GetLevel = 0xFE12,
};

// Request header, 16 bytes, big-endian: 00 AC, command word, parameter word, zero, the value of
// 0xFE11 at offset 8, zeros.
struct AclHeader {
    static constexpr size_t kSize = 16;
    static constexpr size_t kMagic = 0;      // bytes 0x00 0xAC
    static constexpr size_t kCommand = 2;
    static constexpr size_t kParameter = 4;  // payload length, value to set, or selector
    static constexpr size_t kValue = 8;      // 0xFE11: the level to set

    std::array<BYTE, kSize> bytes{};

    AclHeader(Command command, WORD parameter, WORD value = 0)
    {
        bytes[kMagic + 1] = 0xAC;
        ps::put_be16(&bytes[kCommand], static_cast<WORD>(command));
        ps::put_be16(&bytes[kParameter], parameter);
        ps::put_be16(&bytes[kValue], value);
    }
};

// Reply header, 16 bytes, big-endian.
struct AclResponse {
    static constexpr size_t kSize = 16;
    static constexpr size_t kCmdId = 2;          // echo of the command word
    static constexpr size_t kCmdData = 4;        // 0x0001 accepted, a value, a block kind or a selector
    static constexpr size_t kPayloadLength = 6;  // length of the payload that follows
    static constexpr size_t kValue = 8;          // 0xFE12: the value; 0xFE11: the status
    static constexpr size_t kStatus = 10;        // 0xFE12: 0x0001 when the value is valid

    std::array<BYTE, kSize> bytes{};

    WORD cmdID() const { return ps::be16(&bytes[kCmdId]); }
    WORD cmdData() const { return ps::be16(&bytes[kCmdData]); }
    WORD payloadLength() const { return ps::be16(&bytes[kPayloadLength]); }
    WORD value() const { return ps::be16(&bytes[kValue]); }
    WORD status() const { return ps::be16(&bytes[kStatus]); }
    bool echoes(Command command) const { return cmdID() == static_cast<WORD>(command); }
};
static_assert(sizeof(AclHeader) == AclHeader::kSize && sizeof(AclResponse) == AclResponse::kSize);

// The 28-byte device block (reply payload of 0xFFAD, request body of 0xFFAC).
struct DeviceBlock {
    static constexpr size_t kSize = 28;
    static constexpr size_t kFirstList = 0;
    static constexpr size_t kAdjustments = 1;  // eight signed 16-bit values, little-endian, in tenths
    static constexpr size_t kAdjustmentCount = 8;
    static constexpr size_t kSecondList = 17;
    static constexpr size_t kFiveLevel = 18;
    static constexpr size_t kReserved19 = 19;
    static constexpr size_t kUnused = 20;       // three bytes no page sets
    static constexpr size_t kDocumentValues = 23;  // four values of the document page's selector 0x0009
    static constexpr size_t kThirdList = 27;

    std::array<BYTE, kSize> bytes{};

    SHORT adjustment(size_t i) const { return static_cast<SHORT>(ps::le16(&bytes[kAdjustments + 2 * i])); }
    void setAdjustment(size_t i, SHORT tenths) { ps::put_le16(&bytes[kAdjustments + 2 * i], static_cast<WORD>(tenths)); }
};
static_assert(sizeof(DeviceBlock) == DeviceBlock::kSize);
static_assert(DeviceBlock::kAdjustments + 2 * DeviceBlock::kAdjustmentCount == DeviceBlock::kSecondList);

// The 13-byte tray block (reply payload of 0xFF9C, request body of 0xFF9B): byte 0, then two groups of
// two list values and two 16-bit values kept as the printer sent them.
struct TrayBlock {
    static constexpr size_t kSize = 13;
    static constexpr size_t kHead = 0;
    static constexpr size_t kFirstGroup = 1;   // offsets 1 to 6
    static constexpr size_t kSecondGroup = 7;  // offsets 7 to 12
    static constexpr size_t kGroupSize = 6;

    std::array<BYTE, kSize> bytes{};
};
static_assert(sizeof(TrayBlock) == TrayBlock::kSize && TrayBlock::kSecondGroup + TrayBlock::kGroupSize == TrayBlock::kSize);

// Block kinds of a 0xFF9C reply's cmdData.
inline constexpr WORD kTrayFirstGroup = 0x0002;
inline constexpr WORD kTraySecondGroup = 0x0003;
inline constexpr WORD kTrayBothGroups = 0x00FF;

// Selectors of 0xFFAC: which part of the block the printer takes.
inline constexpr WORD kSelectFirstList = 0x0001;
inline constexpr WORD kSelectFiveLevel = 0x0004;
inline constexpr WORD kSelectDocumentValues = 0x0009;
inline constexpr WORD kSelectPageValues = 0x00FF;

inline constexpr WORD kAccepted = 0x0001;
inline constexpr WORD kLevelSelector = 0x0006;
// The printer holds the level centred on 0; the pages show 1 to 13.
inline constexpr int kLevelOffset = 7;

}  // namespace driverui::acl
