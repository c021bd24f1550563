// ScanBench's start-up.
#include "scanbench_app.h"

#include <cstdio>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/crash_dump.h"
#include "common/family_ini.h"
#include "debug_line.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "language.h"
#include "nls/locale.h"
#include "process/command_line.h"
#include "profile/profile.h"
#include "scanbench_dlg.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sysinfo/sysinfo.h"
#include "ui/common_controls.h"
#include "ui/hooks.h"

namespace scanbench {
namespace {

// Starts the program: it finds the data source name, sets the thread's language and then takes one
// of three ways, a busy message, the modal main dialog or bringing the running instance's window
// forward. InitInstance answers FALSE on each of them, because the dialog's own modal loop has
// done the work and the framework's message loop is not wanted. These globals hand the button
// text, the caption and the hook handle from InitInstance to CBTHookProc, so they are filled
// before the message box opens. The instance mutex made here lives until ExitInstance.
CString g_hookButton;
CString g_hookCaption;
HHOOK g_hook = nullptr;

// The value passes through UTF-8, and the result is cut to 299 bytes. The format must hold exactly
// one %s.
std::u16string format16(const char* format, const std::u16string& value)
{
    char text[300];
    std::snprintf(text, sizeof text, format, ps::to_utf8(value).c_str());
    return ps::to_utf16(text);
}

}  // namespace

LRESULT CBTHookProc(int code, WPARAM wParam, LPARAM)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        ::SetWindowTextW(::GetDlgItem(box, IDOK), g_hookButton);
        ::SetWindowTextW(box, g_hookCaption);
        // The hook removes itself at the first activation, so windows opened later keep their own
        // texts.
        if (g_hook) ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        debugLine("CBTHookProc");
    }
    // Zero lets the activation go ahead; another value would prevent it.
    return 0;
}

// Probes the device names Usbscan0 to Usbscan126 and asks each one that opens for its descriptor.
// A scanner of the right vendor without an ini entry does not end the search.
int GetTWAINSourceName(const WCHAR* iniPath, WCHAR* name)
{
    debugLine("GetTWAINSourceName===>Enter");
    const UINT vid = GetPrivateProfileIntW(u"LLD", u"vid", 0, iniPath);
    debugLine("Got VID=%x", vid);
    for (int n = 0; n <= 126; ++n) {
        std::u16string device = ps::to_utf16("\\\\.\\Usbscan" + std::to_string(n));
        HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        // Numbers may have gaps, so one that does not open is no reason to stop.
        if (handle == INVALID_HANDLE_VALUE) continue;
        DEVICE_DESCRIPTOR descriptor{};
        DWORD returned = 0;
        BOOL asked = DeviceIoControl(handle, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor,
                                     &returned, nullptr);
        CloseHandle(handle);
        if (!asked) continue;
        if (descriptor.usVendorId != vid) {
            debugLine("current device vid(%x, %x) not support\r\n", vid, descriptor.usVendorId);
            continue;
        }
        char key[16];
        // The key is lower-case hex padded to four digits: product 0x1A looks up "0x001a".
        std::snprintf(key, sizeof key, "0x%04x", descriptor.usProductId);
        WCHAR value[50] = {};
        GetPrivateProfileStringW(u"Data Source", ps::to_utf16(key).c_str(), u"", value, 50, iniPath);
        debugLine("Got pid=%x, souce=%s", descriptor.usProductId, narrow(value).c_str());
        if (value[0]) {
            // The whole array is copied whatever the text's length, so `name` needs room for 50
            // units.
            std::copy(value, value + 50, name);
            name[49] = u'\0';
            return 1;
        }
    }
    return 0;
}

LONG CrashDumpFilter(EXCEPTION_POINTERS* exception) { return common::CrashDumpFilter(kCrashDumpStem, exception); }

