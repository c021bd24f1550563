// The family's vendor and product ids.
#include "scanner_ids.h"

#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/format.h"
#include "profile/profile.h"

namespace relaywatch {

namespace {

// Decides whether a scanner belongs to the family by reading its descriptor and comparing it with
// the ini. A failed or short descriptor read gives 0 before the ini is consulted. The vendor must
// match first; after that one matching product key is enough. Nothing is cached, so an edited ini
// counts at the next check.
constexpr DWORD kKeyListChars = 2048;

}  // namespace

int ScannerIdsListed(const DEVICE_DESCRIPTOR& descriptor, LPCWSTR iniPath)
{
    UINT vendor = GetPrivateProfileIntW(u"LLD", u"vid", 0, iniPath);
    if (vendor != descriptor.usVendorId) {
        OutputDebugStringW(u"vid is not support!");
        return 0;
    }
    OutputDebugStringW(ps::format(u"check pid =%d", static_cast<int>(descriptor.usProductId)).c_str());
    std::u16string keys(kKeyListChars, u'\0');
    // A null key name asks for the section's key names, each ended by a NUL, so the loop below
    // splits the buffer at the NULs.
    DWORD length = GetPrivateProfileStringW(u"LLD", nullptr, u"", keys.data(), kKeyListChars, iniPath);
    keys.resize(length);
    for (size_t at = 0; at < keys.size();) {
        size_t end = keys.find(u'\0', at);
        if (end == std::u16string::npos) end = keys.size();
        std::u16string key = keys.substr(at, end - at);
        at = end + 1;
        if (key.find(u"pid") == std::u16string::npos) continue;
        if (GetPrivateProfileIntW(u"LLD", key.c_str(), 0, iniPath) == descriptor.usProductId) return 1;
    }
    return 0;
}

int CheckScannerIds(HANDLE device, LPCWSTR iniPath)
{
    DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &returned,
                         nullptr) ||
        returned < sizeof descriptor)
        return 0;
    return ScannerIdsListed(descriptor, iniPath);
}

}  // namespace relaywatch
