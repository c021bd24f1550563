// The printer's Wi-Fi configuration pages: the question, the network input with its wireless
// information print-out, and the progress page with its tool and search threads.
#include "wizard/wifi_pages.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/printer_device_name.h"
#include "driverui/acl_records.h"
#include "fs/files.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/discovery.h"
#include "setup/processes.h"
#include "setup/setup_cfg.h"
#include "setup/soc_probe.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "setup/usb_exchange.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "ui/window.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"
#include "wizard/setup_skins.h"
#include "wizard/strings.h"

using namespace ps::setup;

// Takes a printer connected over USB onto a Wi-Fi network with the help of an external tool. One
// page asks whether to configure Wi-Fi, one collects the network's name, encryption and password
// into the main dialog, and one runs the tool and then looks for the printer on the network. The
// pages hand data on through CDlg_MainManage, and the question and progress pages share g_wifiTool
// for the tool's handles. On the progress page the worker threads only post messages; OnNotify, in
// the window's own thread, decides what follows. The search thread must not run before the tool
// thread has filled m_result.
ps::setup::WifiToolProcess g_wifiTool;

namespace {

constexpr UINT IDD_ASK_WIFI = 154;
constexpr UINT IDD_WIFI_CONFIG = 155;
constexpr UINT IDD_WIFI_INPUT = 203;
constexpr int IDC_ASK_TEXT = 1046;
constexpr int IDC_ASK_YES = 1047;
constexpr int IDC_ASK_NO = 1048;
constexpr int IDC_BACK = 1019;
constexpr int IDC_NEXT = 1020;
constexpr int IDC_EXIT = 1021;
constexpr int IDC_INSTRUCTION = 1060;
constexpr int IDC_SSID_LABEL = 1061;
constexpr int IDC_SSID = 1062;
constexpr int IDC_ENCRYPTION_LABEL = 1077;
constexpr int IDC_ENCRYPTION = 1078;
constexpr int IDC_PASSWORD_LABEL = 1079;
constexpr int IDC_PASSWORD = 1080;
constexpr int IDC_SHOW_PASSWORD = 1086;
constexpr int IDC_PRINT_INFO = 1087;
constexpr int IDC_PICTURE = 1096;
constexpr int IDC_STAGE_TEXT = 1044;
constexpr int IDC_PROGRESS = 1028;
constexpr UINT_PTR kProgressTimer = 1;
constexpr int kPasswordControlsLift = 59;
// Each failed attempt is followed by the pause, the last one too, so a fruitless round takes at
// least 12 x 9 = 108 seconds before kNotFound.
constexpr int kSearchAttempts = 12;
constexpr DWORD kAttemptPauseMs = 9000;
// OnCtlColor receives the control kind as an offset from WM_CTLCOLORMSGBOX: 0x138 - 0x132 = 6 for
// statics.
constexpr UINT kStaticColour = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;

// The progress page's notifications besides the tool thread's 1 and 11.
constexpr WPARAM kPrinterFound = 0;
constexpr WPARAM kConfigFailed = 2;
constexpr WPARAM kNotFound = 4;
// OnNotify has no case for this value or for kAttemptFailed, so neither changes the page.
constexpr WPARAM kSearchStarted = 5;
constexpr WPARAM kAttemptFailed = 6;

// The copy supplies the terminating null that OutputDebugStringW needs and a view need not have.
void debugText(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

bool chineseUi(std::u16string_view language) { return language == u"Simplified_Chinese" || language == u"Traditional_Chinese"; }

// The replacement is four characters long, so the search resumes at + 4, just behind it; "Wi-Fi,
// Wi-Fi" becomes "WiFi, WiFi".
std::u16string wifiWrittenWiFi(std::u16string text)
{
    for (size_t at = text.find(u"Wi-Fi"); at != std::u16string::npos; at = text.find(u"Wi-Fi", at + 4)) text.replace(at, 5, u"WiFi");
    return text;
}

template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    // One element stays free for the terminator, so text longer than N - 1 is cut rather than
    // written past the buffer.
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// GetWindowRect gives screen coordinates while SetWindowPos wants a child's position in its
// parent's client area, hence the conversion. A control at y = 200 lifted by 59 ends at y = 141.
void moveUp(HWND control, int pixels)
{
    RECT box{};
    ::GetWindowRect(control, &box);
    POINT corner{box.left, box.top};
    ::ScreenToClient(::GetParent(control), &corner);
    ::SetWindowPos(control, nullptr, corner.x, corner.y - pixels, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The printer's device for the wireless information request: opened for plain synchronous writes.
HANDLE openForPrintOut(std::u16string_view port)
{
    // An empty port, as when no USB printer is known, ends here as well.
    if (port.substr(0, 3) != u"USB") return INVALID_HANDLE_VALUE;
    std::u16string path;
    // The device name is looked up in two ways; the second is tried only when the first fails, and
    // must also yield a non-empty name.
    if (!GetPrinterDeviceName_IPP(port, path)) {
        WCHAR classic[kDevicePathChars] = {};
        const std::u16string name(port);
        if (!GetPrinterDeviceName(name.c_str(), classic) || !classic[0]) return INVALID_HANDLE_VALUE;
        path = classic;
    }
    // Sharing for read and write lets the open succeed beside other handles that permit it. The
    // caller closes the handle.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

// Collects what CallWifiExe needs from the main dialog's present state. Without a USB printer
// usbPort stays unset and wifiToolArguments passes "EMPTY" with no network data; with an empty
// network name or encryption -1 it passes the port alone. The call keeps a pointer to
// m_bWifiToolUsed, which CallWifiExe sets to 1, so the main dialog must outlive it.
WifiToolCall WifiToolCallFrom(CDlg_MainManage& main, int mode)
{
    WifiToolCall call;
    call.model = main.m_szModel;
    call.language = main.m_szLanguage;
    call.mode = mode;
    if (!main.m_wifiConfigPrinters.empty()) call.usbPort = main.m_wifiConfigPrinters.front().port;
    call.ssid = main.m_strWifiSsid;
    call.encryption = main.m_nWifiMode;
    call.password = main.m_strWifiPassword;
    call.toolRunning = &main.m_bWifiToolUsed;
    return call;
}

// ---- The question page

Dlg_AskShowWIFI::Dlg_AskShowWIFI(CDlg_MainManage* main) : CSetupPage(IDD_ASK_WIFI, main) {}

const afx::MessageMap* Dlg_AskShowWIFI::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&Dlg_AskShowWIFI::OnBack>(IDC_BACK),
        afx::OnCommand<&Dlg_AskShowWIFI::OnNext>(IDC_NEXT),
        afx::OnCommand<&Dlg_AskShowWIFI::OnExit>(IDC_EXIT),
        afx::On<afx::WM_CTLCOLOR, &Dlg_AskShowWIFI::OnCtlColor>(),
    };
    // Messages without an entry here go on to the map of CSetupPage.
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void Dlg_AskShowWIFI::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BACK, m_back);
    DDX_Control(dx, IDC_NEXT, m_next);
    DDX_Control(dx, IDC_EXIT, m_exit);
    // The radio group maps to an index counted from its first button: 0 is yes and 1 is no, the
    // value OnNext tests.
    DDX_Radio(dx, IDC_ASK_YES, m_nChoice);
}

BOOL Dlg_AskShowWIFI::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_back, &m_next, &m_exit});
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_ASK_TEXT), 312}, {::GetDlgItem(m_hWnd, IDC_ASK_YES), 313},
        {::GetDlgItem(m_hWnd, IDC_ASK_NO), 314},   {::GetDlgItem(m_hWnd, IDC_BACK), 159},
        {::GetDlgItem(m_hWnd, IDC_NEXT), 158},     {::GetDlgItem(m_hWnd, IDC_EXIT), 160},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // Shows the initial m_nChoice in the radio buttons; the controls know nothing of it before
    // this.
    UpdateData(FALSE);
    return TRUE;
}

