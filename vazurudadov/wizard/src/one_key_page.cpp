// The one-key install page: its controls, the three connection buttons and what a press does.
#include "wizard/list_lock.h"
#include "wizard/one_key_page.h"

#include <algorithm>
#include <optional>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "gdiplus/gdiplus.h"
#include "iphlp/resolver.h"
#include "module/library.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/setup_cfg.h"
#include "setup/tcpip_ports.h"
#include "sync/event.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/fresh_dialog.h"
#include "wizard/main_manage.h"
#include "wizard/wifi.h"

using namespace ps::setup;

namespace {

constexpr UINT IDD_ONE_KEY = 205;
constexpr int IDC_TITLE = 1069;
constexpr int IDC_HINT = 1067;
constexpr int IDC_MORE_METHODS = 1009;
constexpr int IDC_USER_GUIDE = 1008;
constexpr int IDC_LICENCE = 1042;
constexpr int IDC_TICK = 1003;
// In all arrays of three, index 0 is USB, 1 wired and 2 Wi-Fi. The same index selects the button,
// label, picture, animation, state and tooltip text, so the order must agree everywhere.
constexpr int IDC_LABELS[3] = {1073, 1074, 1075};
constexpr int IDC_BUTTONS[3] = {1070, 1071, 1072};
constexpr int IDC_STATE_PICTURES[3] = {1064, 1065, 1066};
constexpr int IDC_SEARCHING[3] = {1122, 1121, 1123};  // USB, wired, Wi-Fi
constexpr int IDC_DECORATIONS[3] = {1082, 1083, 1084};
constexpr int IDC_PICTURES[7] = {1085, 1088, 1089, 1090, 1091, 1112, 1113};
constexpr int IDC_PLAY_ICON = 1097;
constexpr int IDC_HELP_HINT = 1076;
constexpr int IDC_POWER_TEXT = 1114;
constexpr int IDC_CHOOSE_TEXT = 1115;

constexpr UINT IDB_CONNECT_SKIN = 12029;
constexpr UINT IDB_DECORATION = 12036;
constexpr UINT IDB_DECORATION_SECOND = 12037;
constexpr UINT IDR_PLAY_ICON = 12064;
constexpr UINT IDR_PLAY_SMALL = 12059;
constexpr UINT IDR_SEARCHING = 12080;
// Found / not-found state pictures of the USB, wired and Wi-Fi methods.
constexpr UINT IDR_FOUND[3] = {12062, 12069, 12071};
constexpr UINT IDR_NOT_FOUND[3] = {12063, 12070, 12072};
// The help animations: USB; wired with and without Wi-Fi; Wi-Fi with and without a usable network.
constexpr short IDR_HELP_USB = 12040, IDR_HELP_WIRED_WIFI = 12039, IDR_HELP_WIRED = 12038;
constexpr short IDR_HELP_WIFI_AWAY = 12041, IDR_HELP_WIFI = 12042;

constexpr UINT IDS_SEARCHING = 316, IDS_FOUND = 322, IDS_NOT_CONNECTED = 323;
constexpr UINT IDS_USB_TIP = 328, IDS_WIRED_TIP = 329, IDS_WIFI_TIP = 330;
constexpr UINT IDS_NOT_EXPECTED = 360, IDS_SEVERAL = 361, IDS_PICTURE_TIP = 363, IDS_WIFI_SUFFIX = 369;
constexpr UINT IDS_PLAY_TIP = 385;
// Upper limit for the USB tooltip, whose text grows with each connected printer.
constexpr size_t kUsbTipChars = 1024;

// The first three values equal the method indexes, so m_tips can be addressed by method as well as
// by name.
enum Tip { kTipUsb = 0, kTipWired, kTipWifi, kTipPictures, kTipPlay };

// Turns a button id into its method index, for example 1071 into 1. An id that is not one of the
// three gives -1, which callers test before using it as an index.
int methodOf(int button)
{
    for (int i = 0; i < 3; ++i)
        if (IDC_BUTTONS[i] == button) return i;
    return -1;
}

// Text that is too long is cut to N - 1 characters, and the buffer is terminated in every case,
// including for empty text.
template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. In "Wi-Fi, Wi-Fi" the first hit is at 0 and the next search starts at 4. The
// searched text must not be empty, as that would be found at every position.
std::u16string replaceAll(std::u16string text, std::u16string_view what, std::u16string_view with)
{
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

CDlg_InstallOneKey::CDlg_InstallOneKey(CDlg_MainManage* main) : CSetupPage(IDD_ONE_KEY, main, kOneKeyKeys)
{
    // Created without taking ownership. The name lets CDlg_NetPrintInfo::FillList open the same
    // mutex, so both pages guard the shared printer lists with it.
    m_hListMutex = CreateMutexW(nullptr, FALSE, u"PrinterList");
    WSADATA data{};
    // Asks for Winsock 2.2 for the page's lifetime; the destructor makes the matching WSACleanup
    // call.
    WSAStartup(0x0202, &data);
}

CDlg_InstallOneKey::~CDlg_InstallOneKey()
{
    // The threads use the page: they end before it goes (the network thread after its pass).
    if (m_hNetThread || m_hMonitorThread) m_pMain->StopMonitor();
    for (HANDLE thread : {m_hUsbThread, m_hNetThread, m_hMonitorThread})
        if (thread) WaitForSingleObject(thread, INFINITE);
    // Freed after the waits above, because the network search uses functions from this library.
    // The table of pointers is cleared along with it, since they lead nowhere once the library is
    // gone.
    if (m_hIpHlp) FreeLibrary(m_hIpHlp);
    m_neighbours = {};
    if (m_hNetThread) {
        CloseHandle(m_hNetThread);
        OutputDebugStringA("CDlg_InstallOneKey::Close Search_Net_Printer_Thread.");
    }
    if (m_hUsbThread) {
        CloseHandle(m_hUsbThread);
        OutputDebugStringA("CDlg_InstallOneKey::Close Search_USB_Thread.");
    }
    if (m_hMonitorThread) CloseHandle(m_hMonitorThread);
    if (m_hListMutex) CloseHandle(m_hListMutex);
    // The token stays zero if OnInitDialog never started GDI+, and then there is nothing to shut
    // down.
    if (m_gdiplusToken) GdiplusShutdown(m_gdiplusToken);
    WSACleanup();
}

const afx::MessageMap* CDlg_InstallOneKey::GetThisMessageMap()
{
    // The state pictures are static controls, which report clicks only if the dialog template
    // gives them the SS_NOTIFY style.
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SHOWWINDOW, &CDlg_InstallOneKey::OnShowWindow>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_InstallOneKey::OnCtlColor>(),
        afx::OnMessage<&CDlg_InstallOneKey::OnUsbSearchDone>(WM_USB_SEARCH_DONE),
        afx::OnMessage<&CDlg_InstallOneKey::OnNetSearchDone>(WM_NET_SEARCH_DONE),
        afx::OnControl<&CDlg_InstallOneKey::OnBnClickedButtonUsb>(BN_CLICKED, IDC_BUTTONS[0]),
        afx::OnControl<&CDlg_InstallOneKey::OnBnClickedButtonNet>(BN_CLICKED, IDC_BUTTONS[1]),
        afx::OnControl<&CDlg_InstallOneKey::OnBnClickedButtonWifi>(BN_CLICKED, IDC_BUTTONS[2]),
        afx::OnControl<&CDlg_InstallOneKey::OnPlayHelpUsb>(STN_CLICKED, IDC_STATE_PICTURES[0]),
        afx::OnControl<&CDlg_InstallOneKey::OnPlayHelpWired>(STN_CLICKED, IDC_STATE_PICTURES[1]),
        afx::OnControl<&CDlg_InstallOneKey::OnPlayHelpWifi>(STN_CLICKED, IDC_STATE_PICTURES[2]),
        afx::OnNotify<&CDlg_InstallOneKey::OnMoreMethods>(IDC_MORE_METHODS, NM_CLICK),
        afx::OnNotify<&CDlg_InstallOneKey::OnUserGuide>(IDC_USER_GUIDE, NM_CLICK),
        afx::OnNotify<&CDlg_InstallOneKey::OnLicence>(IDC_LICENCE, NM_CLICK),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_InstallOneKey::DoDataExchange(CDataExchange* dx)
{
    for (int i = 0; i < 3; ++i) {
        DDX_Control(dx, IDC_BUTTONS[i], m_buttons[i]);
        DDX_Control(dx, IDC_STATE_PICTURES[i], m_statePictures[i]);
        DDX_Control(dx, IDC_SEARCHING[i], m_searching[i]);
        DDX_Control(dx, IDC_DECORATIONS[i], m_decorations[i]);
        DDX_Control(dx, IDC_LABELS[i], m_labels[i]);
    }
    for (int i = 0; i < 7; ++i) DDX_Control(dx, IDC_PICTURES[i], m_pictures[i]);
    DDX_Control(dx, IDC_PLAY_ICON, m_playIcon);
    DDX_Control(dx, IDC_TITLE, m_title);
    DDX_Control(dx, IDC_HINT, m_hint);
    DDX_Control(dx, IDC_HELP_HINT, m_helpHint);
}

// Texts that mention Wi-Fi pass through here, because for the printer type tested the spelling
// "WiFi" is used; for others the text is returned as loaded.
std::u16string CDlg_InstallOneKey::wifiRule(UINT text) const
{
    std::u16string loaded = loadResText(text);
    return IsPrinterType1700() ? replaceAll(std::move(loaded), u"Wi-Fi", u"WiFi") : loaded;
}

// Prepares the page while it is still searching: pictures, texts, tooltips and fonts. No search
// thread starts here; that happens when the page is shown. The resource handle moves between the
// bitmap and language modules along the way, so each load has to stay between the right pair of
// switches.
BOOL CDlg_InstallOneKey::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    Gdiplus::GdiplusStartupInput input{};
    // Started ahead of the first picture load below; the token is kept for the shutdown in the
    // destructor.
    GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    whiteBrush();
    CreateDialogFonts();

    // Both switches depend on this one condition, so the handle is moved back to the language
    // module only when it was moved away before.
    const bool bitmaps = m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes;
    auto useBitmaps = [&] {
        if (bitmaps) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    };
    auto useLanguage = [&] {
        if (bitmaps && m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    };

    useBitmaps();
    for (int i = 0; i < 3; ++i) {
        m_decorations[i].m_nNormalId = IDB_DECORATION;
        // The middle decoration alone has a second picture for hovering.
        if (i == 1) m_decorations[i].m_nHoverId = IDB_DECORATION_SECOND;
        m_buttons[i].SetSkin(IDB_CONNECT_SKIN, 0, 0, IDB_CONNECT_SKIN);
    }
    if (m_playIcon.Load(MAKEINTRESOURCEW(IDR_PLAY_ICON), u"JPG")) m_playIcon.Draw();
    useLanguage();

    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_TITLE), 315},         {::GetDlgItem(m_hWnd, IDC_HINT), 317},
        {::GetDlgItem(m_hWnd, IDC_MORE_METHODS), 318},  {::GetDlgItem(m_hWnd, IDC_USER_GUIDE), 184},
        {::GetDlgItem(m_hWnd, IDC_LICENCE), 179},       {::GetDlgItem(m_hWnd, IDC_LABELS[0]), 319},
        {::GetDlgItem(m_hWnd, IDC_LABELS[1]), 320},     {::GetDlgItem(m_hWnd, IDC_LABELS[2]), 321},
        {::GetDlgItem(m_hWnd, IDC_BUTTONS[0]), IDS_NOT_CONNECTED}, {::GetDlgItem(m_hWnd, IDC_BUTTONS[1]), IDS_NOT_CONNECTED},
        {::GetDlgItem(m_hWnd, IDC_BUTTONS[2]), IDS_NOT_CONNECTED}, {::GetDlgItem(m_hWnd, IDC_HELP_HINT), 334},
        {::GetDlgItem(m_hWnd, IDC_POWER_TEXT), 331},    {::GetDlgItem(m_hWnd, IDC_CHOOSE_TEXT), 332},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // Overwrites the label just set from the table, as the table loads its texts without the
    // spelling rule.
    SetDlgItemText(IDC_LABELS[2], wifiRule(321).c_str());
    // A welcome text configured for the current language takes the place of the standard title.
    const std::u16string welcome = cfgTextByKey(cfg::kWelcomeName, m_pMain->m_szLanguage);
    if (!welcome.empty()) SetDlgItemText(IDC_TITLE, welcome.c_str());

    // The neighbour table serves the MAC look-up of the network search; without it the MAC comes
    // from the printer's reply.
    m_hIpHlp = LoadLibraryW(u"iphlpapi.dll");
    if (!m_hIpHlp) {
        OutputDebugStringA("LoadLibrary(iphlpapi.dll) = NULL");
    } else {
        // The functions are looked up by name at run time. One that is absent leaves its pointer
        // null and a line in the debug output, and the page carries on.
        m_neighbours.getIpNetTable2 = reinterpret_cast<decltype(m_neighbours.getIpNetTable2)>(GetProcAddress(m_hIpHlp, "GetIpNetTable2"));
        if (!m_neighbours.getIpNetTable2) OutputDebugStringA("GetProcAddress(g_hIpNetTabledll, GetIpNetTable2) = NULL");
        m_neighbours.getIpNetTable = reinterpret_cast<decltype(m_neighbours.getIpNetTable)>(GetProcAddress(m_hIpHlp, "GetIpNetTable"));
        if (!m_neighbours.getIpNetTable) OutputDebugStringA("GetProcAddress(g_hIpNetTabledll, GetIpNetTable) = NULL");
        m_neighbours.freeMibTable = reinterpret_cast<decltype(m_neighbours.freeMibTable)>(GetProcAddress(m_hIpHlp, "FreeMibTable"));
        if (!m_neighbours.freeMibTable) OutputDebugStringA("GetProcAddress(g_hIpNetTabledll, FreeMibTable) = NULL");
    }

    ::SendDlgItemMessageW(m_hWnd, IDC_TICK, BM_SETCHECK, BST_UNCHECKED, 0);
    WCHAR guide[260] = {};
    // The guide link and the play icon appear only if a manual file was found.
    const int guideShown = m_pMain->FindManualFile(guide) ? SW_SHOW : SW_HIDE;
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_USER_GUIDE), guideShown);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PLAY_ICON), guideShown);

    useBitmaps();
    if (m_pictures[0].Load(MAKEINTRESOURCEW(12043), u"JPG")) m_pictures[0].Draw();
    // Pictures 5 and 6 share one image, as do 1 and 2.
    for (int i : {5, 6})
        if (m_pictures[i].Load(MAKEINTRESOURCEW(12061), u"JPG")) m_pictures[i].Draw();
    for (int i : {1, 2})
        if (m_pictures[i].Load(MAKEINTRESOURCEW(12060), u"JPG")) m_pictures[i].Draw();
    if (m_pictures[3].Load(MAKEINTRESOURCEW(12065), u"JPG")) m_pictures[3].Draw();
    if (m_pictures[4].Load(MAKEINTRESOURCEW(IDR_PLAY_SMALL), u"JPG")) {
        m_pictures[4].Draw();
        OutputDebugStringA("Load play_small jpeg success.");
    } else {
        OutputDebugStringA("Load play_small jpeg fail.");
    }
    // Loaded before the buttons enter the Searching state below, since SetButtonState shows and
    // draws these animations.
    for (auto& animation : m_searching) animation.Load(MAKEINTRESOURCEW(IDR_SEARCHING), u"GIF");
    useLanguage();
    for (int id : {IDC_PICTURES[5], IDC_PICTURES[6], IDC_CHOOSE_TEXT, IDC_TITLE}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);

    for (int i = 0; i < 3; ++i) {
        setStatePicture(i, false);
        SetButtonState(IDC_BUTTONS[i], OneKeyButtonState::Searching);
        // Needed once, not per button: it gives the network flags their first values, which the
        // help and Wi-Fi handlers read later.
        if (i == 0) CheckPcNetState();
    }

    // The tooltips: three buttons, the state pictures and the play icon.
    const bool rightToLeft = isRightToLeftLanguage(m_pMain->m_szLanguage);
    m_tipTexts[0] = loadResText(IDS_USB_TIP);
    m_tipTexts[1] = wifiRule(IDS_WIRED_TIP);
    m_tipTexts[2] = wifiRule(IDS_WIFI_TIP);
    for (auto& tip : m_tips) {
        tip = std::make_unique<CToolTipCtrl>();
        tip->Create(this);
        // Right-to-left languages need the mirrored layout on each tooltip window as well.
        if (rightToLeft) tip->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    }
    for (int i = 0; i < 3; ++i) m_tips[i]->AddTool(&m_buttons[i], m_tipTexts[i].c_str());
    // Setting a maximum width also makes a tooltip honour line breaks; the USB tip puts each
    // printer on its own line.
    m_tips[kTipUsb]->SetMaxTipWidth(800);
    const std::u16string pictureTip = loadResText(IDS_PICTURE_TIP);
    for (auto& picture : m_statePictures) m_tips[kTipPictures]->AddTool(&picture, pictureTip.c_str());
    // Keeps the tip on screen for up to 8 seconds.
    m_tips[kTipPictures]->SetDelayTime(TTDT_AUTOPOP, 8000);
    const std::u16string playTip = loadResText(IDS_PLAY_TIP);
    m_tips[kTipPlay]->AddTool(&m_playIcon, playTip.c_str());
    m_tips[kTipPlay]->SetMaxTipWidth(500);
    m_tips[kTipPlay]->SetDelayTime(TTDT_AUTOPOP, 8000);
    for (auto& tip : m_tips) tip->Activate(TRUE);

    const std::u16string_view language = m_pMain->m_szLanguage;
    const bool chinese = language == u"Simplified_Chinese" || language == u"Traditional_Chinese";
    auto setFont = [&](int id, DialogFont which) {
        // If the font could not be obtained, the control keeps the one from the dialog template.
        if (HFONT font = GetDialogFont(which)) ::SendDlgItemMessageW(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    };
    setFont(IDC_TITLE, chinese ? DialogFont::ChineseLargeBold : DialogFont::LargeBold);
    setFont(IDC_HELP_HINT, DialogFont::LargeBold);
    for (int id : IDC_LABELS) setFont(id, DialogFont::SmallBold);
    return TRUE;
}

