// The progress window and the manual-duplex prompt.
#include "progress_windows.h"

#include <mutex>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "resource_ids.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"

namespace scanrelay {

namespace {

// Runs a scan's progress window on a thread of its own, and the prompt that waits while the user
// turns the pages over. CProgressDlg is a reference-counted owner: its constructor starts the
// thread and waits for the window, Step and NewPage post messages to it, and the last Release ends
// the window and joins the thread. Controls are thus updated on the window's thread, whichever
// thread reports progress. The duplex prompt blocks its caller until HideManualDuplexDlg posts a
// close message, and a lock and a pending flag cover a close that comes before the prompt.
constexpr UINT WM_PROGRESS_STEP = WM_USER + 101;
constexpr UINT WM_PROGRESS_PAGE = WM_USER + 102;
constexpr UINT WM_PROGRESS_END = WM_USER + 103;
// EndDialog's result for a normal end; threadMain doesn't look at it.
constexpr int kProgressEnded = 8;

CString loadString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// The dialog keeps its state in the owner, so the owner must outlive it. Release sees to that by
// waiting for the thread before deleting.
class CProgressWindow : public CDialog {
public:
    explicit CProgressWindow(CProgressDlg* owner) : CDialog(IDD_PROGRESS), owner_(owner) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Set before the ready event, so that once the constructor's wait ends on that event, Step
        // and NewPage have a window to post to.
        owner_->hwnd_ = m_hWnd;
        SetWindowText(owner_->options_.title.c_str());
        ::SetDlgItemTextW(m_hWnd, IDC_PAGE_LABEL, loadString(IDS_PAGE_LABEL));
        ::SetDlgItemTextW(m_hWnd, IDCANCEL, loadString(IDS_CANCEL));
        ::SetDlgItemTextW(m_hWnd, IDC_PAGE_COUNT, ps::format(u"%d", owner_->pages_).c_str());
        ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
        showPercent(0);
        // Signalled after the labels, range and first percent are set. Centring can happen while
        // the creating thread is already running again.
        SetEvent(owner_->ready_);
        RECT window{}, desktop{};
        ::GetWindowRect(m_hWnd, &window);
        ::GetWindowRect(::GetDesktopWindow(), &desktop);
        ::SetWindowPos(m_hWnd, nullptr, (desktop.right - (window.right - window.left)) / 2,
                       (desktop.bottom - (window.bottom - window.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SetForegroundWindow(m_hWnd);
        return TRUE;
    }

    void OnCancel() override
    {
        // The base OnCancel is not called, so the window stays up with its "cancelling" label
        // until WM_PROGRESS_END arrives. The stop callback, if given, runs here on the window's
        // thread.
        ++owner_->cancel_;
        ::SetDlgItemTextW(m_hWnd, IDCANCEL, loadString(IDS_CANCELLING));
        if (owner_->options_.stopScanner) owner_->options_.stopScanner();
        OutputDebugStringW(u"CProgressDlg: OnCancle()");
    }

    static const afx::MessageMap* GetThisMessageMap()
    {
        static constexpr afx::MessageEntry entries[] = {
            afx::OnMessage<&CProgressWindow::OnStep>(WM_PROGRESS_STEP),
            afx::OnMessage<&CProgressWindow::OnPage>(WM_PROGRESS_PAGE),
            afx::OnMessage<&CProgressWindow::OnEnd>(WM_PROGRESS_END),
            afx::On<WM_SYSCOMMAND, &CProgressWindow::OnSysCommand>(),
        };
        static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    LRESULT OnStep(WPARAM percent, LPARAM)
    {
        // Steps still queued after a cancel are dropped, which leaves the bar where it was.
        if (owner_->Cancelled()) return 0;
        showPercent(static_cast<int>(percent));
        return 0;
    }
    LRESULT OnPage(WPARAM, LPARAM)
    {
        // Pages go on being counted after a cancel, but the bar is no longer set back to 0.
        ++owner_->pages_;
        ::SetDlgItemTextW(m_hWnd, IDC_PAGE_COUNT, ps::format(u"%d", owner_->pages_).c_str());
        if (!owner_->Cancelled()) showPercent(0);
        return 0;
    }
    LRESULT OnEnd(WPARAM, LPARAM)
    {
        EndDialog(kProgressEnded);
        return 0;
    }
    void OnSysCommand(UINT id, LPARAM)
    {
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing.
        if ((id & 0xFFF0) == SC_CLOSE && owner_->percent_ == 100) return;  // the page is being saved
        Default();
    }
    // Every "0" of the text becomes the percent.
    void showPercent(int percent)
    {
        std::u16string text = loadString(IDS_PROGRESS).str(), shown;
        const std::u16string number = ps::format(u"%d", percent);
        // Reads the loaded text and builds a new one, so the zeros within an inserted number are
        // not replaced again: "0%" at 100 becomes "100%".
        for (char16_t c : text) shown += c == u'0' ? number : std::u16string(1, c);
        ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_TEXT, shown.c_str());
        ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        // At 100 the Cancel button goes away, and the 0 for a following page brings it back unless
        // it is to stay hidden.
        const bool hide = percent == 100 || owner_->options_.hideCancelAlways;
        ::ShowWindow(::GetDlgItem(m_hWnd, IDCANCEL), hide ? SW_HIDE : SW_SHOW);
        // Remembered for OnSysCommand, which refuses to close the window at 100.
        owner_->percent_ = percent;
    }

    CProgressDlg* owner_;
};

// Returns once the window is ready, its thread has ended or no thread could be started. In the
// last two cases hwnd_ is null and progress calls do nothing.
CProgressDlg::CProgressDlg(Options options) : options_(std::move(options))
{
    ready_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread_ = ::CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    if (!thread_) return;
    // Wait for the window while this thread's own messages keep moving; a window that never came up ends
    // its thread instead.
    HANDLE handles[2] = {ready_, thread_};
    for (;;) {
        // With two handles, a result of WAIT_OBJECT_0 + 2 means that messages have arrived, and
        // the loop dispatches them and waits again.
        DWORD woke = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) break;
        MSG msg;
        // The queue is emptied completely, because the next wait doesn't wake for messages that
        // were already there when it was last looked at.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(ready_);
    ready_ = nullptr;
}

// DoModal runs the message loop until OnEnd. Clearing hwnd_ afterwards stops later calls from
// posting to a destroyed window.
DWORD CProgressDlg::threadMain(LPVOID self)
{
    CProgressWindow window(static_cast<CProgressDlg*>(self));
    window.DoModal();
    static_cast<CProgressDlg*>(self)->hwnd_ = nullptr;
    return 0;
}

HRESULT CProgressDlg::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is the one interface offered, and the out pointer is already null when anything
    // else is refused.
    if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
}

// The last reference closes the window and waits for its thread, since the window still uses this
// object. It must therefore not be dropped on the window's own thread, for instance from the stop
// callback, where the wait would never end.
ULONG CProgressDlg::Release()
{
    const ULONG left = --refs_;
    if (left != 0) return left;
    if (thread_) {
        // Posted because EndDialog has to run on the thread that owns the dialog.
        if (hwnd_) ::PostMessageW(hwnd_, WM_PROGRESS_END, 0, 0);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    OutputDebugStringW(u"End Progress Dialog");
    delete this;
    return 0;
}

// Posting returns at once, so scanning never waits for the window to draw. Steps and pages posted
// from one thread arrive in their order.
void CProgressDlg::Step(int percent)
{
    if (hwnd_) ::PostMessageW(hwnd_, WM_PROGRESS_STEP, static_cast<WPARAM>(percent), 0);
}

void CProgressDlg::NewPage()
{
    if (hwnd_) ::PostMessageW(hwnd_, WM_PROGRESS_PAGE, 0, 0);
}

// ---- The manual-duplex prompt: one per process.
namespace {

// Guards the two variables below, which the prompt and HideManualDuplexDlg may use from different
// threads.
std::mutex g_duplexLock;
HWND g_duplexWindow = nullptr;
// Remembers a close request made while no prompt window was registered.
bool g_closePending = false;

class CManualDuplexDlg : public CDialog {
public:
    explicit CManualDuplexDlg(CWnd* parent) : CDialog(IDD_MANUAL_DUPLEX, parent) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_btnCancel.SubclassDlgItem(IDCANCEL, this);
        m_btnCancel.SetSkin(IDB_SKIN_NORMAL, IDB_SKIN_DOWN, IDB_SKIN_OVER, IDB_SKIN_DISABLED);
        SetWindowText(loadString(IDS_DUPLEX_TITLE));
        m_stcText.SubclassDlgItem(IDC_DUPLEX_TEXT, this);
        m_stcText.SetWindowText(loadString(IDS_DUPLEX_TEXT));
        m_btnCancel.SetWindowText(loadString(IDS_CANCEL));
        // Hidden because OnCancel does nothing.
        m_btnCancel.ShowWindow(SW_HIDE);
        ::SetForegroundWindow(m_hWnd);
        // Publishing the window and testing the flag under one lock leaves no gap: a concurrent
        // hide either finds the window or has its flag seen here.
        std::lock_guard lock(g_duplexLock);
        g_duplexWindow = m_hWnd;
        // The scanner ended the wait before the prompt was up.
        if (g_closePending) ::PostMessageW(m_hWnd, WM_CLOSE_DUPLEX, 0, 0);
        g_closePending = false;
        return TRUE;
    }
    // The user can't close the prompt: only the scanner's end of the wait does.
    void OnOK() override {}
    void OnCancel() override {}

    static const afx::MessageMap* GetThisMessageMap()
    {
        static constexpr afx::MessageEntry entries[] = {
            afx::OnMessage<&CManualDuplexDlg::OnCloseDuplex>(WM_CLOSE_DUPLEX),
            afx::On<WM_SYSCOMMAND, &CManualDuplexDlg::OnSysCommand>(),
        };
        static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    LRESULT OnCloseDuplex(WPARAM, LPARAM)
    {
        {
            // The window is forgotten before it closes, so a second hide doesn't post to it. The
            // inner block frees the lock before EndDialog.
            std::lock_guard lock(g_duplexLock);
            g_duplexWindow = nullptr;
        }
        EndDialog(IDOK);
        return 0;
    }
    void OnSysCommand(UINT id, LPARAM)
    {
        if ((id & 0xFFF0) == SC_CLOSE) return;
        Default();
    }

    CxSkinButton m_btnCancel;
    CStaticTrans m_stcText;
};

}  // namespace

// Blocks the caller until the prompt is closed, centred on nothing but owned by the progress
// window when there is one.
void ShowManualDuplexDlg(CProgressDlg* progress)
{
    OutputDebugStringW(u"ShowManualDuplexDlg()");
    CWnd parent;
    parent.m_hWnd = progress ? progress->Window() : nullptr;
    CManualDuplexDlg prompt(parent.m_hWnd ? &parent : nullptr);
    prompt.DoModal();
    // The handle was borrowed from the progress window, so it is detached before `parent` goes out
    // of scope.
    parent.m_hWnd = nullptr;
    std::lock_guard lock(g_duplexLock);
    g_duplexWindow = nullptr;
    // Clears a repeated hide that came after the window was forgotten, which would otherwise close
    // the next prompt as soon as it opened.
    g_closePending = false;
}

// Posts rather than sends, so the lock is not held while the prompt handles the message, which
// takes the same lock.
void HideManualDuplexDlg()
{
    OutputDebugStringW(u"HideManualDuplexDlg()");
    std::lock_guard lock(g_duplexLock);
    if (g_duplexWindow) ::PostMessageW(g_duplexWindow, WM_CLOSE_DUPLEX, 0, 0);
    else g_closePending = true;
}

}  // namespace scanrelay
