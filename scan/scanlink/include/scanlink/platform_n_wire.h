// The wire of platform-N scanners: the 12-byte message header, the opcodes and status words, and the
// layouts of the job-setting block, the image header and the abort payload. Every multi-byte field is
// little-endian. The library, the fake scanner and the fuzz target read and write through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/endian.h"

namespace scanlink::wire_n {

inline constexpr uint32_t kMagic = 0x41535001;  // goes out as 01 50 53 41

// The header that starts every request and reply.
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kHeaderMagic = 0;   // 4
inline constexpr size_t kHeaderReserved = 4;  // 2, 0 in requests, not interpreted in replies
inline constexpr size_t kHeaderWord = 6;    // 2: the request's opcode or the reply's status word
inline constexpr size_t kHeaderLength = 8;  // 4: bytes that follow the header

// Opcodes of the requests.
enum Opcode : uint16_t {
    kOpLock = 0,
    kOpUnlock = 1,
    kOpScanBegin = 2,
    kOpStop = 3,
    kOpScanEnd = 4,
    kOpRequestImage = 5,
    kOpGetJobSetting = 6,
    kOpSetJobSetting = 7,
    kOpPaperDetected = 11,
};

// Status words of the replies (20 and above count as success, as 0 does).
enum StatusWord : uint16_t {
    kWordOk = 0,
    kWordFail = 1,
    kWordBusy = 2,
    kWordNotSupported = 3,
    kWordInvalidParameter = 4,
    kWordAdfEmpty = 5,
    kWordMissPick = 6,
    kWordJam = 7,
    kWordMultiFeed = 8,
    kWordWarmingUp = 9,
    kWordCoverOpen = 10,
    kWordNeedCalibration = 11,
    kWordCritical = 12,
    kWordAbort = 13,
    kWordManualDuplexStart = 14,
    kWordManualDuplexEnd = 15,
    kWordPageStart = 16,
    kWordPageEnd = 17,
    kWordScanEnd = 18,
    kWordNotReady = 19,
};

// JobSetting_N: the 128-byte block of the job settings.
inline constexpr size_t kJobSettingSize = 128;
inline constexpr size_t kJobTop = 4;      // int16, rows at the scan resolution
inline constexpr size_t kJobLeft = 6;     // int16
inline constexpr size_t kJobBottom = 8;   // int16, top + image length
inline constexpr size_t kJobRight = 10;   // int16, left + width rounded up to 32
inline constexpr size_t kJobBits = 28;    // 8 grey, 24 colour
inline constexpr size_t kJobReso = 29;    // 0 75, 1 150, 2 200, 3 300, 4 600, 5 1200 dpi
inline constexpr size_t kJobScanType = 30;  // 1 grey, 2 colour
inline constexpr size_t kJobSource = 41;  // 1 flatbed
inline constexpr size_t kJobManualDuplex = 42;

// The paper-detected payload: byte 0 is the source, counted from 1; bytes 1 to 3 are unknown.
inline constexpr size_t kPaperPayloadSize = 4;

// ImageDataHeader_N: the 20 bytes after the header of an image reply.
inline constexpr size_t kImageHeaderSize = 20;
inline constexpr size_t kImageDataType = 0;
inline constexpr size_t kImageUnknown = 1;
inline constexpr size_t kImageBytesPerPixelPerColor = 2;
inline constexpr size_t kImagePercent = 3;
inline constexpr size_t kImageRowNumber = 4;       // 4
inline constexpr size_t kImageNumberOfRows = 8;    // 4: rows of this band
inline constexpr size_t kImagePixelsPerRow = 12;   // 4
inline constexpr size_t kImagePixelsPerRowPadded = 16;  // 4

// Image layouts a device announces in DataType.
inline constexpr uint8_t kDataTypeRgb = 0;
inline constexpr uint8_t kDataTypeGrey = 6;
inline constexpr uint8_t kDataTypeJpeg = 14;

// The abort payload: the cause (4 bytes) and 16 unknown bytes; in an image reply it takes the place of
// the image header, so an abort message is 32 bytes.
inline constexpr size_t kAbortPayloadSize = 20;
inline constexpr size_t kAbortMessageSize = kHeaderSize + kAbortPayloadSize;

// The unsolicited status message of the manual-duplex wait.
inline constexpr size_t kStatusMessageSize = 32;

static_assert(kHeaderLength + 4 == kHeaderSize);
static_assert(kImagePixelsPerRowPadded + 4 == kImageHeaderSize);
static_assert(kHeaderSize + kImageHeaderSize == kStatusMessageSize);

// A header with the magic, reserved 0, the word and the length.
inline void putHeader(uint8_t* p, uint16_t word, uint32_t length)
{
    ps::put_le32(p + kHeaderMagic, kMagic);
    ps::put_le16(p + kHeaderReserved, 0);
    ps::put_le16(p + kHeaderWord, word);
    ps::put_le32(p + kHeaderLength, length);
}

}  // namespace scanlink::wire_n
