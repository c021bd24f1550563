// CTScanner_C: the scanner of platform C, over a usbscan device or TCP port 23010. Commands are 4
// bytes, every page is described by one 160-byte scan-info block, and the device answers with 8-byte
// replies: a status, or the header of a data block. The scan thread puts the raw lines into one ring;
// an adjustment thread per page crops, reorders, whitens and adjusts them 64 lines at a time into the
// ring the caller reads. Platform C raises no callback events.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/types.h"
#include "data_pool.h"
#include "img_adjust.h"
#include "scanlink/platform_c_wire.h"
#include "scanner.h"
#include "stream.h"

// States of m_ScannerState.
enum StateC : int32_t {
    StateC_Open = 0,
    StateC_Start = 1,
    StateC_Stop = 5,
    StateC_Close = 7,
};

class CTScanner_C : public IScanner {
public:
    CTScanner_C();
    ~CTScanner_C() override;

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

    // One command with a status reply: 0 done, 2 stopped or no further page, 13 not yet, 1 an id
    // this exchange does not send, else a ScanLink status (also kept in m_nLastError).
    int32_t SimpleReq(uint8_t id);
    // The command 0x21 and the scan-info block: 0, 1 a reply that is not a status, 4 a refusal, or
    // the stream's status.
    int32_t SetScanInfo();
    // The adjustment thread of one page (scanner_c_scan.cpp).
    void DataAdj_C(bool nextPage);

    // Fields the caller's thread, the scan thread and the adjustment thread share are atomics.
    std::unique_ptr<ITStream> m_stream;
    std::array<uint8_t, scanlink::wire_c::kScanInfoSize> m_scanInfo{};
    std::atomic<int32_t> m_ScannerState{StateC_Close};
    std::atomic<int32_t> m_bStop{0};
    CDataPool m_DataPoolToTwain;
    std::atomic<uint32_t> m_nLastError{0};
    HANDLE m_hScanThread = nullptr;
    HANDLE m_hAdjThread = nullptr;
    CDataPool m_DataPoolFormMFP;
    int32_t m_bUSB = 1;
    int32_t m_nColor = 0;
    uint32_t m_inWidth = 0, m_inLenght = 0;   // the device's window: pixels and lines
    uint32_t m_outWidth = 0;                  // the requested window
    int32_t m_outLenght = 0;
    int32_t m_iLineBytesIn = 0, m_iLineBytesOut = 0;
    uint32_t m_InTotalSize = 0;               // bytes of one device page
    std::atomic<uint32_t> m_nReceived{0};     // bytes of the current page received
    int32_t m_nFeedMode = 0;                  // 2 ask for a next page after each, 1 feeder, 0 flatbed
    std::atomic<int32_t> m_iPushStatus{13};   // the scan thread's: 13 waiting, 0 a next page has begun, 2 no further page
    // Pages of the job: started by the scan thread, whose delivered ring is ready (the adjustment
    // threads), and told to the reader by GetNextPushStatus (the first page needs no telling). Each
    // counter has one writer, so no thread's news overwrites another's.
    std::atomic<uint32_t> m_pagesStarted{0};
    std::atomic<uint32_t> m_pagesReady{0};
    std::atomic<uint32_t> m_pagesAnnounced{1};
    CImgAdjust m_adjust;
    ScanAdjustParam m_adjustParam;
    int32_t m_sleepTime = 0;                  // first-reply time-out of a page in seconds, 0 unchanged
    SharpMargins m_sharpLen{0, 0, 0, 0};
    int32_t m_nResX = 0;

private:
    bool stopped() const { return m_ScannerState == StateC_Stop || m_ScannerState == StateC_Close; }
    bool colour() const;
    // Reads exactly `length` bytes, repeating short reads: the stream's status, 9 when a read brings
    // nothing.
    int32_t readAll(uint8_t* buf, uint32_t length);
    // The receive loop of one page.
    void receivePage(uint8_t* buffer, bool& cancelWritten, bool& linkFailed);
    // After a reply that makes no sense: cancel, and take whatever still comes for 5 s.
    void drain(uint8_t* buffer);
    // The next-page query of step 6: 0 a next page, 2 none, -1 cancelled while waiting.
    int32_t askNextPage();
    static DWORD ScanThreadProc(void* self);
};
