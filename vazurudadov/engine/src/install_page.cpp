// The installation page: its window (dialog 133), the progress value, the stage pictures and texts
// that follow the engine's codes, and the closing of the system's new-hardware wizard.
#include <cstdio>
#include <string>

#include "base/debug.h"
#include "base/handle.h"
#include "clock/time.h"
#include "afx/app.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "uicontrols/dialog_text.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace ps::setup {

namespace {

// Shared by SetTimer, OnTimer and KillTimer, which must agree on the id.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTimerMs = 4500;

// Controls of dialog 133.
constexpr int IDC_PROGRESS = 1028;
constexpr int IDC_NOTE = 1045;
constexpr int IDC_STAGE_TEXT = 1044;
constexpr int IDC_STEP_FIRST = 1124, IDC_STEP_WIFI = 1125, IDC_STEP_SECOND = 1126, IDC_STEP_THIRD = 1127;
constexpr int IDC_LINK_FIRST = 1134, IDC_LINK_WIFI = 1135, IDC_LINK_SECOND = 1136;
constexpr int IDC_LABEL_WIFI = 1139, IDC_LABEL_FIRST = 1140, IDC_LABEL_SECOND = 1141, IDC_LABEL_THIRD = 1142;

// Strings of the language library.
constexpr UINT IDS_NOTE = 206, IDS_PREPARING = 207, IDS_COPYING = 375, IDS_INSTALLING = 376;
constexpr UINT IDS_LABEL_WIFI = 379, IDS_LABEL_FIRST = 380, IDS_LABEL_SECOND = 381;

// Pictures: a finished step, a step to come, the running step (animated), a passed connector and one
// still to pass.
constexpr UINT IDP_STEP_DONE = 12078, IDP_STEP_AHEAD = 12079, IDP_STEP_RUNNING = 12080;
constexpr UINT IDP_LINK_PASSED = 12083, IDP_LINK_AHEAD = 12084;
constexpr const char16_t* kJpg = u"JPG";
constexpr const char16_t* kGif = u"GIF";

// The picture is looked up in the current resource module, so callers switch to the picture module
// first and back to the language module afterwards.
void show(CPictureEx& picture, UINT id, const char16_t* type)
{
    // A missing picture leaves the control empty.
    if (picture.Load(MAKEINTRESOURCEW(id), type)) picture.Draw();
}

// The mutex texts go to the debugger as narrow text.
void mutexLine(const char* what)
{
    char line[128];
    std::snprintf(line, sizeof line, "[]%s: %s", "CDlg_Install::HandleMsg", what);
    OutputDebugStringA(line);
}

}  // namespace

// The steps shrink as the value grows, and it stops at 95 so that the bar never looks finished
// through the timer alone. From 0 it takes 7 ticks to reach 21, 20 more to 61 and 34 more to 95:
// 61 ticks of 4.5 seconds, or about four and a half minutes if the engine sends no values.
void InstallProgress::tick()
{
    if (m_value < 20) m_value += 3;
    else if (m_value < 60) m_value += 2;
    else if (m_value < 95) m_value += 1;
}

// Keeps the bar from moving backwards. If the timer has already reached 41, the engine's 40 is
// refused and false tells the caller not to redraw, while its later 50 is taken.
bool InstallProgress::engineValue(int percent)
{
    if (percent <= m_value) return false;
    m_value = percent;
    return true;
}

// FindWindowW compares the whole title, so these texts must match the system's wording in full.
// Languages not named here fall back to the English title.
std::u16string hardwareWizardTitle(std::u16string_view languageName)
{
    if (languageName == u"Simplified_Chinese") return u"找到新的硬件向导";
    if (languageName == u"Russian") return u"Мастер установки нового оборудования";
    return u"Found New Hardware Wizard";
}

// Looks for the wizard by title and asks it to close, in up to 50 passes of 150 milliseconds,
// roughly 7.5 seconds plus the time the wizard takes to answer.
DWORD CDlg_Install::CloseHardwareWizardThread(LPVOID page)
{
    if (!page) return 1;
    const std::u16string title = hardwareWizardTitle(uiLanguageName());
    // Package kind 1 allows for two wizards. For other kinds the count is 0, so the loop is not
    // entered and the thread ends at once.
    int remaining = packageKind() == u"1" ? 2 : 0;
    for (int pass = 0; pass < 50 && remaining > 0; ++pass) {
        if (HWND wizard = FindWindowW(nullptr, title.c_str())) {
            // SendMessageW returns only after the wizard has handled the message. The count falls
            // with each request sent, whether or not the window has really gone.
            SendMessageW(wizard, WM_CLOSE, 0, 0);
            --remaining;
        }
        Sleep(150);
    }
    return 0;
}