BOOL CDlg_InstallOneKey::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_MOUSEMOVE) {
        // The tooltips see the mouse through these relayed messages. Tips not yet created are
        // skipped, as messages can arrive before OnInitDialog has finished.
        for (auto& tip : m_tips)
            if (tip && tip->m_hWnd) tip->RelayEvent(msg);
        // Mouse moves go straight to CDialog and bypass the handling in CSetupPage, which gets all
        // other messages.
        return CDialog::PreTranslateMessage(msg);
    }
    return CSetupPage::PreTranslateMessage(msg);
}

HBRUSH CDlg_InstallOneKey::OnCtlColor(CDC*, CWnd*, UINT) { return whiteBrush(); }

void CDlg_InstallOneKey::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show) {
        // Closes tips that are open, so none is left floating over the page that follows.
        for (int i : {kTipUsb, kTipWired, kTipWifi, kTipPictures})
            if (m_tips[i] && m_tips[i]->m_hWnd) m_tips[i]->Pop();
        return;
    }
    // The flag marks a USB search under way. It is set here and cleared by OnUsbSearchDone, so
    // showing the page again meanwhile does not start a second one.
    if (!m_pMain->m_bUsbRechecked) {
        m_pMain->m_bUsbRechecked = 1;
        CreateSearchUSBThread();
    }
    if (!m_pMain->m_bMonitorRunning) {
        m_pMain->m_bMonitorRunning = 1;
        // The stop event is reset before the thread is created; a signal left from an earlier stop
        // would otherwise still be set when the new search begins.
        if (m_pMain->m_hStopEvent) ResetEvent(m_pMain->m_hStopEvent);
        CreateSearchNetThread();
    }
}