void Dlg_AskShowWIFI::OnBack()
{
    hidePage();
    m_pMain->m_nCurPage = 1;
    // With FALSE the call returns the window's current system menu, so the close command is
    // enabled in the menu the user sees.
    if (HMENU menu = ::GetSystemMenu(m_pMain->m_hWnd, FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    m_pMain->ShowInstallForAllPage();
}

// "No" leaves for the network search. "Yes" starts the tool in mode 0 and stays on this page,
// which comes back once the tool has ended.
void Dlg_AskShowWIFI::OnNext()
{
    // Brings the radio choice into m_nChoice; without it the test below would see the old value.
    UpdateData(TRUE);
    if (m_nChoice == 1) {
        hidePage();
        m_pMain->StopMonitor();
        m_pMain->m_nCurPage = 4;
        // The main window's filter takes the page on to the network search.
        m_pMain->PostMessage(WM_WIZARD_LEAVE_WIFI, 0, 0);
        return;
    }
    // If the tool can't be started, the page just stays as it is and the user can choose again.
    if (!CallWifiExe(WifiToolCallFrom(*m_pMain, 0), g_wifiTool)) return;
    m_pMain->ShowWindow(SW_HIDE);
    // The wait holds the window's own thread, so the wizard handles no input until the tool's
    // process ends. That is why the main window is hidden first.
    WaitForSingleObject(g_wifiTool.process, INFINITE);
    m_pMain->ShowWindow(SW_SHOW);
    SetForegroundWindow();
    // Releases the process, thread and pipe handles that CallWifiExe stored, once the wait no
    // longer needs the process handle.
    g_wifiTool.close();
}

// Posting lets this handler return before the main window starts to close.
void Dlg_AskShowWIFI::OnExit() { m_pMain->PostMessage(WM_CLOSE, 0, 0); }

HBRUSH Dlg_AskShowWIFI::OnCtlColor(CDC*, CWnd*, UINT) { return whiteBrush(); }

// ---- The input page

CDlg_WIFI_INPUT::CDlg_WIFI_INPUT(CDlg_MainManage* main) : CSetupPage(IDD_WIFI_INPUT, main) {}

const afx::MessageMap* CDlg_WIFI_INPUT::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SHOWWINDOW, &CDlg_WIFI_INPUT::OnShowWindow>(),
        afx::OnControl<&CDlg_WIFI_INPUT::OnEncryptionChange>(CBN_SELCHANGE, IDC_ENCRYPTION),
        afx::OnControl<&CDlg_WIFI_INPUT::OnTextChange>(EN_CHANGE, IDC_SSID),
        afx::OnControl<&CDlg_WIFI_INPUT::OnTextChange>(EN_CHANGE, IDC_PASSWORD),
        afx::OnCommand<&CDlg_WIFI_INPUT::OnShowPassword>(IDC_SHOW_PASSWORD),
        afx::OnCommand<&CDlg_WIFI_INPUT::OnPrintWirelessInfo>(IDC_PRINT_INFO),
        afx::On<afx::WM_CTLCOLOR, &CDlg_WIFI_INPUT::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_WIFI_INPUT::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PICTURE, m_picture);
    DDX_Control(dx, IDC_PRINT_INFO, m_print);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_back);
}

