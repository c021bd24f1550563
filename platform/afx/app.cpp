// CWinApp and CWinThread: the application object, thread objects started on their own queues, the
// message loop with PreTranslateMessage and thread message tables, and the Afx functions.
#include "afx/app.h"

#include <atomic>
#include <filesystem>

#include "base/handle.h"
#include "base/text.h"
#include "handle_maps.h"
#include "module/library.h"
#include "process/command_line.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

// Set by the CWinApp constructor, so the application object must exist before AfxWinMain runs,
// which otherwise returns 1.
CWinApp* g_app = nullptr;
// Set on the thread itself by threadMain or AfxWinMain. It stays null on threads started any other
// way, and AfxGetMainWnd then falls back to the application object.
thread_local CWinThread* t_thread = nullptr;
std::atomic<HINSTANCE> g_resources{nullptr};
CString g_appName;

// Lives on CreateThread's stack, so the new thread copies it first and must not use the original
// once it has signalled started.
struct Start {
    CWinThread* thread;
    HANDLE handleStored;  // the starter has stored the thread's handle in the object
    HANDLE started;       // the thread has its queue
};

// The handler's LRESULT is dropped because a message posted to a thread has no sender waiting for
// it. False means the message goes on to normal dispatch.
bool dispatchThreadMessage(CWinThread* thread, MSG* msg)
{
    const afx::MessageEntry* e = thread->FindEntry(afx::EntryKind::ThreadMessage, msg->message);
    if (!e) return false;
    LRESULT ignored = 0;
    return e->call(thread, msg->wParam, msg->lParam, &ignored);
}

}  // namespace

// Closing the handle does not stop the thread. The thread-local pointer can be cleared just for
// the thread that runs the destructor.
CWinThread::~CWinThread()
{
    if (m_hThread) ::CloseHandle(m_hThread);
    if (t_thread == this) t_thread = nullptr;
}

int CWinThread::ExitInstance() { return m_exitCode; }

// FALSE ends the idle calls in Run, which then blocks for the next message. Wrappers from
// FromHandle die here, so their pointers must not be kept across messages.
BOOL CWinThread::OnIdle(LONG)
{
    afx::handles::clearTemporaries();
    return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    return AfxWalkPreTranslate(stop, msg);
}

bool CWinThread::pumpOne(MSG& msg)
{
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 for an error; both
    // end the loop.
    if (got <= 0) {
        m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
        return false;
    }
    // A message consumed here must not also be translated and dispatched, or it would be handled
    // twice.
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

int CWinThread::Run()
{
    afx::handles::installPreTranslate();
    MSG msg{};
    LONG idle = 0;
    for (;;) {
        // PM_NOREMOVE leaves the message for pumpOne. With an empty queue OnIdle gets 0, 1, 2 and
        // so on until it returns FALSE or a message arrives.
        while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++)) {
        }
        idle = 0;
        if (!pumpOne(msg)) break;
    }
    return ExitInstance();
}

DWORD CWinThread::threadMain(LPVOID parameter)
{
    auto start = *static_cast<Start*>(parameter);
    CWinThread* self = start.thread;
    // An object that deletes itself must not go before its starter has written its handle into it.
    ::WaitForSingleObject(start.handleStored, INFINITE);
    t_thread = self;
    self->m_nThreadID = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the starter goes on
    ::SetEvent(start.started);
    // A failed InitInstance skips the loop, but ExitInstance still runs and supplies the exit
    // code.
    int code = self->InitInstance() ? self->Run() : self->ExitInstance();
    t_thread = nullptr;
    if (self->m_bAutoDelete) delete self;
    return static_cast<DWORD>(code);
}

// Returns once the new thread has its queue, so the caller can post to it at once. After the wait
// an auto-deleting object may already be gone, which is why the rest uses locals and no member.
BOOL CWinThread::CreateThread()
{
    Start start{this, ::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool ok = start.handleStored && start.started;
    if (ok) {
        DWORD id = 0;
        m_hThread = ::CreateThread(nullptr, 0, &CWinThread::threadMain, &start, 0, &id);
        ok = m_hThread != nullptr;
        ::SetEvent(start.handleStored);
        if (ok) ::WaitForSingleObject(start.started, INFINITE);
    }
    for (HANDLE event : {start.handleStored, start.started})
        if (event) ::CloseHandle(event);
    return ok;
}

CWinApp::CWinApp(const WCHAR* appName) : m_pszAppName(appName)
{
    g_app = this;
    m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWinThread* AfxGetThread() { return t_thread; }

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = t_thread ? t_thread : g_app;
    return thread ? thread->m_pMainWnd : nullptr;
}

const WCHAR* AfxGetAppName()
{
    if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
    return g_appName;
}

HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleW(nullptr); }

// The executable's own module serves until AfxSetResourceHandle names another; setting null goes
// back to it.
HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE module = g_resources.load();
    return module ? module : ::GetModuleHandleW(nullptr);
}

void AfxSetResourceHandle(HINSTANCE module) { g_resources.store(module); }

int AfxMessageBox(const WCHAR* text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    // A main window that is already destroyed would make the message box fail, so the box then
    // gets no owner.
    HWND owner = main && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
    return ::MessageBoxW(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(textId);
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}

BOOL AfxEnableControlContainer() { return TRUE; }

BOOL AfxOleInit() { return TRUE; }

BOOL AfxInitRichEdit2()
{
    // Loaded on the first call and kept for the process. A failed load is remembered too, so later
    // calls return FALSE without trying again.
    static HMODULE richEdit = ::LoadLibraryW(u"riched20.dll");
    return richEdit != nullptr;
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    CWinThread* thread = t_thread;
    // Messages without a window go to the thread's own table. Window messages take the object's
    // virtual PreTranslateMessage, or the plain walk on a thread that has no object.
    if (!msg->hwnd) return thread && dispatchThreadMessage(thread, msg);
    if (thread) return thread->PreTranslateMessage(msg);
    return AfxWalkPreTranslate(nullptr, msg);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = g_app;
    if (!app) return 1;
    // Fallback for an application without a name of its own: a path ending in "tool.exe" gives
    // "tool".
    if (argc > 0) g_appName = CString(ps::to_utf16(std::filesystem::path(argv[0]).stem().string()));
    app->m_lpCmdLine = CString(ps::process::commandTail(ps::wview(::GetCommandLineW())));
    app->m_hInstance = ::GetModuleHandleW(nullptr);
    app->m_nThreadID = ::GetCurrentThreadId();
    // Must come before InitInstance, so that code there already finds its thread through
    // AfxGetThread.
    t_thread = app;
    afx::handles::installPreTranslate();
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}
