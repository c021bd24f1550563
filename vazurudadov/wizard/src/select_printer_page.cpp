// The select-printer page: its two lists, the choice between them, the merge of the one-key page's
// results, and the hand-over to the installation or to the Wi-Fi pages.
#include "wizard/select_printer_page.h"

#include <algorithm>
#include <cstdio>

#include "base/debug.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/net_address.h"
#include "setup/setup_cfg.h"
#include "setup/tcpip_ports.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/fresh_dialog.h"
#include "wizard/list_lock.h"
#include "wizard/main_manage.h"
#include "wizard/setup_skins.h"
#include "wizard/strings.h"
#include "wizard/wifi.h"

using namespace ps::setup;
using wizard::ListLock;

namespace {

constexpr UINT IDD_SELECT_PRINTER = 156;
constexpr int IDC_TITLE = 1068;
constexpr int IDC_NET_RADIO = 1108;
constexpr int IDC_WIFI_RADIO = 1109;
constexpr int IDC_NET_LIST = 1063;
constexpr int IDC_USB_LIST = 1052;
constexpr int IDC_HOST_NAME = 1081;
constexpr int IDC_HOST_NAME_PICTURE = 1097;
constexpr int IDC_PICTURE = 1096;
constexpr int IDC_HINT = 1111;
constexpr int IDC_REFRESH = 1093;
constexpr UINT kHostNameTip = 335;
constexpr UINT kWiredCaption = 347;
constexpr UINT kWirelessCaption = 348;
// The offset from the first of the control-colour messages gives the kind number that OnCtlColor
// receives: 0x0138 - 0x0132 = 6 for static controls.
constexpr UINT kStaticColour = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;
// A list view keeps the state image index in bits 12 to 15 of the item state. With check boxes,
// index 1 is an empty box (0x1000) and index 2 a ticked one (0x2000).
constexpr UINT kTicked = 0x2000;  // the state image of a ticked row
constexpr UINT kStateImageMask = 0xF000;

// Decides the default of the host name box: when this is true the box starts unticked and the
// printers are installed by address.
bool installByAddress() { return cfgText(u"/SERTUP_INFO/DefaultNetInstallType/Type") == u"1"; }

// The printer-type rule: the "1700" printers' texts write "Wi-Fi" as "WiFi".
std::u16string wifiWrittenWiFi(std::u16string text)
{
    // The search resumes at at + 4 because the replacement is four characters long, one shorter
    // than what it replaces. A match at 3 is rewritten in 3 to 6 and the next search starts at 7,
    // so no later match is skipped.
    for (size_t at = text.find(u"Wi-Fi"); at != std::u16string::npos; at = text.find(u"Wi-Fi", at + 4)) text.replace(at, 5, u"WiFi");
    return text;
}

bool chineseUi(std::u16string_view language) { return language == u"Simplified_Chinese" || language == u"Traditional_Chinese"; }

}  // namespace

CDlg_SelectPrinter::CDlg_SelectPrinter(CDlg_MainManage* main) : CSetupPage(IDD_SELECT_PRINTER, main)
{
    // The mutex is created by name, so another CreateMutexW for "PrinterList" in the same session
    // gets the same lock. It is created unowned; copyNetList and copyUsbList take it while they
    // copy the main window's lists.
    m_hPrinterListMutex = CreateMutexW(nullptr, FALSE, u"PrinterList");
}

CDlg_SelectPrinter::~CDlg_SelectPrinter()
{
    // This one is created in OnInitDialog, not in the constructor, so a page whose window was
    // never made has none to close.
    if (m_hSelectListMutex) CloseHandle(m_hSelectListMutex);
    if (m_hPrinterListMutex) CloseHandle(m_hPrinterListMutex);
}