// IsWindowVisible also looks at the parents, so the answer is false while the page itself is
// hidden, whatever the state of the list.
bool CDlg_WIFI_INPUT::encryptionShown() const { return ::IsWindowVisible(::GetDlgItem(m_hWnd, IDC_ENCRYPTION)) != FALSE; }

BOOL CDlg_WIFI_INPUT::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_print, &m_ok, &m_back});
    const int wpaMode = GetWPAMode();
    // In these cases the user gets no encryption choice: the list is filled all the same but
    // hidden further down, and its first entry counts.
    const bool plainNetwork = wpaMode == 1 || g_bNewSocPrinter.load() != 0;
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_INSTRUCTION), plainNetwork ? 370u : 356u},
        {::GetDlgItem(m_hWnd, IDC_SSID_LABEL), IsSupport5G() ? 387u : 326u},
        {::GetDlgItem(m_hWnd, IDC_PRINT_INFO), 357},
        {::GetDlgItem(m_hWnd, IDOK), 238},
        {::GetDlgItem(m_hWnd, IDCANCEL), 237},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));

    HWND combo = ::GetDlgItem(m_hWnd, IDC_ENCRYPTION);
    // The list position is the index into m_codes, so texts and codes must be added together and
    // the list must keep the order of insertion.
    auto add = [&](UINT text, int code) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadResText(text).c_str()));
        m_codes.push_back(code);
    };
    // The low two bits share one entry. A mode of 12, for example, adds codes 1 and 0, so code 1
    // is preselected and the password limit starts at 26.
    if (wpaMode & 0x3) add(341, 3);
    if (wpaMode & 0x4) add(340, 1);
    if (wpaMode & 0x8) add(339, 0);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_SSID, EM_LIMITTEXT, 32, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD, EM_LIMITTEXT, selectedCode() == 1 ? 26 : 64, 0);
    // Keeps the field's own mask character so that OnShowPassword and Reset can put it back; if
    // the field reports none, m_passwordChar keeps its earlier value.
    if (const auto saved = static_cast<WCHAR>(::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD, EM_GETPASSWORDCHAR, 0, 0))) m_passwordChar = saved;
    if (plainNetwork) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ENCRYPTION_LABEL), SW_HIDE);
        ::ShowWindow(combo, SW_HIDE);
        // The password controls move up into the room left by the hidden encryption list.
        for (int id : {IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_SHOW_PASSWORD}) moveUp(::GetDlgItem(m_hWnd, id), kPasswordControlsLift);
    }

    // The picture may live in a separate resource module, which becomes the current one just for
    // loading it; the language module is set again right after.
    if (m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    if (m_picture.Load(MAKEINTRESOURCEW(chineseUi(m_pMain->m_szLanguage) ? 12066 : 12076), u"JPG")) m_picture.Draw();
    if (m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    // The name field is still empty, so OK starts disabled.
    updateOk();
    return TRUE;
}

// Translates the list position into the code the tool gets. With m_codes {1, 0}, position 1 gives
// 0. No selection is reported as a negative position and gives -1.
int CDlg_WIFI_INPUT::selectedCode() const
{
    const auto item = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_ENCRYPTION, CB_GETCURSEL, 0, 0));
    return item >= 0 && item < static_cast<int>(m_codes.size()) ? m_codes[static_cast<size_t>(item)] : -1;
}

