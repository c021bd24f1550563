// The monitor window: creation, the hidden face, the timer, the query thread's results, the commands
// and the exit sequence.
#include "statusmonitor/monitor_dlg.h"

#include <cstdio>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/status_file.h"
#include "fs/folders.h"
#include "module/library.h"
#include "process/shell.h"
#include "smcommon/bitmap_dialog.h"
#include "statusmonitor/monitor_ids.h"
#include "statusmonitor/os_version.h"
#include "statusmonitor/prnlink_calls.h"
#include "statusmonitor/query_state.h"
#include "sync/wait.h"
#include "ui/geometry.h"
#include "ui/images.h"

namespace {

// Hides the window again once its modal run has shown it: the monitor is never seen.
constexpr UINT kHideAgain = WM_APP + 1;

}  // namespace

// Runs the hidden monitor window and joins the timer, the query thread and the status handler.
// Each poll tick asks the thread for a query; the thread gives its rows to PostRow, which parks
// them in pendingRows_ and posts their key, and OnPrinterStatus takes them out on the window's
// thread and passes them to handler_. OnExit stops the timer and the thread before it deletes the
// status file. From then on m_exiting turns away late rows and repeated exits.
BOOL RegisterMonitorClass()
{
    return RegisterDialogClassAs(kMonitorClass);
}

CStatusMonitorDlg::CStatusMonitorDlg(std::u16string commandLine, std::u16string computerName, ThreadFactory factory,
                                     PrinterStatusHandler::Starter starter)
    : CBitmapDialog(IDD_MONITOR, IDB_MONITOR_BACKGROUND),
      commandLine_(std::move(commandLine)),
      factory_(std::move(factory)),
      handler_(std::move(computerName), LoadResourceText(IDS_POPUP_TITLE).str(), std::move(starter))
{
    // An empty factory selects the real query thread; a caller that passes its own decides what
    // createQueryThread gets.
    if (!factory_) factory_ = [] { return AfxBeginThread<CThreadQueryStatus>(); };
}

CStatusMonitorDlg::~CStatusMonitorDlg()
{
    // A thread still running here (the window failed before its exit sequence) is ended the same way.
    if (m_pQueryThread) {
        // After a normal exit OnExit has already reset the pointer and this block is skipped.
        m_pQueryThread->PostThreadMessage(WM_QUIT, 0, 0);
        WaitForSingleObject(m_pQueryThread->m_hThread, INFINITE);
    }
}

const afx::MessageMap* CStatusMonitorDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CStatusMonitorDlg::OnPrinterStatus>(WM_SM_PRINTER_STATUS),
        afx::OnMessage<&CStatusMonitorDlg::OnHideAgain>(kHideAgain),
        afx::On<WM_COPYDATA, &CStatusMonitorDlg::OnCopyData>(),
        afx::On<WM_TIMER, &CStatusMonitorDlg::OnTimer>(),
        afx::On<WM_CLOSE, &CStatusMonitorDlg::OnClose>(),
        afx::On<WM_DESTROY, &CStatusMonitorDlg::OnDestroy>(),
        afx::On<WM_HELP, &CStatusMonitorDlg::OnHelpInfo>(),
        afx::OnCommand<&CStatusMonitorDlg::OnAbout>(IDC_ABOUT),
        afx::OnCommand<&CStatusMonitorDlg::OnAbout>(ID_ABOUT_DLG_OPEN),
        afx::OnCommand<&CStatusMonitorDlg::OnEndAbout>(ID_ABOUT_DLG_END),
        afx::OnCommand<&CStatusMonitorDlg::OnWebsite>(ID_WEBSITE),
        afx::OnCommand<&CStatusMonitorDlg::OnExit>(ID_EXIT),
        afx::OnCommand<&CStatusMonitorDlg::OnPortInfo>(ID_PORT_INFO),
        afx::OnCommand<&CStatusMonitorDlg::OnOpenPopup>(ID_OPEN_POPUP),
        afx::OnCommand<&CStatusMonitorDlg::OnNothing>(IDC_REFRESH),
        afx::OnCommand<&CStatusMonitorDlg::OnNothing>(IDC_CLOSE_BOX),
    };
    static constexpr afx::MessageMap map{&CBitmapDialog::GetThisMessageMap, entries};
    return &map;
}

void CStatusMonitorDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_ABOUT, m_about);
    DDX_Control(dx, IDC_REFRESH, m_refresh);
    DDX_Control(dx, IDC_CLOSE_BOX, m_closeBox);
}

void CStatusMonitorDlg::createQueryThread()
{
    m_pQueryThread.reset(factory_());
    // The window works without a thread too: no queries are made, and the other users of the
    // pointer test it first.
    if (!m_pQueryThread) return;
    // The poster holds a bare pointer to this window, so the thread must have ended before the
    // window object goes. OnExit and the destructor both wait for it.
    m_pQueryThread->SetPoster([this](std::unique_ptr<_ITEMDATA> row, LPARAM wantPopup) { PostRow(std::move(row), wantPopup); });
}

BOOL CStatusMonitorDlg::OnInitDialog()
{
    // The window's creation: the status file, the title, the query thread and the timer. They come
    // first, as the window is made; the dialog's own set-up follows.
    auto paths = statusfile::BuildStatusPaths();
    // The paths are set before the thread starts, because query code such as the colour fetch
    // reads them.
    SetStatusFilePath(paths.file);
    SetStatusFolderPath(paths.folder);
    SetWindowText(LoadResourceText(IDS_MONITOR_TITLE));
    createQueryThread();
    m_timerRunning = SetTimer(kPollTimer, kPollIntervalMs) != 0;
    // Asks for the first query now instead of at the first timer tick, unless the command line is
    // kNoFirstPoll.
    if (commandLine_ != kNoFirstPoll && m_pQueryThread) m_pQueryThread->RequestQuery();

    // The list and the buttons are attached in this call, through DoDataExchange, so the columns
    // and bitmaps have to come after it.
    CBitmapDialog::OnInitDialog();
    HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MONITOR));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    m_about.SetBitmaps(132, 134, 133);
    m_refresh.SetBitmaps(152, 154, 153);
    m_closeBox.SetBitmaps(158, 157, 157);
    m_list.InsertColumn(0, LoadResourceText(IDS_COLUMN_PRINTER), LVCFMT_LEFT, 155);
    m_list.InsertColumn(1, LoadResourceText(IDS_COLUMN_STATUS), LVCFMT_LEFT, 170);
    m_list.InsertColumn(2, LoadResourceText(IDS_COLUMN_PORT), LVCFMT_LEFT, 95);
    m_list.SetBkColor(RGB(255, 255, 255));
    SetDlgItemText(IDC_STATUS_TEXT, LoadResourceText(IDS_MONITOR_TITLE));

    // Hidden for good, without a taskbar button.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_HIDE);
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    // Posted, not sent: a sent message would be handled before OnInitDialog returns, and the modal
    // run shows the window after that.
    PostMessage(kHideAgain);
    int kind = 0;
    // Codes 9 to 16 pass this test; code 0, for a version without a code of its own, does not.
    if (GetOsVersionKind(kind) && kind > 8) AllowMessageFromLowerIntegrity(WM_COPYDATA);
    return TRUE;
}

LRESULT CStatusMonitorDlg::OnHideAgain(WPARAM, LPARAM)
{
    ShowWindow(SW_HIDE);
    return 0;
}

