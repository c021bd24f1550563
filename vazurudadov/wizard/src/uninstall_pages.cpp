// The uninstaller's pages: selection (the package's queues, the checks before the uninstall),
// progress (the engine's worker thread and its messages) and finish.
#include "wizard/uninstall_pages.h"

#include <algorithm>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "setup/common.h"
#include "setup/processes.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "spool/winspool.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "uicontrols/dialog_text.h"
#include "wizard/setup_skins.h"
#include "wizard/uninstall_main.h"

namespace {

// Controls of the pages.
constexpr int IDC_DELETE_ALL = 1, IDC_EXIT = 2, IDC_DELETE_ONE = 1051, IDC_PRINTERS = 1052, IDC_SELECT_TEXT = 1046;
constexpr int IDC_BAR = 1027, IDC_DOING_TEXT = 1047;
constexpr int IDC_FINISH = 1, IDC_COMPLETE_TEXT = 1048;

// Strings of the language library.
constexpr UINT IDS_CAPTION = 156, IDS_EXIT = 160, IDS_DELETE_ONE = 176, IDS_DELETE_ALL = 177, IDS_COLUMN_NAME = 194;
constexpr UINT IDS_FINISH = 220, IDS_COLUMN_PORT = 235, IDS_SELECT_TEXT = 239, IDS_SCAN_RUNNING = 244;
constexpr UINT IDS_PRINTING = 302, IDS_UNINSTALLING = 310, IDS_UNINSTALLED = 311;

// The scan program runs while its mutex exists, or while a process of its program's file name does.
bool scanProgramRunning()
{
    const std::u16string mutexName = ps::setup::cfgText(u"/SERTUP_INFO/CreateFolder/TwainMutex");
    if (!mutexName.empty()) {
        // Creating the mutex is the test: an existing one is opened and reported through
        // GetLastError. If it did not exist, this call has just made it, so the handle is closed
        // at once to leave no false sign of a running program.
        HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
        const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
        if (mutex) CloseHandle(mutex);
        if (existed) return true;
    }
    const std::u16string program = ps::setup::cfgText(u"/SERTUP_INFO/CreateFolder/pushexe");
    if (program.empty()) return false;
    const size_t slash = program.rfind(u'\\');
    // Only the file name is compared, so a configured "bin\scan.exe" is looked up as "scan.exe"; a
    // value without a backslash is used whole.
    return ps::setup::IsProcessRunning(slash == std::u16string::npos ? program : program.substr(slash + 1));
}

}  // namespace

// Returns the number of jobs listed for the queue. A queue that cannot be opened or queried counts
// as 0 and therefore does not hold up the uninstall.
int HasPrintJobs(std::u16string_view printerName)
{
    // OpenPrinterW wants a writable, terminated string, which a view does not promise, so the name
    // is copied.
    std::u16string name(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return 0;
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second one fills it.
    // EnumJobsW below is used in the same two steps.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    DWORD returned = 0;
    if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
        const DWORD jobs = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->cJobs;
        if (jobs) {
            DWORD size = 0;
            EnumJobsW(printer, 0, jobs, 1, nullptr, 0, &size, &returned);
            std::vector<BYTE> list(size);
            // The count is reset on failure so that a leftover value is not taken for waiting
            // jobs.
            if (!size || !EnumJobsW(printer, 0, jobs, 1, list.data(), size, &size, &returned)) returned = 0;
        }
    }
    ClosePrinter(printer);
    return static_cast<int>(returned);
}

CUninstallPage::~CUninstallPage()
{
    if (m_hWhiteBrush) DeleteObject(m_hWhiteBrush);
}

BOOL CUninstallPage::PreTranslateMessage(MSG* msg)
{
    if (wizard::IsSwallowedKey(*msg, m_keys, wizard::EditHasFocus())) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CUninstallPage::whiteBrush()
{
    if (!m_hWhiteBrush) m_hWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    return m_hWhiteBrush;
}

HBRUSH CUninstallPage::OnCtlColor(CDC* dc, CWnd*, UINT kind)
{
    // The kind is an offset from the first WM_CTLCOLOR message: 0x138 - 0x132 = 6 stands for
    // static text.
    if (kind == WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX) dc->SetTextColor(RGB(0, 0, 0));
    // Windows only borrows the returned brush; the page keeps it until its destructor, so it must
    // not be deleted after painting.
    return whiteBrush();
}

// Button pictures come from the bitmap library, but strings come from the language library, so the
// resource module is switched for the SetSkin calls and then switched back. The bitmap library is
// loaded only after a language library, so there is one to return to.
void CUninstallPage::setSkins(std::initializer_list<CxSkinButton*> buttons)
{
    const CDlg_UnistallMainManage& main = *m_pMain;
    if (main.m_bUseBitmapRes && main.m_hBitmapRes) AfxSetResourceHandle(main.m_hBitmapRes);
    for (CxSkinButton* button : buttons) button->SetSkin(IDB_SKIN_NORMAL, IDB_SKIN_DOWN, IDB_SKIN_OVER, IDB_SKIN_DISABLED);
    if (main.m_hLangRes) AfxSetResourceHandle(main.m_hLangRes);
}

// The selection page.

CDlg_Unistall::CDlg_Unistall(CDlg_UnistallMainManage* main) : CUninstallPage(IDD_UNINSTALL_SELECT, main, wizard::kUninstallListKeys) {}

const afx::MessageMap* CDlg_Unistall::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CDlg_Unistall::OnDeleteAll>(IDC_DELETE_ALL),
        afx::OnCommand<&CDlg_Unistall::OnExit>(IDC_EXIT),
        afx::OnCommand<&CDlg_Unistall::OnDeleteOne>(IDC_DELETE_ONE),
        afx::OnNotify<&CDlg_Unistall::OnListClick>(IDC_PRINTERS, NM_CLICK),
        afx::On<afx::WM_CTLCOLOR, &CDlg_Unistall::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void CDlg_Unistall::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PRINTERS, m_list);
    DDX_Control(dx, IDC_DELETE_ALL, m_deleteAll);
    DDX_Control(dx, IDC_EXIT, m_exit);
    DDX_Control(dx, IDC_DELETE_ONE, m_deleteOne);
    DDX_Control(dx, IDC_SELECT_TEXT, m_text);
}

