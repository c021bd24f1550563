// CTScanner: the scanner of the default platform. It reaches the device through the device facade,
// receives each job through the job parser on its scan thread, turns the bands into device lines in a
// raw page pool, adjusts each page on a thread of its own in 64-line bands, and delivers the adjusted
// pages to the caller from a second pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "asp_records.h"
#include "data_pool_file.h"
#include "facade.h"
#include "img_adjust.h"
#include "scanner.h"
#include "stream.h"

// Device-layer error to status.
int32_t DevErrToAPPErr(int32_t deviceError);

// Set by the page-file thread when a page file cannot be decoded or fitted; cleared when it starts.
extern std::atomic<bool> g_bJpegPageFailed;

class CTScanner : public IScanner {
public:
    enum State : int32_t { State_Open = 0, State_Start = 1, State_Stop = 5, State_Close = 7 };

    CTScanner();
    ~CTScanner() override;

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
    int32_t GetLastError() override { return m_nLastError; }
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
    virtual int32_t Scan();  // 20: the scan thread's body

    // The device layer's events, on the scan thread.
    static int ScanEventThunk(void* receiver, int32_t event, int32_t value, unsigned char* data);
    void HandleScanMsg(int32_t event, int32_t value, unsigned char* data);
    // The page-file paths (Ambit, Lumo A3): the device layer delivers each page as a JPEG file's path.
    void HandlePageFileMsg(int32_t event, int32_t value, unsigned char* data);

    std::unique_ptr<ITStream> m_stream;
    std::atomic<int32_t> m_state{State_Close};
    CDataPoolFile m_DataPoolToTwain;
    std::atomic<int32_t> m_nLastError{0};
    HANDLE m_hThread = nullptr;
    HANDLE m_hAdjThread = nullptr;
    CDataPoolFile m_DataPoolFormMFP;
    int32_t m_bUSB = 1;
    bool m_bContinue = false;
    int32_t m_enableImageProcess = 0;
    int32_t m_icolorMode = 0;
    uint32_t m_inWidth = 0, m_inLength = 0;
    uint32_t m_outWidth = 0, m_outLength = 0;
    int32_t m_iLineBytesIn = 0;
    int32_t m_iLineBytesOut = 0;
    int32_t m_nResolution = 0;
    int32_t m_nProgressLines = 0;
    int32_t m_nInPageBytes = 0;
    int32_t m_nBandBytes = 0;
    std::atomic<int32_t> m_iPushStatus{13};
    int32_t m_bScanRelay = 0;
    CImgAdjust m_adjust;
    ScanAdjustParam m_adjustParam;
    pCallBackFun m_pCallBack = nullptr;
    void* m_pReceiver = nullptr;
    SharpMargins m_sharpLen{0, 0, 0, 0};
    mvScanApi::ScanDeviceHandle* m_hScanDevice = nullptr;
    struct {
        int32_t reserved1 = 0;
        int32_t ScanCustom = 0;
        int32_t RemoteScan = 0;
        int32_t SourceFlags = 0;
    } m_settings;
    struct {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
    } m_scanWindow;
    int32_t m_nScanType = 0;
    int32_t m_nLumoSkipRows = 0;
    std::vector<uint8_t> m_planes[3];  // one row's planes of a BRG band, kept until Close
    asp::DataBlockInfo m_BlockHead;
    std::atomic<uint32_t> m_blockDataType{0};  // m_BlockHead's DataType, for the page thread
    // Set whenever a band reaches the raw pool (or the page ends), so the page thread looks again at
    // once instead of sitting out its 100 ms pause: the pause alone would hold a page to 64 lines a look.
    HANDLE m_hBandArrived = nullptr;
    std::atomic<int32_t> m_nAdfStatus{3};
    std::atomic<uint32_t> m_PageNum{0};
    int32_t itest = 0;
    int32_t m_nScanSrc = 0;
    std::u16string m_devicePath;
    // Page-file paths: the paths in the ANSI code page, appended by the scan thread and taken in order by
    // the page-file thread.
    std::vector<std::string> m_strFileNames;
    std::mutex m_fileNamesLock;
    int32_t m_nCurIndex = 0;
    std::atomic<int32_t> m_bJobEnded{0};
    HANDLE m_hFileThread = nullptr;
    std::atomic<uint32_t> m_nDuplexTurnPage{0};

private:
    int32_t feederQuery(bool forDocumentQuery);
    int32_t lockForQuery(const char* caller);
    void AddDataToPool(unsigned char* data);
    void DataAdj();
    void PageFileThread();
    // One step of the page-file thread: 0 go on, -1 every page done and the job ended, -2 a page failed.
    int32_t DataAdj_JPG();
    int32_t FitData_Ambit(const std::u16string& path, int32_t w, int32_t h, int32_t c);
    int32_t FitData_LumasA3(std::unique_ptr<uint8_t[]> buffer, int32_t w, int32_t h, int32_t c);
    // Whitening, adjustment and delivery of one fitted page of m_outLength rows.
    void deliverFittedPage(uint8_t* page, int32_t c);
    void endPageFileThread();
    // The job's end (after the caller heard of it) and its abort (before), for either path.
    void jobEnded(int32_t error);
    void jobAborted(int32_t error);
    bool stopped() const
    {
        int32_t s = m_state;
        return s == State_Close || s == State_Stop || m_nLastError != 0;
    }
};