const afx::MessageMap* CDlg_SelectPrinter::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SHOWWINDOW, &CDlg_SelectPrinter::OnShowWindow>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_SelectPrinter::OnCtlColor>(),
        afx::OnNotify<&CDlg_SelectPrinter::OnListCustomDraw>(IDC_NET_LIST, NM_CUSTOMDRAW),
        afx::OnNotify<&CDlg_SelectPrinter::OnListCustomDraw>(IDC_USB_LIST, NM_CUSTOMDRAW),
        afx::OnNotify<&CDlg_SelectPrinter::OnUsbItemChanged>(IDC_USB_LIST, LVN_ITEMCHANGED),
        afx::OnCommand<&CDlg_SelectPrinter::UpdateChoiceState>(IDC_NET_RADIO),
        afx::OnCommand<&CDlg_SelectPrinter::UpdateChoiceState>(IDC_WIFI_RADIO),
        afx::OnCommand<&CDlg_SelectPrinter::OnBnClickedButtonSelRefresh>(IDC_REFRESH),
        afx::OnCommand<&CDlg_SelectPrinter::OnBack>(IDCANCEL),
    };
    // Messages without an entry here go on to the map of CSetupPage.
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_SelectPrinter::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TITLE, m_title);
    DDX_Control(dx, IDC_NET_LIST, m_netList);
    DDX_Control(dx, IDC_USB_LIST, m_usbList);
    DDX_Control(dx, IDC_HOST_NAME_PICTURE, m_hostNamePicture);
    DDX_Control(dx, IDC_PICTURE, m_picture);
    DDX_Control(dx, IDC_REFRESH, m_refresh);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_back);
    // The radio group starts at the Wi-Fi button, so m_nChoice is 0 for giving a USB printer the
    // Wi-Fi and 1 for installing network printers. The rest of the page relies on this order, so
    // the buttons must keep it in the dialog template.
    DDX_Radio(dx, IDC_WIFI_RADIO, m_nChoice);
}

BOOL CDlg_SelectPrinter::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    // This lock serialises the insertion of network rows in InsertIpPrinter. It is separate from
    // the lock on the main window's lists.
    m_hSelectListMutex = CreateMutexW(nullptr, FALSE, u"SelectPrinterList");
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_refresh, &m_ok, &m_back});
    const DLGITEMTEXT texts[] = {
        {m_hWnd, IDS_CAPTION},
        {::GetDlgItem(m_hWnd, IDC_TITLE), 324},
        {::GetDlgItem(m_hWnd, IDC_NET_RADIO), kWiredCaption},
        {::GetDlgItem(m_hWnd, IDC_WIFI_RADIO), 349},
        {::GetDlgItem(m_hWnd, IDC_HOST_NAME), 246},
        {::GetDlgItem(m_hWnd, IDC_HINT), 355},
        {::GetDlgItem(m_hWnd, IDC_REFRESH), 191},
        {::GetDlgItem(m_hWnd, IDOK), 238},
        {::GetDlgItem(m_hWnd, IDCANCEL), 237},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // Must follow SetDlgItemTexts, which has just written the ordinary text 349 to the same
    // button.
    if (IsPrinterType1700()) SetDlgItemText(IDC_WIFI_RADIO, wifiWrittenWiFi(loadResText(349)).c_str());

    // The pictures come from the bitmap library when the main window uses it.
    if (m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    const UINT picture = chineseUi(m_pMain->m_szLanguage) ? 12066 : 12076;
    if (m_picture.Load(MAKEINTRESOURCEW(picture), u"JPG")) m_picture.Draw();
    if (m_hostNamePicture.Load(MAKEINTRESOURCEW(12064), u"JPG")) m_hostNamePicture.Draw();
    // The resource handle goes back to the language library once the pictures are loaded, so that
    // later resource lookups through it do not end up in the bitmap library.
    if (m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);

    m_toolTip.Create(this);
    m_toolTip.SetMaxTipWidth(500);
    m_toolTip.SetDelayTime(TTDT_AUTOPOP, 8000);
    m_toolTip.AddTool(&m_hostNamePicture, loadResText(kHostNameTip).c_str());
    m_toolTip.Activate(TRUE);

    CreateDialogFonts();
    const DialogFont font = chineseUi(m_pMain->m_szLanguage) ? DialogFont::ChineseLargeBold : DialogFont::LargeBold;
    if (HFONT handle = GetDialogFont(font)) ::SendMessageW(m_title.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);

    // The column numbers are used throughout the page to read the rows back: 0 is the model, 1 the
    // address and 2 the printer name, which may be empty. In the USB list 0 is the model and 1 the
    // port. Reordering the columns means changing each GetItemText call as well.
    m_netList.InsertColumn(0, loadResText(194).c_str(), LVCFMT_LEFT, 220);
    m_netList.InsertColumn(1, loadResText(195).c_str(), LVCFMT_LEFT, 110);
    m_netList.InsertColumn(2, loadResText(245).c_str(), LVCFMT_LEFT, 180);
    m_netList.InitLinkList();
    m_usbList.InsertColumn(0, loadResText(194).c_str(), LVCFMT_LEFT, 220);
    m_usbList.InsertColumn(1, loadResText(235).c_str(), LVCFMT_LEFT, 286);
    m_usbList.InitLinkList();
    // Until this is set OnListCustomDraw returns at once, so drawing that happens while the lists
    // are being built is left alone.
    m_bReady = TRUE;
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NET_RADIO));
    // FALSE tells the dialog manager that the focus has been set here; TRUE would make it move the
    // focus to its own default control.
    return FALSE;
}

