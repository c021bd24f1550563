// Dialog 300: the stepping timer, the give-up timer and the worker whose message ends the wait.
#include "wait_dialog.h"

#include "base/handle.h"
#include "clock/time.h"
#include "ids.h"
#include "report.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace uidemo {

namespace {

struct Work {
    HWND dialog;
    DWORD sleepMs;
};

DWORD sleeper(LPVOID parameter)
{
    Work work = *static_cast<Work*>(parameter);
    delete static_cast<Work*>(parameter);
    ::Sleep(work.sleepMs);
    ::PostMessageW(work.dialog, kWorkerDone, 0, 0);  // fails harmlessly when the dialog already gave up
    return 0;
}

}  // namespace

const afx::MessageMap* WaitDialog::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_TIMER, &WaitDialog::OnTimer>(),
        afx::OnMessage<&WaitDialog::OnWorkerDone>(kWorkerDone),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

BOOL WaitDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    bar_.SubclassDlgItem(kWaitProgress, this);
    bar_.SetRange32(0, 100);
    bar_.SetStep(5);
    started_ = ::GetTickCount64();
    SetTimer(kStepTimer, 1000);
    SetTimer(kGiveUpTimer, 15'000);
    worker_ = ::CreateThread(nullptr, 0, sleeper, new Work{m_hWnd, workerSleepMs_}, 0, nullptr);
    return TRUE;
}

void WaitDialog::OnTimer(UINT_PTR id)
{
    if (id == kStepTimer) bar_.StepIt();
    else if (id == kGiveUpTimer) finish(static_cast<UINT>(kGiveUpTimer));
}

LRESULT WaitDialog::OnWorkerDone(WPARAM, LPARAM)
{
    finish(kWorkerDone);
    return 0;
}

void WaitDialog::OnCancel() { finish(IDCANCEL); }

void WaitDialog::finish(UINT why)
{
    KillTimer(kStepTimer);
    KillTimer(kGiveUpTimer);
    endedBy = why;
    endedAfter = ::GetTickCount64() - started_;
    progress = bar_.GetPos();
    report("wait ended by %u after %llu ms progress=%d", endedBy, static_cast<unsigned long long>(endedAfter), progress);
    EndDialog(static_cast<int>(why));
    if (worker_) {
        // The worker only sleeps and posts: it is left to end on its own, its handle let go.
        ::CloseHandle(worker_);
        worker_ = nullptr;
    }
}

}  // namespace uidemo
