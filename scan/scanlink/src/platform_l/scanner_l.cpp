// CTScanner_L's slots: opening the device, the scan parameters, starting and stopping the job, reading
// the pages out of the pool and the feeder queries. The job itself is in scanner_l_usb.cpp.
#include <algorithm>
#include <cctype>
#include <string>

#include "base/handle.h"
#include "clock/time.h"
#include "debug_print.h"
#include "platform_l/scanner_l.h"
#include "settings.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"
#include "usb_stream.h"

namespace wire = scanlink::wire_l;
using namespace scanlink::reply_l;

namespace {

constexpr int32_t kMaxUsbResolution = 400;   // the device scans at most this
constexpr int32_t kMaxRgbResolution = 600;   // and an L_RGB device this
constexpr int32_t kReadWaitLimit = 300;      // pool waits of 200 ms within one read: about a minute
constexpr int32_t kAdfPasses = 30;           // GetADFStatus waits this many seconds for the next page
constexpr int32_t kQueryTimeoutS = 10;       // the stream time-out of the feeder queries

bool usbscanName(const char* name)
{
    static constexpr char kPrefix[] = "\\\\.\\Usbscan";  // 11 characters
    for (size_t i = 0; i + 1 < sizeof kPrefix; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(kPrefix[i])))
            return false;
    return true;
}

// Pixels of a window edge distance at a resolution; an inverted window is an empty one.
int32_t pixels(int32_t from, int32_t to, int32_t res)
{
    return static_cast<int32_t>(std::clamp<int64_t>((int64_t(to) - from) * res / 1200, 0, INT32_MAX));
}

}  // namespace

CTScanner_L::CTScanner_L() = default;

CTScanner_L::~CTScanner_L()
{
    // A caller that never closed still gets its scan thread ended before the object goes.
    waitAndClose(m_hThread);
}

void CTScanner_L::notify(int32_t event)
{
    if (m_callback) m_callback(m_receiver, event, 0, nullptr);
}

int32_t CTScanner_L::Open(const char* name)
{
    g_bIsPlatformL = true;
    // No name stands for the first supported USB scanner, as every platform's open takes it.
    if (!name || usbscanName(name)) {
        m_bUSB = 1;
        auto stream = std::make_unique<CUSBStream>();
        if (int32_t r = stream->Open(name); r != 0) return r;
        m_stream = std::move(stream);
        m_state = StateL_Open;
        return 0;
    }
    // A network scanner (WS-Scan): it must answer a status request.
    m_bUSB = 0;
    DebugPrintA("Scan Net Adress : %s", name);
    if (testNetOpen(name) != 0) return ScanLink_STATUS_IO_ERROR;
    m_state = StateL_Open;
    return 0;
}

int32_t CTScanner_L::Close()
{
    waitAndClose(m_hThread);
    if (m_bUSB && m_stream) m_stream->Close();
    DebugPrintA("close value :%d", static_cast<int>(m_nLastError.load()));
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_L::LockScanner()
{
    return m_bUSB && m_stream ? m_stream->LockScanner() : 0;
}

int32_t CTScanner_L::UnlockScanner()
{
    if (m_bUSB && m_stream) m_stream->UnlockScanner();
    DebugPrintA("Send UnlockScanner");
    return ScanLink_STATUS_IO_ERROR;  // this platform answers 9 whatever happened
}

int32_t CTScanner_L::SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY,
                                      int32_t endX, int32_t endY, int32_t, int32_t scanSrc)
{
    DebugPrintA("CTScanner_L::SetScanParameter: resX(%d), resY(%d), colorMode(%d), startX(%d), startY(%d), endX(%d), "
                "endY(%d), scanSrc(%d)",
                resX, resY, colorMode, startX, startY, endX, endY, scanSrc);
    m_nSource = scanSrc;
    m_nColor = colorMode;
    // A USB device scans at most 400 dpi (L_RGB 600): the sizes follow the resolution it scans at, so that the
    // caller is told the page it gets.
    m_nResX = std::clamp(resX, 0, !m_bUSB ? INT32_MAX : g_bIsPlatformL_RGB ? kMaxRgbResolution : kMaxUsbResolution);
    m_nStartX = startX;
    m_nStartY = startY;
    m_nEndX = endX;
    m_nEndY = endY;
    m_nWidth = pixels(startX, endX, m_nResX);
    m_nHeight = pixels(startY, endY, m_nResX);
    if (colorMode == 2 || colorMode == 3) {
        m_nBytesPerPixel = 3;
        m_iLineBytesIn = static_cast<int32_t>(std::min<int64_t>(3ll * m_nWidth, INT32_MAX));
    } else {
        m_nBytesPerPixel = 1;
        m_iLineBytesIn = colorMode == 0 ? static_cast<int32_t>((int64_t(m_nWidth) + 7) / 8) : m_nWidth;
    }
    m_pool.SetDataSize(static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_nHeight) * uint64_t(m_iLineBytesIn), UINT32_MAX)));
    m_pool.SetTwain(true);
    m_nPixelPerLine = static_cast<uint32_t>(m_nWidth);
    m_nTotalLines = static_cast<uint32_t>(m_nHeight);
    return 0;
}