// OK needs a network name, and a password too if the list is visible and its code isn't 0. A name
// alone is enough for code 0 or for a hidden list.
void CDlg_WIFI_INPUT::updateOk()
{
    const bool named = !GetDlgItemText(IDC_SSID).str().empty();
    const bool keyed = !GetDlgItemText(IDC_PASSWORD).str().empty();
    const bool open = !encryptionShown() || selectedCode() == 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), named && (open || keyed));
}

void CDlg_WIFI_INPUT::OnTextChange() { updateOk(); }

void CDlg_WIFI_INPUT::OnEncryptionChange()
{
    const bool none = selectedCode() == 0;
    const int show = none ? SW_HIDE : SW_SHOW;
    // A text limit restrains only what is typed later, so a 64-character password left from
    // another mode would outlast the limit of 26. Clearing it avoids that.
    if (!none) SetDlgItemText(IDC_PASSWORD, u"");
    for (int id : {IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_SHOW_PASSWORD}) ::ShowWindow(::GetDlgItem(m_hWnd, id), show);
    // WEP keys are at most 26 hexadecimal digits.
    ::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD, EM_LIMITTEXT, selectedCode() == 1 ? 26 : 64, 0);
    // With code 0 no text changes and no EN_CHANGE arrives, so the button has to be brought up to
    // date here.
    updateOk();
}

void CDlg_WIFI_INPUT::OnShowPassword()
{
    // A mask character of 0 makes the field show its text; the remembered one hides it again.
    const bool plain = IsDlgButtonChecked(IDC_SHOW_PASSWORD) == BST_CHECKED;
    ::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD, EM_SETPASSWORDCHAR, plain ? 0 : m_passwordChar, 0);
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_PASSWORD), nullptr, TRUE);
}

