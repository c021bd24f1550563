// The application's page-transfer object: the page saving of CPageTransfer with the progress window from
// the first page until the job ends, and the manual-duplex prompt.
#pragma once

#include <atomic>
#include <functional>

#include "page_transfer.h"
#include "progress_windows.h"

namespace scanrelay {

class CRelayTransfer : public CTransferCallback {
public:
    CRelayTransfer(CPageTransfer& pages, CProgressDlg::Options progress);
    ~CRelayTransfer();

    int GetDataStream(void* reserved, IStream** stream) override;
    int TransferCallback(void* reserved, TransferMessage* message) override;

    // The user cancelled, or the window is gone after an error: the job stops at the next band.
    bool Cancelled() const { return cancelled_.load(); }

private:
    void ensureProgress();
    void releaseProgress();

    CPageTransfer& pages_;
    CProgressDlg::Options options_;
    CProgressDlg* progress_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace scanrelay