void CDlg_InstallOneKey::setStatePicture(int method, bool found)
{
    const bool bitmaps = m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes;
    if (bitmaps) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    // The previous picture is released first, as the same control switches between found and not
    // found many times.
    m_statePictures[method].UnLoad();
    if (m_statePictures[method].Load(MAKEINTRESOURCEW(found ? IDR_FOUND[method] : IDR_NOT_FOUND[method]), u"JPG"))
        m_statePictures[method].Draw();
    if (bitmaps && m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
}

// Puts one button into a state: it records the state, then changes skin, caption and animation to
// match. An id that is not one of the three buttons is ignored.
void CDlg_InstallOneKey::SetButtonState(int button, OneKeyButtonState state)
{
    const int method = methodOf(button);
    if (method < 0) return;
    m_states[method] = state;
    CxSkinButton& control = m_buttons[method];
    const bool bitmaps = m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes;
    if (bitmaps) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    if (state == OneKeyButtonState::Found) {
        const std::u16string_view language = m_pMain->m_szLanguage;
        // The Found skin exists in a Chinese and a general version; the other two states share one
        // skin for all languages.
        if (language == u"Simplified_Chinese" || language == u"Traditional_Chinese")
            control.SetSkin(12031, 12032, 12032, 12031);
        else
            control.SetSkin(12074, 12075, 12075, 12074);
    } else {
        control.SetSkin(IDB_CONNECT_SKIN, 0, 0, IDB_CONNECT_SKIN);
    }
    // Moved back before the caption is loaded, so the text is not looked up with the bitmap module
    // set.
    if (bitmaps && m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    const UINT caption = state == OneKeyButtonState::Searching ? IDS_SEARCHING
                         : state == OneKeyButtonState::Found   ? IDS_FOUND
                                                               : IDS_NOT_CONNECTED;
    control.SetWindowText(loadResText(caption).c_str());
    CPictureEx& animation = m_searching[method];
    if (state == OneKeyButtonState::Searching) {
        animation.ShowWindow(SW_SHOW);
        animation.Draw();
    } else {
        // Stopped before it is hidden, so it does not keep running unseen.
        animation.StopAnimation();
        animation.ShowWindow(SW_HIDE);
    }
    control.Invalidate();
}

OneKeyButtonState CDlg_InstallOneKey::buttonState(int button) const
{
    const int method = methodOf(button);
    // An unknown id is reported as Searching, the same state the buttons start in.
    return method < 0 ? OneKeyButtonState::Searching : m_states[method];
}

const std::u16string& CDlg_InstallOneKey::buttonTip(int button) const
{
    // The method returns a reference, so the empty text for an unknown id must outlive the call; a
    // local string would not.
    static const std::u16string none;
    const int method = methodOf(button);
    return method < 0 ? none : m_tipTexts[method];
}

namespace {

std::u16string oneNetPrinterTip(const NetPrinterInfo& record)
{
    return record.model + u"(" + record.address + u")\r\n" + loadResText(IDS_NOT_EXPECTED);
}

}  // namespace

// Sets the USB button from m_usbPrinters. Text and state are worked out under the lock, and the
// controls are changed after it is released, so the search threads are not held up by drawing.
void CDlg_InstallOneKey::UpdateUsbButton()
{
    std::u16string text;
    OneKeyButtonState state;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::UpdateUsbButton");
        for (const auto& printer : m_pMain->m_usbPrinters) {
            // The break goes between entries, not after the last: models A and B give "A(USB)", a
            // line break and "B(USB)".
            if (!text.empty()) text += u"\r\n";
            text += printer.model + u"(USB)";
        }
        text = text.substr(0, kUsbTipChars);
        state = m_pMain->m_usbPrinters.empty() ? OneKeyButtonState::NotConnected : OneKeyButtonState::Found;
    }
    // With no printers the text is still empty here and is replaced by the hint on how to connect
    // one.
    if (state == OneKeyButtonState::NotConnected) text = loadResText(IDS_USB_TIP);
    m_tipTexts[0] = text;
    if (m_tips[kTipUsb]) m_tips[kTipUsb]->UpdateTipText(m_tipTexts[0].c_str(), &m_buttons[0]);
    SetButtonState(IDC_BUTTONS[0], state);
    setStatePicture(0, state == OneKeyButtonState::Found);
}

// Sets the wired button from the number of wired printers: none gives the hint and NotConnected,
// one gives its model and address, more give the general text for several.
void CDlg_InstallOneKey::UpdateNetButton()
{
    std::u16string text;
    OneKeyButtonState state = OneKeyButtonState::Found;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::UpdateNetButton");
        const auto& wired = m_pMain->m_NetIPInfo;
        if (wired.size() == 1) {
            text = oneNetPrinterTip(wired.front());
        } else if (wired.size() > 1) {
            text = loadResText(IDS_SEVERAL);
        } else {
            text = wifiRule(IDS_WIRED_TIP);
            state = OneKeyButtonState::NotConnected;
        }
    }
    m_tipTexts[1] = text;
    if (m_tips[kTipWired]) m_tips[kTipWired]->UpdateTipText(m_tipTexts[1].c_str(), &m_buttons[1]);
    SetButtonState(IDC_BUTTONS[1], state);
    setStatePicture(1, state == OneKeyButtonState::Found);
}