BOOL CStatusMonitorDlg::PreTranslateMessage(MSG* msg)
{
    // This sees messages taken from the queue, so the WM_SM messages have to be posted to take
    // effect here. TRUE ends their handling.
    switch (msg->message) {
    case WM_SM_DEACTIVATE:
    case WM_SM_PRINT_START:
        return TRUE;
    case WM_SM_ACTIVATE:
        SetFocus();
        return TRUE;
    case WM_SM_EXIT:
        OnExit();
        return TRUE;
    case WM_KEYDOWN:
        // Enter, Escape and Space are swallowed, since in a dialog they would press a button or
        // cancel the window.
        if (msg->wParam == 13 || msg->wParam == 27 || msg->wParam == 32) return TRUE;
        break;
    default:
        break;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

void CStatusMonitorDlg::PostRow(std::unique_ptr<_ITEMDATA> row, LPARAM wantPopup)
{
    // Taken before the move, which leaves row empty. The pointer serves as a key from here on and
    // is not followed.
    const _ITEMDATA* key = row.get();
    {
        // The lock ends with this block because takeRow takes it again when the post below fails.
        std::lock_guard lock(rowsLock_);
        pendingRows_.emplace(key, std::move(row));
    }
    // If the post fails no message will come to collect the row, so it is taken back and freed
    // here.
    if (!PostMessage(WM_SM_PRINTER_STATUS, reinterpret_cast<WPARAM>(key), wantPopup)) takeRow(reinterpret_cast<WPARAM>(key));
}

// The parameter is just compared with the stored keys, so an unknown value or one already taken
// gives null instead of a bad pointer.
std::unique_ptr<_ITEMDATA> CStatusMonitorDlg::takeRow(WPARAM wParam)
{
    std::lock_guard lock(rowsLock_);
    auto it = pendingRows_.find(reinterpret_cast<const _ITEMDATA*>(wParam));
    if (it == pendingRows_.end()) return nullptr;
    auto row = std::move(it->second);
    pendingRows_.erase(it);
    return row;
}

LRESULT CStatusMonitorDlg::OnPrinterStatus(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<_ITEMDATA> row = takeRow(wParam);
    // After the exit sequence a late row would write the deleted status file anew.
    if (row && !m_exiting) handler_.OnPrinterStatus(*row, lParam);
    return 0;
}

BOOL CStatusMonitorDlg::OnCopyData(CWnd*, COPYDATASTRUCT* data)
{
    std::u16string printer;
    if (data && data->lpData) {
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        // cbData counts bytes, and an odd last byte is dropped: 7 bytes give 3 units.
        const size_t units = std::min<size_t>(data->cbData / 2, 259);
        for (size_t i = 0; i < units; ++i) {
            // Each unit is built from two bytes, low byte first, so the data need not be aligned:
            // 0x41 and 0x00 give A.
            char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            if (!c) break;
            printer += c;
        }
    }
    // A job starts: the printer is polled again from now on.
    if (!printer.empty()) {
        statusfile::WriteStatusKey(StatusFilePath(), printer, statusfile::key::CheckTimes, u"0");
        statusfile::WriteStatusKey(StatusFilePath(), printer, statusfile::key::Wakeup, u"0");
    }
    return static_cast<BOOL>(Default());
}

void CStatusMonitorDlg::OnTimer(UINT_PTR id)
{
    if (id != kPollTimer) {
        Default();
        return;
    }
    // The thread works through the requests one by one; a request already waiting is not doubled.
    if (m_pQueryThread) m_pQueryThread->RequestQuery();
}

void CStatusMonitorDlg::OnDestroy()
{
    Default();
    m_pAboutDlg.reset();
    m_pMsgDlg.reset();
}

void CStatusMonitorDlg::OnAbout()
{
    // The pointer stays set while DoModal runs. Messages are still dispatched meanwhile, so a
    // second command ends here.
    if (m_pAboutDlg) return;
    m_pAboutDlg = std::make_unique<CAboutDlg>(this);
    m_pAboutDlg->DoModal();
    m_pAboutDlg.reset();
}

void CStatusMonitorDlg::OnEndAbout()
{
    // This just asks the dialog to close; OnAbout frees the object once DoModal has returned.
    // Freeing it here would pull it from under its own modal loop.
    if (m_pAboutDlg && m_pAboutDlg->m_hWnd) m_pAboutDlg->EndDialog(IDOK);
    SetFocus();
}

void CStatusMonitorDlg::OnWebsite()
{
    CString site = LoadResourceText(IDS_WEBSITE);
    ShellExecuteW(nullptr, u"open", site, nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<std::u16string> CStatusMonitorDlg::currentPrinter()
{
    // Nothing fills the list; without a row there is no printer to act on.
    if (!m_list.m_hWnd || m_nCurrentRow >= m_list.GetItemCount()) return std::nullopt;
    std::u16string name = m_list.GetItemText(m_nCurrentRow, 0).str();
    if (name.empty()) return std::nullopt;
    return name;
}

void CStatusMonitorDlg::OnOpenPopup()
{
    if (auto printer = currentPrinter()) handler_.OpenStatusPopup(*printer);
}

void CStatusMonitorDlg::OnPortInfo()
{
    auto printer = currentPrinter();
    if (!printer) return;
    HMODULE prnlink = LoadPrnlink();
    std::u16string port = statusfile::ReadStatusText(StatusFilePath(), *printer, statusfile::key::PortName, u"", 127);
    // Type 1 is a USB port. For other types m_portInfo is left as it stands.
    if (statusfile::ReadStatusNumber(StatusFilePath(), *printer, statusfile::key::PortType, 0) == 1) {
        // Zeroed first, so that the address reads as four zeros if the call fills nothing in.
        PrinterStaticStatus record{};
        MultiLanCom::GetUSBStaticStatus(prnlink, record, port.c_str());
        char address[32];
        std::snprintf(address, sizeof address, "%d.%d.%d.%d", record.ipv4[0], record.ipv4[1], record.ipv4[2], record.ipv4[3]);
        std::u16string text = LoadResourceText(IDS_IP_ADDRESS).str() + ps::to_utf16(address);
        if (text.size() > 255) text.resize(255);
        text.copy(m_portInfo, text.size());
        m_portInfo[text.size()] = 0;
    }
    // While the dialog is up, a second command does not open another.
    if (!m_pMsgDlg) {
        m_pMsgDlg = std::make_unique<CMsgDlg>(this, m_portInfo);
        m_pMsgDlg->DoModal();
        m_pMsgDlg.reset();
        // Emptied so that a later command for another port type does not show this address.
        m_portInfo[0] = 0;
    }
    if (prnlink) FreeLibrary(prnlink);
}

void CStatusMonitorDlg::closePopups()
{
    // Each pop-up is told once; one that does not close (or another program's window of that class)
    // holds the exit up only so long.
    for (HWND popup = FindWindowExW(nullptr, nullptr, kPopupClass, nullptr); popup;
         popup = FindWindowExW(nullptr, popup, kPopupClass, nullptr))
        PostMessageW(popup, WM_SD_CLOSE, 1, 0);
    // PostMessageW just queues the close, so the windows are still there at first. Looking every
    // 50 ms lets the exit go on soon after the last one is gone.
    const ULONGLONG start = GetTickCount64();
    while (FindWindowW(kPopupClass, nullptr) && GetTickCount64() - start < kPopupCloseWaitMs) Sleep(50);
}

void CStatusMonitorDlg::OnExit()
{
    if (m_exiting) return;
    // Set before the first step, so a call that comes in while the sequence runs returns at once.
    m_exiting = true;
    // The timer goes first, so that no tick asks for a query while the thread is being stopped.
    if (m_timerRunning) KillTimer(kPollTimer);
    m_timerRunning = false;
    // The thread finishes the cycle in progress, so the status file deleted below does not come back.
    if (m_pQueryThread) {
        m_pQueryThread->PostThreadMessage(WM_QUIT, 0, 0);
        // This window handles no messages during the wait. PostRow posts its rows and does not
        // wait for an answer, so the thread can still finish.
        WaitForSingleObject(m_pQueryThread->m_hThread, INFINITE);
        m_pQueryThread.reset();
    }
    // The modal loops of these dialogs run inside handlers of this window, so they are told to end
    // before the window itself is.
    if (m_pAboutDlg && m_pAboutDlg->m_hWnd) m_pAboutDlg->EndDialog(IDOK);
    if (m_pMsgDlg && m_pMsgDlg->m_hWnd) m_pMsgDlg->EndDialog(IDOK);
    closePopups();
    DeleteFileW(StatusFilePath().c_str());
    EndDialog(IDCANCEL);
}
