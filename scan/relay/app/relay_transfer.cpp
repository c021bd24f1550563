// The application's page-transfer object.
#include "relay_transfer.h"

namespace scanrelay {

// Wraps the page object's two transfer calls with the upkeep of the progress window and hands the
// page object's answer back unchanged. A stream request or a new page opens the window if none is
// up; a failing status, the end of the transfer or the end of a page after a cancel lets it go.
// Once cancelled_ is set it stays set, and no further window opens.
CRelayTransfer::CRelayTransfer(CPageTransfer& pages, CProgressDlg::Options progress)
    : pages_(pages), options_(std::move(progress))
{
    pages_.progressCancelled = [this] { return Cancelled(); };
}

CRelayTransfer::~CRelayTransfer() { releaseProgress(); }

void CRelayTransfer::ensureProgress()
{
    if (!progress_ && !cancelled_) progress_ = new CProgressDlg(options_);
}

void CRelayTransfer::releaseProgress()
{
    if (!progress_) return;
    // The pointer is dropped next, so a cancel is copied out first: Cancelled() reads only
    // cancelled_.
    if (progress_->Cancelled()) cancelled_ = true;
    progress_->Release();
    progress_ = nullptr;
}

int CRelayTransfer::GetDataStream(void* reserved, IStream** stream)
{
    ensureProgress();
    return pages_.GetDataStream(reserved, stream);
}

int CRelayTransfer::TransferCallback(void* reserved, TransferMessage* message)
{
    if (!message) return pages_.TransferCallback(reserved, message);
    if (progress_ && progress_->Cancelled()) cancelled_ = true;
    switch (message->code) {
    case TRANSFER_MSG_STATUS:
        // 0, 1 and values from 200 up are no failure here: status 5 closes the window, while 210
        // with value1 = 40 steps it to 40.
        if (message->status != 0 && message->status != 1 && message->status < 200) releaseProgress();  // an error
        else if (progress_ && message->value1 > 0) progress_->Step(message->value1);
        break;
    case TRANSFER_MSG_NEW_PAGE:
        ensureProgress();
        if (progress_) progress_->NewPage();
        break;
    case TRANSFER_MSG_SHOW_DUPLEX:
        if (progress_) ShowManualDuplexDlg(progress_);
        break;
    case TRANSFER_MSG_HIDE_DUPLEX: HideManualDuplexDlg(); break;
    case TRANSFER_MSG_END_OF_TRANSFER: releaseProgress(); break;
    default: break;
    }
    const int answer = pages_.TransferCallback(reserved, message);
    // A page dropped after a cancel closes the window.
    if (message->code == TRANSFER_MSG_END_OF_STREAM && cancelled_) releaseProgress();
    return answer;
}

}  // namespace scanrelay