void CDlg_InstallOneKey::UpdateWifiButton()
{
    // Called before the lock is taken, so the counts below are read after it has run.
    ClearRepeatPrinterUsb();
    std::u16string text;
    OneKeyButtonState state = OneKeyButtonState::Found;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::UpdateWifiButton");
        const size_t wireless = m_pMain->m_WifiIPInfo.size();
        const size_t usb = m_pMain->usbPrintWifi_Vec.size();
        OutputDebugStringA(ps::format("WifiIPInfo size is %d, usbPrintWifi_Vec size is %d.", static_cast<int>(wireless), static_cast<int>(usb)).c_str());
        // The two lists are counted together, as both kinds are offered under the one button. A
        // single entry from the USB list shows its model with the Wi-Fi suffix; a single network
        // printer shows its address.
        if (wireless + usb == 1 && usb == 1) {
            text = m_pMain->usbPrintWifi_Vec.front().model + wifiRule(IDS_WIFI_SUFFIX) + loadResText(IDS_NOT_EXPECTED);
        } else if (wireless + usb == 1) {
            text = oneNetPrinterTip(m_pMain->m_WifiIPInfo.front());
        } else if (wireless + usb > 1) {
            text = loadResText(IDS_SEVERAL);
        } else {
            text = wifiRule(IDS_WIFI_TIP);
            // Finding nothing is a result only after the first full pass; until then the button
            // keeps searching.
            state = m_bFirstPassDone ? OneKeyButtonState::NotConnected : OneKeyButtonState::Searching;
        }
    }
    m_tipTexts[2] = text;
    if (m_tips[kTipWifi]) m_tips[kTipWifi]->UpdateTipText(m_tipTexts[2].c_str(), &m_buttons[2]);
    SetButtonState(IDC_BUTTONS[2], state);
    setStatePicture(2, state == OneKeyButtonState::Found);
}