BOOL CScanBenchApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetUnhandledExceptionFilter(CrashDumpFilter);

    // The key text: the first argument, else the whole argument text, else the process's command line.
    auto arguments = ps::process::splitCommandLine(u"ScanBench " + m_lpCmdLine.str());
    // The program name put in front makes the first real argument element 1.
    std::u16string key = arguments.size() > 1 ? arguments[1] : m_lpCmdLine.str();
    Sleep(300);
    if (key.empty()) key = GetCommandLineW();
    debugLine("%s", narrow(key).c_str());

    WCHAR ini[260];
    common::GetIniFilePath(ini, 7);
    WCHAR keyed[260] = {};
    GetPrivateProfileStringW(u"Data Source", key.c_str(), u"", keyed, 260, ini);

    WCHAR found[50] = {};
    // A connected scanner takes precedence over the entry chosen by the key text, which is the
    // fallback.
    if (GetTWAINSourceName(ini, found)) {
        std::string name = ps::to_utf8(found);
        std::snprintf(m_szSourceName, sizeof m_szSourceName, "%s", name.c_str());
        debugLine("%s", m_szSourceName);
    } else {
        std::snprintf(m_szSourceName, sizeof m_szSourceName, "%s", ps::to_utf8(keyed).c_str());
    }

    WCHAR prefix[260] = {};
    GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, 260, ini);
    // The mutex is opened, not created: that it exists is the busy sign, and it is never waited
    // on, so READ_CONTROL is enough.
    HANDLE busy = OpenMutexW(READ_CONTROL, FALSE, format16("Global\\%s_sign", prefix).c_str());

    std::u16string tag;
    const int index = GetLanguageIndex(tag);
    const LCID lcid = LanguageIndexToLcid(index);
    debugLine("oslanid is %x, landis is %d", static_cast<unsigned>(lcid), index);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // The language is set before any LoadString below. Windows versions before 6 get the thread
    // locale instead.
    if (GetVersionExW(&version) && version.dwMajorVersion < 6) SetThreadLocale(lcid);
    else SetThreadUILanguage(static_cast<LANGID>(lcid));

    if (busy) {
        // Closed at once, so that this process does not keep the busy sign alive while its message
        // box is open.
        CloseHandle(busy);
        CString text;
        text.LoadString(IDS_OPEN_SOURCE_FAILED);
        g_hookButton.LoadString(IDS_HOOK_BUTTON);
        g_hookCaption.LoadString(IDS_HOOK_CAPTION);
        // Limited to this thread and installed right before the box, so the box is the window it
        // catches.
        g_hook = ::SetWindowsHookExW(WH_CBT, CBTHookProc, nullptr, ::GetCurrentThreadId());
        AfxMessageBox(text, MB_OK | (g_bRightToLeft ? MB_RTLREADING : 0));
        return FALSE;
    }

    m_bIDCardWithoutProcessing = FALSE;
    WCHAR idCard[16] = {};
    GetPrivateProfileStringW(u"TWAIN", u"HasIDCardScanNoImageProcess", u"", idCard, 16, ini);
    if (std::u16string_view(idCard) == u"TRUE") {
        m_bIDCardWithoutProcessing = TRUE;
        debugLine("the id card without image processing!");
    }

    GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, 260, ini);
    m_hInstanceMutex = CreateMutexW(nullptr, TRUE, format16("Local\\%s_SCANAPPFLAG", prefix).c_str());
    // An existing mutex also yields a valid handle and is told apart by the last error, so no
    // other call belongs between the creation and this test. If the creation fails outright, the
    // dialog still runs.
    if (!m_hInstanceMutex || GetLastError() != ERROR_ALREADY_EXISTS) {
        CScanBenchDlg dialog(m_szSourceName, m_bIDCardWithoutProcessing != FALSE);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    // Another ScanBench runs: its data source's window comes to the front.
    if (HWND window = ::FindWindowW(format16("%sUIFLAG", prefix).c_str(), nullptr)) {
        // The window may have a dialog of its own open; that popup gets the foreground, or the
        // window itself if there is none.
        HWND popup = ::GetLastActivePopup(window);
        if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(popup);
    }
    return FALSE;
}

int CScanBenchApp::ExitInstance()
{
    // This also closes the handle to a mutex that another instance created.
    if (m_hInstanceMutex && m_hInstanceMutex != INVALID_HANDLE_VALUE) CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
    return CWinApp::ExitInstance();
}

}  // namespace scanbench
