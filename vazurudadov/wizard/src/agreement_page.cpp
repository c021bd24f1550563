/*
 * Lets the user read the licence and privacy texts and blocks the way forward until a box is
 * ticked. OnInitDialog streams two RTF files into two rich edit boxes and disables the Next
 * button; after that OnTick alone decides whether Next can be pressed. The two links swap which
 * box is visible, without loading anything again. Next hands control to the main dialog, while
 * Disagree asks first and then ends the wizard. SetWizardSkins and StreamRtfFile are free
 * functions with external linkage, so they take what they need as parameters.
 */
#include "wizard/agreement_page.h"

#include <algorithm>

#include "fs/files.h"
#include "setup/common.h"
#include "setup/system_checks.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"
#include "wizard/setup_skins.h"
#include "wizard/strings.h"

namespace {

constexpr UINT IDD_AGREEMENT = 130;
constexpr int IDC_NEXT = 1016;
constexpr int IDC_DISAGREE = 1093;
constexpr int IDC_HEADING = 1014;
constexpr int IDC_LICENCE = 1112;
constexpr int IDC_PRIVACY = 1114;
constexpr int IDC_TICK = 1118;
constexpr int IDC_LICENCE_LINK = 1120;
constexpr int IDC_PRIVACY_LINK = 1119;
constexpr int IDC_UNUSED_EDIT = 1015;
constexpr WPARAM kScrollTop = 6;             // SB_TOP
// WM_CTLCOLOR handlers get the control kind as an offset from WM_CTLCOLORMSGBOX: 0x133 - 0x132 = 1
// for an edit box.
constexpr UINT kEditColour = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;

// The rich edit control calls this repeatedly during EM_STREAMIN. Returning 0 with no bytes in
// done marks the end of the text; a nonzero return aborts the transfer.
DWORD readChunk(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    DWORD read = 0;
    const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(size), &read, nullptr);
    *done = static_cast<LONG>(read);
    return ok ? 0 : 1;
}

template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    // Longer text is cut so the terminator still fits: a 10-element buffer takes at most 9
    // characters.
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

}  // namespace

void SetWizardSkins(const CDlg_MainManage& main, std::initializer_list<CxSkinButton*> buttons)
{
    if (main.m_bUseBitmapRes && main.m_hBitmapRes) AfxSetResourceHandle(main.m_hBitmapRes);
    for (CxSkinButton* button : buttons) button->SetSkin(IDB_SKIN_NORMAL, IDB_SKIN_DOWN, IDB_SKIN_OVER, IDB_SKIN_DISABLED);
    // Comes last so that later string lookups go to the language library and not to the one that
    // holds the skins.
    if (main.m_hLangRes) AfxSetResourceHandle(main.m_hLangRes);
}

// False means the file could not be opened and the control was left untouched. True says that it
// was opened and streamed, not that its content was valid RTF.
bool StreamRtfFile(HWND richEdit, LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
    stream.pfnCallback = readChunk;
    // SendMessage returns after the whole transfer, so the handle stays open for every readChunk
    // call and can be closed straight afterwards.
    SendMessageW(richEdit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    CloseHandle(file);
    return true;
}

CDlg_Agreement::CDlg_Agreement(CDlg_MainManage* main, std::u16string_view licencePath, std::u16string_view privacyPath)
    : CSetupPage(IDD_AGREEMENT, main)
{
    copyText(m_szLicencePath, licencePath);
    copyText(m_szPrivacyPath, privacyPath);
}

const afx::MessageMap* CDlg_Agreement::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CDlg_Agreement::OnNext>(IDC_NEXT),
        afx::OnCommand<&CDlg_Agreement::OnDisagree>(IDC_DISAGREE),
        afx::OnCommand<&CDlg_Agreement::OnTick>(IDC_TICK),
        afx::OnNotify<&CDlg_Agreement::OnLicenceLink>(IDC_LICENCE_LINK, NM_CLICK),
        afx::OnNotify<&CDlg_Agreement::OnPrivacyLink>(IDC_PRIVACY_LINK, NM_CLICK),
        afx::On<WM_PAINT, &CDlg_Agreement::OnPaint>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_Agreement::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_Agreement::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_NEXT, m_next);
    DDX_Control(dx, IDC_DISAGREE, m_disagree);
    DDX_Control(dx, IDC_HEADING, m_heading);
    DDX_Control(dx, IDC_UNUSED_EDIT, m_unused);
}