// Closes the help animation once a printer it was waiting for turns up. The wait flags come from
// NoteHelpWaits, so a list that already had entries when the help opened does not close it. The
// lock is released before the dialog is touched.
void CDlg_InstallOneKey::closeHelpWhenFilled()
{
    if (!m_pMain->IsGifHelpOpen()) return;
    bool filled = false;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::closeHelpWhenFilled");
        filled = (m_bHelpWaitsWired && !m_pMain->m_NetIPInfo.empty()) || (m_bHelpWaitsWifi && !m_pMain->m_WifiIPInfo.empty());
    }
    if (filled) m_pMain->CloseGifHelp();
}

LRESULT CDlg_InstallOneKey::OnUsbSearchDone(WPARAM wParam, LPARAM)
{
    OutputDebugStringA("------Handle Search USB Result-----");
    if (wParam == 0) {
        UpdateUsbButton();
        // The Wi-Fi button depends on USB printers too, so it is brought up to date along with the
        // USB button.
        UpdateWifiButton();
        m_pMain->m_bUsbRechecked = 0;
        m_pMain->RefreshSelectPrinterLists();
        if (m_bHelpWaitsUsb && m_pMain->IsGifHelpOpen()) {
            bool filled = false;
            {
                wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::OnUsbSearchDone");
                filled = !m_pMain->m_usbPrinters.empty();
            }
            if (filled) m_pMain->CloseGifHelp();
        }
    }
    // Done for any result. Closing the handle does not stop the thread; it just lets the page
    // create the next one.
    if (m_hUsbThread) {
        CloseHandle(m_hUsbThread);
        OutputDebugStringA("CDlg_InstallOneKey::Close Search_USB_Thread.");
        m_hUsbThread = nullptr;
    }
    return 0;
}