// Asks the printer over USB to print its wireless information, then tells the user which way it
// went: text 359 once the device could be opened, 358 if not.
void CDlg_WIFI_INPUT::OnPrintWirelessInfo()
{
    const std::u16string port = m_pMain->m_wifiConfigPrinters.empty() ? u"" : m_pMain->m_wifiConfigPrinters.front().port;
    // atoi gives 0 for empty or non-numeric text, so a missing setting falls back to 2; a setting
    // of "5" would be sent as 5.
    int parameter = std::atoi(ps::to_utf8(cfgText(cfg::kSsidAclCmd)).c_str());
    if (parameter == 0) parameter = 2;
    bool sent = false;
    if (HANDLE device = openForPrintOut(port); device != INVALID_HANDLE_VALUE) {
        // The binary ACL request must stand between these two: the first switches the printer's
        // interpreter to ACL, the second leaves that language so that following data isn't read as
        // part of it.
        static constexpr std::string_view exitLanguage = "\x1b%-12345X@PJL ENTER LANGUAGE=ACL\r\n";
        static constexpr std::string_view universalExit = "\x1b%-12345X";
        const driverui::acl::AclHeader header(Command::DeviceAction, static_cast<WORD>(parameter));
        DWORD written = 0;
        WriteFile(device, exitLanguage.data(), static_cast<DWORD>(exitLanguage.size()), &written, nullptr);
        WriteFile(device, header.bytes.data(), static_cast<DWORD>(header.bytes.size()), &written, nullptr);
        WriteFile(device, universalExit.data(), static_cast<DWORD>(universalExit.size()), &written, nullptr);
        CloseHandle(device);
        sent = true;
    }
    const std::u16string text = loadResText(sent ? 359 : 358);
    const std::u16string caption = loadResText(IDS_CAPTION);
    ShowMessageBox(MB_OK, m_pMain->m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
}

// Puts the entries into the main dialog, where WifiToolCallFrom picks them up for the tool, and
// moves on to page 3. The fields are read before the page is hidden.
void CDlg_WIFI_INPUT::OnOK()
{
    CDlg_MainManage& main = *m_pMain;
    main.StopMonitor();
    // The tool's arguments and the later search settings go by m_szModel, so it must name the
    // printer on USB.
    if (!main.m_wifiConfigPrinters.empty()) copyText(main.m_szModel, main.m_wifiConfigPrinters.front().model);
    main.m_nWifiMode = selectedCode();  // with the choice hidden: the first encryption the package allows
    main.m_strWifiSsid = GetDlgItemText(IDC_SSID).str();
    main.m_strWifiPassword = GetDlgItemText(IDC_PASSWORD).str();
    // SearchConfiguredPrinter takes the address known from USB only for source 1; with 2 it
    // searches the network.
    main.m_nWifiSource = 2;
    // Name and mode go to the debug output, the password does not.
    debugText(u"Input Wifi Ssid:" + main.m_strWifiSsid);
    OutputDebugStringA(ps::format("Input Wifi Mode:%d", main.m_nWifiMode).c_str());
    hidePage();
    main.m_nCurPage = 3;
    main.ShowPage(3);
}

void CDlg_WIFI_INPUT::OnCancel()
{
    hidePage();
    // With the name empty, a later tool call passes the port alone and none of the abandoned
    // network data.
    m_pMain->m_strWifiSsid.clear();
    m_pMain->m_strWifiPassword.clear();
    m_pMain->m_nCurPage = 8;
    m_pMain->ShowOneKeyPage();
}

// Returns the page to its blank state for another run: empty fields, first encryption, masked
// password, OK disabled.
void CDlg_WIFI_INPUT::Reset()
{
    SetDlgItemText(IDC_SSID, u"");
    SetDlgItemText(IDC_PASSWORD, u"");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCRYPTION, CB_SETCURSEL, 0, 0);
    // Setting the selection from code sends no CBN_SELCHANGE, so the handler is called directly to
    // match the password controls and limit to the first entry.
    OnEncryptionChange();
    // This sends no click either, which is why the mask character is put back by hand.
    CheckDlgButton(IDC_SHOW_PASSWORD, BST_UNCHECKED);
    ::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD, EM_SETPASSWORDCHAR, m_passwordChar, 0);
    const std::u16string callInfo = cfgText(cfg::kCallInfo);
    // For these two series the encryption list becomes visible again, even if OnInitDialog hid it,
    // unless the new SoC flag is set.
    if ((callInfo == u"Tavrin V5200-V5500-V5550-V5600-VS5000 Series" || callInfo == u"Tavrin R3300-R3500-R3700-R3900 Series") &&
        !g_bNewSocPrinter.load()) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ENCRYPTION_LABEL), SW_SHOW);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ENCRYPTION), SW_SHOW);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
}

void CDlg_WIFI_INPUT::OnShowWindow(BOOL, UINT) { Default(); }

HBRUSH CDlg_WIFI_INPUT::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // Edit fields that are disabled or read-only also ask with the static kind, so the two inputs
    // are excluded and keep their own text colour.
    if (kind == kStaticColour && !(control && (control->GetDlgCtrlID() == IDC_SSID || control->GetDlgCtrlID() == IDC_PASSWORD)))
        dc->SetTextColor(RGB(0, 0, 0));
    return whiteBrush();
}

// ---- The progress page

Dlg_Wificonfig::Dlg_Wificonfig(CDlg_MainManage* main) : CSetupPage(IDD_WIFI_CONFIG, main) {}

