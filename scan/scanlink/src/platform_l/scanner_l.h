// CTScanner_L: the scanner of platform L. Its USB devices speak 8-byte messages; a scan thread runs
// the job as a state machine over message numbers, fits every page to the requested window as its
// data arrive (turning the pages that must be turned whole), adjusts it and hands it to the caller
// through a file pool.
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
#include "jpeg_page.h"
#include "scanlink/platform_l_wire.h"
#include "scanner.h"
#include "stream.h"
#include "temp_folder.h"

// Reply codes: what one exchange ends in, shared by the three kinds of platform-L job. In a namespace
// of their own: platform N names different numbers the same way.
namespace scanlink::reply_l {
enum ScanStatus : int32_t {
    ScanStatus_OK = 2,
    ScanStatus_Error_Http = 4,           // an HTTP exchange failed
    ScanStatus_Error_Interrupt = 5,      // a failed or short read or write, a reply to another message
    ScanStatus_Error_MFPBusy = 6,
    ScanStatus_Error_FeedNoDoc = 7,
    ScanStatus_Error_Jam = 8,
    ScanStatus_Error_FeedCoverOpen = 9,
    ScanStatus_Error_MFPCancle = 12,     // cancelled by the device or the user
    ScanStatus_JobCancel = 17,           // an L_RGB stream that ended by a cancel or without data
};
}  // namespace scanlink::reply_l

// States of m_state.
enum StateL : int32_t {
    StateL_Open = 0,
    StateL_Start = 1,
    StateL_Stop = 5,
    StateL_Close = 7,
};

class CTScanner_L : public IScanner {
public:
    CTScanner_L();
    ~CTScanner_L() override;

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

    // The messages (scanner_l_usb.cpp).
    int32_t SendMsg(uint16_t msg, uint16_t length);
    int32_t GetRespond_L(uint16_t msg);
    int32_t SendJobSetting_L(uint16_t msg);
    void ClearRemainData();
    void ReplyToStatus_L(int32_t code);

    // The USB job and its pages (scanner_l_usb.cpp, scanner_l_page.cpp).
    void Scan_L();
    void StartPage_L(bool back);
    int32_t GetImageData_L(uint32_t length, bool back);
    int32_t EndPage_L(bool back);
    int32_t FitData_L(const uint8_t* data, uint64_t length, bool turned);

    // The L_RGB variant: 10-byte messages, a JSON job ticket and a framed image stream
    // (scanner_l_rgb.cpp, scanner_l_rgb_stream.cpp).
    int32_t SendMsg_L_RGB(uint16_t msg);
    int32_t GetRespond_L_RGB(uint16_t msg);
    int32_t SendStartScan_L_RGB();
    void Scan_L_RGB();
    int32_t GetImageData_L_RGB();
    void StartPage_L_RGB();
    int32_t PutBlock_L_RGB(const uint8_t* data, uint64_t length);
    int32_t EndPage_L_RGB();
    int32_t FitData_L_RGB(const uint8_t* data, uint64_t length);
    bool IsHorizontal(int32_t width, int32_t height, int32_t reportWidth, int32_t reportHeight);
    // The status of message 4 for GetADFStatus and IsDocumentInFeeder: the reply code, or the failed
    // send's.
    int32_t QueryStatus_L_RGB(bool& sent);

    // Network scanners: WS-Scan over HTTP (scanner_l_net.cpp).
    int32_t testNetOpen(const char* name);
    int32_t WsdPost(const std::string& body);
    int32_t CreateScanJob();
    int32_t RetrieveImage();
    int32_t GetScannerElements();
    int32_t CancelJob();
    void NetScan_L();
    int32_t GetStatus();
    bool DecodeJpeg_Net(const uint8_t* data, size_t length, scanlink::JpegPage& page);
    void FitData_Net2(uint8_t* data, uint64_t length);

