// CTScanner_K: the scanner of platform K, over USB only. Pipe pair 1 carries the XML tasks that lock
// and unlock the scanner's resource; pipe pair 2 the binary messages. A scan thread runs the job as a
// state machine over message numbers, receives every page as JPEG data in chunks, decodes and fits it to
// the window, adjusts it and hands it to the caller through a file pool.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "data_pool_file.h"
#include "img_adjust.h"
#include "scanlink/platform_k_wire.h"
#include "scanner.h"
#include "stream.h"

// States of m_state.
enum StateK : int32_t {
    StateK_Open = 0,
    StateK_Start = 1,
    StateK_Stop = 5,
    StateK_Close = 7,
};

// The platform-K status values: what a message exchange or a step of the job ends in.
namespace scanlink::status_k {
enum : int32_t {
    kOk = 2,
    kFeedNoDoc = 7,
    kJam = 8,
    kCoverOpen = 9,
    kTransfer = 16,       // a header or task not written, a task reply not read or refused
    kWakingLock = 20,     // waking with count 0: lock again
    kBusy = 21,
    kWaking = 22,
    kNoImage = 23,
    kEndOfOutput = 24,
    kMultiFeed = 25,
    kCritical = 26,
    kCleanGuides = 27,
    kPayload = 28,        // a payload not written, a reply not read, an unknown device status
    kNoFlatbed = 30,
    kLargeArea = 31,
    kAreaTooLarge = 32,
    kUndecodable = 1027,  // this library's own: the JPEG page could not be decoded
};
}  // namespace scanlink::status_k

class CTScanner_K : public IScanner {
public:
    CTScanner_K();
    ~CTScanner_K() override;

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

    // The messages and tasks (scanner_k_messages.cpp); each gives a platform-K status value.
    int32_t SendMsg_K(uint32_t number, uint32_t value = 0);
    int32_t LockScanResource_K();
    int32_t UnLockScanResource_K();
    int32_t SendCreateCamera_K(uint8_t index);
    int32_t SendWindowAdd_K(uint8_t index);
    int32_t SendWindowOrder_K();
    int32_t SendConfig_K();
    int32_t ReadPipe_K(uint8_t* buf, uint32_t length, uint32_t* count);
    int32_t GetRespond_K(uint32_t number);
    // The records as they go out.
    std::vector<uint8_t> cameraRecord(uint8_t index) const;
    std::array<uint8_t, scanlink::wire_k::kWindowSize> windowRecord(uint8_t index) const;
    std::vector<uint8_t> configBlock() const;

    // The job (scanner_k_scan.cpp).
    void Scan_K();
    int32_t ReceiveImage_K();
    void FitData2(const uint8_t* data, uint64_t bytes);

    std::unique_ptr<ITStream> m_stream;
    std::atomic<int32_t> m_state{StateK_Close};
    std::atomic<uint32_t> m_nLastError{0};
    HANDLE m_hThread = nullptr;
    int32_t m_bUSB = 1;
    uint32_t m_nPixelPerLine = 0, m_nTotalLines = 0;
    CImgAdjust m_adjust;
    ScanAdjustParam m_adjustParam;
    SharpMargins m_sharpLen{0, 0, 0, 0};
    pCallBackFun m_callback = nullptr;
    void* m_receiver = nullptr;
    std::atomic<int32_t> m_bStop{0};
    int32_t m_nSource = 0;   // 0 flatbed, 3 feeder both sides, else feeder one side
    int32_t m_nColor = 0;    // 0 black and white, 1 grey, 2 colour, 3 colour without adjustment
    int32_t m_nResX = 0;
    int32_t m_nStartX = 0, m_nStartY = 0, m_nEndX = 0, m_nEndY = 0;  // 1/1200 inch
    int32_t m_nWidth = 0, m_nHeight = 0;                              // the page in pixels
    int32_t m_nReportWidth = 0, m_nReportHeight = 0;                  // the received image
    int32_t m_nLineBytes = 0;
    int32_t m_nBytesPerPixel = 1;
    uint32_t m_nRecvBytes = 0;
    CDataPoolFile m_pool;
    std::atomic<int32_t> m_bScanning{0};
    std::atomic<uint32_t> m_PageNum{0};
    std::string m_strLockId;
    std::array<uint8_t, scanlink::wire_k::kConfigSize> m_ConfigBlock{};
    int32_t m_bPaperPresent = 1;
    int32_t m_bSecondPending = 0;
    uint32_t m_nImageSize = 0;
    uint8_t m_nCameraId = scanlink::wire_k::kCameraFirst;
    int32_t m_bDuplex = 0;
    uint8_t m_nDeviceKind = 0;
    uint32_t m_ImageChunkSize = 0;
    std::atomic<int32_t> m_bStopping{0};
    uint8_t m_nPipePair = 2;

private:
    void notify(int32_t event);
    // One write to the out pipe, one read from the in pipe of the current pair: the stream's status.
    int32_t pipeWrite(const void* bytes, uint32_t length, uint32_t* done);
    int32_t pipeRead(void* bytes, uint32_t length, uint32_t* done);
    int32_t writeWhole(const void* bytes, size_t length, int32_t failure);
    int32_t interpretStatus(const uint8_t* block);
    void keepReplyData(uint32_t number, const uint8_t* data, uint32_t length);
    uint32_t replyLength(uint32_t number) const;
    // The lock, unlock, lock sequence the job and the feeder query start with: 2 or the failing status.
    int32_t lockSequence();
    void startPage();
    static DWORD ThreadProc(void* self);
};
