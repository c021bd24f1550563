/*
 * Runs the two manual install pages of the wizard: one offers a model list with a choice of
 * connection, the other installs over USB alone. Both fill their language box through the same
 * helpers and keep no result of their own; they write the model, port, method and flags into the
 * shared CDlg_MainManage. On install, a page runs PreInstallChecks, looks for connected USB
 * printers, records the outcome, hides itself and has the main dialog show the next page. The
 * flags and m_nCurPage are set before that next page is shown.
 */
#include "wizard/method_pages.h"

#include <algorithm>

#include "base/debug.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "setup/common.h"
#include "setup/net_address.h"
#include "setup/system_checks.h"
#include "setup/usb_search.h"
#include "ui/common_controls.h"
#include "ui/images.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"
#include "wizard/services.h"
#include "wizard/setup_skins.h"
#include "wizard/strings.h"

namespace {

constexpr UINT IDD_INSTALL_FOR_ALL = 129;
constexpr UINT IDD_ONLY_USB = 102;
constexpr int IDC_LANGUAGES = 1000;
constexpr int IDC_MODELS = 1010;
constexpr int IDC_USB_RADIO = 1011;
constexpr int IDC_HIDDEN_RADIO = 1014;
constexpr int IDC_WIRED_RADIO = 1012;
constexpr int IDC_WIRELESS_RADIO = 1013;
constexpr int IDC_INSTALL = 1005;
constexpr int IDC_BACK_TO_ONE_KEY = 1092;
constexpr int IDC_NOTE_PICTURE = 1044;
constexpr int IDC_NOTE_TEXT = 1043;
constexpr int IDC_ONLY_USB_LABEL = 1001;
// The OnCtlColor handlers receive the control kind as an offset from WM_CTLCOLORMSGBOX, so a
// static control arrives as 0x138 - 0x132 = 6.
constexpr UINT kStaticColour = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;

// The control ids that make up one connection choice; ApplyRowRule shows or hides the three
// together.
struct Row {
    int radio, description, picture;
};
constexpr Row kUsbRow{IDC_USB_RADIO, 1034, 1036};
constexpr Row kWiredRow{IDC_WIRED_RADIO, 1033, 1037};
constexpr Row kWirelessRow{IDC_WIRELESS_RADIO, 1032, 1038};

// Works on its own copy, so the caller's text keeps its dashes: "AB-10-C" gives "AB 10 C".
std::u16string dashesToSpaces(std::u16string text)
{
    std::replace(text.begin(), text.end(), u'-', u' ');
    return text;
}

// Cuts the text to what fits and always writes the terminator: a buffer of 4 given "ABCDE" ends up
// as "ABC" plus the zero. The size comes from the array type, so a plain pointer is not accepted.
template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// A box with nothing selected reports a negative index; that case gives an empty string instead of
// a text look-up.
std::u16string currentText(CComboBox& box)
{
    const int index = box.GetCurSel();
    if (index < 0) return {};
    CString text;
    box.GetLBText(index, text);
    return text.str();
}

// The question when no printer of the model is connected: install the driver alone?
bool askInstallWithoutPrinter(CDlg_MainManage& main, HWND owner)
{
    const std::u16string text = ps::setup::loadResText(IDS_INSTALL_WITHOUT_PRINTER);
    const std::u16string caption = ps::setup::loadResText(IDS_CAPTION);
    // Anything but Yes counts as a refusal, and the callers then leave their page as it was.
    return ps::setup::ShowMessageBox(MB_YESNO, main.m_szLanguage, owner, text.c_str(), caption.c_str()) == IDYES;
}

}  // namespace