// The order matters: the threads end first, as they use this object, its window and its mutex;
// only then may the window and the mutex handle go.
CDlg_Install::~CDlg_Install()
{
    // The threads use the page to their end; a page that goes before code 2 came waits for them.
    for (HANDLE thread : {m_hThread, m_hCloseThread}) {
        if (!thread) continue;
        // For a thread that has already ended this returns at once, so it does no harm that the
        // handler of code 2 has waited before. The handles are closed here and not there.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_hMutex) CloseHandle(m_hMutex);
}

// Messages without an entry here pass on to the map of CDialog. WM_INSTALL_NOTIFY is the message
// that post sends from the engine thread.
const afx::MessageMap* CDlg_Install::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<afx::WM_CTLCOLOR, &CDlg_Install::OnCtlColor>(),
        afx::On<WM_TIMER, &CDlg_Install::OnTimer>(),
        afx::OnMessage<&CDlg_Install::HandleMsg>(WM_INSTALL_NOTIFY),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

// Creates a modeless dialog. OnInitDialog runs inside Create, so both threads have been started by
// the time a successful call returns.
BOOL CDlg_Install::CreatePage()
{
    // The parent is the main window of another module's making: a temporary object serves to name it.
    m_pParentWnd = CWnd::FromHandle(m_hParent);
    BOOL created = CDialog::Create(IDD, m_pParentWnd);
    // The temporary object lasts only until the framework clears its temporary map, so the pointer
    // must not be kept.
    m_pParentWnd = nullptr;
    return created;
}

// Ties each member to its control. It runs from within CDialog::OnInitDialog, and before that the
// members have no window.
void CDlg_Install::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_NOTE, m_note);
    DDX_Control(dx, IDC_STAGE_TEXT, m_stage);
    DDX_Control(dx, IDC_STEP_FIRST, m_stepFirst);
    DDX_Control(dx, IDC_STEP_WIFI, m_stepWifi);
    DDX_Control(dx, IDC_STEP_SECOND, m_stepSecond);
    DDX_Control(dx, IDC_STEP_THIRD, m_stepThird);
    DDX_Control(dx, IDC_LINK_FIRST, m_linkFirst);
    DDX_Control(dx, IDC_LINK_WIFI, m_linkWifi);
    DDX_Control(dx, IDC_LINK_SECOND, m_linkSecond);
    DDX_Control(dx, IDC_LABEL_WIFI, m_labelWifi);
    DDX_Control(dx, IDC_LABEL_FIRST, m_labelFirst);
    DDX_Control(dx, IDC_LABEL_SECOND, m_labelSecond);
    DDX_Control(dx, IDC_LABEL_THIRD, m_labelThird);
}

BOOL CDlg_Install::OnInitDialog()
{
    // Must come first: the lines below use the control members that this call attaches through
    // DoDataExchange.
    CDialog::OnInitDialog();
    m_brush.CreateSolidBrush(RGB(255, 255, 255));

    // Leaves the language module current again, so the texts set next are not looked for among the
    // pictures.
    LayoutStepPictures();
    const DLGITEMTEXT texts[] = {
        {m_note.m_hWnd, IDS_NOTE},           {m_stage.m_hWnd, IDS_PREPARING},        {m_labelWifi.m_hWnd, IDS_LABEL_WIFI},
        {m_labelFirst.m_hWnd, IDS_LABEL_FIRST}, {m_labelSecond.m_hWnd, IDS_LABEL_SECOND}, {m_labelThird.m_hWnd, IDS_INSTALLING},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));

    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    m_nTimer = SetTimer(kProgressTimer, kProgressTimerMs);

    // Set before the threads start, because post reads it on the engine thread and would otherwise
    // have no window to post to.
    m_hNotifyWnd = m_hWnd;
    m_hCloseThread = CreateThread(nullptr, 0, &CDlg_Install::CloseHardwareWizardThread, this, 0, nullptr);
    m_hThread = CreateThread(nullptr, 0, &CDlg_Install::InstallThread, this, 0, nullptr);

    m_note.ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    // The line stays blank until code 11 brings the copying text. That code waits in this thread's
    // queue until the handler here has returned, so it cannot be overwritten by this call.
    m_stage.SetWindowText(u"");
    CreateDialogFonts();
    const bool chinese = m_request.m_szLanguage == u"Simplified_Chinese" || m_request.m_szLanguage == u"Traditional_Chinese";
    m_stage.SetFont(GetDialogFont(chinese ? DialogFont::ChineseLargeBold : DialogFont::LargeBold));
    return TRUE;
}

// Takes effect only when separate picture resources are in use; otherwise the current module stays
// as it is. The module is shared by the threads, so once the engine runs, a switch needs the
// mutex, as in ShowStage.
void CDlg_Install::UsePictureModule() const
{
    if (m_request.m_bUseBitmapRes && m_request.m_hBitmapRes) AfxSetResourceHandle(m_request.m_hBitmapRes);
}

// The counterpart of UsePictureModule, under the same flag, so that the two always act or stand
// aside together as far as the flag goes.
void CDlg_Install::UseLanguageModule() const
{
    if (m_request.m_bUseBitmapRes && m_request.m_hLangRes) AfxSetResourceHandle(m_request.m_hLangRes);
}

