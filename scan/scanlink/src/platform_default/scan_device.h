// The default platform's device layer: one device object per handle that speaks the command protocol
// over a usbscan device file or a TCP connection. The base class owns the command exchange, the job
// stream parser and the confirmation exchange; the two derived classes supply only the transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asp_records.h"
#include "base/types.h"
#include "net/winsock.h"
#include "scanlink/scanlink.h"

// Process-wide switches of the device layer (one job at a time per process).
extern bool g_bLumoA3Mode;          // set by mvSetAutoDuplex mode 1, never cleared
extern bool g_bAmbitMode;           // set by mvSetAutoDuplex mode 2, never cleared
extern bool g_bAutoDuplex;          // SourceFlags 0x400, at every mvSetScanSetting
extern bool g_bAmbitAutoDuplex;     // SourceFlags 0x600, at every mvSetScanSetting
extern std::atomic<bool> g_bCancelScan;  // written by the caller's thread, polled by the parser
extern bool g_bSaveImages;          // "Save Images": raw dump of every page
// g_bResolution1200 is the library's g_bDeviceLongTimeout (ScanLink_SetResolution1200).

namespace mvScanApi {

// Device error codes (m_LastError).
enum DeviceError : uint32_t {
    kOk = 0,
    kNotConnected = 1,
    kWriteFailed = 3,
    kReadFailed = 4,
    kBadMagic = 5,
    kRefused = 6,
    kProtocol = 7,
    kNoReceiver = 8,
    kCancelled = 9,
    kBusy = 10,
    kCondition12 = 12,
    kCondition13 = 13,
    kNoHandle = 15,
    kOpenFailed = 16,
    kCloseFailed = 17,
    kUsbTimeout = 18,
    kNoDocuments = 19,
    kCondition20 = 20,
    kCondition21 = 21,
    kConfirmFailed = 22,
    kLockedElsewhere = 24,
};

// Reply status to device error, by reader.
uint32_t ordinaryReplyError(uint32_t status);
uint32_t feederReplyError(uint32_t status);
// Abort reason of e_AbortScanJob to device error.
uint32_t abortReasonError(uint32_t reason);

// Time-outs of the protocol, in milliseconds.
inline constexpr DWORD kWriteTimeout = 20000;
inline constexpr DWORD kReplyTimeout = 120000;
inline constexpr DWORD kPacketTimeout = 300000;
inline constexpr uint32_t kMaxPiece = 65536;  // largest single transport read
inline constexpr uint32_t kJobBufferSize = 2u << 20;

class ScanDevice;

struct ScanJobContext {
    std::unique_ptr<uint8_t[]> buffer{new uint8_t[kJobBufferSize]};
    uint32_t size = kJobBufferSize;
    asp::ScanSettings settings;
    asp::ScanDataHeader lastHeader;
    ScanDevice* device = nullptr;
    // Read across threads by the progress queries (a reader may see the previous block's values).
    std::atomic<uint32_t> rowNumber{0};
    std::atomic<uint32_t> dataType{0};
};

// What the parser tells the job's receiver; return values are not used.
class ScanReceiverIntf {
public:
    virtual ~ScanReceiverIntf() = default;
    virtual int HandleStartJob(ScanJobContext* ctx, const asp::ScanSettings& settings) = 0;  // 0
    virtual int HandleStartSheet(ScanJobContext* ctx) = 0;                                  // 1
    virtual int HandleStartPage(ScanJobContext* ctx) = 0;                                   // 2
    virtual int HandleEndPage(ScanJobContext* ctx) = 0;                                     // 3
    virtual int HandleEndSheet(ScanJobContext* ctx) = 0;                                    // 4
    virtual int HandleEndJob(ScanJobContext* ctx) = 0;                                      // 5
    virtual int HandleAbortScanJob(ScanJobContext* ctx) = 0;                                // 6
    virtual int HandleDataHeader(ScanJobContext* ctx, const asp::ScanDataHeader& header) = 0;  // 7
    virtual int HandleNewPage(ScanJobContext* ctx) = 0;                                     // 8
};

// The receiver every job uses: keeps the job's settings and last header, answers new-page requests.
class CScanReceiver : public ScanReceiverIntf {
public:
    int HandleStartJob(ScanJobContext* ctx, const asp::ScanSettings& settings) override;
    int HandleStartSheet(ScanJobContext*) override { return 0; }
    int HandleStartPage(ScanJobContext*) override { return 0; }
    int HandleEndPage(ScanJobContext*) override { return 0; }
    int HandleEndSheet(ScanJobContext*) override { return 0; }
    int HandleEndJob(ScanJobContext*) override { return 0; }
    int HandleAbortScanJob(ScanJobContext*) override { return 0; }
    int HandleDataHeader(ScanJobContext* ctx, const asp::ScanDataHeader& header) override;
    int HandleNewPage(ScanJobContext* ctx) override;
};

class JobParser;

// The confirmation constants: [LLD] "ConfirmHostWord", "ConfirmDeviceWord", "ConfirmGuid" of the
// shared configuration file, each with a built-in default used also for a value of the wrong length.
struct ConfirmKey {
    std::string hostWord;    // 8 ASCII characters
    std::string deviceWord;  // 8
    std::string guid;        // 38
};

class ScanDevice {
public:
    ScanDevice();
    virtual ~ScanDevice();
    ScanDevice(const ScanDevice&) = delete;
    ScanDevice& operator=(const ScanDevice&) = delete;