Dlg_Wificonfig::~Dlg_Wificonfig()
{
    // The tool thread uses the page and writes m_result, so it has to end before anything else is
    // taken down or m_result is set here.
    closeThread(m_hToolThread);
    if (m_hSearchThread) {
        // A search thread still suspended never ran: let it see the failed status and end.
        m_result.status = 7;
        // A thread that already runs isn't affected by this. A suspended one would otherwise make
        // the endless wait in closeThread never return.
        ResumeThread(m_hSearchThread);
        closeThread(m_hSearchThread);
    }
}

// Waits for the thread's end, then releases and clears the handle; a null handle is skipped, so
// repeated calls do nothing. OnNotify calls this in the window's thread, which works because the
// workers post their messages: a sent one would wait for the window while the window waits for the
// thread.
void Dlg_Wificonfig::closeThread(HANDLE& thread)
{
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

const afx::MessageMap* Dlg_Wificonfig::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SHOWWINDOW, &Dlg_Wificonfig::OnShowWindow>(),
        afx::On<WM_TIMER, &Dlg_Wificonfig::OnTimer>(),
        afx::OnMessage<&Dlg_Wificonfig::OnNotify>(WM_INSTALL_NOTIFY),
        afx::On<afx::WM_CTLCOLOR, &Dlg_Wificonfig::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void Dlg_Wificonfig::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROGRESS, m_progressBar);
    // The control ids are consecutive: 1124 to 1127 for the marks, 1134 to 1136 for the links
    // between them.
    for (int i = 0; i < 4; ++i) DDX_Control(dx, 1124 + i, m_marks[i]);
    for (int i = 0; i < 3; ++i) DDX_Control(dx, 1134 + i, m_links[i]);
}

BOOL Dlg_Wificonfig::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, 1045), 206}, {::GetDlgItem(m_hWnd, IDC_STAGE_TEXT), 377}, {::GetDlgItem(m_hWnd, 1140), 379},
        {::GetDlgItem(m_hWnd, 1139), 380}, {::GetDlgItem(m_hWnd, 1141), 381},           {::GetDlgItem(m_hWnd, 1142), 376},
        {::GetDlgItem(m_hWnd, 1043), 378},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    if (IsPrinterType1700()) SetDlgItemText(IDC_STAGE_TEXT, wifiWrittenWiFi(loadResText(377)).c_str());
    // The Wi-Fi step runs; the others are ahead.
    if (m_marks[0].Load(MAKEINTRESOURCEW(12080), u"GIF")) m_marks[0].Draw();
    for (int i = 1; i < 4; ++i)
        if (m_marks[i].Load(MAKEINTRESOURCEW(12079), u"JPG")) m_marks[i].Draw();
    for (auto& link : m_links)
        if (link.Load(MAKEINTRESOURCEW(12084), u"JPG")) link.Draw();
    m_progressBar.SetRange(0, 100);
    m_progressBar.SetStep(1);
    // One tick a second drives the bar through OnTimer until a result stops it.
    m_nTimer = SetTimer(kProgressTimer, 1000, nullptr);
    KillProcessByName(cfgTextByKey(cfg::kStopProcessFiles, u"Wi-Fi"));
    CreateDialogFonts();
    const DialogFont font = chineseUi(m_pMain->m_szLanguage) ? DialogFont::ChineseLargeBold : DialogFont::SmallBold;
    // The font is set only if it exists; otherwise the dialog's own font stays.
    if (HFONT handle = GetDialogFont(font)) ::SendDlgItemMessageW(m_hWnd, IDC_STAGE_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
    return TRUE;
}

// The bar shows activity, not real progress. It gains 5 a tick, reaches 100 at the twentieth, and
// the next makes 105 and starts again at 0.
void Dlg_Wificonfig::OnTimer(UINT_PTR id)
{
    if (id != kProgressTimer) return;
    m_nProgress += 5;
    if (m_nProgress >= 105) m_nProgress = 0;
    m_progressBar.SetPos(m_nProgress);
}

void Dlg_Wificonfig::OnShowWindow(BOOL show, UINT)
{
    Default();
    // The page can be shown again while the tool thread's handle is still held; that must not
    // start a second tool.
    if (!show || m_hToolThread) return;
    m_hToolThread = CreateThread(nullptr, 0, ToolThread, this, 0, nullptr);
    // Created suspended because m_result isn't filled yet; OnNotify resumes it after the tool's
    // result has been read.
    startSearchThread(true);
}