// Returns the index of the first entry whose key equals the current language, or -1, which leaves
// the box with no selection. LanguageSelectionChanged uses the box index directly as an index into
// m_languages, so the box has to keep the order in which the entries are added here.
int FillLanguageList(CComboBox& box, CDlg_MainManage& main)
{
    ps::debug::write(ps::to_utf8(main.m_szLanguage) + "\n");
    int selected = -1;
    for (size_t i = 0; i < main.m_languages.size(); ++i) {
        box.AddString(main.m_languages[i].second.c_str());
        if (selected < 0 && main.m_languages[i].first == main.m_szLanguage) selected = static_cast<int>(i);
    }
    box.SetCurSel(selected);
    // A locked language is still displayed, but the user cannot change it.
    if (main.m_bLanguageLocked) box.EnableWindow(FALSE);
    return selected;
}

// Acts on a real change and nothing else: picking the remembered entry again, an empty selection
// (-1) or an index past the list returns at once. The new index is stored before the relaunch, so
// a repeated notification for the same entry has no effect.
void LanguageSelectionChanged(CComboBox& box, CDlg_MainManage& main, int& remembered)
{
    const int index = box.GetCurSel();
    if (index == remembered || index < 0 || static_cast<size_t>(index) >= main.m_languages.size()) return;
    remembered = index;
    main.RelaunchWithLanguage(main.m_languages[static_cast<size_t>(index)].first.c_str());
}

CDlg_InstallForAll::CDlg_InstallForAll(CDlg_MainManage* main) : CSetupPage(IDD_INSTALL_FOR_ALL, main, wizard::kMoreMethodsKeys) {}

CDlg_InstallForAll::~CDlg_InstallForAll()
{
    // The page loaded these bitmaps itself, and handing them to the static controls did not pass
    // on ownership, so they are deleted here. Slots whose load failed hold null and are skipped.
    for (HBITMAP bitmap : m_bitmaps)
        if (bitmap) DeleteObject(bitmap);
}

const afx::MessageMap* CDlg_InstallForAll::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CDlg_InstallForAll::OnInstall>(IDC_INSTALL),
        afx::OnControl<&CDlg_InstallForAll::OnModelChange>(CBN_SELCHANGE, IDC_MODELS),
        afx::OnControl<&CDlg_InstallForAll::OnLanguageChange>(CBN_SELCHANGE, IDC_LANGUAGES),
        afx::OnNotify<&CDlg_InstallForAll::OnBackToOneKey>(IDC_BACK_TO_ONE_KEY, NM_CLICK),
        afx::On<afx::WM_CTLCOLOR, &CDlg_InstallForAll::OnCtlColor>(),
    };
    // Linking to CSetupPage's map lets messages without an entry above be looked up there.
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_InstallForAll::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LANGUAGES, m_languagesBox);
    DDX_Control(dx, IDC_MODELS, m_models);
    DDX_Control(dx, IDC_INSTALL, m_install);
    const int labels[] = {1034, 1033, 1032, 1039, 1040, 1041};
    for (size_t i = 0; i < std::size(labels); ++i) DDX_Control(dx, labels[i], m_labels[i]);
    // m_nChoice becomes the zero-based position of the ticked button within its radio group, not a
    // control id. OnInstall acts on 0, 2 and 3, so reordering the group in the dialog template
    // would change what a choice does.
    DDX_Radio(dx, IDC_USB_RADIO, m_nChoice);
}

