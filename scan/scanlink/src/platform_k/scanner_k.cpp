// CTScanner_K's slots: opening the device, the scan parameters, starting and stopping the job, reading
// the pages out of the pool and the feeder queries. The job itself is in scanner_k_scan.cpp.
#include "platform_k/scanner_k.h"

#include <strings.h>

#include <algorithm>

#include "clock/time.h"
#include "debug_print.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"
#include "usb_stream.h"

namespace wire = scanlink::wire_k;
using namespace scanlink::status_k;

namespace {

// Answers the caller's slots for a USB scan that a separate thread carries out. Open creates the
// stream and sets the open state, SetScanParameter fixes the page geometry and the pool's data
// size, and StartScan launches the thread that runs Scan_K. ReadScanData then takes data out of
// m_pool on the caller's side until the state says stop. The two sides meet in atomics: m_state,
// m_bStop and m_nLastError carry stops and errors, while m_bScanning and m_PageNum tell
// GetADFStatus whether another page can come. StartScan is refused before a successful Open.
constexpr int32_t kReadWaitLimit = 300;  // pool waits within one read: about a minute
constexpr int32_t kAdfPasses = 30;
constexpr int32_t kStoppingPasses = 30;  // Close waits at most this many seconds for a stop to finish
constexpr int32_t kQueryTimeoutS = 10;

}  // namespace

CTScanner_K::CTScanner_K() = default;

CTScanner_K::~CTScanner_K() { waitAndClose(m_hThread); }

void CTScanner_K::notify(int32_t event)
{
    if (m_callback) m_callback(m_receiver, event, 0, nullptr);
}

int32_t CTScanner_K::Open(const char* name)
{
    g_bIsPlatformK = true;
    if (!name || strncasecmp(name, "\\\\.\\Usbscan", 11) != 0) {
        m_bUSB = 0;
        return ScanLink_STATUS_IO_ERROR;
    }
    m_bUSB = 1;
    auto stream = std::make_unique<CUSBStream>();
    if (int32_t r = stream->Open(name); r != 0) return r;
    // The member is replaced only after a successful open; a stream that fails is destroyed with
    // the local pointer.
    m_stream = std::move(stream);
    m_state = StateK_Open;
    return 0;
}

int32_t CTScanner_K::Close()
{
    if (m_hThread) {
        // Gives a stop in progress up to 30 one-second passes. The thread has to be dealt with
        // before the stream is closed below, because the job works on that stream.
        for (int32_t pass = 0; pass < kStoppingPasses && m_bStopping; ++pass) Sleep(1000);
        waitAndClose(m_hThread);
    }
    if (m_bUSB && m_stream) m_stream->Close();
    DebugPrintA("close value :%d", static_cast<int>(m_nLastError.load()));
    // The result is the last recorded error of the scan, so a non-zero value does not mean that
    // closing failed.
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_K::LockScanner() { return m_bUSB && m_stream ? m_stream->LockScanner() : 0; }

int32_t CTScanner_K::UnlockScanner()
{
    if (m_bUSB && m_stream) return m_stream->UnlockScanner();
    DebugPrintA("Send UnlockScanner");
    return ScanLink_STATUS_IO_ERROR;
}

int32_t CTScanner_K::SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY,
                                      int32_t endX, int32_t endY, int32_t, int32_t scanSrc)
{
    DebugPrintA("CTScanner_K::SetScanParameter: resX(%d), resY(%d), colorMode(%d), startX(%d), startY(%d), endX(%d), "
                "endY(%d), scanSrc(%d)",
                resX, resY, colorMode, startX, startY, endX, endY, scanSrc);
    m_nSource = scanSrc;
    m_nColor = colorMode;
    m_nResX = resX;
    m_nStartX = startX, m_nStartY = startY, m_nEndX = endX, m_nEndY = endY;
    // Beyond the large-area limits the device scans only at lower resolutions.
    if ((endX > 10206 || endY > 16820) && resX > (colorMode == 2 ? 300 : 600)) return ScanLink_STATUS_AREA_RESOLUTION;
    // Corners are in 1/1200 inch: from 0 to 10200 at 300 dpi gives 10200 * 300 / 1200 = 2550
    // pixels. The product is formed in 64 bits so that large corners do not overflow, and a
    // reversed window gives 0.
    auto pixels = [&](int32_t from, int32_t to) {
        return static_cast<int32_t>(std::clamp<int64_t>((int64_t(to) - from) * resX / 1200, 0, 1 << 20));
    };
    m_nWidth = pixels(startX, endX);
    m_nHeight = pixels(startY, endY);
    // Black and white packs eight pixels into a byte and rounds up: 2550 pixels take (2550 + 7) /
    // 8 = 319 bytes. Grey takes 2550 and colour 7650.
    if (colorMode == 0) m_nLineBytes = (m_nWidth + 7) / 8, m_nBytesPerPixel = 1;
    else if (colorMode == 1) m_nLineBytes = m_nWidth, m_nBytesPerPixel = 1;
    else m_nLineBytes = 3 * m_nWidth, m_nBytesPerPixel = 3;
    // Multiplied in 64 bits and capped, since the largest clamped page, 1048576 lines of 3145728
    // bytes, would not fit in 32.
    m_pool.SetDataSize(static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_nHeight) * uint64_t(m_nLineBytes), UINT32_MAX)));
    m_pool.SetTwain(true);
    m_nPixelPerLine = static_cast<uint32_t>(m_nWidth);
    m_nTotalLines = static_cast<uint32_t>(m_nHeight);
    return 0;
}

