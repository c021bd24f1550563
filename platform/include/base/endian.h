// Explicit little- and big-endian reads and writes: records are never read by casting structs over bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ps {

// Reads and writes 16-, 32- and 64-bit unsigned integers one byte at a time, so neither the host's
// byte order nor the pointer's alignment matters. The 64-bit forms are built from two 32-bit
// calls. Nothing checks the pointer: the caller must provide 2, 4 or 8 accessible bytes.
inline uint16_t le16(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t le32(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    // The top byte is widened before the shift because a uint8_t promotes to signed int, where
    // 0x80 << 24 does not fit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t le64(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    // le32 returns an unsigned value, so the low half widens without sign bits spilling into the
    // upper half.
    return le32(b) | (static_cast<uint64_t>(le32(b + 4)) << 32);
}
inline uint16_t be16(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint32_t be32(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}
inline uint64_t be64(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return (static_cast<uint64_t>(be32(b)) << 32) | be32(b + 4);
}

inline void put_le16(void* p, uint16_t v)
{
    auto b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(void* p, uint32_t v)
{
    auto b = static_cast<uint8_t*>(p);
    // Shifts by 0, 8, 16, 24: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_le64(void* p, uint64_t v)
{
    put_le32(p, static_cast<uint32_t>(v));
    put_le32(static_cast<uint8_t*>(p) + 4, static_cast<uint32_t>(v >> 32));
}
inline void put_be16(void* p, uint16_t v)
{
    auto b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v >> 8);
    b[1] = static_cast<uint8_t>(v);
}
inline void put_be32(void* p, uint32_t v)
{
    auto b = static_cast<uint8_t*>(p);
    // Shifts by 24, 16, 8, 0, so 0x12345678 is stored as 12 34 56 78.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void put_be64(void* p, uint64_t v)
{
    put_be32(p, static_cast<uint32_t>(v >> 32));
    put_be32(static_cast<uint8_t*>(p) + 4, static_cast<uint32_t>(v));
}

}  // namespace ps
