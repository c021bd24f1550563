// The manager's page-transfer object: a stream per page, each page named and saved at its end, the
// error window for a failed job, and the image or its folder opened at the end of the job.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/types.h"
#include "file_names.h"
#include "push_event.h"
#include "relay_flags.h"
#include "transfer_callback.h"

namespace scanrelay {

// The error window's resource string for a job status.
int ErrorStringId(int status);

struct PageTransferSettings {
    std::u16string saveFolder;
    int autoOpenImage = 0;
    int openFolder = 1;
};

class CPageTransfer : public CTransferCallback {
public:
    CPageTransfer(const RelayFlags& flags, const PageTransferSettings& settings, const PushJob& job);
    ~CPageTransfer();
    CPageTransfer(const CPageTransfer&) = delete;
    CPageTransfer& operator=(const CPageTransfer&) = delete;

    // The stream stays this object's: the job writes it and never releases it.
    int GetDataStream(void* reserved, IStream** stream) override;
    int TransferCallback(void* reserved, TransferMessage* message) override;

    // The error window for a status (none for 2).
    void ShowErrorMsg(int status);

    // The windows this object drives, given by the application: whether the progress window was
    // cancelled, the error window with its string, and the shell opening a file or a folder.
    std::function<bool()> progressCancelled;
    std::function<void(int status, int stringId)> errorWindow;
    std::function<void(const std::u16string&)> openImage;
    std::function<void(const std::u16string&)> openFolder;
    // The scan job's manual-duplex front count (pages before the turn), asked when a page is named and at
    // the end of the job.
    std::function<int()> duplexFronts;

    const std::vector<std::u16string>& files() const { return m_lstScanFile; }
    void setFrontCount(int front) { frontCount_ = front; }
    // The decoded job, given before the scan thread starts.
    void setJob(const PushJob& job) { job_ = job; }

private:
    int stock(TransferMessage* message);
    int endOfPage(TransferMessage* message);
    int endOfJob(TransferMessage* message);
    bool cancelled() const { return progressCancelled && progressCancelled(); }
    int fronts() const { return duplexFronts ? duplexFronts() : frontCount_; }
    // PDF and OFD documents of several pages, and every OFD, are merged from temporary JPEG pages.
    bool merged() const;

    RelayFlags flags_;
    PageTransferSettings settings_;
    PushJob job_;
    IStream* stream_ = nullptr;
    HGLOBAL memory_ = nullptr;
    FileNameState names_;
    int pages_ = 0;
    int frontCount_ = 0;
    std::vector<std::u16string> m_lstScanFile;
};

}  // namespace scanrelay
