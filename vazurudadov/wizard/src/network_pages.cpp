/*
 * Finds network printers and turns the user's pick into install targets. The search page starts a
 * worker thread when shown, animates a progress bar, and moves to the result page once the worker
 * posts its message. The result page splits the found printers into wired and wireless lists,
 * shows the list that fits the earlier choice, or accepts a typed address. Its Next button stays
 * tied to a ticked row or a valid address. Going on fills m_netInstallTargets in the main dialog
 * and opens the install page. The printer lists are shared with other threads, so they are read
 * under the "PrinterList" mutex.
 */
#include "wizard/network_pages.h"

#include <algorithm>
#include <regex>

#include "base/debug.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "setup/net_address.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/fresh_dialog.h"
#include "wizard/main_manage.h"
#include "wizard/method_pages.h"
#include "wizard/setup_skins.h"
#include "wizard/strings.h"

using namespace ps::setup;

namespace {

constexpr UINT IDD_SEARCH_NET = 131;
constexpr UINT IDD_NET_PRINT_INFO = 132;
constexpr int IDC_PROGRESS = 1017;
constexpr int IDC_SEARCH_TEXT = 1018;
constexpr UINT_PTR kProgressTimer = 1;
constexpr int IDC_LIST_RADIO = 1029;
constexpr int IDC_TYPED_RADIO = 1030;
constexpr int IDC_LIST = 1026;
constexpr int IDC_HOST_NAME = 1053;
constexpr int IDC_TYPED = 1054;
constexpr int IDC_REFRESH = 1022;
constexpr int IDC_NEXT = 1020;
constexpr int IDC_BACK = 1019;
constexpr int IDC_EXIT = 1021;
constexpr UINT kStaticColour = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;

// A setting for the model wins over the general one, cut to 130 characters; with no such setting
// the general value stands. OnNext creates port names when the result is "1".
std::u16string discoveryMode(std::u16string_view model)
{
    std::u16string mode = cfgText(cfg::kNetType);
    const std::u16string perModel = cfgTextByKey(cfg::kNetPrinter, model);
    if (!perModel.empty()) mode = perModel.substr(0, 130);
    return mode;
}

}  // namespace

namespace wizard {

// Accepts an IPv4 address, a host name of 1 to 15 letters, digits or dashes, or whatever
// IsIPv6AddressText takes; empty text is refused. In the IPv4 pattern the first part runs from 1
// to 255, the others from 0 to 255, and leading zeros do not match.
bool IsTypedAddressValid(std::u16string_view text)
{
    if (text.empty()) return false;
    const std::string bytes = ps::to_utf8(text);
    // The static patterns are built on the first call and reused, which matters because the check
    // runs on every edit of the address field.
    static const std::regex digits("^[0-9]{1,15}$");
    static const std::regex ipv4("^([1-9]|[1-9]\\d|1\\d{2}|2[0-4]\\d|25[0-5])(\\.(\\d|[1-9]\\d|1\\d{2}|2[0-4]\\d|25[0-5])){3}$");
    static const std::regex hostName("^[a-zA-Z0-9-]{1}([a-zA-Z0-9-]){0,14}$");
    // The two refusals must come before the patterns that accept: "12345" would otherwise pass as
    // a host name, and the broadcast address would pass as IPv4.
    if (std::regex_match(bytes, digits)) return false;
    if (bytes == "255.255.255.255") return false;
    if (std::regex_match(bytes, ipv4)) return true;
    if (std::regex_match(bytes, hostName)) return true;
    return IsIPv6AddressText(text);
}

}  // namespace wizard

CDlg_SearchNetPrint::CDlg_SearchNetPrint(CDlg_MainManage* main) : CSetupPage(IDD_SEARCH_NET, main) {}

const afx::MessageMap* CDlg_SearchNetPrint::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_TIMER, &CDlg_SearchNetPrint::OnTimer>(),
        afx::OnMessage<&CDlg_SearchNetPrint::OnSearchDone>(WM_INSTALL_NOTIFY),
        afx::On<WM_SHOWWINDOW, &CDlg_SearchNetPrint::OnShowWindow>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_SearchNetPrint::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_SearchNetPrint::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_SEARCH_TEXT, m_text);
}