    // The fields the caller's thread and the scan thread share are polled without a lock; atomics keep
    // each read and write whole.
    std::unique_ptr<ITStream> m_stream;          // the CUSBStream of a USB scanner
    std::atomic<int32_t> m_state{StateL_Close};  // StateL
    std::atomic<uint32_t> m_nLastError{0};       // the job's ScanLink status
    HANDLE m_hThread = nullptr;                  // the scan thread
    int32_t m_bUSB = 1;                          // 1 usbscan, 0 network scanner
    uint32_t m_nPixelPerLine = 0, m_nTotalLines = 0;
    int32_t m_InTotalSize = 0;
    CImgAdjust m_adjust;
    ScanAdjustParam m_adjustParam;
    SharpMargins m_sharpLen{0, 0, 0, 0};
    pCallBackFun m_callback = nullptr;
    void* m_receiver = nullptr;
    std::atomic<int32_t> m_bStop{0};             // stop asked by AbortScan or CancelScan
    int32_t m_nSource = 0;                       // 0 flatbed, 1 feeder, 3 feeder two-sided
    int32_t m_nColor = 0;                        // 0 line art, 1 grey, 2 colour, 3 preview
    int32_t m_nResX = 0;                         // dots per inch, at most the device's limit
    int32_t m_nStartX = 0, m_nStartY = 0, m_nEndX = 0, m_nEndY = 0;  // 1/1200 inch
    int32_t m_nWidth = 0, m_nHeight = 0;         // the window in pixels and lines
    int32_t m_nReportWidth = 0, m_nReportHeight = 0;  // the page the device is asked for
    int32_t m_nLineNo = 0;                       // device lines of the page seen by FitData_L
    int32_t m_nLinesOut = 0;                     // window lines of the page put into the pool
    int32_t m_iLineBytesIn = 0;                  // bytes of one output line
    int32_t m_nBytesPerPixel = 1;                // 1, or 3 for colour and preview
    uint64_t m_nDataSize = 0;                    // bytes of the page collected or put
    std::vector<uint8_t> m_pRemain;              // an incomplete device line kept for the next block
    std::unique_ptr<uint8_t[]> m_pRotateData;    // the whole page, when it must be turned first
    uint64_t m_nRotateSize = 0;
    int32_t m_bWiaA4 = 0;                        // a small feeder window scanned as A4, centred
    CDataPoolFile m_pool;
    std::atomic<int32_t> m_bScanning{0};
    std::atomic<int32_t> m_PageNum{0};
    int32_t m_bHasA3 = 0;
    int32_t m_bHorizontal = 0;
    std::array<uint8_t, scanlink::wire_l::kJobSettingSize> m_jobSetting{};
    std::array<uint8_t, scanlink::wire_l::kHeaderSize> m_scanH{};  // the last reply's header
    uint16_t m_event = 0;                        // the last data message's event code
    // L_RGB only.
    std::atomic<uint8_t> m_bAdf{1};              // the job scans from the feeder (the feeder keys count)
    int32_t m_bBackSide = 0;                     // every second page of a two-sided job
    int32_t m_nSharpLines = 0;                   // lines of the page already whitened at the edges
    int32_t m_b100Dpi = 0;                       // asked for 100 dpi: scanned at m_nDeviceRes, resampled
    int32_t m_nDeviceRes = 0;
    // The largest page collected whole (a 600-dpi A3 colour page is 209 MB); a larger page block is a
    // damaged one. The fuzz target lowers it.
    uint64_t m_nMaxPageBuffer = 256ull << 20;
    // Network scanners only.
    std::string m_strIP;                         // "a.b.c.d:65004"
    std::string m_strURL;                        // the service URL
    std::string m_strResponse;                   // the last response body
    std::string m_strJobId, m_strJobToken;       // the job's, the token without "urn:uuid:"
    std::atomic<int32_t> m_nNetState{0};         // 0 create, 1 created, 2 image, 3 cancelled, 4 status, 5 end
    uint8_t m_bFirstPage = 1;
    uint8_t m_bNoImages = 0;
    uint8_t m_bNotAccepting = 0;
    std::atomic<int32_t> m_nNetLines{0};         // progress lines before the first page's data
    std::atomic<uint64_t> m_nNetDataSize{0};     // m_nDataSize as the caller's thread reads it
    scanlink::TempFolderUse m_temp;              // the folder of the picture's working file

private:
    void notify(int32_t event);
    bool feederScan() const { return m_nSource != 0; }
    // Reads exactly `length` bytes in requests of at most `piece`; false on a failure, a short read or
    // ten reads in a row that bring nothing.
    bool deviceRead(uint8_t* buf, uint32_t length, uint32_t piece = 4096);
    uint16_t replyWord() const { return ps::le16(&m_scanH[scanlink::wire_l::kHeaderReserved]); }
    uint16_t replyLength() const { return ps::le16(&m_scanH[scanlink::wire_l::kHeaderLength]); }
    static DWORD ThreadProc(void* self);
};