int32_t CTScanner_L::GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    if (pixelsPerLine) *pixelsPerLine = m_nPixelPerLine;
    if (totalLines) *totalLines = m_nTotalLines;
    DebugPrintA(" *pPixelPerLine : %d;  *pTotalLines: %d  ", m_nPixelPerLine, m_nTotalLines);
    return 0;
}

int32_t CTScanner_L::StartScan()
{
    const int32_t state = m_state;
    if (state == StateL_Start) return 0;
    if (state != StateL_Open) {
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    m_state = StateL_Start;
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) {
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        m_state = StateL_Stop;
        return ScanLink_STATUS_INVALID_STATE;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(m_hThread);
    return 0;
}

DWORD CTScanner_L::ThreadProc(void* self)
{
    return static_cast<DWORD>(static_cast<CTScanner_L*>(self)->Scan());
}

int32_t CTScanner_L::Scan()
{
    WCHAR iniPath[260];
    GetIniPath(iniPath);
    scanlink::Config config(iniPath);
    m_bHasA3 = config.flag(u"TWAIN", scanlink::modelKey(u"HasA3(%s)")) ? 1 : 0;
    if (m_bHasA3) DebugPrintA("m_bHasA3 = TRUE");
    m_bHorizontal = g_bHorizontal ? 1 : 0;
    DebugPrintA(m_bHorizontal ? "m_bHorizontal = TRUE" : "m_bHorizontal = FALSE");
    if (!m_bHasA3) {
        m_bHorizontal = 0;
        DebugPrintA("m_bHasA3 = FALSE, m_bHorizontal = FALSE");
    }
    if (m_nColor == 3) {
        m_bHorizontal = 0;
        DebugPrintA("m_nColor == COLORTYPE_PREVIEW, m_bHorizontal = FALSE");
    }
    m_bScanning = 1;
    m_InTotalSize = 0;
    if (m_bUSB && g_bIsPlatformL_RGB) {
        Scan_L_RGB();
    } else if (m_bUSB) {
        Scan_L();
    } else {
        NetScan_L();
    }
    m_bScanning = 0;
    return 0;
}

int32_t CTScanner_L::AbortScan()
{
    m_bStop = 1;
    m_state = StateL_Stop;
    m_nLastError = ScanLink_STATUS_CANCELLED;
    return 0;
}

int32_t CTScanner_L::SetContinueFlag(bool) { return 1; }

int32_t CTScanner_L::GetLastError() { return static_cast<int32_t>(m_nLastError.load()); }

int32_t CTScanner_L::ReadScanData(unsigned char* buf, int32_t len, int32_t* actual)
{
    if (actual) *actual = 0;
    int32_t waits = 0;
    while (m_state != StateL_Close && m_state != StateL_Stop) {
        const int32_t ready = m_pool.WaitForDateLen(static_cast<uint32_t>(std::max(len, 0)));
        if (ready == 0) return m_pool.Get(buf, len, actual);
        if (ready == ScanLink_STATUS_EOF) {
            DebugPrintA("ERROR EOF!! AP require mora data than pool's data size .\n");
            return ScanLink_STATUS_EOF;
        }
        if (ready == ScanLink_OverTime || (ready == 258 && ++waits > kReadWaitLimit)) {
            DebugPrintA("m_nLastError = ScanLink_OverTime\n");
            m_nLastError = ScanLink_OverTime;
            return ScanLink_OverTime;
        }
    }
    DebugPrintA("\nReadScan  return m_nLastError, m_nLastError= %d.\n", static_cast<int>(m_nLastError.load()));
    if (m_nLastError == 0) {
        DebugPrintA("\nA unexpect error occur in ReadScanData() !!!!!! m_nLastError = %d.\n", 0);
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
    }
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_L::SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                         uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    m_adjustParam.take(bright, contrast, curve, gamma, threshold, descreen, fade);
    const ScanAdjustChannels& b = m_adjustParam.bright;
    const ScanAdjustChannels& c = m_adjustParam.contrast;
    DebugPrintA("  iBright   all :%d ,R:%d ,G:%d ,B:%d ", b.all, b.r, b.g, b.b);
    DebugPrintA("  iContrast all :%d ,R:%d ,G:%d ,B:%d ", c.all, c.r, c.g, c.b);
    DebugPrintA("  gamma :%u, threshold :%d, descreen :%u, fade :%u", gamma, threshold, descreen, fade);
    return 0;
}

int32_t CTScanner_L::CancelScan()
{
    m_bStop = 1;
    m_state = StateL_Stop;
    if (m_nLastError == 0) m_nLastError = ScanLink_STATUS_CANCELLED;
    return 0;
}

int32_t CTScanner_L::GetNextPushStatus() { return 0; }

int32_t CTScanner_L::GetADFStatus()
{
    DebugPrintA("GetADFStatus()");
    if (m_hThread) {
        // This object's job has run or runs (one job per object): the answer comes from its pages,
        // whether or not the thread has ended before the caller got to them.
        for (int32_t pass = 0; pass < kAdfPasses; ++pass) {
            if (m_PageNum > static_cast<int32_t>(m_ReadPages.load())) return 0;
            if (!m_bScanning) return ScanLink_STATUS_NO_DOCS;
            Sleep(1000);
        }
        return ScanLink_STATUS_NO_DOCS;
    }
    if (!m_bUSB || !m_stream) return 0;
    ClearRemainData();
    m_stream->SetTimeout(kQueryTimeoutS);
    if (g_bIsPlatformL_RGB) {
        // The feeder keys count as the last job left m_bAdf (1 before any job).
        bool sent = false;
        const int32_t code = QueryStatus_L_RGB(sent);
        if (!sent) return ScanLink_STATUS_UNCONNECT;
        if (code == ScanStatus_Error_Jam) return ScanLink_STATUS_JAMMED;
        if (code == ScanStatus_Error_FeedNoDoc || code == ScanStatus_Error_MFPCancle) return ScanLink_STATUS_NO_DOCS;
        return 0;
    }
    if (SendMsg(wire::kMsgFeederStatus, 0) != ScanStatus_OK || GetRespond_L(wire::kMsgFeederStatus) != ScanStatus_OK)
        return ScanLink_STATUS_NO_DOCS;
    DebugPrintA("bAdf = %d, scanH.Reserved1 = %d", 1, replyWord());
    switch (replyWord()) {
    case wire::kWordFeederEmpty: DebugPrintA("ScanStatus_Error_FeedNoDoc"); return ScanLink_STATUS_NO_DOCS;
    case wire::kWordPaperPresent: return 0;
    case wire::kWordJam: DebugPrintA("ScanLink_STATUS_JAMMED"); return ScanLink_STATUS_JAMMED;
    default: return ScanLink_STATUS_NO_DOCS;
    }
}

int32_t CTScanner_L::SetCallBackFun(pCallBackFun fn, void* pReceiver)
{
    m_callback = fn;
    m_receiver = pReceiver;
    DebugPrintA("CTScanner_L::SetCallBackFun(pCallBackFun CallBackFun, void *pReceiver)");
    return 1;
}

int32_t CTScanner_L::GetCurScanLineNum(int32_t* lines, int32_t* total)
{
    // A network page arrives whole: until it does, the lines grow by a hundredth of the page a call.
    if (m_bUSB) return 0;
    if (m_nNetDataSize == 0) {
        m_nNetLines += m_nHeight / 100;
        if (lines) *lines = m_nNetLines;
    }
    if (total) *total = 254;
    return 0;
}

int32_t CTScanner_L::GetCurTransferSize(int32_t* done, int32_t* total)
{
    if (m_bUSB) return 0;
    if (total) *total = static_cast<int32_t>(std::min<int64_t>(int64_t(m_nHeight) * m_iLineBytesIn, INT32_MAX));
    const uint64_t size = m_nNetDataSize;
    if (done && size >= uint64_t(std::max(m_nNetLines.load(), 0)) * uint64_t(std::max(m_iLineBytesIn, 0)))
        *done = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));
    return 0;
}