BOOL CDlg_SearchNetPrint::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    if (m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    SetDlgItemText(IDC_SEARCH_TEXT, loadResText(186).c_str());
    // Ticks once a second from the moment the dialog exists; OnTimer moves the bar on each tick.
    m_nTimer = SetTimer(kProgressTimer, 1000, nullptr);
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    return TRUE;
}

// The bar shows that work goes on, not how much is done. Starting from 0, the positions are 10, 20
// and so on up to 100, then 110 % 110 = 0; a modulus of 100 would never show the full bar.
void CDlg_SearchNetPrint::OnTimer(UINT_PTR id)
{
    if (id != kProgressTimer) return;
    m_nCounter += 10;
    m_progress.SetPos(m_nCounter % 110);
}

// Each time the page is shown a new search starts. The thread receives the page itself, so the
// page and its window must outlive the search.
void CDlg_SearchNetPrint::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show) return;
    m_progress.SetPos(0);
    m_hThread = CreateThread(nullptr, 0, SearchThread, this, 0, nullptr);
}

// Runs away from the window's thread so the bar keeps moving. It pauses for six seconds, searches,
// and then reports by posting. Sending the message instead would deadlock, since OnSearchDone
// waits for this very thread to end.
DWORD CDlg_SearchNetPrint::SearchThread(LPVOID parameter)
{
    auto* page = static_cast<CDlg_SearchNetPrint*>(parameter);
    Sleep(6000);
    page->m_pMain->SearchNetworkPrinters();
    ::PostMessageW(page->m_hWnd, WM_INSTALL_NOTIFY, 0, 0);
    return 0;
}

LRESULT CDlg_SearchNetPrint::OnSearchDone(WPARAM wParam, LPARAM)
{
    // Zero is the value SearchThread posts; any other is ignored.
    if (wParam != 0) return 0;
    if (m_hThread) {
        // Posting is the last thing the thread does, so this wait is short. Clearing the handle
        // keeps a second message from closing it again.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    hidePage();
    m_pMain->m_nCurPage = 5;
    m_pMain->ShowPage(5);
    return 0;
}

HBRUSH CDlg_SearchNetPrint::OnCtlColor(CDC*, CWnd*, UINT) { return whiteBrush(); }

CDlg_NetPrintInfo::CDlg_NetPrintInfo(CDlg_MainManage* main) : CSetupPage(IDD_NET_PRINT_INFO, main, wizard::kAddressPageKeys) {}

const afx::MessageMap* CDlg_NetPrintInfo::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CDlg_NetPrintInfo::OnChoiceChange>(IDC_LIST_RADIO),
        afx::OnCommand<&CDlg_NetPrintInfo::OnChoiceChange>(IDC_TYPED_RADIO),
        afx::OnControl<&CDlg_NetPrintInfo::OnTypedChange>(EN_CHANGE, IDC_TYPED),
        afx::OnCommand<&CDlg_NetPrintInfo::OnRefresh>(IDC_REFRESH),
        afx::OnCommand<&CDlg_NetPrintInfo::OnNext>(IDC_NEXT),
        afx::OnCommand<&CDlg_NetPrintInfo::OnBack>(IDC_BACK),
        afx::OnCommand<&CDlg_NetPrintInfo::OnExit>(IDC_EXIT),
        afx::OnNotify<&CDlg_NetPrintInfo::OnListDraw>(IDC_LIST, NM_CUSTOMDRAW),
        afx::On<WM_SHOWWINDOW, &CDlg_NetPrintInfo::OnShowWindow>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_NetPrintInfo::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_NetPrintInfo::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_REFRESH, m_refresh);
    DDX_Control(dx, IDC_NEXT, m_next);
    DDX_Control(dx, IDC_BACK, m_back);
    DDX_Control(dx, IDC_EXIT, m_exit);
    // 0 stands for picking from the list, 1 for a typed address.
    DDX_Radio(dx, IDC_LIST_RADIO, m_nChoice);
    DDX_Check(dx, IDC_HOST_NAME, m_nHostName);
}

