// The frames that travel on a process's window socket: one request, one reply, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/endian.h"

namespace ps::ui::detail::link {

inline constexpr uint32_t kRequestMagic = 0x51574C50;  // "PLWQ"
inline constexpr uint32_t kReplyMagic = 0x52574C50;    // "PLWR"
// The largest payload either way: a WM_COPYDATA block or a window's PNG.
inline constexpr uint32_t kMaxPayload = 64u << 20;

// Request: magic, operation, the target window, the message and its parameters, then the payload
// (for WM_COPYDATA: dwData as 8 bytes, then the data).
struct RequestHeader {
    uint32_t magic;
    uint32_t operation;
    uint64_t hwnd;
    uint32_t message;
    uint32_t payloadSize;
    uint64_t wParam;
    uint64_t lParam;
};
static_assert(sizeof(RequestHeader) == 40 && offsetof(RequestHeader, hwnd) == 8 && offsetof(RequestHeader, message) == 16 &&
              offsetof(RequestHeader, payloadSize) == 20 && offsetof(RequestHeader, wParam) == 24 &&
              offsetof(RequestHeader, lParam) == 32);

// Reply: magic, the Windows error (0: done), the answer, then the payload (a snapshot's PNG).
struct ReplyHeader {
    uint32_t magic;
    uint32_t error;
    uint64_t result;
    uint32_t payloadSize;
    uint32_t reserved;
};
static_assert(sizeof(ReplyHeader) == 24 && offsetof(ReplyHeader, result) == 8 && offsetof(ReplyHeader, payloadSize) == 16);

inline std::string buildRequest(const RequestHeader& h, std::string_view payload)
{
    std::string out(sizeof(RequestHeader), '\0');
    char* p = out.data();
    put_le32(p + 0, kRequestMagic);
    put_le32(p + 4, h.operation);
    put_le64(p + 8, h.hwnd);
    put_le32(p + 16, h.message);
    put_le32(p + 20, static_cast<uint32_t>(payload.size()));
    put_le64(p + 24, h.wParam);
    put_le64(p + 32, h.lParam);
    out.append(payload);
    return out;
}

// nullopt for a header that is no request (wrong magic, payload over the limit).
inline std::optional<RequestHeader> decodeRequestHeader(const void* bytes)
{
    auto* p = static_cast<const unsigned char*>(bytes);
    RequestHeader h{le32(p), le32(p + 4), le64(p + 8), le32(p + 16), le32(p + 20), le64(p + 24), le64(p + 32)};
    if (h.magic != kRequestMagic || h.payloadSize > kMaxPayload) return std::nullopt;
    return h;
}

inline std::string buildReply(uint32_t error, uint64_t result, std::string_view payload)
{
    std::string out(sizeof(ReplyHeader), '\0');
    char* p = out.data();
    put_le32(p + 0, kReplyMagic);
    put_le32(p + 4, error);
    put_le64(p + 8, result);
    put_le32(p + 16, static_cast<uint32_t>(payload.size()));
    put_le32(p + 20, 0);
    out.append(payload);
    return out;
}

inline std::optional<ReplyHeader> decodeReplyHeader(const void* bytes)
{
    auto* p = static_cast<const unsigned char*>(bytes);
    ReplyHeader h{le32(p), le32(p + 4), le64(p + 8), le32(p + 16), le32(p + 20)};
    if (h.magic != kReplyMagic || h.payloadSize > kMaxPayload) return std::nullopt;
    return h;
}

}  // namespace ps::ui::detail::link
