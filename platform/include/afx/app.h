// The application and its threads: CWinApp and CWinThread with their message loops, thread message
// tables, and the Afx functions programs call for their resources, message boxes and libraries.
#pragma once

#include <concepts>

#include "afx/wnd.h"
#include "base/message_box.h"

// A thread with a message loop. Messages posted to the thread (no window) go to its table's
// afx::OnThreadMessage entries; window messages pass PreTranslateMessage first.
class CWinThread : public CCmdTarget {
public:
    CWinThread() = default;
    ~CWinThread() override;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance();
    // Retrieves and dispatches until WM_QUIT; the answer of ExitInstance.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Idle work between messages; TRUE asks for more. The base drops the thread's temporary objects.
    virtual BOOL OnIdle(LONG count);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
    }

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;
    HANDLE m_hThread = nullptr;
    BOOL m_bAutoDelete = TRUE;  // deleted when its thread ends (not the application)
    int m_exitCode = 0;

    // Starts the thread and returns once it has its message queue, so a message posted at once is kept.
    BOOL CreateThread();

private:
    static DWORD threadMain(LPVOID self);
    bool pumpOne(MSG& msg);
};

class CWinApp : public CWinThread {
public:
    explicit CWinApp(const WCHAR* appName = nullptr);
    ~CWinApp() override;

    const WCHAR* m_pszAppName = nullptr;
    CString m_lpCmdLine;   // the arguments after the program's name
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();     // the calling thread's CWinThread (the application on the main thread)
CWnd* AfxGetMainWnd();          // the main window of the calling thread's CWinThread
const WCHAR* AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
// The module dialogs, strings and images come from: the program until a resource module is set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// A message box owned by the main window with the application's name as caption.
int AfxMessageBox(const WCHAR* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = -1);
BOOL AfxEnableControlContainer();
BOOL AfxOleInit();
// Loads "riched20.dll", which registers the rich edit class.
BOOL AfxInitRichEdit2();
// Gives the calling thread's window objects their PreTranslateMessage, from the message's window up
// to the main window; a thread message goes to the thread's table instead.
BOOL AfxPreTranslateMessage(MSG* msg);

// Makes and starts a thread object of class T, as creation by run-time class does; returns once the
// new thread has its queue. Null when the thread cannot start.
template <std::derived_from<CWinThread> T>
T* AfxBeginThread()
{
    T* thread = new T;
    if (!thread->CreateThread()) {
        delete thread;
        return nullptr;
    }
    return thread;
}

// The program's entry: InitInstance of the application object, then Run (or ExitInstance when
// InitInstance declined). Programs call it from main.
int AfxWinMain(int argc, char** argv);