BOOL CDlg_NetPrintInfo::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_refresh, &m_next, &m_back, &m_exit});
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_LIST_RADIO), 189}, {::GetDlgItem(m_hWnd, IDC_TYPED_RADIO), 190},
        {::GetDlgItem(m_hWnd, IDC_REFRESH), 191},    {::GetDlgItem(m_hWnd, IDC_BACK), 159},
        {::GetDlgItem(m_hWnd, IDC_NEXT), 158},       {::GetDlgItem(m_hWnd, IDC_EXIT), 160},
        {::GetDlgItem(m_hWnd, IDC_HOST_NAME), 246},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // The column order is relied on elsewhere: 0 holds the model, 1 the address and 2 the printer
    // name, and OnNext reads its target from column 1 or 2 by number.
    m_list.InsertColumn(0, loadResText(194).c_str(), LVCFMT_LEFT, 220);
    m_list.InsertColumn(1, loadResText(195).c_str(), LVCFMT_LEFT, 110);
    m_list.InsertColumn(2, loadResText(245).c_str(), LVCFMT_LEFT, 180);
    m_list.InitLinkList();
    // OnListDraw does nothing until this is set, so drawing during the set-up above does not touch
    // the Next button.
    m_bReady = TRUE;
    return TRUE;
}

void CDlg_NetPrintInfo::enableNext(bool enable) { ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NEXT), enable); }

int CDlg_NetPrintInfo::tickedRows()
{
    int ticked = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetCheck(i)) ++ticked;
    return ticked;
}

void CDlg_NetPrintInfo::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show) return;
    // Showing the page starts over with the list choice. The value has to reach the radio buttons
    // before OnChoiceChange, which reads it back from them.
    m_nChoice = 0;
    UpdateData(FALSE);
    FillList();
    OnChoiceChange();
    SetDlgItemText(IDC_TYPED, u"");
    m_bReady = TRUE;
}

