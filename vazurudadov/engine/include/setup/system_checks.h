// Questions about the system and the package, the runtime check and install, the update-tool record,
// folder-path creation and the fix-ups of an installed printer.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::setup {

// The operating-system code: 7 XP, 8/12/14 the 5.2 family, 9/10 Vista/Server 2008, 11/13 Windows 7/
// Server 2008 R2, 15/16, 17/18, 19/20 (workstation/server), 0 other. 0 done, 1 no output, 2 unreadable.
int GetOSVersion(int* code);
// "/XPSTYLE" for the codes 7, 8, 12 and 14, else "/W7STYLE": the copy lists of this Windows generation.
std::u16string GetStyleSwitch();
bool IsWindows8OrLater();

// A message box with the right-to-left rule for the language name.
int ShowMessageBox(UINT type, std::u16string_view languageName, HWND owner, LPCWSTR text, LPCWSTR caption);

bool IsPrinterInfPresent();
bool IsScannerInfPresent(std::u16string_view modelKey);
// A local printer whose driver is one of the package's models.
bool IsPackageModelInstalled();

// Every "#" over the text's present length becomes a terminating null: a "#"-separated list becomes the
// null-separated names of a driver record's dependent-file field.
void TruncateAtHash(LPWSTR text);

// HKCU "Software\RevTrack\<model>" value "CurrentVersion" = the package version (nothing when empty).
void WriteUpdateToolVersion(std::u16string_view modelKey);
int DeleteUpdateToolKey(std::u16string_view modelKey);  // 0, or 3 when "Software\RevTrack" does not open

// Creates every missing folder along an absolute path whose first three characters are its root.
void CreateFolderPath(std::u16string_view path);

bool CheckVCRuntime();
void InstallVCRuntime();

void SetPrinterOfflineReset(std::u16string_view printerName);
void ModifyPrinterName(std::u16string_view printerName, std::u16string_view newName);

}  // namespace ps::setup