// The new handle replaces m_hSearchThread without closing it, so the retry in OnNotify closes the
// old one first. It also starts unsuspended, since m_result is complete by then.
void Dlg_Wificonfig::startSearchThread(bool suspended)
{
    m_hSearchThread = CreateThread(nullptr, 0, SearchThread, this, suspended ? CREATE_SUSPENDED : 0, nullptr);
}

// Runs the tool in mode 1 away from the window's thread. RunWifiTool first waits until the main
// dialog's search pass is over, then starts the tool, waits for it within a time limit and decodes
// its answer. m_result is complete before the outcome is posted, so the receiver can rely on it.
DWORD Dlg_Wificonfig::ToolThread(LPVOID parameter)
{
    auto* page = static_cast<Dlg_Wificonfig*>(parameter);
    CDlg_MainManage* main = page->m_pMain;
    const WPARAM outcome = RunWifiTool(WifiToolCallFrom(*main, 1), [main] { return main->m_bSearchPassRunning.load() != 0; },
                                       g_wifiTool, page->m_result);
    ::PostMessageW(page->m_hWnd, WM_INSTALL_NOTIFY, outcome, 0);
    return 0;
}

DWORD Dlg_Wificonfig::SearchThread(LPVOID parameter)
{
    auto* page = static_cast<Dlg_Wificonfig*>(parameter);
    HWND hwnd = page->m_hWnd;
    ::PostMessageW(hwnd, WM_INSTALL_NOTIFY, kSearchStarted, 0);
    // A result that was read can still report a failure, for instance status 4, and then there is
    // no printer to look for.
    if (page->m_result.status != 0) {
        ::PostMessageW(hwnd, WM_INSTALL_NOTIFY, kConfigFailed, 0);
        return 0;
    }
    for (int attempt = 0; attempt < kSearchAttempts; ++attempt) {
        if (page->SearchConfiguredPrinter(page->m_result)) {
            ::PostMessageW(hwnd, WM_INSTALL_NOTIFY, kPrinterFound, 0);
            return 0;
        }
        Sleep(kAttemptPauseMs);
        ::PostMessageW(hwnd, WM_INSTALL_NOTIFY, kAttemptFailed, 0);
    }
    ::PostMessageW(hwnd, WM_INSTALL_NOTIFY, kNotFound, 0);
    return 0;
}

// Looks once for the configured printer and, if found, leaves it as the only install target in the
// main dialog. It runs in the search thread and shows nothing to the user; false means the caller
// may try again.
bool Dlg_Wificonfig::SearchConfiguredPrinter(const WifiResult& result)
{
    CDlg_MainManage& main = *m_pMain;
    const std::u16string model = main.m_szModel;
    std::u16string mode = cfgText(cfg::kNetType);
    // Must come before the per-model setting replaces mode. If the general setting is "1" and the
    // model's is "2", a port name is made and the search still uses "2".
    const std::u16string portBase = mode == u"1" ? MakeUniquePortName(u"PNET") : u"";
    const std::u16string perModel = cfgTextByKey(cfg::kNetPrinter, model);
    if (!perModel.empty()) mode = perModel.substr(0, 130);
    const std::u16string ipv4 = ps::to_utf16(result.ipv4);
    const std::u16string ipv6 = ps::to_utf16(result.ipv6);

    NetPrinterInfo printer;
    bool found = false;
    const UsbPrinterInfo* usb = main.m_wifiConfigPrinters.empty() ? nullptr : &main.m_wifiConfigPrinters.front();
    // With source 1 an address already known from USB makes a search needless; IPv4 is preferred
    // over IPv6.
    if (main.m_nWifiSource == 1 && usb && (!usb->ipv4.empty() || !usb->ipv6.empty())) {
        OutputDebugStringA("***Get PC WIFI Automatically,do not need searching, install net printer***");
        printer.address = !usb->ipv4.empty() ? usb->ipv4 : usb->ipv6;
        printer.printerName = usb->hostName;
        printer.model = model;
        found = true;
    } else {
        OutputDebugStringA("***GetHostnameByIP***");
        std::vector<NetPrinterInfo> list;
        if (!ipv4.empty()) {
            debugText(u"Search Ipv4 First:" + ipv4);
            SearchNetPrinterIPv4(model, list, mode);
            // IPv6 is a second try only when the IPv4 search returned nothing at all, not when it
            // returned just other printers.
            if (list.empty() && !ipv6.empty()) {
                debugText(u"Ipv4 search result is 0, Search IpV6:" + ipv6);
                SearchNetPrinterIPv6(list, model);
            }
        } else if (!ipv6.empty()) {
            debugText(u"IPv4 address is empty,Search Ipv6:" + ipv6);
            SearchNetPrinterIPv6(list, model);
        }
        for (const NetPrinterInfo& candidate : list) {
            debugText(u"***Search Result, ip address***" + candidate.address);
            // Other printers of the model may answer too, so only one at an address the tool
            // reported counts. The empty checks keep a missing address from matching a candidate
            // without one.
            if ((!ipv4.empty() && candidate.address == ipv4) || (!ipv6.empty() && candidate.address == ipv6)) {
                printer = candidate;
                found = true;
                break;
            }
        }
    }
    if (!found) return false;
    debugText(u"***net printer hostname***" + printer.printerName);
    NetInstallTarget target;
    target.queueName = MakeUniquePrinterName(cfgTextByKey(cfg::kPrinterQueue, model), 0);
    debugText(u"***net printer name***" + target.queueName);
    target.address = printer.address;
    target.portName = portBase;
    target.modelKey = model;
    // Replaces targets left from earlier. It happens before kPrinterFound is posted, so the next
    // page finds the list ready.
    main.m_netInstallTargets = {target};
    return true;
}

