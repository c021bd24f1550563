// The product's registry record: one key per installed model, the uninstall entry, the language of an
// earlier installation and the machine-wide Run values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ps::setup {

// HKLM\Software\<key name> with "Language", "Suffix", "IP", "IP TIME", the "Printer" and "Scanner"
// subkeys, on 64-bit Windows the Wow6432Node copy, then "Scantool", "Type" and "StatusMonitor".
// 0, or 3 at the first value that cannot be written.
int WriteProductKeys(std::u16string_view timeText, std::u16string_view keyName, std::u16string_view language,
                     std::u16string_view suffix, std::u16string_view ipText);

// The uninstall entry under the display name; 0 when all six values were written, else 3.
int WriteInstallInfo(std::u16string_view displayName);

// The uninstaller's folder (system folder, Dir texts, uisname) and its program in it, when the package
// holds the program that "uisexe" names.
std::u16string uninstallerFolder();
std::optional<std::u16string> uninstallerProgram();

// "Language" of the first model key that opens; 0, or 3 (output untouched) when none does.
int ReadInstalledLanguage(std::u16string& language);

// HKLM\...\Run\<value name> = command (cut to 1,023 characters); 0 or 3.
int AddRunValue(std::u16string_view command, std::u16string_view valueName);

}  // namespace ps::setup