BOOL CDlg_SelectPrinter::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_MOUSEMOVE && m_toolTip.m_hWnd) m_toolTip.RelayEvent(msg);
    return CSetupPage::PreTranslateMessage(msg);
}

// Returns a copy made under the lock, so callers can walk the records without holding it. Mode 1
// takes the wired list, and any other mode the wireless one.
std::vector<NetPrinterInfo> CDlg_SelectPrinter::copyNetList()
{
    ListLock lock(m_hPrinterListMutex, "CDlg_SelectPrinter::copyNetList");
    return m_nMode == 1 ? m_pMain->m_NetIPInfo : m_pMain->m_WifiIPInfo;
}

std::vector<UsbPrinterInfo> CDlg_SelectPrinter::copyUsbList()
{
    ListLock lock(m_hPrinterListMutex, "CDlg_SelectPrinter::copyUsbList");
    return m_pMain->usbPrintWifi_Vec;
}

void CDlg_SelectPrinter::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show) return;
    // This still writes the previous m_nChoice to the buttons; the lines below then set both the
    // member and the buttons to the Wi-Fi choice.
    UpdateData(FALSE);
    m_nChoice = 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WIFI_RADIO), TRUE);
    CheckDlgButton(IDC_NET_RADIO, BST_UNCHECKED);
    CheckDlgButton(IDC_WIFI_RADIO, BST_CHECKED);

    // The box and its picture start hidden. InsertIpPrinter shows them as soon as a record carries
    // a printer name, so with addresses alone the user is not offered the choice.
    CheckDlgButton(IDC_HOST_NAME, installByAddress() ? BST_UNCHECKED : BST_CHECKED);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HOST_NAME), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HOST_NAME_PICTURE), SW_HIDE);

    m_netList.DeleteAllItems();
    SetDlgItemText(IDC_NET_RADIO, loadResText(m_nMode == 1 ? kWiredCaption : kWirelessCaption).c_str());
    const std::vector<NetPrinterInfo> net = copyNetList();
    for (size_t i = 0; i < net.size(); ++i) InsertIpPrinter(static_cast<int>(i), net[i]);
    m_netList.SetCheck(0, TRUE);

    m_usbList.DeleteAllItems();
    // The buttons have to change together with m_nChoice: UpdateChoiceState reads the member back
    // from them through UpdateData(TRUE), so a value set in the member alone would be lost.
    auto chooseNetwork = [this] {
        m_nChoice = 1;
        CheckDlgButton(IDC_NET_RADIO, BST_CHECKED);
        CheckDlgButton(IDC_WIFI_RADIO, BST_UNCHECKED);
    };
    // USB printers are listed in mode 2 alone. There the Wi-Fi choice stands if at least one was
    // found; with none the page falls back to the network choice but leaves the Wi-Fi button
    // enabled. In other modes that button is disabled too.
    if (m_nMode == 2) {
        const std::vector<UsbPrinterInfo> usb = copyUsbList();
        for (size_t i = 0; i < usb.size(); ++i) {
            const int row = m_usbList.AddLinkItem(static_cast<int>(i), usb[i].model.c_str());
            m_usbList.InsertLinkItem(u"", row, 1, usb[i].port.c_str());
        }
        m_usbList.SetCheck(0, TRUE);
        if (m_usbList.GetItemCount() == 0) chooseNetwork();
    } else {
        chooseNetwork();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WIFI_RADIO), FALSE);
    }
    UpdateChoiceState();
    m_bReady = TRUE;
}

