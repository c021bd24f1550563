// MD5 (RFC 1321), for the device confirmation exchange: the device proves it knows the shared words
// with it, so a collision-resistant digest is not what is asked of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace asp {

class Md5 {
public:
    void update(const void* bytes, size_t size);
    std::array<uint8_t, 16> finish();

    static std::array<uint8_t, 16> of(const void* bytes, size_t size)
    {
        Md5 md5;
        md5.update(bytes, size);
        return md5.finish();
    }

private:
    void block(const uint8_t* in);

    uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t length_ = 0;  // bytes so far
    uint8_t pending_[64] = {};
};

}  // namespace asp