int32_t CTScanner_K::GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    if (pixelsPerLine) *pixelsPerLine = m_nPixelPerLine;
    if (totalLines) *totalLines = m_nTotalLines;
    DebugPrintA(" *pPixelPerLine : %d;  *pTotalLines: %d  ", m_nPixelPerLine, m_nTotalLines);
    return 0;
}

int32_t CTScanner_K::StartScan()
{
    const int32_t state = m_state;
    if (state == StateK_Start || state == 2) return 0;
    if (state != StateK_Open) {
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    m_state = StateK_Start;
    // Created suspended so that m_hThread is stored and the priority is set before the job runs
    // its first step.
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) {
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        m_state = StateK_Stop;
        return ScanLink_STATUS_INVALID_STATE;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(m_hThread);
    return 0;
}

DWORD CTScanner_K::ThreadProc(void* self) { return static_cast<DWORD>(static_cast<CTScanner_K*>(self)->Scan()); }

int32_t CTScanner_K::Scan()
{
    // GetADFStatus polls this flag and takes a cleared one to mean that no further page will come.
    m_bScanning = 1;
    if (m_bUSB) Scan_K();
    m_bScanning = 0;
    return 0;
}

int32_t CTScanner_K::AbortScan()
{
    m_bStop = 1;
    m_state = StateK_Stop;
    // Overwrites whatever error was recorded, unlike CancelScan, which keeps an earlier one.
    m_nLastError = ScanLink_STATUS_CANCELLED;
    return 0;
}

int32_t CTScanner_K::SetContinueFlag(bool) { return 1; }

int32_t CTScanner_K::GetLastError() { return static_cast<int32_t>(m_nLastError.load()); }

int32_t CTScanner_K::ReadScanData(unsigned char* buf, int32_t len, int32_t* actual)
{
    if (actual) *actual = 0;
    int32_t waits = 0;
    while (m_state != StateK_Close && m_state != StateK_Stop) {
        const int32_t ready = m_pool.WaitForDateLen(static_cast<uint32_t>(std::max(len, 0)));
        if (ready == ScanLink_STATUS_EOF) {
            DebugPrintA("ERROR EOF!! AP require mora data than pool's data size .\n");
            return ScanLink_STATUS_EOF;
        }
        if (ready == 0) return m_pool.Get(buf, len, actual);
        // 258 is the value of WAIT_TIMEOUT. Only these results are counted, so the 301st in one
        // call gives up, while other results loop again and check m_state.
        if (ready == 258 && ++waits > kReadWaitLimit) {
            DebugPrintA("m_nLastError = ScanLink_OverTime\n");
            m_nLastError = ScanLink_OverTime;
            return ScanLink_OverTime;
        }
    }
    DebugPrintA("\nReadScan  return m_nLastError, m_nLastError= %d.\n", static_cast<int>(m_nLastError.load()));
    // A read that ends because the scan is stopped or was not opened must not look like a success,
    // so an error of 0 becomes ScanLink_STATUS_INVALID_STATE.
    if (m_nLastError == 0) {
        DebugPrintA("\nA unexpect error occur in ReadScanData() !!!!!! m_nLastError = %d.\n", 0);
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
    }
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_K::SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                         uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    m_adjustParam.take(bright, contrast, curve, gamma, threshold, descreen, fade);
    const ScanAdjustChannels& b = m_adjustParam.bright;
    const ScanAdjustChannels& c = m_adjustParam.contrast;
    const ScanAdjustChannels& k = m_adjustParam.curve;
    DebugPrintA("  iBright   all :%d ,R:%d ,G:%d ,B:%d ", b.all, b.r, b.g, b.b);
    DebugPrintA("  iContrast   all :%d ,R:%d ,G:%d ,B:%d ", c.all, c.r, c.g, c.b);
    DebugPrintA("  Curver   all :%d ,R:%d ,G:%d ,B:%d  ", k.all, k.r, k.g, k.b);
    DebugPrintA("  iGamma :%d", static_cast<int>(gamma));
    DebugPrintA("  Threshold:%d ", threshold);
    DebugPrintA("  iDescreen:%d ", static_cast<int>(descreen));
    DebugPrintA("  iFade:%d ", static_cast<int>(fade));
    return 0;
}

int32_t CTScanner_K::CancelScan()
{
    m_bStop = 1;
    m_state = StateK_Stop;
    uint32_t none = 0;
    // Stores the cancel code only while the error is still 0, in one atomic step, so an error the
    // scan thread has just recorded is not lost.
    m_nLastError.compare_exchange_strong(none, ScanLink_STATUS_CANCELLED);
    return 0;
}

int32_t CTScanner_K::GetNextPushStatus() { return 2; }

int32_t CTScanner_K::GetADFStatus()
{
    DebugPrintA("GetADFStatus()");
    DebugPrintA("m_PageNum = %d, m_ReadPages = %d", static_cast<int>(m_PageNum.load()), static_cast<int>(m_ReadPages.load()));
    if (m_bScanning) {
        // Waits up to 30 seconds for another page. With m_PageNum and m_ReadPages both at 2 it
        // keeps waiting, and returns 0 once m_PageNum reaches 3.
        for (int32_t pass = 0; pass < kAdfPasses; ++pass) {
            if (m_ReadPages < m_PageNum) return 0;
            if (!m_bScanning) return ScanLink_STATUS_NO_DOCS;
            Sleep(1000);
        }
        return ScanLink_STATUS_NO_DOCS;
    }
    // With no scan running, the feeder counts as empty only after pages have come and all were
    // read; before the first page the answer is 0.
    return m_PageNum != 0 && m_ReadPages >= m_PageNum ? ScanLink_STATUS_NO_DOCS : 0;
}

int32_t CTScanner_K::SetCallBackFun(pCallBackFun fn, void* pReceiver)
{
    m_callback = fn;
    m_receiver = pReceiver;
    DebugPrintA("CTScanner_K::SetCallBackFun(pCallBackFun CallBackFun, void *pReceiver)");
    return 1;
}

int32_t CTScanner_K::GetCurScanLineNum(int32_t* lines, int32_t* total)
{
    if (total) *total = 254;
    if (lines && m_nPixelPerLine != 0)
        *lines = static_cast<int32_t>(m_pool.GetCurPageSize() / (m_nPixelPerLine * static_cast<uint32_t>(m_nBytesPerPixel)));
    return 0;
}

int32_t CTScanner_K::GetCurTransferSize(int32_t*, int32_t*) { return 0; }

int32_t CTScanner_K::IsDocumentInFeeder()
{
    if (!m_stream) return 0;
    m_stream->SetTimeout(kQueryTimeoutS);
    // Preset to present because GetRespond_K takes a reply of bare status-block size without
    // calling keepReplyData; the flag then keeps this value and an OK status counts as paper.
    m_bPaperPresent = 1;
    int32_t result = 0;
    if (lockSequence() == kOk) {
        m_nPipePair = 2;
        if (SendMsg_K(wire::kMsgPaperDetected) == kOk && GetRespond_K(wire::kMsgPaperDetected) == kOk)
            result = m_bPaperPresent ? 1 : 0;
        // The unlock task goes over pair 1 and is sent even if the query failed, so the lock
        // gained by lockSequence is given back. Its own result does not change the answer.
        m_nPipePair = 1;
        if (UnLockScanResource_K() == kOk) GetRespond_K(wire::kMsgUnlock);
    }
    DebugPrintA("IsDocumentInFeeder: %d", result);
    return result;
}

int32_t CTScanner_K::Unsupported(int32_t, int32_t, int32_t) { return ScanLink_STATUS_INVALID_STATE; }