// Adds one network row and adjusts the host name box to it. Used both for the first filling and
// for rows that MergeNetRows finds missing.
void CDlg_SelectPrinter::InsertIpPrinter(int index, const NetPrinterInfo& record)
{
    ListLock lock(m_hSelectListMutex, "CDlg_SelectPrinter::InsertIpPrinter");
    const int row = m_netList.AddLinkItem(index, record.model.c_str());
    const bool ipv6 = IsIPv6AddressText(record.address);
    const std::u16string link = ipv6 ? u"" : (u"http://" + record.address).substr(0, 512);
    m_netList.InsertLinkItem(link.c_str(), row, 1, record.address.c_str());
    if (!record.printerName.empty()) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HOST_NAME), SW_SHOW);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HOST_NAME_PICTURE), SW_SHOW);
    }
    // Each insertion sets the box anew, so the last row inserted decides its state. RefreshLists
    // therefore saves the user's setting before merging and puts it back afterwards.
    CheckDlgButton(IDC_HOST_NAME, !ipv6 && !installByAddress() ? BST_CHECKED : BST_UNCHECKED);
    m_netList.InsertLinkItem(u"", row, 2, record.printerName.c_str());
}

int CDlg_SelectPrinter::tickedRows(CListCtrlLink& list)
{
    int ticked = 0;
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetCheck(i)) ++ticked;
    return ticked;
}

// Brings the controls in line with the radio buttons: the list of the current choice is enabled,
// the other disabled, and OK is available only while the current list has a ticked row. Call it
// after any change of the buttons or of the ticks made from code.
void CDlg_SelectPrinter::UpdateChoiceState()
{
    UpdateData(TRUE);
    const bool network = m_nChoice == 1;
    ::EnableWindow(m_netList.m_hWnd, network);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HOST_NAME), network);
    ::EnableWindow(m_usbList.m_hWnd, !network);
    const int count = tickedRows(network ? m_netList : m_usbList);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), count > 0);
}

void CDlg_SelectPrinter::OnListCustomDraw(NMHDR* header, LRESULT* result)
{
    if (!m_bReady) return;
    const bool current = (header->idFrom == IDC_NET_LIST && m_nChoice == 1) || (header->idFrom == IDC_USB_LIST && m_nChoice == 0);
    CListCtrlLink& list = header->idFrom == IDC_NET_LIST ? m_netList : m_usbList;
    // OK is refreshed while drawing because no handler does it when a tick changes: the network
    // list has no item-changed entry, and OnUsbItemChanged only clears other ticks. A changed tick
    // repaints its row and so arrives here. The list that is not chosen must not touch the button.
    if (current) ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), tickedRows(list) > 0);
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    // The list sends the later stages only if asked: the first answer requests a call per row, the
    // second a call per cell, and only in the cell stage can GetCellLook supply a colour and font
    // for a single column.
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        COLORREF colour = 0;
        HFONT font = nullptr;
        if (list.GetCellLook(static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem, &colour, &font)) {
            // CDRF_NEWFONT is needed for the list to take up the font selected into its device
            // context.
            draw->clrText = colour;
            if (font) SelectObject(draw->nmcd.hdc, font);
            *result = CDRF_NEWFONT;
        }
        break;
    }
    default: *result = CDRF_DODEFAULT; break;
    }
}