// Rebuilds the wired and wireless lists from m_netPrinters, copies the one to show into m_shown,
// and fills the rows from that copy. The mutex is held for the splitting and copying but not for
// the slower work on the list control.
void CDlg_NetPrintInfo::FillList()
{
    CDlg_MainManage& main = *m_pMain;
    m_list.DeleteAllItems();
    // The name makes this the same mutex that CDlg_InstallOneKey holds as m_hListMutex; closing
    // the handle below gives up this reference alone.
    HANDLE listMutex = CreateMutexW(nullptr, FALSE, u"PrinterList");
    ps::debug::write("[]CDlg_NetPrintInfo::FillList: Waiting Mutex\n");
    WaitForSingleObject(listMutex, INFINITE);
    ps::debug::write("[]CDlg_NetPrintInfo::FillList: Get Mutex\n");
    main.m_NetIPInfo.clear();
    main.m_WifiIPInfo.clear();
    for (const auto& printer : main.m_netPrinters) {
        // The MAC address decides the kind: one that IsMakerMacAddress accepts goes to the wired
        // list, any other to the wireless list.
        if (IsMakerMacAddress(printer.mac)) {
            ps::debug::write("More installation methods-NET\n");
            main.m_NetIPInfo.push_back(printer);
        } else {
            ps::debug::write("More installation methods-WIFI\n");
            main.m_WifiIPInfo.push_back(printer);
        }
    }
    const CDlg_InstallForAll* more = main.installForAllPage();
    // Without the model page, or with any choice but 3 on it, the wired list is shown.
    const bool wireless = more && more->choice() == 3;
    ps::debug::write(wireless ? "enter into m_WifiIPInfo\n" : "enter into m_NetIPInfo\n");
    m_shown = wireless ? main.m_WifiIPInfo : main.m_NetIPInfo;
    const std::vector<NetPrinterInfo>& shown = m_shown;
    ReleaseMutex(listMutex);
    ps::debug::write("[]CDlg_NetPrintInfo::FillList: Release Mutex\n");
    CloseHandle(listMutex);

    for (size_t i = 0; i < shown.size(); ++i) {
        const int row = m_list.AddLinkItem(static_cast<int>(i), shown[i].model.c_str());
        // An IPv6 address gets an empty link; any other address gets an http link to the printer.
        // The row number returned by AddLinkItem places the remaining columns.
        const std::u16string link = IsIPv6AddressText(shown[i].address) ? u"" : u"http://" + shown[i].address;
        m_list.InsertLinkItem(link.c_str(), row, 1, shown[i].address.c_str());
        m_list.InsertLinkItem(u"", row, 2, shown[i].printerName.c_str());
    }
    // Chooses the starting value of the host name box from the first printer shown. Configuration
    // type "1" or an IPv6 address selects the address; otherwise a printer that has a name is
    // reached by it.
    HWND hostName = ::GetDlgItem(m_hWnd, IDC_HOST_NAME);
    if (shown.empty()) {
        m_nHostName = 0;
    } else if (shown.front().printerName.empty()) {
        ::ShowWindow(hostName, SW_HIDE);
    } else if (cfgText(u"/SERTUP_INFO/DefaultNetInstallType/Type") == u"1") {
        m_nHostName = 0;
    } else {
        m_nHostName = IsIPv6AddressText(shown.front().address) ? 0 : 1;
    }
    CheckDlgButton(IDC_HOST_NAME, m_nHostName ? BST_CHECKED : BST_UNCHECKED);
    if (!shown.empty()) {
        // The first row starts ticked, so Next can be enabled straight away.
        m_list.SetCheck(0, TRUE);
        enableNext(true);
    } else {
        enableNext(false);
    }
}

// Enables the controls of the chosen side, disables the other side, and works out Next again, as
// its condition differs: at least one ticked row, or a valid address.
void CDlg_NetPrintInfo::OnChoiceChange()
{
    UpdateData(TRUE);
    const bool list = m_nChoice == 0;
    for (int id : {IDC_HOST_NAME, IDC_REFRESH, IDC_LIST}) ::EnableWindow(::GetDlgItem(m_hWnd, id), list);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TYPED), !list);
    if (list) enableNext(tickedRows() > 0);
    else OnTypedChange();
}

void CDlg_NetPrintInfo::OnTypedChange()
{
    // Next is off while the text is checked and comes back if the address is valid. The limit of
    // 48 characters is set anew on each change.
    enableNext(false);
    ::SendDlgItemMessageW(m_hWnd, IDC_TYPED, EM_LIMITTEXT, 48, 0);
    enableNext(wizard::IsTypedAddressValid(GetDlgItemText(IDC_TYPED).str()));
}

void CDlg_NetPrintInfo::OnListDraw(NMHDR* header, LRESULT* result)
{
    if (!m_bReady) return;
    // Ticking a row makes it redraw, so the Next button is kept in step from here. This holds for
    // the list choice; a typed address is handled by OnTypedChange.
    if (m_nChoice == 0) enableNext(tickedRows() > 0);
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    // The list view goes down to rows, and from rows to cells, only when asked: without these two
    // replies the cell stage below would not be reached.
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        COLORREF colour = 0;
        HFONT font = nullptr;
        // A cell with its own look gets its colour and, if there is one, its font; CDRF_NEWFONT
        // tells the control that the font in the device context was changed.
        if (m_list.GetCellLook(static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem, &colour, &font)) {
            draw->clrText = colour;
            if (font) SelectObject(draw->nmcd.hdc, font);
            *result = CDRF_NEWFONT;
        }
        break;
    }
    default: *result = CDRF_DODEFAULT; break;
    }
}

