// The setup program's application object: the mode from the command line, the uninstaller's place
// test, the single-instance mutex and the main window's class, then the main window run modally.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "afx/afxwin.h"

// Set when the single-instance mutex already existed at start-up; both main windows read it.
extern BOOL g_bAlreadyRunning;

namespace wizard {

inline constexpr const char16_t* kMainWindowClass = u"K9ZETA VOZ WNDCLASS_INS";
inline constexpr const char16_t* kInstanceMutex = u"Local\\VOZ_K9ZETA_FLAG_INS";

struct SetupCommandLine {
    int mode = 1;                // 1 installer, 0 uninstaller
    std::u16string language;     // requested language, at most 199 characters
    bool waitForRelauncher = false;  // "-install": 200 ms before the single-instance test
};

// The arguments after the program's name, compared ignoring case. Nullopt when the splitter fails.
std::optional<SetupCommandLine> ParseSetupCommandLine(LPCWSTR commandLine);

// True when the program path, cut at its last backslash four times, names the system folder (case
// ignored): the uninstaller's copy three folder levels below it.
bool IsUninstallerPlace(std::u16string_view programPath, std::u16string_view systemFolder);

}  // namespace wizard

class CZivaRavevadApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
