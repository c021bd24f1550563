// Reading and writing the manager's settings file.
#include "relay_settings.h"

#include <algorithm>
#include <string>

#include "base/errors.h"
#include "base/format.h"
#include "base/handle.h"
#include "fs/files.h"
#include "fs/special_folders.h"
#include "sysinfo/sysinfo.h"

namespace scanrelay {

namespace {

// Converts the settings between their fixed little-endian file form and the struct, and supplies
// defaults when the file can't be opened. Parsing and serializing go byte by byte through le32 and
// put32 at the same offsets, so a change to one side must be made to the other.
// UpdateScanRelaySettings ties the parts together: it parses the file or falls back to
// DefaultSaveFolder.
int32_t le32(std::span<const BYTE> b, size_t at)
{
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                uint32_t(b[at + 3]) << 24);
}

void put32(std::vector<BYTE>& b, size_t at, int32_t v)
{
    // Lowest byte first: 1 is stored as 01 00 00 00. Shifting the unsigned value keeps negative
    // numbers well defined.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(uint32_t(v) >> (8 * i));
}

}  // namespace

ScanRelaySettings ParseScanRelaySettings(std::span<const BYTE> bytes)
{
    BYTE whole[kScanRelaySettingsSize] = {};
    // Copying into a zeroed full-size buffer lets the fixed offsets below be read whatever the
    // input's length; bytes past 528 are ignored.
    std::copy_n(bytes.begin(), std::min(bytes.size(), kScanRelaySettingsSize), whole);
    std::span<const BYTE> b(whole);
    ScanRelaySettings settings{};
    settings.autoOpenImage = le32(b, 0);
    settings.openFolder = le32(b, 4);
    // Character i sits at 8 + 2 * i, so the last one, 259, uses bytes 526 and 527 and ends the
    // record exactly.
    for (size_t i = 0; i < 260; ++i)
        settings.saveFolder[i] = static_cast<WCHAR>(b[8 + 2 * i] | b[9 + 2 * i] << 8);
    settings.saveFolder[259] = 0;
    return settings;
}

std::vector<BYTE> SerializeScanRelaySettings(const ScanRelaySettings& settings)
{
    std::vector<BYTE> b(kScanRelaySettingsSize, 0);
    put32(b, 0, settings.autoOpenImage);
    put32(b, 4, settings.openFolder);
    for (size_t i = 0; i < 260; ++i) {
        b[8 + 2 * i] = static_cast<BYTE>(settings.saveFolder[i]);
        b[9 + 2 * i] = static_cast<BYTE>(settings.saveFolder[i] >> 8);
    }
    return b;
}

std::u16string DefaultSaveFolder()
{
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    int csidl = version.dwMajorVersion < 6 ? CSIDL_PERSONAL : CSIDL_MYPICTURES;
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, folder))) return u"";
    return folder;
}

ScanRelaySettings UpdateScanRelaySettings(LPCWSTR settingsPath)
{
    ScanRelaySettings settings{};
    // Asks for write access and no sharing, so a read-only file or one held open elsewhere gives
    // the defaults, just like a missing file.
    HANDLE file = CreateFileW(settingsPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BYTE bytes[kScanRelaySettingsSize] = {};
        DWORD read = 0;
        ReadFile(file, bytes, sizeof bytes, &read, nullptr);
        CloseHandle(file);
        // Once opened, the file is taken as it is: an empty one yields 0, 0 and an empty folder,
        // not the defaults below.
        return ParseScanRelaySettings(std::span<const BYTE>(bytes, read));
    }
    settings.autoOpenImage = 0;
    settings.openFolder = 1;
    ps::copyTruncated(settings.saveFolder, 260, DefaultSaveFolder());
    return settings;
}

}  // namespace scanrelay