BOOL CDlg_InstallForAll::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    // Pictures may live in a separate module, so the resource handle points there while they load
    // and is moved to the language module afterwards, before the texts are set.
    if (m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    // Each pair is a picture control and the bitmap resource shown in it; the position in this
    // table is also the slot in m_bitmaps.
    const std::pair<int, UINT> pictures[] = {{1036, 145}, {1037, 144}, {1038, 146}, {IDC_NOTE_PICTURE, 12010}};
    for (size_t i = 0; i < std::size(pictures); ++i) {
        m_bitmaps[i] = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(pictures[i].second));
        ::SendDlgItemMessageW(m_hWnd, pictures[i].first, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmaps[i]));
    }
    if (m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    SetWizardSkins(*m_pMain, {&m_install});
    whiteBrush();
    m_nLanguageIndex = FillLanguageList(m_languagesBox, *m_pMain);

    for (const auto& record : m_pMain->m_modelTypes) {
        const std::u16string name = record.model.substr(0, 255);
        if (name.find(u'-') == std::u16string::npos) {
            m_models.AddString(name.c_str());
            continue;
        }
        // Different records can turn into the same text once dashes are gone: "A-1 B" and "A 1-B"
        // both become "A 1 B". A converted name is therefore looked up first, from the start of
        // the list, and added if nothing matches.
        const std::u16string converted = dashesToSpaces(name);
        if (m_models.FindString(-1, converted.c_str()) < 0) m_models.AddString(converted.c_str());
    }
    // The selection must exist before ApplyRowRule, which reads the model from the box. Storing
    // index 0 as well makes OnModelChange ignore a second pick of the first model.
    m_models.SetCurSel(0);
    m_nModelIndex = 0;
    // OnInstall takes this reading again, so a network change while the page is open is picked up.
    m_pMain->m_bPcWifiReady = m_pMain->PcOnWirelessNetwork() ? 1 : 0;
    ApplyRowRule();

    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, 1039), 167}, {::GetDlgItem(m_hWnd, 1040), 163}, {::GetDlgItem(m_hWnd, 1041), 224},
        {::GetDlgItem(m_hWnd, 1011), 225}, {::GetDlgItem(m_hWnd, 1034), 226}, {::GetDlgItem(m_hWnd, 1012), 227},
        {::GetDlgItem(m_hWnd, 1033), 228}, {::GetDlgItem(m_hWnd, 1013), 229}, {::GetDlgItem(m_hWnd, 1032), 230},
        {::GetDlgItem(m_hWnd, 1005), 165}, {::GetDlgItem(m_hWnd, 1014), 254}, {::GetDlgItem(m_hWnd, 1043), 253},
        {::GetDlgItem(m_hWnd, 1092), 333},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    return TRUE;
}