BOOL CDlg_Agreement::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    SetWizardSkins(*m_pMain, {&m_next, &m_disagree});
    const DLGITEMTEXT texts[] = {
        {m_hWnd, IDS_CAPTION},
        {::GetDlgItem(m_hWnd, IDC_NEXT), IDS_ACCEPT},
        {::GetDlgItem(m_hWnd, IDC_HEADING), IDS_AGREEMENT_HEADING},
        {::GetDlgItem(m_hWnd, IDC_DISAGREE), IDS_DISAGREE},
        {::GetDlgItem(m_hWnd, IDC_LICENCE_LINK), IDS_LICENCE_LINK},
        {::GetDlgItem(m_hWnd, IDC_PRIVACY_LINK), IDS_PRIVACY_LINK},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // The results are ignored: if a file cannot be opened, the page still appears, without that
    // text.
    StreamRtfFile(::GetDlgItem(m_hWnd, IDC_LICENCE), m_szLicencePath);
    StreamRtfFile(::GetDlgItem(m_hWnd, IDC_PRIVACY), m_szPrivacyPath);
    CheckDlgButton(IDC_TICK, BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NEXT), FALSE);
    // The flag reads the other way round from its name: FALSE means the first paint is still to
    // come, TRUE that OnPaint has done its one-time work.
    m_bFirstPaint = FALSE;
    return TRUE;
}

void CDlg_Agreement::OnPaint()
{
    // Default painting runs on every WM_PAINT, even after the one-time part. It validates the
    // window; without it Windows would keep sending paint messages.
    Default();
    if (m_bFirstPaint) return;
    // Scrolls the licence back to its top, and puts an empty selection at position 0 so that the
    // caret does not pull the view down again.
    HWND licence = ::GetDlgItem(m_hWnd, IDC_LICENCE);
    ::SendMessageW(licence, WM_VSCROLL, kScrollTop, 0);
    ::SendMessageW(licence, EM_SETSEL, 0, 0);
    ::SendMessageW(licence, EM_SCROLLCARET, 0, 0);
    m_bFirstPaint = TRUE;
}

// Reads the box anew on each click, so clearing the tick disables Next again.
void CDlg_Agreement::OnTick()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NEXT), IsDlgButtonChecked(IDC_TICK) == BST_CHECKED);
}

void CDlg_Agreement::OnLicenceLink(NMHDR*, LRESULT*)
{
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRIVACY), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_LICENCE), SW_SHOW);
}

void CDlg_Agreement::OnPrivacyLink(NMHDR*, LRESULT*)
{
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_LICENCE), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRIVACY), SW_SHOW);
}

void CDlg_Agreement::OnNext()
{
    hidePage();
    m_pMain->m_nCurPage = 8;
    m_pMain->ShowOneKeyPage();
}

void CDlg_Agreement::OnDisagree()
{
    const std::u16string text = ps::setup::loadResText(IDS_EXIT_QUESTION);
    const std::u16string caption = ps::setup::loadResText(IDS_CAPTION);
    // Compares with IDCANCEL and not IDOK, so every other result ends the wizard.
    if (ps::setup::ShowMessageBox(MB_OKCANCEL, m_pMain->m_szLanguage, m_hWnd, text.c_str(), caption.c_str()) != IDCANCEL)
        m_pMain->EndWizard();
}

HBRUSH CDlg_Agreement::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    // An edit box that is read-only or disabled reports itself as a static control, and so gets
    // the white page brush below.
    if (kind == kEditColour) {
        dc->SetTextColor(RGB(0, 0, 0));
        return GetSysColorBrush(COLOR_WINDOW);
    }
    return whiteBrush();
}
