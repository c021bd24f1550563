// Which USB devices are the maker's scanners, and the claims that keep two scanner objects off one device.
#pragma once

#include "base/types.h"

class ITStream;

// The maker's USB ids: the built-in lists of the platforms that do not read them from the configuration.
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

bool isSupportScanner(unsigned vid, unsigned pid);
// 0 with devicePath (260 characters) and the claim in stream->m_hMutex; 12 none connected; 3 claimed elsewhere.
int32_t FindUsbScanner(ITStream* stream, WCHAR* devicePath, const char* name);
bool CheckUsbScannerPresent();
bool IsUsbscanPortName(const char* name, unsigned* index);

namespace scanlink {
// The vendor and product id of a usbscan device, read through a handle of its own; false when it
// does not open or answer.
bool readDeviceIds(const char* path, unsigned* vid, unsigned* pid);
// "Global\<prefix>_sign" or "zvq" followed by the part of the path from "Usbscan" on.
const char* usbscanTail(const char* path);
}  // namespace scanlink