BOOL CDlg_Unistall::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the controls; the window handles used
    // below are not valid before it.
    CDialog::OnInitDialog();
    whiteBrush();
    setSkins({&m_deleteAll, &m_deleteOne, &m_exit});
    const DLGITEMTEXT texts[] = {
        {m_text.m_hWnd, IDS_SELECT_TEXT}, {m_deleteAll.m_hWnd, IDS_DELETE_ALL},
        {m_deleteOne.m_hWnd, IDS_DELETE_ONE}, {m_exit.m_hWnd, IDS_EXIT},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    m_list.InsertColumn(0, ps::setup::loadResText(IDS_COLUMN_NAME).c_str(), LVCFMT_LEFT, 210);
    m_list.InsertColumn(1, ps::setup::loadResText(IDS_COLUMN_PORT).c_str(), LVCFMT_LEFT, 140);
    m_list.SetFocus();
    FillPrinterList();
    // No row is selected yet; OnListClick enables the button later.
    m_deleteOne.EnableWindow(FALSE);
    // With fewer than two queues there is nothing to choose between, so the list is disabled and
    // only complete removal remains.
    if (m_printers.size() < 2) m_list.EnableWindow(FALSE);
    return FALSE;  // the list has the focus
}

void CDlg_Unistall::FillPrinterList()
{
    m_printers = ps::setup::ListPackagePrinters(m_pMain->m_models);
    m_list.DeleteAllItems();
    for (size_t i = 0; i < m_printers.size(); ++i) {
        // The port must go into the row that InsertItem returns, which is the row the name was
        // given.
        const int row = m_list.InsertItem(static_cast<int>(i), m_printers[i].name.c_str());
        m_list.SetItemText(row, 1, m_printers[i].port.c_str());
    }
}

int CDlg_Unistall::selectedRows() const
{
    int count = 0;
    // The search starts from -1, before the first row, and each hit is the start of the next
    // search until a negative result ends it.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) ++count;
    return count;
}

void CDlg_Unistall::OnListClick(NMHDR*, LRESULT* result)
{
    // Of three queues, one selected row enables the button, while none or two disable it. A list
    // with a single queue keeps it disabled.
    m_deleteOne.EnableWindow(m_list.GetItemCount() >= 2 && selectedRows() == 1);
    if (result) *result = 0;
}

void CDlg_Unistall::OnDeleteAll()
{
    m_pMain->m_bDeleteAll = 1;
    StartUninstall();
}

// Records the chosen queue in the main window, from where BuildUninstallRequest passes it to the
// engine. Without a selected row nothing is changed.
void CDlg_Unistall::OnDeleteOne()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    CDlg_UnistallMainManage& main = *m_pMain;
    main.m_bDeleteAll = 0;
    main.m_strPrinter = m_list.GetItemText(row, 0).str();
    // Cleared first so that the driver of an earlier, refused attempt cannot remain if no name
    // matches.
    main.m_strDriver.clear();
    for (const auto& printer : m_printers)
        if (printer.name == main.m_strPrinter) {
            main.m_strDriver = printer.driver;
            break;
        }
    // The chosen queue counts too: if two of three queues use its driver, the result is 2, and 1
    // means that no other queue shares it.
    main.m_nDriverQueues = static_cast<int>(
        std::count_if(m_printers.begin(), m_printers.end(), [&](const auto& printer) { return printer.driver == main.m_strDriver; }));
    StartUninstall();
}

// Posted rather than sent, so this handler returns before the main window starts to close.
void CDlg_Unistall::OnExit() { m_pMain->PostMessage(WM_CLOSE, 0, 0); }

