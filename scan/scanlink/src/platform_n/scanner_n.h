// CTScanner_N: the scanner of platform N. It speaks 12-byte messages over a usbscan device or TCP
// port 9200; a scan thread runs the job as a state machine over message numbers, receives the pages
// band by band, fits and adjusts each and hands it to the caller through a file pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/types.h"
#include "data_pool_file.h"
#include "img_adjust.h"
#include "platform_n/records_n.h"
#include "scanner.h"
#include "stream.h"

// The message numbers of the scan thread: each selects an opcode, a reply length and a debug name.
// 8 and 10 are states of the job, not messages.
enum MsgNumberN : int32_t {
    Msg_LockScanResource_N = 1,
    Msg_UnLockScanResource_N = 2,
    Msg_GetPaperDetected_N = 3,
    Msg_GetJobSetting_N = 4,
    Msg_SetJobSetting_N = 5,
    Msg_ScanBegin_N = 6,
    Msg_ScanEnd_N = 7,
    Msg_End_N = 8,
    Msg_RequestImage_N = 9,
    Msg_Error_N = 10,
    Msg_Status_N = 32,  // the unsolicited status message of the manual-duplex wait
    Msg_ScanRequestStop_N = 33,
};

// Reply codes: what one read of a reply ends in.
enum ScanStatusN : int32_t {
    ScanStatus_OK = 2,
    ScanStatus_Error_Unconnected = 4,
    ScanStatus_Error_Device = 5,
    ScanStatus_Error_Busy = 6,
    ScanStatus_Error_FeedNoDoc = 7,
    ScanStatus_Error_Jam = 8,
    ScanStatus_Error_CoverOpen = 9,
    ScanStatus_Error_StopRejected = 12,
    ScanStatus_Error_Abortscanjob = 13,
    ScanStatus_Error_Send = 16,
    ScanStatus_Error_Fail = 33,
    ScanStatus_Error_NotSupported = 34,
    ScanStatus_Error_InvalidParameter = 35,
    ScanStatus_Error_MissPick = 36,
    ScanStatus_Error_MultiFeed = 37,
    ScanStatus_NotReady = 38,
    ScanStatus_Error_NeedCalibration = 39,
    ScanStatus_ManualDuplex_Start = 40,
    ScanStatus_ManualDuplex_End = 41,
    ScanStatus_Error_Timeout = 42,
    ScanStatus_ImageTransfer_Start = 43,
    ScanStatus_ImageTransfer_End = 44,
    ScanStatus_Scan_End = 45,
    ScanStatus_WarmingUp = 46,
    ScanStatus_Error_Magic = 48,
    ScanStatus_Error_Jpeg = 50,
    ScanStatus_Error_EndInWait = 51,
    ScanStatus_Error_Interrupt = 52,
    // The image exchange has already ended the job and released the device. Distinct from every reply
    // code, so that a jam reply (8) at the image request is never taken for it.
    ScanStatus_DeviceReleased = 1008,
};

// States of m_state.
enum StateN : int32_t {
    State_Open = 0,
    State_Start = 1,
    State_Cancelling = 4,
    State_Stop = 5,
    State_Ending = 6,
    State_Close = 7,
};

class CTScanner_N : public IScanner {
public:
    CTScanner_N();
    ~CTScanner_N() override;

