// The result record the outside Wi-Fi configuration tool writes to its standard output when it ends:
// 88 bytes, read by setup's progress page and written by the tool's stand-in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/endian.h"

namespace ps::setup {

inline constexpr size_t kWifiResultSize = 88;
inline constexpr size_t kWifiResultStatus = 0;     // signed 32-bit little-endian: 0 success, 1-7 failures
inline constexpr size_t kWifiResultReserved = 4;   // 4 bytes, unknown; not read
inline constexpr size_t kWifiResultIpv4 = 8;       // ASCII, NUL-terminated, 16 bytes
inline constexpr size_t kWifiResultIpv4Size = 16;
inline constexpr size_t kWifiResultIpv6 = 24;      // ASCII, NUL-terminated, 64 bytes
inline constexpr size_t kWifiResultIpv6Size = 64;
static_assert(kWifiResultIpv4 + kWifiResultIpv4Size == kWifiResultIpv6);
static_assert(kWifiResultIpv6 + kWifiResultIpv6Size == kWifiResultSize);

struct WifiResult {
    int32_t status = 7;
    std::string ipv4;  // at most 15 characters
    std::string ipv6;  // at most 63 characters
};

// An address field up to its NUL; a field without one is cut at its size less one, as a reader that
// copies it into a buffer of that size would keep it.
inline std::string wifiResultText(const uint8_t* field, size_t size)
{
    const void* nul = std::memchr(field, 0, size);
    size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : size - 1;
    return std::string(reinterpret_cast<const char*>(field), length);
}

inline WifiResult decodeWifiResult(const std::array<uint8_t, kWifiResultSize>& bytes)
{
    WifiResult r;
    r.status = static_cast<int32_t>(le32(bytes.data() + kWifiResultStatus));
    r.ipv4 = wifiResultText(bytes.data() + kWifiResultIpv4, kWifiResultIpv4Size);
    r.ipv6 = wifiResultText(bytes.data() + kWifiResultIpv6, kWifiResultIpv6Size);
    return r;
}

// The record for a result; addresses longer than their field less one are cut.
inline std::array<uint8_t, kWifiResultSize> encodeWifiResult(const WifiResult& r)
{
    std::array<uint8_t, kWifiResultSize> bytes{};
    put_le32(bytes.data() + kWifiResultStatus, static_cast<uint32_t>(r.status));
    std::memcpy(bytes.data() + kWifiResultIpv4, r.ipv4.data(), std::min(r.ipv4.size(), kWifiResultIpv4Size - 1));
    std::memcpy(bytes.data() + kWifiResultIpv6, r.ipv6.data(), std::min(r.ipv6.size(), kWifiResultIpv6Size - 1));
    return bytes;
}

}  // namespace ps::setup
