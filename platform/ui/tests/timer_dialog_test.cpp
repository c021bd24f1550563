// A dialog on the virtual clock: a progress bar stepped by timer 1 every second, the dialog ended by
// timer 10 after 15 s or by message 1281 that a worker posts when its sleep ends.
#include <gtest/gtest.h>

#include <chrono>

#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "sync/thread.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

// Lies above WM_USER (1024), so it can't be mistaken for a system message such as WM_TIMER.
constexpr UINT kWorkerDone = 1281;
constexpr int kProgress = 1105;
constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

// Shared by the test, the dialog procedure and the worker thread through a plain pointer, so it
// must outlive both the dialog and the worker.
struct WaitRun {
    DWORD workerSleep;
    ULONGLONG started = 0;
    ULONGLONG ended = 0;
    int position = -1;
    HWND dialog = nullptr;
};

DWORD worker(LPVOID parameter)
{
    auto* run = static_cast<WaitRun*>(parameter);
    Sleep(run->workerSleep);
    // When timer 10 has already ended the dialog, this posts to a window that is gone; the result
    // is ignored because nobody waits for the message then.
    PostMessageW(run->dialog, kWorkerDone, 0, 0);
    return 0;
}

INT_PTR waitingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so only the timer and worker cases below,
    // which come later, may use it.
    auto* run = reinterpret_cast<WaitRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<WaitRun*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // Must be set before the worker is created, since the worker reads the handle from here
        // when its sleep ends.
        run->dialog = dialog;
        run->started = GetTickCount64();
        SendDlgItemMessageW(dialog, kProgress, PBM_SETRANGE32, 0, 100);
        SendDlgItemMessageW(dialog, kProgress, PBM_SETSTEP, 5, 0);
        SetTimer(dialog, 1, 1000, nullptr);
        SetTimer(dialog, 10, 15'000, nullptr);
        // Closing the handle gives up only this reference; the thread runs on.
        CloseHandle(CreateThread(nullptr, 0, worker, run, 0, nullptr));
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == 1) SendDlgItemMessageW(dialog, kProgress, PBM_STEPIT, 0, 0);
        if (wParam == 10) {
            // Time and position are taken before EndDialog, while the progress bar still exists.
            run->ended = GetTickCount64();
            run->position = static_cast<int>(SendDlgItemMessageW(dialog, kProgress, PBM_GETPOS, 0, 0));
            EndDialog(dialog, 10);
        }
        return TRUE;
    case kWorkerDone:
        run->ended = GetTickCount64();
        run->position = static_cast<int>(SendDlgItemMessageW(dialog, kProgress, PBM_GETPOS, 0, 0));
        EndDialog(dialog, kWorkerDone);
        return TRUE;
    default: return FALSE;
    }
}

// The clock is process-wide, so each test puts the real one back for whichever test runs next.
class TimerDialog : public ::testing::Test {
protected:
    void SetUp() override { ps::clock::useVirtual(kStart, ps::clock::Mode::Auto); }
    void TearDown() override { ps::clock::useReal(); }
    ps::fs::ScopedTestRoot root_;
};

}  // namespace

TEST_F(TimerDialog, EndsByTheWorkersMessageOrByTimerTen)
{
    struct Case {
        DWORD sleep;
        INT_PTR result;
        ULONGLONG endedAt;
        int position;
    };
    // The bar moves 5 per second. A worker waking at 12.5 s finds 12 steps, 12 * 5 = 60. With a 20
    // s worker, timer 10 ends the dialog at 15 s with 15 * 5 = 75, so the step due at that same
    // moment must be handled before timer 10.
    for (const Case& c : {Case{12'500, kWorkerDone, 12'500, 60}, Case{20'000, 10, 15'000, 75}}) {
        // Declared inside the loop, so it stays alive through the closing Sleep: the 20 s worker
        // still reads it 5 s after its dialog has ended at 15 s.
        WaitRun run{c.sleep};
        auto wall = std::chrono::steady_clock::now();
        EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(300), nullptr, waitingProc, reinterpret_cast<LPARAM>(&run)), c.result);
        EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::milliseconds(100 * 20)) << "sanitizers slow it, never a real wait";
        EXPECT_EQ(run.ended - run.started, c.endedAt) << c.sleep;
        EXPECT_EQ(run.position, c.position) << c.sleep;
        Sleep(10'000);  // lets a worker still sleeping finish on the clock before the next case
    }
}

TEST(ProgressBar, StepWrapsPastTheMaximumAndPositionsClamp)
{
    ps::fs::ScopedTestRoot root;
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar, PBM_SETSTEP, 5, 0);
    SendMessageW(bar, PBM_SETPOS, 100, 0);
    // From 100 a step of 5 would reach 105, past the maximum, so the bar starts over and the next
    // reading is 5. PBM_SETPOS with 250 doesn't wrap but stops at 100.
    EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 100);  // answers the previous position
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 250, 0), 5);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iHigh, 100);
    DestroyWindow(bar);
}