// Both delete buttons end up here after setting m_bDeleteAll. A refusal leaves the page visible
// and the page number at 0, so the user can finish the jobs or the scan program and press again.
void CDlg_Unistall::StartUninstall()
{
    CDlg_UnistallMainManage& main = *m_pMain;
    const std::u16string caption = ps::setup::loadResText(IDS_CAPTION);
    bool printing = false;
    if (main.m_bDeleteAll) {
        // Once one queue has jobs, the short circuit spares the remaining queues a spooler query.
        for (const auto& printer : m_printers) printing = printing || HasPrintJobs(printer.name) > 0;
    } else {
        printing = HasPrintJobs(main.m_strPrinter) > 0;
    }
    if (printing) {
        const std::u16string text = ps::setup::loadResText(IDS_PRINTING);
        MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return;
    }
    if (ps::setup::packageKind() == u"1" && scanProgramRunning()) {
        const std::u16string text = ps::setup::loadResText(IDS_SCAN_RUNNING);
        MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return;
    }
    ShowWindow(SW_HIDE);
    // The number is set before the progress page exists, because creating that page starts the
    // engine and OnClose must refuse from then on.
    main.m_nUninstallPage = 1;
    main.ShowProgressPage();
}

// The progress page.

CDlg_UinstallDoing::CDlg_UinstallDoing(CDlg_UnistallMainManage* main) : CUninstallPage(IDD_UNINSTALL_DOING, main) {}

CDlg_UinstallDoing::~CDlg_UinstallDoing()
{
    // The engine cannot be stopped: a page that goes while it runs waits for its end.
    if (m_hThread) {
        // The destructor body runs before the members are destroyed, so m_engine, which the thread
        // works on, outlives the thread.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
}

const afx::MessageMap* CDlg_UinstallDoing::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CDlg_UinstallDoing::OnProgress>(ps::setup::WM_UNINSTALL_PROGRESS),
        afx::On<afx::WM_CTLCOLOR, &CDlg_UinstallDoing::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void CDlg_UinstallDoing::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BAR, m_progress);
    DDX_Control(dx, IDC_DOING_TEXT, m_text);
}

BOOL CDlg_UinstallDoing::OnInitDialog()
{
    CDialog::OnInitDialog();
    whiteBrush();
    const DLGITEMTEXT texts[] = {{m_text.m_hWnd, IDS_UNINSTALLING}};
    SetDlgItemTexts(texts, 1);
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    // The request is copied before the thread starts and not touched again while it runs; progress
    // reaches the page as posted messages.
    HWND page = m_hWnd;
    // The callback captures just the window handle. PostMessageW does not wait for the page, so
    // the engine's thread can still end while the UI thread is waiting for it in OnProgress or the
    // destructor.
    m_engine = std::make_unique<ps::setup::CDlg_UinstallDoing>(
        m_pMain->BuildUninstallRequest(), [page](WPARAM code, LPARAM value) { ::PostMessageW(page, ps::setup::WM_UNINSTALL_PROGRESS, code, value); });
    // The thread gets a plain pointer; the page keeps ownership and must not replace m_engine
    // while the thread runs.
    m_hThread = CreateThread(nullptr, 0, &ps::setup::CDlg_UinstallDoing::UninstallThread, m_engine.get(), 0, nullptr);
    return TRUE;
}

// Runs on the UI thread for the messages the engine posts. Percent values go straight to the bar,
// whose range is 0 to 100.
LRESULT CDlg_UinstallDoing::OnProgress(WPARAM code, LPARAM value)
{
    if (code == ps::setup::kUninstallPercent) {
        m_progress.SetPos(static_cast<int>(value));
    } else if (code == ps::setup::kUninstallFinished && m_hThread) {
        // 530 is the engine's last act: its thread is at its end.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        // Clearing the handle makes a second finish message do nothing and leaves the destructor
        // nothing to wait for.
        m_hThread = nullptr;
        ShowWindow(SW_HIDE);
        // The page number changes first, so that closing from the finish page takes the final
        // branch of OnClose.
        m_pMain->m_nUninstallPage = 2;
        m_pMain->ShowFinishPage();
    }
    return 0;
}

// The finish page.

Cdlg_UnistallComplete::Cdlg_UnistallComplete(CDlg_UnistallMainManage* main) : CUninstallPage(IDD_UNINSTALL_COMPLETE, main) {}

const afx::MessageMap* Cdlg_UnistallComplete::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&Cdlg_UnistallComplete::OnFinish>(IDC_FINISH),
        afx::On<afx::WM_CTLCOLOR, &Cdlg_UnistallComplete::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void Cdlg_UnistallComplete::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_COMPLETE_TEXT, m_text);
    DDX_Control(dx, IDC_FINISH, m_finish);
}

BOOL Cdlg_UnistallComplete::OnInitDialog()
{
    CDialog::OnInitDialog();
    whiteBrush();
    setSkins({&m_finish});
    const DLGITEMTEXT texts[] = {{m_text.m_hWnd, IDS_UNINSTALLED}, {m_finish.m_hWnd, IDS_FINISH}};
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    return TRUE;
}

// Leaves the rest to the main window's OnClose, which decides between a plain exit and the end of
// a complete removal.
void Cdlg_UnistallComplete::OnFinish() { m_pMain->PostMessage(WM_CLOSE, 0, 0); }