LRESULT CDlg_InstallOneKey::OnNetSearchDone(WPARAM wParam, LPARAM)
{
    auto printAddresses = [this](const char* heading, const std::vector<NetPrinterInfo>& list) {
        // The lists are passed by reference and read here, so the lock covers the whole loop.
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::OnNetSearchDone");
        OutputDebugStringA(heading);
        for (const auto& record : list) OutputDebugStringW(record.address.c_str());
    };
    switch (wParam) {
    case kWiredListChanged:
        printAddresses("Print Current m_NetIPInfo:", m_pMain->m_NetIPInfo);
        // The button is updated first, then any open selection lists, and at the end the help
        // animation is closed if its wait is over.
        UpdateNetButton();
        m_pMain->RefreshSelectPrinterLists();
        closeHelpWhenFilled();
        break;
    case kWirelessListChanged:
        printAddresses("Print Current m_WifiIPInfo:", m_pMain->m_WifiIPInfo);
        UpdateWifiButton();
        m_pMain->RefreshSelectPrinterLists();
        closeHelpWhenFilled();
        break;
    case kSearchPassEnded:
        // The threads are joined only once the monitor has been stopped. While it runs, the end of
        // a pass is routine and the handles stay open for the passes to come.
        if (!m_pMain->m_bMonitorRunning && m_hNetThread) {
            WaitForSingleObject(m_hNetThread, INFINITE);
            CloseHandle(m_hNetThread);
            OutputDebugStringA("CDlg_InstallOneKey::Close Search_Net_Printer_Thread.");
            m_hNetThread = nullptr;
            if (m_hMonitorThread) {
                WaitForSingleObject(m_hMonitorThread, INFINITE);
                CloseHandle(m_hMonitorThread);
                m_hMonitorThread = nullptr;
            }
        }
        closeHelpWhenFilled();
        // Has to be set before UpdateWifiButton, which reads it to tell an empty result from a
        // search still going on.
        m_bFirstPassDone = 1;
        // The Wi-Fi button leaves its searching state as soon as the first pass has ended.
        UpdateWifiButton();
        if (m_bWifiClickPending) {
            // Cleared first, so a click made during the first pass is replayed once.
            m_bWifiClickPending = 0;
            OutputDebugStringA("Close Wait Dialog and Send Push Wifi Button Message.");
            if (CDialog* wait = m_pMain->page(CDlg_MainManage::kShowWait); wait && wait->m_hWnd) wait->EndDialog(0);
            // Repeats the user's click as a posted message. OnBnClickedButtonWifi then runs again,
            // this time with the first pass finished, and goes on instead of waiting.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTONS[2], BN_CLICKED), reinterpret_cast<LPARAM>(m_buttons[2].m_hWnd));
        }
        break;
    default: break;
    }
    return 0;
}

