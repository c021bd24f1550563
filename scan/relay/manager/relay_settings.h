// The manager's per-user settings file "scanrelay_settings.dat": 528 bytes, little-endian, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

namespace scanrelay {

struct ScanRelaySettings {
    int32_t autoOpenImage;  // open a single saved image after the job
    int32_t openFolder;     // open the save folder after the job
    WCHAR saveFolder[260];  // zero-terminated, zero-filled
};
static_assert(sizeof(ScanRelaySettings) == 528);
static_assert(offsetof(ScanRelaySettings, autoOpenImage) == 0 && offsetof(ScanRelaySettings, openFolder) == 4 &&
              offsetof(ScanRelaySettings, saveFolder) == 8);

inline constexpr size_t kScanRelaySettingsSize = 528;

// The record from the file's bytes; bytes past the end of a short file read as zero, and the folder always
// ends inside its field.
ScanRelaySettings ParseScanRelaySettings(std::span<const BYTE> bytes);
std::vector<BYTE> SerializeScanRelaySettings(const ScanRelaySettings& settings);

// The user's Pictures folder (Documents before version 6), created when missing.
std::u16string DefaultSaveFolder();

// The settings a job uses: the file when it opens, else 0, 1 and the default folder (the file is not
// written).
ScanRelaySettings UpdateScanRelaySettings(LPCWSTR settingsPath);

}  // namespace scanrelay