// Receives the posts of both threads and steers the page: tool result, then search, then either
// page 6 or failed().
LRESULT Dlg_Wificonfig::OnNotify(WPARAM wParam, LPARAM)
{
    CDlg_MainManage& main = *m_pMain;
    switch (wParam) {
    case kWifiToolResultRead:
        // The thread posts this as its last step, so the wait inside is short.
        closeThread(m_hToolThread);
        OutputDebugStringA("***Resume GetHostname***");
        Sleep(1000);
        if (m_hSearchThread) ResumeThread(m_hSearchThread);
        break;
    case kNotFound: {
        closeThread(m_hSearchThread);
        const std::u16string caption = loadResText(IDS_CAPTION);
        // The user is offered one more search round. OK starts it and the break skips failed();
        // Cancel, or a second miss, ends the page.
        if (!m_bAskedAgain) {
            m_bAskedAgain = true;
            const std::u16string text = loadResText(259);
            if (ShowMessageBox(MB_OKCANCEL, main.m_szLanguage, m_hWnd, text.c_str(), caption.c_str()) == IDOK) {
                startSearchThread(false);
                break;
            }
        } else {
            const std::u16string text = loadResText(258);
            ShowMessageBox(MB_OK, main.m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
        }
        failed();
        break;
    }
    case kPrinterFound:
        closeThread(m_hSearchThread);
        KillTimer(m_nTimer);
        hidePage();
        main.m_nCurPage = 6;
        main.ShowPage(6);
        break;
    case kConfigFailed:
    case kWifiToolFailed:
        // After kConfigFailed the tool thread's handle is already closed. After a tool failure the
        // search thread is still suspended and is left to the destructor.
        if (wParam == kWifiToolFailed) closeThread(m_hToolThread);
        failed();
        break;
    default: break;
    }
    return 0;
}

void Dlg_Wificonfig::failed()
{
    CDlg_MainManage& main = *m_pMain;
    KillTimer(m_nTimer);
    // After a fruitless search the status is 0, which has no message, so the user doesn't get a
    // second box on top of the one from OnNotify.
    if (const UINT message = WifiStatusMessage(m_result.status)) {
        const std::u16string text = loadResText(message);
        const std::u16string caption = loadResText(IDS_CAPTION);
        ShowMessageBox(MB_OK, main.m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
    }
    hidePage();
    // Status 6 keeps the name, mode and printer list. Otherwise they are dropped, and mode -1
    // makes wifiToolArguments leave out the network.
    if (m_result.status != 6) {
        main.m_strWifiSsid.clear();
        main.m_nWifiMode = -1;
        main.m_wifiConfigPrinters.clear();
    }
    main.m_nCurPage = 8;
    main.ShowOneKeyPage();
}

HBRUSH Dlg_Wificonfig::OnCtlColor(CDC*, CWnd*, UINT) { return whiteBrush(); }