void CDlg_SelectPrinter::OnUsbItemChanged(NMHDR* header, LRESULT*)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (!(change->uChanged & LVIF_STATE)) return;
    const bool nowTicked = (change->uNewState & kStateImageMask) == kTicked;
    const bool wasTicked = (change->uOldState & kStateImageMask) == kTicked;
    // Acts only on the step from unticked to ticked, e.g. 0x1000 to 0x2000. Selection and focus
    // changes keep the state image and stop here. So do the notifications caused by the
    // SetCheck(i, FALSE) calls below, which keeps the handler from working on its own changes.
    if (!nowTicked || wasTicked) return;
    // One USB printer at a time is given the Wi-Fi.
    for (int i = 0; i < m_usbList.GetItemCount(); ++i)
        if (i != change->iItem && m_usbList.GetCheck(i)) m_usbList.SetCheck(i, FALSE);
}

void CDlg_SelectPrinter::OnOK()
{
    if (m_nChoice == 1) {
        m_pMain->m_nInstallMethod = 2;
        InstallSelectedNetPrinters();
    } else {
        std::u16string ssid;
        VazuRudadov::CurrentConnect(ssid, m_pMain->m_fWifiFrequency);
        ConfigureSelectedUsbPrinter();
    }
}

// Turns each ticked row into an install target, then leaves for page 6 if the main window's checks
// agree. The row supplies the texts, and the record with the same address supplies the model key.
void CDlg_SelectPrinter::InstallSelectedNetPrinters()
{
    CDlg_MainManage& main = *m_pMain;
    std::u16string mode = cfgText(cfg::kNetType);
    const std::vector<NetPrinterInfo> records = copyNetList();
    const bool byName = IsDlgButtonChecked(IDC_HOST_NAME) == BST_CHECKED;
    // Only this decision is installed: whatever a refused attempt left in the list goes.
    main.m_netInstallTargets.clear();
    for (int i = 0; i < m_netList.GetItemCount(); ++i) {
        if (!m_netList.GetCheck(i)) continue;
        const std::u16string name = m_netList.GetItemText(i, 0).str();
        const std::u16string address = m_netList.GetItemText(i, 1).str();
        const std::u16string printerName = m_netList.GetItemText(i, 2).str();
        NetInstallTarget target;
        target.queueName = name;
        // The printer name replaces the address only if the box is ticked and the row has a name;
        // a row without one is installed by its address even then.
        target.address = byName && !printerName.empty() ? printerName : address;
        const auto record = std::find_if(records.begin(), records.end(), [&](const NetPrinterInfo& r) { return r.address == address; });
        if (record != records.end()) target.modelKey = record->modelKey;
        const std::u16string perModel = cfgTextByKey(cfg::kNetPrinter, target.modelKey);
        // A non-empty setting for the model takes precedence over the general one.
        if (!perModel.empty()) mode = perModel.substr(0, 130);
        if (mode == u"1") {
            const std::u16string first = MakeUniquePortName(u"PNET");
            if (i == 0) {
                target.portName = first;
            } else {
                // Rows after the first count on from the last three characters of the name, using
                // the row number as offset. If MakeUniquePortName gives PNET003, row 0 takes
                // PNET003 and row 2 takes 3 + 2 = 5, padded to PNET005. Ticked rows thus get
                // different numbers from the same base.
                const std::u16string tail = first.size() >= 3 ? first.substr(first.size() - 3) : first;
                char number[16];
                std::snprintf(number, sizeof number, "%.3d", i + std::atoi(ps::to_utf8(tail).c_str()));
                target.portName = u"PNET" + ps::to_utf16(number);
            }
        }
        main.m_netInstallTargets.push_back(std::move(target));
    }
    // With no row ticked the page stays as it is.
    if (main.m_netInstallTargets.empty()) return;
    hidePage();
    // The model of the first target stands for the whole installation. It is cut to 199 characters
    // and the array is zeroed first, since the copy writes no terminator; m_szModel must therefore
    // hold at least 200 characters.
    const std::u16string model = main.m_netInstallTargets.front().modelKey.substr(0, 199);
    std::fill(std::begin(main.m_szModel), std::end(main.m_szModel), u'\0');
    std::copy(model.begin(), model.end(), main.m_szModel);
    // Runs after the targets and m_szModel are set, but before the monitor is stopped, so a
    // refusal leaves the monitor as it was. Showing the hidden page again goes through
    // OnShowWindow, which refills the lists and resets the choice and ticks.
    if (!main.PreInstallChecks()) {
        // Refused: the user chooses again here.
        ShowWindow(SW_SHOW);
        return;
    }
    main.StopMonitor();
    main.m_nCurPage = 6;
    main.ShowPage(6);
}