// Decides which connection rows the selected model gets. Type "1" leaves USB alone, "2" leaves USB
// and wired, "4" leaves USB and wireless; with no matching record of those types all three rows
// stay. The first matching record with one of these types settles it.
void CDlg_InstallForAll::ApplyRowRule()
{
    // The choice goes back to USB because the row ticked earlier may be hidden for the new model.
    // UpdateData(FALSE) at the end carries this to the radio buttons.
    m_nChoice = 0;
    const std::u16string model = currentText(m_models);
    // The adapter state goes to the log and plays no part in the rule below.
    ps::debug::write(std::string("HasWirelessAdapter ") + (ps::setup::HasWirelessAdapter() ? "1" : "0") + "\n");
    bool wiredShown = true, wirelessShown = true;
    for (const auto& record : m_pMain->m_modelTypes) {
        if (record.model != model) continue;
        if (record.type == u"1") {
            wiredShown = wirelessShown = false;
            break;
        }
        if (record.type == u"2") {
            wirelessShown = false;
            break;
        }
        if (record.type == u"4") {
            wiredShown = false;
            break;
        }
    }
    auto showRow = [this](const Row& row, bool shown) {
        for (int id : {row.radio, row.description, row.picture}) ::ShowWindow(::GetDlgItem(m_hWnd, id), shown ? SW_SHOW : SW_HIDE);
    };
    showRow(kUsbRow, true);
    showRow(kWiredRow, wiredShown);
    showRow(kWirelessRow, wirelessShown);
    // These three controls stay hidden whatever the model is.
    for (int id : {IDC_HIDDEN_RADIO, IDC_NOTE_TEXT, IDC_NOTE_PICTURE}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    UpdateData(FALSE);
}

// Selects a model by name from outside the page. The name must be a terminated, non-null string;
// at most 129 characters are used, with dashes turned to spaces as in the list. If nothing
// matches, the index is -1, the selection is cleared and the row rule runs with an empty model.
void CDlg_InstallForAll::SelectModel(LPCWSTR modelName)
{
    const std::u16string name = dashesToSpaces(std::u16string(std::u16string_view(modelName).substr(0, 129)));
    const int index = m_models.FindString(-1, name.c_str());
    m_models.SetCurSel(index);
    m_nModelIndex = index;
    ApplyRowRule();
}

void CDlg_InstallForAll::OnModelChange()
{
    const int index = m_models.GetCurSel();
    // ApplyRowRule resets the connection choice to USB, so running it for an unchanged model would
    // throw away what the user had ticked.
    if (index == m_nModelIndex) return;
    m_nModelIndex = index;
    ApplyRowRule();
}

void CDlg_InstallForAll::OnLanguageChange() { LanguageSelectionChanged(m_languagesBox, *m_pMain, m_nLanguageIndex); }

void CDlg_InstallForAll::OnBackToOneKey(NMHDR*, LRESULT*)
{
    hidePage();
    m_pMain->m_nCurPage = 8;
    m_pMain->ShowOneKeyPage();
}

void CDlg_InstallForAll::OnInstall()
{
    CDlg_MainManage& main = *m_pMain;
    // Brings the ticked radio button into m_nChoice, which the switch below depends on.
    UpdateData(TRUE);
    main.m_bWifiToolUsed = 0;
    main.m_bInstallWithoutPrinter = 0;
    copyText(main.m_szModel, currentText(m_models));
    if (!main.PreInstallChecks()) return;
    main.m_bUsbInstall = 0;
    std::vector<ps::setup::UsbPrinterInfo> found;
    ps::setup::SearchUSBPrint(found, false);
    // The list shows spaces where a printer may report dashes. With "AB 10" selected and a
    // connected "AB-10", the dashed form matches and m_szModel becomes "AB-10", so the exact
    // comparison in the USB case then finds that printer.
    std::u16string dashed(std::u16string_view(main.m_szModel).substr(0, 129));
    std::replace(dashed.begin(), dashed.end(), u' ', u'-');
    for (const auto& printer : found)
        if (printer.model == main.m_szModel || printer.model == dashed) copyText(main.m_szModel, printer.model);
    main.m_bPcWifiReady = main.PcOnWirelessNetwork() ? 1 : 0;

    switch (m_nChoice) {
    case 0: {
        const auto chosen = std::find_if(found.begin(), found.end(), [&](const auto& p) { return p.model == main.m_szModel; });
        if (chosen != found.end()) {
            // Replaces whatever an earlier attempt left with this one printer.
            main.m_usbInstallPrinters.assign(1, *chosen);
            copyText(main.m_szPort, chosen->port);
            hidePage();
            main.StopMonitor();
            main.m_bUsbInstall = 1;
            main.m_nInstallMethod = 1;
            main.m_nCurPage = 6;
            main.ShowInstallPage();
            return;
        }
        // The question comes before the monitor is stopped and the page hidden, so a refusal
        // leaves the user where they were.
        if (!askInstallWithoutPrinter(main, m_hWnd)) return;
        main.StopMonitor();
        main.m_bUsbInstall = 0;
        hidePage();
        main.m_nInstallMethod = 1;
        main.m_nCurPage = 6;
        main.m_bInstallWithoutPrinter = 1;
        main.ShowInstallPage();
        return;
    }
    case 2:
        ps::debug::write("Checking the network\n");
        hidePage();
        main.StopMonitor();
        // Method 2 is the network install; page 4 searches first and then moves on to the list of
        // found printers.
        main.m_nInstallMethod = 2;
        main.m_nCurPage = 4;
        main.ShowSearchNetPage();
        return;
    // The list page later reads this choice: 3 makes it show the wireless printers instead of the
    // wired ones.
    case 3:
        hidePage();
        main.m_nCurPage = 2;
        main.m_nInstallMethod = 2;
        main.ShowPage(2);
        return;
    // Any other value, such as -1 when no button is ticked, leaves the page open.
    default: return;
    }
}

// The brush paints the background for every control kind; the black text colour applies to static
// controls alone.
HBRUSH CDlg_InstallForAll::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    if (kind == kStaticColour) dc->SetTextColor(RGB(0, 0, 0));
    return whiteBrush();
}