void CDlg_NetPrintInfo::OnRefresh()
{
    m_list.DeleteAllItems();
    CDlg_Fresh fresh(m_pMain);
    // Modal, so FillList runs after the dialog has closed and shows what m_netPrinters holds by
    // then.
    fresh.DoModal();
    FillList();
    if (m_list.GetItemCount() == 0) {
        const std::u16string text = loadResText(247);
        const std::u16string caption = loadResText(IDS_CAPTION);
        ShowMessageBox(MB_OK, m_pMain->m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
    }
}

void CDlg_NetPrintInfo::OnNext()
{
    CDlg_MainManage& main = *m_pMain;
    UpdateData(TRUE);
    const std::u16string mode = discoveryMode(main.m_szModel);
    if (m_nChoice == 1) {
        main.m_netInstallTargets.clear();
        NetInstallTarget target;
        target.queueName = MakeUniquePrinterName(main.m_szModel, 0);
        target.address = GetDlgItemText(IDC_TYPED).str();
        // A port name is made up here in mode "1" alone; otherwise it stays empty.
        if (mode == u"1") target.portName = MakeUniquePortName(u"PNET");
        target.modelKey = main.m_szModel;
        main.m_netInstallTargets.push_back(std::move(target));
    } else {
        if (m_list.GetItemCount() == 0) {
            // With no rows there is nothing to install, so the page stays and Next is switched
            // off.
            enableNext(false);
            return;
        }
        // Only this choice is installed: whatever an earlier attempt left in the list goes.
        main.m_netInstallTargets.clear();
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (!m_list.GetCheck(i)) continue;
            NetInstallTarget target;
            target.queueName = m_list.GetItemText(i, 0).str();
            // Text after "Series" is dropped: in "ABC Series 2" the word starts at 4, so "ABC "
            // plus "Series" gives "ABC Series". A name without the word takes the key of the
            // matching entry in m_shown, whose order is that of the rows.
            const size_t series = target.queueName.find(u"Series");
            if (series != std::u16string::npos || static_cast<size_t>(i) >= m_shown.size())
                target.modelKey = target.queueName.substr(0, series) + u"Series";
            else
                target.modelKey = m_shown[static_cast<size_t>(i)].modelKey;  // a queue name without "Series"
            ps::debug::write("NetPrintInfo.printerModel\n" + ps::to_utf8(target.modelKey) + "\n");
            // The host name box picks the column: 2 for the printer name, 1 for the address.
            target.address = m_list.GetItemText(i, m_nHostName ? 2 : 1).str();
            if (mode == u"1") {
                const std::u16string first = MakeUniquePortName(u"PNET");
                if (i == 0) {
                    target.portName = first;
                } else {
                    // Later rows count on from the generated name so that several targets differ.
                    // If it is "PNET003", the base is 3 and row 2 gets 2 + 3 = 5, hence "PNET005".
                    // The last three characters must be digits, because std::stoi throws on text
                    // that is not a number.
                    const int base = first.size() >= 3 ? std::stoi(ps::to_utf8(first.substr(first.size() - 3))) : 0;
                    char number[16];
                    std::snprintf(number, sizeof number, "%.3d", i + base);
                    target.portName = u"PNET" + ps::to_utf16(number);
                }
            }
            main.m_netInstallTargets.push_back(std::move(target));
        }
    }
    hidePage();
    main.m_nCurPage = 6;
    main.ShowInstallPage();
}

void CDlg_NetPrintInfo::OnBack()
{
    hidePage();
    m_pMain->m_nCurPage = 1;
    m_pMain->ShowInstallForAllPage();
}

// Posted, not sent, so this handler returns before the main window begins to close.
void CDlg_NetPrintInfo::OnExit() { m_pMain->PostMessage(WM_CLOSE, 0, 0); }

HBRUSH CDlg_NetPrintInfo::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // A disabled edit box also asks for its colour as a static control. The address box is
    // disabled while the list is chosen, and leaving it out here keeps its greyed text.
    if (kind == kStaticColour && !(control && control->GetDlgCtrlID() == IDC_TYPED)) dc->SetTextColor(RGB(0, 0, 0));
    return whiteBrush();
}
