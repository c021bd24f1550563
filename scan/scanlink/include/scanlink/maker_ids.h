// The maker's USB ids: the vendor id and the built-in product-id lists of the platforms that do not
// read them from the configuration. The fake scanners default to them.
#pragma once

namespace scanlink::ids {
inline constexpr unsigned kVendor = 0xF0E0;
inline constexpr unsigned kPlatformC = 0x0C01;
inline constexpr unsigned kPlatformLFirst = 0x0A01;  // 0x0A01 to 0x0A06
inline constexpr unsigned kPlatformLLast = 0x0A06;
inline constexpr unsigned kPlatformLRgbFirst = 0x0A03;  // of which these are L_RGB
inline constexpr unsigned kPlatformK = 0x0B01;
inline constexpr unsigned kQuilloFirst = 0x0B11;  // 0x0B11 to 0x0B14
inline constexpr unsigned kQuilloLast = 0x0B14;
}  // namespace scanlink::ids

