// The maker's network identities that discovery recognises: its enterprise object identifier (the
// sysObjectID value of its printers) and its two MAC prefixes.
#pragma once

#include <array>
#include <string_view>

#include "base/types.h"

namespace ps::setup {

// 1.3.6.1.4.1.99999.1 as the 9 value bytes of its BER encoding.
inline constexpr std::array<BYTE, 9> kMakerObjectId = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01};

// Organisationally unique identifiers, as 6 hex digits (locally administered prefixes, nobody's real ones).
inline constexpr std::u16string_view kMakerOuis[] = {u"02C0DE", u"02C0DF"};

}  // namespace ps::setup