    // The job stream parser: one whole job on the calling thread. True when it ended with e_EndJob.
    virtual bool Scan(ScanReceiverIntf* receiver, uint8_t* buffer, uint32_t size, ScanJobContext* ctx);  // 1
    virtual bool Open() = 0;                                                                    // 2
    virtual bool Close() = 0;                                                                   // 3
    virtual bool IsOpen() = 0;                                                                  // 4
    virtual bool IsConnected() = 0;                                                             // 5
    virtual bool IsValid() = 0;                                                                 // 6
    virtual bool Read(void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) = 0;     // 7
    virtual bool ReadExact(void* buffer, uint32_t length, DWORD timeoutMs);                     // 8
    virtual bool Write(const void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) = 0;  // 9
    virtual bool WriteExact(const void* buffer, uint32_t length, DWORD timeoutMs);              // 10
    virtual bool SetTimeout(ULONG read, ULONG write, ULONG event) = 0;                          // 11
    virtual bool RestoreTimeout() = 0;                                                          // 12
    virtual void FlushInput() = 0;                                                              // 13
    virtual uint32_t GetTotalRead() = 0;                                                        // 14

    // The exchange primitives: false on failure with the code in m_LastError.
    bool CommandNoResponse(uint32_t code, uint32_t param1 = 0, uint32_t param2 = 0);
    bool CommandResponse(uint32_t code, uint32_t param1 = 0, uint32_t param2 = 0);
    bool ASPCommandResponseParam(uint32_t code, asp::AspCommandBlock* reply, uint32_t replyLength,
                                 uint32_t param1 = 0, uint32_t param2 = 0);
    // The block and its payload in one write; the reply block's length word goes to `replyLength` when given.
    bool CommandDataResponse(uint32_t code, const uint8_t* payload, uint32_t payloadLength, uint32_t param1 = 0,
                             uint32_t param2 = 0, uint32_t* replyLength = nullptr);

    bool Lock(uint32_t seconds);
    bool Unlock() { return CommandResponse(asp::e_UnlockScanner); }
    bool GetScanJobSettings(asp::ScanSettings& settings);
    bool ResetScanJobSettings() { return CommandResponse(asp::e_ResetScanJobSettings); }
    bool SetScanJobSettings(asp::ScanSettings settings);
    // Feeder state 1, 2 (paper) or 3 (none); 0 when the query failed.
    bool GetADFPaperStatus(uint32_t* state);
    bool PrepareScanJob() { return CommandNoResponse(asp::e_PrepareScanJob); }
    void CancelScanJob() { g_bCancelScan = true; }
    bool NewScanPage() { return CommandNoResponse(asp::e_NewScanPage); }

    // The confirmation exchange.
    bool TwoConfirm();
    bool GetTwoConfirm(uint32_t answerLength);

    // Records a code unless one is recorded already (transport codes are the more precise).
    void recordIfNone(uint32_t code)
    {
        if (m_LastError == 0) m_LastError = code;
    }

    std::atomic<uint32_t> m_LastError{0};
    bool m_bCancelSent = false;
    bool m_bCancelResult = false;
    std::atomic<int32_t> m_nJpegBytes{0};
    pCallBackFun m_pCallBack = nullptr;
    void* m_pCallBackContext = nullptr;
    int32_t m_nPageSwap = 0;
    int32_t m_nDataType = 0;
    int32_t m_bResample = 0;
    int32_t m_nDeviceResolution = 0;
    int32_t m_nRequestedResolution = 0;
    ConfirmKey m_confirmKey;  // read by each TwoConfirm, used by its GetTwoConfirm
};

// A usbscan device file.
class UsbScanDevice : public ScanDevice {
public:
    explicit UsbScanDevice(std::u16string path) : m_devicePath(std::move(path)) {}
    ~UsbScanDevice() override;

    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return IsValid(); }
    bool IsConnected() override { return IsOpen(); }
    bool IsValid() override { return m_hDevice && m_hDevice != INVALID_HANDLE_VALUE; }
    bool Read(void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) override;
    bool Write(const void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) override;
    bool SetTimeout(ULONG read, ULONG write, ULONG event) override;
    bool RestoreTimeout() override { return SetTimeout(120, 20, 20); }
    void FlushInput() override;
    uint32_t GetTotalRead() override { return 0; }

    std::u16string m_devicePath;
    HANDLE m_hDevice = nullptr;

private:
    bool ResetPipe();
    bool CheckResidualData();
    // One transfer with the system-error mapping and up to three retries after ERROR_GEN_FAILURE.
    bool transfer(bool write, void* buffer, uint32_t length, uint32_t* count);
};

// A TCP client socket.
class TcpSocket {
public:
    ~TcpSocket() { Close(); }
    SOCKET Connect(const std::u16string& host, uint16_t port);
    int Send(const void* buffer, int length);
    int Receive(void* buffer, int length);
    void Close();
    bool IsValid() const { return m_socket != INVALID_SOCKET; }

    std::u16string m_host;
    SOCKET m_socket = INVALID_SOCKET;
    int m_lastError = 0;
};

// A scanner on the network, port 9200.
class NetScanDevice : public ScanDevice {
public:
    explicit NetScanDevice(std::u16string host);

    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return m_socket.IsValid(); }
    bool IsConnected() override { return true; }
    bool IsValid() override { return m_socket.IsValid(); }
    bool Read(void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) override;
    bool Write(const void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs) override;
    bool SetTimeout(ULONG, ULONG, ULONG) override { return true; }
    bool RestoreTimeout() override { return true; }
    void FlushInput() override {}
    uint32_t GetTotalRead() override { return m_totalRead; }

    std::u16string m_host;
    TcpSocket m_socket;
    uint16_t m_port = asp::kTcpPort;
    std::atomic<uint32_t> m_totalRead{0};
    bool m_broken = false;
};

ConfirmKey confirmKey();
// MD5 over nonce, word and GUID text (50 bytes).
std::array<uint8_t, 16> confirmDigest(const uint8_t nonce[4], const std::string& word, const std::string& guid);

}  // namespace mvScanApi
