// RelayRegister: finds the attached scanner model of a family on the usbscan ports (with the still-image
// service stopped meanwhile), then starts a program with its name or makes the shortcuts of the scan
// application, the push-scan manager and the uninstaller under that name.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace relayregister {

inline constexpr UINT IDS_SCAN_APPLICATION = 129;
inline constexpr UINT IDS_UNINSTALL = 130;
inline constexpr UINT IDS_PUSH_SCAN_MANAGER = 131;
inline constexpr int kSearchPasses = 30;

// "<Windows folder>\<base>.ini".
std::u16string IniPathOf(LPCWSTR iniBase);

// The scanner's display name ([Supported Devices] "0x%04x" of the first device of the family's vendor
// whose product is listed) into a 260-character buffer: 1 found, 0 not.
int GetScannerName(LPCWSTR iniBase, WCHAR* name);

// The scan application folder "<W>\Program files\VEXO\<P>\ScanRelay\" when "<folder><P>App.exe" exists.
BOOL GetScanAPPath(LPCWSTR iniPath, WCHAR* folder);
// "<W>\system32\VEXO\<P>\UnSetupData\Uninstall.exe" when it exists.
BOOL GetUnsetupPath(LPCWSTR iniPath, WCHAR* path);
// The all-users desktop folder with a backslash appended.
BOOL GetDesktopFolder(WCHAR* folder);

void CreateShortCut(LPCWSTR scanner, LPCWSTR iniBase, LPCWSTR desktop, LPCWSTR managerPath);

// The whole program on its arguments (the program's name first); the exit code, always 0.
int Run(const std::vector<std::u16string>& arguments);

}  // namespace relayregister
