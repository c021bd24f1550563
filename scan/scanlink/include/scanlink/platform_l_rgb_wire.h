// The wire of the L_RGB variant of platform-L USB scanners: the 10-byte message header, the message
// numbers, and the tokens of the framed image stream. Every multi-byte field is little-endian. The
// library, the fake scanner and the tests read and write through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/endian.h"

namespace scanlink::wire_l_rgb {

inline constexpr uint16_t kMagic = 0x4E1B;  // goes out as 1B 4E

// MsgHeader_L_RGB, the header of every message in both directions.
inline constexpr size_t kHeaderSize = 10;
inline constexpr size_t kHeaderMagic = 0;    // 2
inline constexpr size_t kHeaderMessage = 2;  // 2
inline constexpr size_t kHeaderLength = 4;   // 4: payload bytes that follow
inline constexpr size_t kHeaderLast = 8;     // 2: 0x80 in requests; 1 on the header that ends a stream
inline constexpr uint16_t kRequestLast = 0x80;
inline constexpr uint16_t kStreamEnd = 1;
static_assert(kHeaderLast + 2 == kHeaderSize);

enum Message : uint16_t {
    kMsgStartScan = 1,  // + the JSON job ticket; answered with a text
    kMsgImageData = 2,  // sent by the device only: the payloads form the image stream
    kMsgHello = 3,      // answered with a text, first of every job
    kMsgStatus = 4,     // answered with a JSON status text
    kMsgStop = 15,      // no answer
};

// The stream: the skipped lead, the block tokens and the page separator with its fixed length.
inline constexpr size_t kStreamLead = 2;
inline constexpr char kBlock[] = "BLOCK=";
inline constexpr char kLock[] = "LOCK=";
inline constexpr char kBytes[] = "BYTES\n";
inline constexpr char kNewFile[] = "NEWFILE";
inline constexpr size_t kNewFileSize = 15;
inline constexpr char kJobCancel[] = "JOBCANCEL";
inline constexpr char kJobDone[] = "JOBDONE";
inline constexpr char kDepth[] = "\n255\n";

inline void putHeader(uint8_t* p, uint16_t message, uint32_t length, uint16_t last)
{
    ps::put_le16(p + kHeaderMagic, kMagic);
    ps::put_le16(p + kHeaderMessage, message);
    ps::put_le32(p + kHeaderLength, length);
    ps::put_le16(p + kHeaderLast, last);
}

}  // namespace scanlink::wire_l_rgb
