// One push-scan job on its own thread: open, parameters, the space check, the pages band by band into
// BMP streams, the next-sheet and manual-duplex decisions, and the end of the job.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "base/types.h"
#include "relay_flags.h"
#include "scanner.h"
#include "transfer_callback.h"
#include "transfer_context.h"

namespace scanrelay {

// The scanner's event state as its callback last set it.
enum ScannerEventState : int {
    kEventJobStarted = 1,
    kEventPageStarted = 2,
    kEventDuplexWaitStarted = 5,
    kEventDuplexWaitEnded = 6,
    kEventJobEnded = 7,
};

// 1 when the volumes of the Windows folder and of the folder have room for the page twice over plus a
// 300 MiB reserve, else 0.
int CheckDiskFree(int lines, LPCWSTR folder, int colourMode, int pixelsPerLine);

// The band size by horizontal resolution.
size_t BandSize(int resolution);

class CScanUtility {
public:
    explicit CScanUtility(const RelayFlags& flags) : flags_(flags), scanner_(flags) {}
    ~CScanUtility();
    CScanUtility(const CScanUtility&) = delete;
    CScanUtility& operator=(const CScanUtility&) = delete;

    CScanner& scanner() { return scanner_; }

    // Starts the scan thread (2 MiB stack); false and "Create Scan thread fail" when it can't be made.
    bool StartScanThread(TransferContext* context);
    // Waits for the scan thread without limit.
    void WaitScanThread();

    // The job; answers the end-of-transfer message's answer (or an early failure's status).
    int Scan(TransferContext* context);

    // Whether the progress window is gone or cancelled: asked before each next-sheet question.
    void SetProgressGone(std::function<bool()> gone) { progressGone_ = std::move(gone); }
    // Closes a waiting manual-duplex prompt (the scanner ended the wait, the job or aborted).
    void SetDuplexClose(std::function<void()> close) { duplexClose_ = std::move(close); }

    int frontCount() const { return frontCount_; }
    int eventState() const { return eventState_.load(); }
    void Terminate() { terminate_ = true; }

    static int myScanCallBack(void* receiver, int32_t event, int32_t value, unsigned char* data);

private:
    static DWORD ScanThreadProc(LPVOID parameter);
    int send(CTransferCallback* callback, int32_t code, int32_t value1 = 0, int32_t value2 = 0, int32_t status = 0);
    int pageLoop(TransferContext* context);
    int readPage(TransferContext* context, IStream* stream, std::vector<BYTE>& band, size_t bandSize);
    // 1 next page, else the job's end with *status.
    bool nextSheet(TransferContext* context, int pages, int& status);
    bool manualDuplex(TransferContext* context, int pages, int& status);

    RelayFlags flags_;
    CScanner scanner_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> eventState_{0};
    // The device ended its manual-duplex wait since it began: the backs' page-start events follow at once
    // and overwrite the event state before the prompt has closed.
    std::atomic<bool> duplexTurned_{false};
    int frontCount_ = 0;
    std::function<bool()> progressGone_;
    std::function<void()> duplexClose_;
};

}  // namespace scanrelay