void CDlg_InstallOneKey::OnBnClickedButtonUsb()
{
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::OnBnClickedButtonUsb");
        m_pMain->m_bWifiToolUsed = 0;
        if (m_pMain->m_usbPrinters.empty()) return;
        // All connected USB printers are taken over for the install, while the model and port come
        // from the first one.
        m_pMain->m_usbInstallPrinters = m_pMain->m_usbPrinters;
        copyText(m_pMain->m_szModel, m_pMain->m_usbPrinters.front().model);
        // The queue goes on the printer's own port (the engine takes USB001 otherwise).
        copyText(m_pMain->m_szPort, m_pMain->m_usbPrinters.front().port);
    }
    // The check may ask the user: the threads keep filing meanwhile.
    if (!m_pMain->PreInstallChecks()) return;
    m_pMain->StopMonitor();
    m_pMain->m_bUsbInstall = 1;
    m_pMain->m_nInstallMethod = 1;
    hidePage();
    m_pMain->m_nCurPage = 6;
    m_pMain->ShowPage(6);
}

void CDlg_InstallOneKey::OnBnClickedButtonNet()
{
    // Holds a copy, because the list may change as soon as the lock is released.
    std::optional<NetPrinterInfo> single;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::OnBnClickedButtonNet");
        m_pMain->m_bWifiToolUsed = 0;
        const auto& wired = m_pMain->m_NetIPInfo;
        if (wired.empty()) return;
        m_pMain->m_nInstallMethod = 2;
        if (wired.size() == 1) {
            single = wired.front();
        } else {
            // With several printers the first one's key stands in as the model until the user has
            // chosen on the next page.
            copyText(m_pMain->m_szModel, wired.front().modelKey);
        }
    }
    // The pages shown next read the lists themselves: the lock is given back first.
    if (single) {
        InstallNetPrinter(*single);
        return;
    }
    hidePage();
    m_pMain->ShowSelectPrinterPage(1);
}