// Sets the pictures as they look before the engine reports: the first step done, the later ones
// still to come. It takes no mutex because OnInitDialog calls it before the threads exist.
void CDlg_Install::LayoutStepPictures()
{
    UsePictureModule();
    if (m_request.m_nInstallMethod == 4) {
        OutputDebugStringA("---- wifi install");
        // Room for the Wi-Fi step: the others move sideways from their template places.
        struct Move {
            int id;
            int dx;
        };
        // Horizontal offsets in pixels: a control whose left edge is at 100 ends at 78 with -22
        // and at 190 with 90.
        constexpr Move moves[] = {
            {IDC_STEP_FIRST, -22}, {IDC_LABEL_WIFI, -22}, {IDC_STEP_SECOND, 90}, {IDC_LABEL_SECOND, 90},
            {IDC_STEP_THIRD, 15},  {IDC_LINK_FIRST, -60}, {IDC_LINK_SECOND, 52},
        };
        for (const Move& m : moves) {
            HWND control = ::GetDlgItem(m_hWnd, m.id);
            RECT r{};
            ::GetWindowRect(control, &r);
            // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative
            // to its parent's client area. Without the conversion the controls would shift by the
            // dialog's place on the screen.
            ScreenToClient(&r);
            ::SetWindowPos(control, nullptr, r.left + m.dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else {
        OutputDebugStringA("----no wifi install");
        m_stepWifi.ShowWindow(SW_HIDE);
        m_linkWifi.ShowWindow(SW_HIDE);
        m_labelWifi.ShowWindow(SW_HIDE);
    }
    show(m_stepFirst, IDP_STEP_DONE, kJpg);
    show(m_stepWifi, IDP_STEP_DONE, kJpg);
    show(m_stepSecond, IDP_STEP_AHEAD, kJpg);
    show(m_stepThird, IDP_STEP_AHEAD, kJpg);
    show(m_linkFirst, IDP_LINK_PASSED, kJpg);
    show(m_linkWifi, IDP_LINK_PASSED, kJpg);
    show(m_linkSecond, IDP_LINK_AHEAD, kJpg);
    UseLanguageModule();
}

// Black text on the white brush made in OnInitDialog. The system does not take over the returned
// brush, so the member must keep it alive as long as the window is painted.
HBRUSH CDlg_Install::OnCtlColor(CDC* dc, CWnd*, UINT)
{
    dc->SetTextColor(0);
    return static_cast<HBRUSH>(m_brush.m_hObject);
}

void CDlg_Install::OnTimer(UINT_PTR id)
{
    if (id != kProgressTimer) return;
    m_progressValue.tick();
    m_progress.SetPos(m_progressValue.value());
}

// Runs on the window's thread. Code 1 carries a percentage in value, code 2 ends the page, and 11
// to 13 change the stage; other codes are ignored.
LRESULT CDlg_Install::HandleMsg(WPARAM code, LPARAM value)
{
    switch (code) {
    case 1:
        if (m_progressValue.engineValue(static_cast<int>(value))) m_progress.SetPos(m_progressValue.value());
        break;
    case 2:
        // The timer stops first, since the page is about to be hidden and the bar needs no more
        // ticks.
        KillTimer(kProgressTimer);
        // The engine posts code 2 as its last act, and the closer ends within 50 passes.
        if (m_hThread) WaitForSingleObject(m_hThread, INFINITE);
        if (m_hCloseThread) WaitForSingleObject(m_hCloseThread, INFINITE);
        ShowWindow(SW_HIDE);
        if (m_showInstallCompletePage) m_showInstallCompletePage();
        break;
    case 11:
    case 12:
    case 13:
        ShowStage(code);
        break;
    default:
        break;
    }
    return 0;
}

// Holds the mutex from the first picture to the stage text, so the engine cannot load a text while
// the picture module is current. Code 11 starts the second step, 12 finishes it and starts the
// third, and 13 finishes the third.
void CDlg_Install::ShowStage(WPARAM code)
{
    mutexLine("Waiting Mutex");
    WaitForSingleObject(m_hMutex, INFINITE);
    mutexLine("Get Mutex");
    UsePictureModule();
    // Stays 0 for code 13, which clears the stage line instead of loading a string.
    UINT stageText = 0;
    if (code == 11) {
        show(m_stepFirst, IDP_STEP_DONE, kJpg);
        show(m_stepSecond, IDP_STEP_RUNNING, kGif);
        stageText = IDS_COPYING;
    } else if (code == 12) {
        show(m_stepSecond, IDP_STEP_DONE, kJpg);
        show(m_stepThird, IDP_STEP_RUNNING, kGif);
        show(m_linkSecond, IDP_LINK_PASSED, kJpg);
        stageText = IDS_INSTALLING;
    } else {
        show(m_stepThird, IDP_STEP_DONE, kJpg);
    }
    UseLanguageModule();
    // The stage texts are the language library's.
    m_stage.SetWindowText(stageText ? loadResText(stageText).c_str() : u"");
    ReleaseMutex(m_hMutex);
    mutexLine("Release Mutex");
}

}  // namespace ps::setup
