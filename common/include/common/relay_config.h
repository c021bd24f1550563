// What every push-scan program reads of the family ini: the program tails the ini's name is cut from,
// the flag rule, platform C, the sibling program finder and the manager's per-user settings file.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace common::relay {

// The tails of the installed file names (<File Prefix><tail>); the registration tool is named by its
// installer, so only the length of its tail is fixed.
inline constexpr std::u16string_view kScanRelayTail = u"ScanRelay.exe";
inline constexpr std::u16string_view kRelayWatchTail = u"RelayWatch.exe";
inline constexpr size_t kRelayRegisterTailLength = 9;

// A flag is on only for the exact text "TRUE"; any other value or a missing key is off.
bool IsFlagText(std::u16string_view value);
bool ReadIniFlag(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath);

// A string of the family ini (at most 260 characters; empty when missing).
std::u16string ReadIniText(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath, DWORD chars = 260);

// Platform C: [TWAIN] "File Prefix" is exactly "skv5700".
bool IsPlatformC(LPCWSTR iniPath);

// The sibling finders: "<Windows>\twain_32\VEXO\<folder>\<P><name>" with folder P, then each [ScanRelay]
// "Push%d" folder up to the first empty one. Fill a 260-character buffer; 1 found, 0 not found (the
// buffer is then empty).
int GetRelayWatchPath(LPCWSTR iniPath, WCHAR* buffer);
int GetScanRelayPath(LPCWSTR iniPath, WCHAR* buffer);

// The manager's settings file: <application data><"Setting Path">"scanrelay_settings.dat", with the
// folders <application data><"Setting Folder"> and <application data><"Setting Path"> created; the bare
// file name when the application-data folder can't be had.
std::u16string ScanRelaySettingsPath(LPCWSTR iniPath);

}  // namespace common::relay