// Chooses the way forward from what was found: several printers lead to the selection page, a
// network printer is installed directly, and a USB printer is first given Wi-Fi settings. The
// counts and the single candidate are copied under the lock, and everything after works on those
// copies.
void CDlg_InstallOneKey::OnBnClickedButtonWifi()
{
    std::optional<NetPrinterInfo> wirelessPrinter;
    std::optional<UsbPrinterInfo> usbPrinter;
    size_t total = 0;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::OnBnClickedButtonWifi");
        m_pMain->m_bWifiToolUsed = 0;
        const size_t wireless = m_pMain->m_WifiIPInfo.size();
        const size_t usb = m_pMain->usbPrintWifi_Vec.size();
        total = wireless + usb;
        if (total == 1 && wireless == 1) wirelessPrinter = m_pMain->m_WifiIPInfo.front();
        if (total == 1 && usb == 1) usbPrinter = m_pMain->usbPrintWifi_Vec.front();
    }
    if (total == 0) {
        // A replayed click can arrive while the page is hidden, because the first click hid it for
        // the wait page; with nothing to install it is shown again.
        if (!IsWindowVisible()) ShowWindow(SW_SHOW);
        return;
    }
    m_pMain->m_nInstallMethod = 4;
    if (total > 1) {
        hidePage();
        m_pMain->ShowSelectPrinterPage(2);
        return;
    }
    if (wirelessPrinter) {
        // Replaces the 4 set above: a printer already on the network is installed as in the wired
        // case.
        m_pMain->m_nInstallMethod = 2;
        InstallNetPrinter(*wirelessPrinter);
        return;
    }
    // From here the total is 1 and it is not a network printer, so usbPrinter holds a value.
    std::u16string ssid;
    float frequency = 0;
    VazuRudadov::CurrentConnect(ssid, frequency);
    if (!m_bFirstPassDone) {
        hidePage();
        // Remembers the click until the first pass ends; OnNetSearchDone then closes the wait page
        // and posts the click again.
        m_bWifiClickPending = 1;
        m_pMain->ShowWaitPage();
        return;
    }
    // If the PC is on Wi-Fi, its network name is taken and page 3 follows. Otherwise the user
    // enters the network on the input page.
    if (m_bPcOnWifi) {
        m_pMain->StopMonitor();
        m_pMain->m_strWifiSsid = ssid;
        m_pMain->m_nWifiSource = 1;
        m_pMain->m_wifiConfigPrinters = {*usbPrinter};
        hidePage();
        copyText(m_pMain->m_szModel, usbPrinter->model);
        m_pMain->m_nCurPage = 3;
        m_pMain->ShowPage(3);
        return;
    }
    m_pMain->m_wifiConfigPrinters = {*usbPrinter};
    hidePage();
    m_pMain->ShowWifiInputPage();
}

void CDlg_InstallOneKey::InstallNetPrinter(const NetPrinterInfo& record)
{
    std::u16string mode = cfgText(cfg::kNetType);
    // The setting for this model wins over the general mode, as in the search for manual installs;
    // mode "1" leads to a port name further down.
    const std::u16string perModel = cfgTextByKey(cfg::kNetPrinter, record.modelKey);
    if (!perModel.empty()) mode = perModel.substr(0, 130);
    NetInstallTarget target;
    target.queueName = record.model;
    // The printer is reached by its address if the configuration says "1", and by its name
    // otherwise.
    target.address = cfgText(cfg::kDefaultNetInstallType) == u"1" ? record.address : record.printerName;
    target.modelKey = record.modelKey;
    if (mode == u"1") target.portName = MakeUniquePortName(u"PNET");
    // Each decision installs what was chosen then: an earlier, refused choice is not kept.
    m_pMain->m_netInstallTargets = {target};
    copyText(m_pMain->m_szModel, record.modelKey);
    // If the checks fail, the page stays visible and the monitor keeps running, so the user can
    // try again.
    if (!m_pMain->PreInstallChecks()) return;
    m_pMain->StopMonitor();
    hidePage();
    m_pMain->m_nCurPage = 6;
    m_pMain->ShowPage(6);
}

// Records which lists are empty at this moment. Only those can later close the help animation by
// filling up.
void CDlg_InstallOneKey::NoteHelpWaits()
{
    wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::NoteHelpWaits");
    m_bHelpWaitsWired = m_pMain->m_NetIPInfo.empty();
    m_bHelpWaitsWifi = m_pMain->m_WifiIPInfo.empty();
    m_bHelpWaitsUsb = m_pMain->m_usbPrinters.empty();
}

void CDlg_InstallOneKey::OnPlayHelp(int method)
{
    // Must run before the animation opens, as the search handlers compare against the flags it
    // sets.
    NoteHelpWaits();
    switch (method) {
    case 0: m_pMain->ShowGifHelp(IDR_HELP_USB, 0); break;
    case 1: m_pMain->ShowGifHelp(m_bPcOnWifi ? IDR_HELP_WIRED_WIFI : IDR_HELP_WIRED, 1); break;
    // A PC on Wi-Fi, or with no network at all, gets the first animation; one with a live network
    // that is not Wi-Fi gets the second.
    default: m_pMain->ShowGifHelp(m_bPcOnWifi || !m_bPcNetAlive ? IDR_HELP_WIFI_AWAY : IDR_HELP_WIFI, 2); break;
    }
}

void CDlg_InstallOneKey::OnMoreMethods(NMHDR*, LRESULT*)
{
    hidePage();
    m_pMain->OpenManualInstall();
}

void CDlg_InstallOneKey::OnUserGuide(NMHDR*, LRESULT*) { m_pMain->OpenUserGuide(); }

void CDlg_InstallOneKey::OnLicence(NMHDR*, LRESULT*)
{
    hidePage();
    m_pMain->ShowAgreementPage();
}
