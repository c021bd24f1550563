/*
 * Keeps the user informed during slow steps, with two separate dialogs. CDlg_Fresh starts a worker
 * thread as it opens, and closes itself once the thread posts WM_FRESH_DONE. CDlg_ShowWait does no
 * work of its own: it shows an animation and a text, and a one-second timer advances its progress
 * value.
 */
#include "wizard/fresh_dialog.h"

#include "base/debug.h"
#include "base/handle.h"
#include "clock/time.h"
#include "setup/common.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"

namespace {

constexpr UINT IDD_FRESH = 143;
constexpr UINT IDD_SHOW_WAIT = 157;
constexpr int IDC_WAIT_TEXT = 1104;
constexpr int IDC_WAIT_PROGRESS = 1105;
constexpr int IDC_WAIT_PICTURE = 1137;
constexpr UINT kWaitAnimation = 12080;
constexpr UINT_PTR kWaitTimer = 1;
// Offset of the static control kind as WM_CTLCOLOR handlers receive it: 0x138 - 0x132 = 6.
constexpr UINT kStaticColour = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;

}  // namespace

CDlg_Fresh::CDlg_Fresh(CDlg_MainManage* main) : CSetupPage(IDD_FRESH, main) {}

const afx::MessageMap* CDlg_Fresh::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CDlg_Fresh::OnFreshDone>(WM_FRESH_DONE),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

BOOL CDlg_Fresh::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    // The thread works on this object through the raw pointer, so the dialog must live until the
    // thread has ended; OnFreshDone sees to that.
    m_hThread = CreateThread(nullptr, 0, WaitThread, this, 0, nullptr);
    return TRUE;
}

// Searches for printers away from the window's thread, so the dialog keeps responding; for method
// 4 it just waits three seconds. The end is posted and not sent: OnFreshDone waits for this
// thread, and a send would leave both waiting for each other.
DWORD CDlg_Fresh::WaitThread(LPVOID parameter)
{
    auto* dialog = static_cast<CDlg_Fresh*>(parameter);
    if (dialog->m_pMain->m_nInstallMethod == 4) {
        ps::debug::write("Sleep 3 s\n");
        Sleep(3000);
    } else {
        dialog->m_pMain->SearchNetworkPrinters();
    }
    ::PostMessageW(dialog->m_hWnd, WM_FRESH_DONE, 0, 0);
    return 0;
}

LRESULT CDlg_Fresh::OnFreshDone(WPARAM, LPARAM)
{
    if (m_hThread) {
        // The message is the thread's last act, so this wait is short.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    EndDialog(IDOK);
    return 0;
}

CDlg_ShowWait::CDlg_ShowWait(CDlg_MainManage* main) : CSetupPage(IDD_SHOW_WAIT, main) {}

const afx::MessageMap* CDlg_ShowWait::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_TIMER, &CDlg_ShowWait::OnTimer>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_ShowWait::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_ShowWait::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_WAIT_TEXT, m_text);
    DDX_Control(dx, IDC_WAIT_PROGRESS, m_progress);
    // The picture is optional in the dialog template; without it m_picture has no window, and
    // OnInitDialog skips the animation.
    if (::GetDlgItem(m_hWnd, IDC_WAIT_PICTURE)) DDX_Control(dx, IDC_WAIT_PICTURE, m_picture);
}

BOOL CDlg_ShowWait::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    const bool bitmaps = m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes;
    if (bitmaps) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    if (m_picture.m_hWnd && m_picture.Load(MAKEINTRESOURCEW(kWaitAnimation), u"GIF")) m_picture.Draw();
    if (bitmaps && m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    const DLGITEMTEXT texts[] = {{::GetDlgItem(m_hWnd, IDC_WAIT_TEXT), 342}};
    SetDlgItemTexts(texts, 1);
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    m_nTimer = SetTimer(kWaitTimer, 1000, nullptr);
    m_progress.ShowWindow(SW_HIDE);
    return TRUE;
}

void CDlg_ShowWait::OnTimer(UINT_PTR id)
{
    if (id != kWaitTimer) return;
    m_nCounter += 10;
    // Starting from 0, the position runs 10, 20 up to 100 and then returns to 0 (110 % 110), so it
    // stays within the range of 0 to 100.
    m_progress.SetPos(m_nCounter % 110);
}

HBRUSH CDlg_ShowWait::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    if (kind == kStaticColour) dc->SetTextColor(RGB(0, 0, 0));
    return whiteBrush();
}
