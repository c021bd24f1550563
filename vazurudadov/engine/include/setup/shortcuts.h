// The user's ways back into the product: the start-menu group, the scan application's desktop links,
// and the uninstaller's private copy below the system folder.
#pragma once

#include <string>
#include <string_view>

namespace ps::setup {

// The system folder, each Dir text, then uisname; every level created when missing.
std::u16string createUninstallerFolder();

// The common programs folder (moved to the Windows folder's drive), then the OEMFolder text (or the
// first Dir text), then the model.
std::u16string startMenuGroupFolder(std::u16string_view model);

// Help, uninstall, Wi-Fi tool, push-scan manager and scan application links of the model.
void CreateStartMenuShortcuts(std::u16string_view languageName, std::u16string_view programFolder,
                              std::u16string_view model);
// "<desktop>\<base name> <device>.lnk" to the scan application; true when the link was saved.
bool CreateScanDesktopShortcut(std::u16string_view baseName, std::u16string_view programFolder,
                               std::u16string_view deviceName);

// The uninstaller folder with its icon, library and program, the copy lists of this Windows generation
// ("/Common" and "/x64"), and the help file in the printer driver folder's "3".
void CopyUninstallerFiles(std::u16string_view languageName);

}  // namespace ps::setup
