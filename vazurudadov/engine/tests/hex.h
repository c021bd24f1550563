// Bytes as lower-case hex, for comparing wire bytes with the texts the tests hold.
#pragma once

#include <cstdio>
#include <string>

#include "base/types.h"

namespace setup_test {

inline std::string hex(const BYTE* bytes, size_t size)
{
    std::string out;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}
template <class Bytes>
std::string hex(const Bytes& bytes)
{
    return hex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}
inline std::string hexText(std::string_view text) { return hex(reinterpret_cast<const BYTE*>(text.data()), text.size()); }

}  // namespace setup_test