// Hands the ticked USB printer to the Wi-Fi set-up. Page 3 follows if the PC's Wi-Fi is ready,
// otherwise the page for entering the Wi-Fi details comes first.
void CDlg_SelectPrinter::ConfigureSelectedUsbPrinter()
{
    CDlg_MainManage& main = *m_pMain;
    int row = -1;
    // The search ends at the first ticked row, which is enough because OnUsbItemChanged keeps at
    // most one ticked.
    for (int i = 0; i < m_usbList.GetItemCount() && row < 0; ++i)
        if (m_usbList.GetCheck(i)) row = i;
    if (row >= 0) {
        const std::u16string port = m_usbList.GetItemText(row, 1).str();
        const std::vector<UsbPrinterInfo> usb = copyUsbList();
        // The port identifies the printer, since two printers of the same model would show the
        // same text in column 0.
        const auto record = std::find_if(usb.begin(), usb.end(), [&](const UsbPrinterInfo& r) { return r.port == port; });
        if (record != usb.end()) main.m_wifiConfigPrinters = {*record};
    }
    if (main.m_wifiConfigPrinters.empty()) return;
    // On this way out the monitor keeps running, and neither m_szModel nor m_nCurPage is set here.
    if (!main.m_bPcWifiReady) {
        hidePage();
        main.ShowWifiInputPage();
        return;
    }
    main.StopMonitor();
    main.m_nWifiSource = 1;
    hidePage();
    const std::u16string model = main.m_wifiConfigPrinters.front().model.substr(0, 199);
    std::fill(std::begin(main.m_szModel), std::end(main.m_szModel), u'\0');
    std::copy(model.begin(), model.end(), main.m_szModel);
    main.m_nCurPage = 3;
    main.ShowPage(3);
}

void CDlg_SelectPrinter::OnBack()
{
    hidePage();
    m_pMain->m_nCurPage = 8;
    m_pMain->ShowOneKeyPage();
}

void CDlg_SelectPrinter::OnBnClickedButtonSelRefresh()
{
    ps::debug::write("OnBnClickedButtonSelRefresh\n");
    CDlg_Fresh fresh(m_pMain);
    // The modal dialog returns only when it is closed, so the merge below works with the main
    // window's lists as they stand after that.
    fresh.DoModal();
    RefreshLists();
    Sleep(500);
    ps::debug::write("OnBnClickedButtonSelRefresh -->\n");
}

