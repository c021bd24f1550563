// The job's progress window on a thread of its own, and the manual-duplex prompt that asks the user to turn
// the stack.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "afx/afxwin.h"
#include "ole/objbase.h"

namespace scanrelay {

class CProgressWindow;

// A counted object: the page-transfer object holds it from the first page until the job ends.
class CProgressDlg : public IUnknown {
public:
    struct Options {
        std::u16string title;
        bool hideCancelAlways = false;    // Lumo A3 documents: the scanner can't stop them halfway
        std::function<void()> stopScanner;  // set where a cancel stops the scanner at once
    };
    // Returns once the window exists and is initialised.
    explicit CProgressDlg(Options options);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    // The last release ends the window (result 8) and frees the object.
    ULONG Release() override;

    void Step(int percent);
    void NewPage();
    bool Cancelled() const { return cancel_.load() != 0; }
    HWND Window() const { return hwnd_; }

private:
    friend class CProgressWindow;
    ~CProgressDlg() = default;
    static DWORD threadMain(LPVOID self);

    std::atomic<ULONG> refs_{1};
    HWND hwnd_ = nullptr;
    std::atomic<int> cancel_{0};
    HANDLE ready_ = nullptr;
    int percent_ = 0;
    int pages_ = 0;
    HANDLE thread_ = nullptr;
    Options options_;
};

// The prompt: modal on the calling thread over the progress window, closed only by HideManualDuplexDlg
// (which may come from another thread, also before the prompt is up).
void ShowManualDuplexDlg(CProgressDlg* progress);
void HideManualDuplexDlg();

}  // namespace scanrelay