    int32_t Open(const char* name) override;
    int32_t Close() override;
    int32_t LockScanner() override;
    int32_t UnlockScanner() override;
    int32_t SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY, int32_t endX,
                             int32_t endY, int32_t reserved, int32_t scanSrc) override;
    int32_t GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines) override;
    int32_t StartScan() override;
    int32_t AbortScan() override;
    int32_t SetContinueFlag(bool flag) override;
    int32_t GetLastError() override;
    int32_t ReadScanData(unsigned char* buf, int32_t len, int32_t* actual) override;
    int32_t SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade) override;
    int32_t CancelScan() override;
    int32_t GetNextPushStatus() override;
    int32_t GetADFStatus() override;
    int32_t SetCallBackFun(pCallBackFun fn, void* pReceiver) override;
    int32_t GetCurScanLineNum(int32_t* lines, int32_t* total) override;
    int32_t GetCurTransferSize(int32_t* done, int32_t* total) override;
    int32_t IsDocumentInFeeder() override;
    virtual int32_t Unsupported(int32_t, int32_t, int32_t);  // 20
    virtual int32_t Scan();                                  // 21: the scan thread's body
    virtual int32_t GetCancelCause();                        // 22

    // The messages (scanner_n_protocol.cpp).
    int32_t SendMsg_N(int32_t msg, uint32_t len, const uint8_t* payload);
    int32_t GetRespond_N(int32_t msg);
    int32_t GetStatus_N(const uint8_t* header);
    int32_t Read_N(uint8_t* buf, uint32_t len, uint32_t* actual);
    int32_t LockScanResource_N();
    void ReplyToStatus_N(int32_t code);
    static uint32_t CauseToStatus_N(uint32_t cause);

    // The job (scanner_n_job.cpp) and its image exchange (scanner_n_image.cpp).
    void Scan_N();
    int32_t GetImageData_N();
    void StartPage();
    void EndPage();
    // false when there is no memory for the fitted page.
    bool FitData2(uint8_t* page, uint32_t size);

    // The source index as the _N exports set it before a feeder query.
    void setSourceIndex(int32_t source) { m_nSource = source; }

    // The fields the caller's thread and the scan thread share are polled without a lock; atomics keep
    // each read and write whole.
    std::unique_ptr<ITStream> m_stream;              // CUSBStream or CNetworkStream, from Open
    std::atomic<int32_t> m_state{State_Close};       // StateN
    std::atomic<int32_t> m_bAbortScan{0};            // the device aborted the job
    std::atomic<uint32_t> m_nLastError{0};           // the job's ScanLink status
    HANDLE m_hThread = nullptr;                      // the scan thread
    HANDLE m_hAdjThread = nullptr;                   // the DataAdjThread of the current network page
    int32_t m_bUSB = 1;                              // 1 usbscan, 0 TCP
    std::atomic<int32_t> m_nPercent{0};              // progress in percent, advanced by Read_N
    std::atomic<int32_t> m_nPercent1{0};             // the device's progress from the last image header
    std::atomic<int32_t> m_iPushStatus{13};          // 24 while the device waits for the turn, 25 after
    std::atomic<int32_t> m_bScanRelay{0};            // push-scan mode of the job
    CImgAdjust m_adjust;
    ScanAdjustParam m_adjustParam;
    int32_t m_sleepTime = 0;                         // the image exchange's stream time-out (s); 0 none
    std::atomic<int32_t> m_nStage{0};                // 2 job, 3 page started, 6 page ended, 9 data complete
    SharpMargins m_sharpLen{0, 0, 0, 0};             // edge margins whitened, in pixels
    pCallBackFun m_callback = nullptr;
    void* m_receiver = nullptr;
    std::unique_ptr<uint8_t[]> m_pageBuffer;         // the page being received
    uint64_t m_pageBufferSize = 0;
    std::atomic<int32_t> m_bStop{0};                 // stop asked by AbortScan or CancelScan
    std::atomic<int32_t> m_bScanning{0};             // the scan thread's body runs
    std::atomic<int32_t> m_nSource{0};               // scanSrc - 1: 0 flatbed, 1 feeder, 2 manual duplex
    int32_t m_nColor = 0;                            // 0 line art, 1 grey, 2 colour, 3 preview
    int32_t m_nResX = 0;                             // dots per inch
    uint32_t m_outWidth = 0, m_outLength = 0;        // the window in pixels and rows
    int32_t m_nReportWidth = 0, m_nReportHeight = 0; // the page the device sent
    int32_t m_nBytesPerPixel = 1;                    // 1, or 3 for colour and preview
    uint32_t m_nDataSize = 0;                        // bytes of the current page received
    CDataPoolFile m_pool;                            // the fitted pages, for ReadScanData
    std::atomic<uint32_t> m_PageNum{0};              // pages started; + 10000 once the job's end is answered
    JobSetting_N m_ScanParameter;                    // sent to the device
    JobSetting_N m_ScanParameterFromFW;              // the device's own
    ImageDataHeader_N m_ImageDataHeader;             // of the last image reply
    std::atomic<int32_t> m_bPaperPresent{0};         // cleared by "ADF empty!"
    uint32_t m_nImageSize_N = 0;                     // image bytes the last image reply announced
    std::atomic<int32_t> m_Cancel_N{0};              // a stop request is outstanding
    std::atomic<uint32_t> m_nRootCause{0};           // the status of the device's abort cause

private:
    void notify(int32_t event, int32_t value = 0);
    int32_t feederCheck();
    // The page that arrives through a stop request is read but neither started nor processed.
    bool stopOutstanding() const { return m_Cancel_N != 0; }
    bool onFlatbed() const;
    // One page, from its first reply to its delivery; `code` becomes the reply after the page. A
    // value when the image exchange ends with it.
    std::optional<int32_t> receivePage(int32_t& code, int32_t& waits, bool& manualDuplexRaised);
    int32_t readBand(bool lastBand);
    bool decodeJpeg();
    void dumpSourcePage(const uint8_t* page, uint64_t size);
    void releaseDevice();
    void freePage();
    void waitForAdjustment();
    void notifyData();
    static DWORD ThreadProc(void* self);
    static DWORD DataAdjThread(void* self);

    int32_t m_jpegIndex = 1;     // the page index of JPEG copies in this job
    uint64_t m_writePos = 0;     // where the next band goes in the page buffer
    std::atomic<bool> m_fitFailed{false};  // the adjustment thread found no memory
};
