// uidemo: a sample program in the class layer. It shows dialog 100 (or the settings sheet, or the
// waiting dialog 300), keeps a hidden "UiDemoMonitor" window that prints what other programs send
// it, and pings a worker CWinThread through its thread message table.
//
//   uidemo [--dialog 100|300] [--sheet] [--worker MS] [--monitor]
#include <string>

#include "afx/afxwin.h"
#include "demo_dialog.h"
#include "ids.h"
#include "base/errors.h"
#include "base/text.h"
#include "module/library.h"
#include "process/command_line.h"
#include "monitor_window.h"
#include "report.h"
#include "settings_sheet.h"
#include "sync/wait.h"
#include "wait_dialog.h"

namespace uidemo {

inline constexpr UINT kPing = WM_APP + 1;

// A worker with its own queue: it answers pings through its thread message table, then ends.
class PingThread : public CWinThread {
public:
    PingThread() { m_bAutoDelete = FALSE; }  // the application waits for it and deletes it
    BOOL InitInstance() override { return TRUE; }
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnPing(WPARAM wParam, LPARAM)
    {
        report("thread message 0x%x wparam=%llu", kPing, static_cast<unsigned long long>(wParam));
        ::PostQuitMessage(0);
    }
};

const afx::MessageMap* PingThread::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnThreadMessage<&PingThread::OnPing>(kPing),
    };
    static constexpr afx::MessageMap map{&CWinThread::GetThisMessageMap, entries};
    return &map;
}

class DemoApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    bool options();
    unsigned dialog_ = kDemoDialog;
    bool sheet_ = false;
    bool monitorOnly_ = false;
    DWORD workerSleepMs_ = 12'500;
    MonitorWindow monitor_;
    PingThread* ping_ = nullptr;
    int result_ = 0;
};

bool DemoApp::options()
{
    auto args = ps::process::splitCommandLine(u"uidemo " + m_lpCmdLine.str());
    auto number = [](const std::u16string& text) { return static_cast<unsigned>(std::stoul(ps::to_utf8(text))); };
    try {
        for (size_t i = 1; i < args.size(); ++i) {
            const std::u16string& a = args[i];
            bool more = i + 1 < args.size();
            if (a == u"--sheet") sheet_ = true;
            else if (a == u"--monitor") monitorOnly_ = true;
            else if (a == u"--dialog" && more) dialog_ = number(args[++i]);
            else if (a == u"--worker" && more) workerSleepMs_ = number(args[++i]);
            else return false;
        }
    } catch (const std::exception&) {
        return false;  // not a number
    }
    return dialog_ == kDemoDialog || dialog_ == kWaitDialog;
}

BOOL DemoApp::InitInstance()
{
    if (!options()) {
        std::fputs("usage: uidemo [--dialog 100|300] [--sheet] [--worker MS] [--monitor]\n", stderr);
        result_ = 2;
        return FALSE;
    }
    AfxEnableControlContainer();
    AfxInitRichEdit2();
    HMODULE resources = ::LoadLibraryExW(u"UiDemoRes.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!resources) {
        std::fprintf(stderr, "uidemo: UiDemoRes.dll cannot be loaded (error %u)\n", ::GetLastError());
        result_ = 1;
        return FALSE;
    }
    AfxSetResourceHandle(resources);
    if (!monitor_.CreateHidden()) {
        std::fprintf(stderr, "uidemo: the monitor window cannot be made (error %u)\n", ::GetLastError());
        result_ = 1;
        return FALSE;
    }
    report("monitor 0x%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(monitor_.m_hWnd)));

    ping_ = AfxBeginThread<PingThread>();
    if (ping_) {
        // Posted at once: the thread already has its queue.
        ping_->PostThreadMessage(kPing, 7, 0);
    }

    if (monitorOnly_) {
        m_pMainWnd = &monitor_;
        return TRUE;  // Run until the monitor is closed
    }
    if (sheet_) {
        result_ = runSettingsSheet(nullptr) == 1 ? 0 : 1;
    } else if (dialog_ == kWaitDialog) {
        WaitDialog wait(workerSleepMs_);
        m_pMainWnd = &wait;
        INT_PTR endedBy = wait.DoModal();
        result_ = endedBy == kWorkerDone || endedBy == 10 ? 0 : 1;
    } else {
        DemoDialog dialog;
        m_pMainWnd = &dialog;
        INT_PTR answer = dialog.DoModal();
        report("result=%lld duplex=%d orientation=%d copies=\"%s\" paper=%d", static_cast<long long>(answer), dialog.m_duplex,
               dialog.m_orientation, utf8(dialog.m_copies).c_str(), dialog.m_paper);
        result_ = answer == IDOK ? 0 : 1;
    }
    m_pMainWnd = nullptr;
    return FALSE;
}

int DemoApp::ExitInstance()
{
    if (ping_) {
        ::WaitForSingleObject(ping_->m_hThread, INFINITE);
        delete ping_;
        ping_ = nullptr;
    }
    if (monitor_.m_hWnd) monitor_.DestroyWindow();
    return monitorOnly_ ? m_exitCode : result_;
}

}  // namespace uidemo

uidemo::DemoApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