COnlyUsbInsatllDlg::COnlyUsbInsatllDlg(CDlg_MainManage* main) : CSetupPage(IDD_ONLY_USB, main, wizard::kUsbOnlyKeys) {}

const afx::MessageMap* COnlyUsbInsatllDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&COnlyUsbInsatllDlg::OnInstall>(IDC_INSTALL),
        afx::OnControl<&COnlyUsbInsatllDlg::OnLanguageChange>(CBN_SELCHANGE, IDC_LANGUAGES),
        afx::OnNotify<&COnlyUsbInsatllDlg::OnBackToOneKey>(IDC_BACK_TO_ONE_KEY, NM_CLICK),
        afx::On<afx::WM_CTLCOLOR, &COnlyUsbInsatllDlg::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void COnlyUsbInsatllDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LANGUAGES, m_languagesBox);
    DDX_Control(dx, IDC_ONLY_USB_LABEL, m_label);
    DDX_Control(dx, IDC_INSTALL, m_install);
}

BOOL COnlyUsbInsatllDlg::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_install});
    m_nLanguageIndex = FillLanguageList(m_languagesBox, *m_pMain);
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_ONLY_USB_LABEL), 167}, {::GetDlgItem(m_hWnd, IDC_INSTALL), 165},
        {::GetDlgItem(m_hWnd, IDC_BACK_TO_ONE_KEY), 333},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    return TRUE;
}

// This page has no model list, so it searches for the model already held in m_szModel and compares
// it exactly. A match installs on that printer's port; otherwise the user may agree to install the
// driver without a printer.
void COnlyUsbInsatllDlg::OnInstall()
{
    CDlg_MainManage& main = *m_pMain;
    main.m_bInstallWithoutPrinter = 0;
    if (!main.PreInstallChecks()) return;
    std::vector<ps::setup::UsbPrinterInfo> found;
    ps::setup::SearchUSBPrint(found, false);
    // Cleared before the look-up, so a value of 1 from an earlier attempt cannot survive a search
    // that finds nothing.
    main.m_bUsbInstall = 0;
    const auto chosen = std::find_if(found.begin(), found.end(), [&](const auto& p) { return p.model == main.m_szModel; });
    if (chosen != found.end()) {
        main.m_usbInstallPrinters.assign(1, *chosen);
        copyText(main.m_szPort, chosen->port);
        main.m_bUsbInstall = 1;
        hidePage();
        main.m_nInstallMethod = 1;
        main.m_nCurPage = 6;
        main.ShowInstallPage();
        return;
    }
    if (!askInstallWithoutPrinter(main, m_hWnd)) return;
    main.m_bUsbInstall = 0;
    hidePage();
    main.m_nInstallMethod = 1;
    main.m_nCurPage = 6;
    // Tells the install page that the user agreed to go on with no printer connected.
    main.m_bInstallWithoutPrinter = 1;
    main.ShowInstallPage();
}

void COnlyUsbInsatllDlg::OnLanguageChange() { LanguageSelectionChanged(m_languagesBox, *m_pMain, m_nLanguageIndex); }

void COnlyUsbInsatllDlg::OnBackToOneKey(NMHDR*, LRESULT*)
{
    hidePage();
    m_pMain->m_nCurPage = 8;
    m_pMain->ShowOneKeyPage();
}

HBRUSH COnlyUsbInsatllDlg::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    if (kind == kStaticColour) {
        dc->SetTextColor(RGB(0, 0, 0));
        // Text is drawn over its own background colour, which has to match the white brush or the
        // label would stand on a differently coloured strip.
        dc->SetBkColor(RGB(255, 255, 255));
    }
    return whiteBrush();
}