int32_t CTScanner_L::IsDocumentInFeeder()
{
    // A network scanner has no exchange for it; a running job owns the stream.
    if (!m_bUSB || !m_stream) return 1;
    if (m_bScanning) return 0;
    ClearRemainData();
    m_stream->SetTimeout(kQueryTimeoutS);
    int32_t result = 0;
    if (g_bIsPlatformL_RGB) {
        const uint8_t adf = m_bAdf.exchange(1);  // the feeder keys count for this query
        bool sent = false;
        const int32_t code = QueryStatus_L_RGB(sent);
        if (code == ScanStatus_Error_FeedNoDoc) DebugPrintA("ScanLink_STATUS_NO_DOCS");
        result = sent && code != ScanStatus_Error_Jam && code != ScanStatus_Error_FeedNoDoc && code != ScanStatus_Error_MFPCancle;
        m_bAdf = adf;
    } else if (SendMsg(wire::kMsgFeederStatus, 0) == ScanStatus_OK && GetRespond_L(wire::kMsgFeederStatus) == ScanStatus_OK) {
        if (replyWord() == wire::kWordPaperPresent) result = 1;
        else if (replyWord() == wire::kWordFeederEmpty) DebugPrintA("ScanStatus_Error_FeedNoDoc");
    }
    DebugPrintA("IsDocumentInFeeder: %d", result);
    return result;
}

int32_t CTScanner_L::Unsupported(int32_t, int32_t, int32_t) { return ScanLink_STATUS_INVALID_STATE; }
