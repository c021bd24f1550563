// Dialog 300: a progress bar stepped by 5 every second while a worker sleeps; it ends when the
// worker's message 1281 arrives, or after 15 seconds by timer 10, whichever comes first.
#pragma once

#include "afx/afxwin.h"

namespace uidemo {

class WaitDialog : public CDialog {
public:
    explicit WaitDialog(DWORD workerSleepMs) : CDialog(300), workerSleepMs_(workerSleepMs) {}

    BOOL OnInitDialog() override;
    void OnCancel() override;

    UINT endedBy = 0;         // 1281 or 10
    ULONGLONG endedAfter = 0;  // ms of clock time since the dialog began
    int progress = -1;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    static constexpr UINT_PTR kStepTimer = 1, kGiveUpTimer = 10;
    void OnTimer(UINT_PTR id);
    LRESULT OnWorkerDone(WPARAM, LPARAM);
    void finish(UINT why);

    DWORD workerSleepMs_;
    ULONGLONG started_ = 0;
    HANDLE worker_ = nullptr;
    CProgressCtrl bar_;
};

}  // namespace uidemo