// Brings the rows up to date without losing the user's ticks. The ticks are noted before the
// merge, because deleting and adding rows changes the row numbers, and are then set again by
// content.
void CDlg_SelectPrinter::RefreshLists()
{
    const int netRows = m_netList.GetItemCount();
    const int usbRows = m_usbList.GetItemCount();
    // A ticked row is known again by its printer name, or by its address when it has none.
    std::vector<std::pair<std::u16string, std::u16string>> tickedNet;
    for (int i = 0; i < netRows; ++i)
        if (m_netList.GetCheck(i)) tickedNet.emplace_back(m_netList.GetItemText(i, 2).str(), m_netList.GetItemText(i, 1).str());
    std::vector<std::u16string> tickedPorts;
    for (int i = 0; i < usbRows; ++i)
        if (m_usbList.GetCheck(i)) tickedPorts.push_back(m_usbList.GetItemText(i, 1).str());
    const UINT hostName = IsDlgButtonChecked(IDC_HOST_NAME);

    // The records are copied afresh here; the merge adds new rows unticked, and the loops below
    // decide each tick.
    MergeNetRows(copyNetList());
    if (m_nMode == 2) MergeUsbRows(copyUsbList());
    UpdateChoiceState();

    for (int i = 0; i < m_netList.GetItemCount(); ++i) {
        const std::u16string name = m_netList.GetItemText(i, 2).str();
        const std::u16string address = m_netList.GetItemText(i, 1).str();
        const bool again = std::any_of(tickedNet.begin(), tickedNet.end(), [&](const auto& t) {
            return t.first.empty() ? t.second == address : t.first == name;
        });
        m_netList.SetCheck(i, again);
    }
    for (int i = 0; i < m_usbList.GetItemCount(); ++i) {
        const std::u16string port = m_usbList.GetItemText(i, 1).str();
        m_usbList.SetCheck(i, std::find(tickedPorts.begin(), tickedPorts.end(), port) != tickedPorts.end());
    }
    // A list that was empty before gets its first row ticked, as when the page is first shown.
    // This must come after the loops, which would clear that tick because nothing was ticked
    // earlier.
    if (netRows == 0) m_netList.SetCheck(0, TRUE);
    if (usbRows == 0) m_usbList.SetCheck(0, TRUE);
    CheckDlgButton(IDC_HOST_NAME, hostName);
    // The ticks have changed since the call above, so the state of OK has to be worked out again.
    UpdateChoiceState();
}

void CDlg_SelectPrinter::MergeNetRows(const std::vector<NetPrinterInfo>& records)
{
    auto listed = [&](const std::u16string& address) {
        return std::any_of(records.begin(), records.end(), [&](const NetPrinterInfo& r) { return r.address == address; });
    };
    // Runs from the end so that a deletion does not shift the rows still to be looked at.
    for (int i = m_netList.GetItemCount() - 1; i >= 0; --i)
        if (!listed(m_netList.GetItemText(i, 1).str())) m_netList.DeleteItem(i);
    for (const NetPrinterInfo& record : records) {
        bool shown = false;
        // The list itself is searched for each record, including rows just added, so an address
        // that occurs twice in the records is inserted once.
        for (int i = 0; i < m_netList.GetItemCount() && !shown; ++i) shown = m_netList.GetItemText(i, 1).str() == record.address;
        if (!shown) InsertIpPrinter(m_netList.GetItemCount(), record);
    }
}

// The same merge for the USB list, with the port as the key in place of the address.
void CDlg_SelectPrinter::MergeUsbRows(const std::vector<UsbPrinterInfo>& records)
{
    auto listed = [&](const std::u16string& port) {
        return std::any_of(records.begin(), records.end(), [&](const UsbPrinterInfo& r) { return r.port == port; });
    };
    for (int i = m_usbList.GetItemCount() - 1; i >= 0; --i)
        if (!listed(m_usbList.GetItemText(i, 1).str())) m_usbList.DeleteItem(i);
    for (const UsbPrinterInfo& record : records) {
        bool shown = false;
        for (int i = 0; i < m_usbList.GetItemCount() && !shown; ++i) shown = m_usbList.GetItemText(i, 1).str() == record.port;
        if (shown) continue;
        // The item count is the index of the row to add, so new printers go to the end; the port
        // is then written to the row that AddLinkItem reports.
        const int row = m_usbList.AddLinkItem(m_usbList.GetItemCount(), record.model.c_str());
        m_usbList.InsertLinkItem(u"", row, 1, record.port.c_str());
    }
}

HBRUSH CDlg_SelectPrinter::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    if (kind == kStaticColour) dc->SetTextColor(RGB(0, 0, 0));
    // The white brush is returned for every kind of control, not just static text, so the whole
    // page has one background.
    return whiteBrush();
}
