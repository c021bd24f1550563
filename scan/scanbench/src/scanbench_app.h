// CScanBenchApp: ScanBench's start-up. It works out the family ini, finds the data source of the connected
// scanner, chooses the UI language, refuses to start while the scanner is busy or another ScanBench runs,
// and otherwise runs the hidden main dialog.
#pragma once

#include <string>

#include "afx/afxwin.h"
#include "crash/exceptions.h"

namespace scanbench {

inline constexpr UINT IDS_HOOK_BUTTON = 1090;
inline constexpr UINT IDS_HOOK_CAPTION = 1094;

class CScanBenchApp : public CWinApp {
public:
    CScanBenchApp() = default;
    ~CScanBenchApp() override = default;
    BOOL InitInstance() override;
    int ExitInstance() override;

    HANDLE m_hInstanceMutex = nullptr;
    char m_szSourceName[260] = {};
    BOOL m_bIDCardWithoutProcessing = FALSE;
};

// The name of the data source for the first scanner of the family's vendor whose product id has a
// [Data Source] entry ("0x%04x"), at most 50 characters into `name`: 1 found, 0 not.
int GetTWAINSourceName(const WCHAR* iniPath, WCHAR* name);

// The stem of ScanBench's crash dumps in the temporary folder.
inline constexpr char16_t kCrashDumpStem[] = u"VEXOXXXXScanApp";
// The unhandled-exception filter: one dump "VEXOXXXXScanApp_YYYYMMDD-hhmmss.dmp"; answers 1.
LONG CrashDumpFilter(EXCEPTION_POINTERS* exception);

// The CBT hook that puts the localised button text and caption on the next message box.
LRESULT CBTHookProc(int code, WPARAM wParam, LPARAM lParam);

}  // namespace scanbench
