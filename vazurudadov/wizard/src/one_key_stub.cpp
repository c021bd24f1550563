/*
 * Fills in the one-key install page's texts, paints its background white and passes clicks on
 * three of its controls to the main dialog. Two of those clicks hide the page before the main
 * dialog opens another view, while the user guide leaves it showing. The mutex made here is the
 * one the page's search threads take around the shared printer lists, so it has to exist before
 * they start.
 */
#include "wizard/one_key_stub.h"

#include "base/handle.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"

namespace {

constexpr UINT IDD_ONE_KEY = 205;
constexpr int IDC_MORE_METHODS = 1009;
constexpr int IDC_USER_GUIDE = 1008;
constexpr int IDC_LICENCE = 1042;

}  // namespace

CDlg_InstallOneKey::CDlg_InstallOneKey(CDlg_MainManage* main) : CSetupPage(IDD_ONE_KEY, main)
{
    // Created unowned, so the first thread to wait on it gets it. Because it is named, a second
    // creation opens the same mutex.
    m_hListMutex = CreateMutexW(nullptr, FALSE, u"PrinterList");
}

CDlg_InstallOneKey::~CDlg_InstallOneKey()
{
    if (m_hListMutex) CloseHandle(m_hListMutex);
}

const afx::MessageMap* CDlg_InstallOneKey::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnNotify<&CDlg_InstallOneKey::OnMoreMethods>(IDC_MORE_METHODS, NM_CLICK),
        afx::OnNotify<&CDlg_InstallOneKey::OnUserGuide>(IDC_USER_GUIDE, NM_CLICK),
        afx::OnNotify<&CDlg_InstallOneKey::OnLicence>(IDC_LICENCE, NM_CLICK),
        afx::On<afx::WM_CTLCOLOR, &CDlg_InstallOneKey::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

BOOL CDlg_InstallOneKey::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, 1007), 317},
        {::GetDlgItem(m_hWnd, IDC_MORE_METHODS), 318},
        {::GetDlgItem(m_hWnd, IDC_USER_GUIDE), 184},
        {::GetDlgItem(m_hWnd, IDC_LICENCE), 179},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    return TRUE;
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

HBRUSH CDlg_InstallOneKey::OnCtlColor(CDC*, CWnd*, UINT) { return whiteBrush(); }
