// CTScanner's operations other than the scan itself: open and close, the job's geometry and
// adjustment, cancellation, the feeder queries and the progress queries.
#include "ct_scanner.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "debug_print.h"
#include "switches.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "thread_handle.h"
#include "usb_stream.h"
#include "usb_support.h"

namespace {

constexpr int kQueryLockAttempts = 3;

// A margin in millimetres at a resolution, in pixels, truncated toward zero.
int32_t mm(double millimetres, int32_t resolution) { return static_cast<int32_t>(millimetres * resolution / 25.4); }

}  // namespace

CTScanner::CTScanner()
{
    // The adjustment binding (m_adjust) loads the image library as it is constructed.
    m_hBandArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

// The device handle is freed here without unlocking or closing the device and without dealing with
// the thread handles. Close does all three and leaves the handle null, so calling it first also
// keeps the handle from being freed twice.
CTScanner::~CTScanner()
{
    if (m_hScanDevice) mvScanApi::mvFreeScanner(m_hScanDevice);
    m_hScanDevice = nullptr;
    if (m_hBandArrived) CloseHandle(m_hBandArrived);
}

// A null name, or one that starts with the 11 characters of the Usbscan prefix in any case, is
// looked up on USB. Any other name is taken as a UTF-8 network target. The state becomes
// State_Open only after the device has been created and opened.
int32_t CTScanner::Open(const char* name)
{
    DebugPrintA("CTScanner::Open %s", name ? name : "(null)");
    int32_t result = 0;
    std::u16string target;
    if (!name || strncasecmp(name, "\\\\.\\Usbscan", 11) == 0) {
        m_stream = std::make_unique<CUSBStream>();
        WCHAR path[260] = {};
        result = FindUsbScanner(m_stream.get(), path, name);
        target = path;
        m_bUSB = 1;
    } else {
        WCHAR wide[101] = {};
        // The length -1 converts the terminator too, so at most 99 UTF-16 units fit beside it. A
        // longer name or invalid UTF-8 gives 0 and ends in the return of 1.
        int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, 100);
        if (n <= 0) {
            DebugPrintA(" CTScanner::Open MultiByteToWideChar fail");
            return 1;
        }
        target = wide;
        m_bUSB = 0;
    }
    // The path is stored before the lookup result is tested, so it changes even when no USB
    // scanner was found.
    m_devicePath = target;
    if (result != 0) return result;
    m_hScanDevice = mvScanApi::mvCreateScanner(target.c_str());
    if (!m_hScanDevice) return ScanLink_STATUS_NO_MEMORY;
    if (mvScanApi::mvOpenScanner(m_hScanDevice) != 0) {
        // The handle is dropped at once because the other methods take a non-null handle to mean
        // an opened device.
        mvScanApi::mvFreeScanner(m_hScanDevice);
        m_hScanDevice = nullptr;
        return ScanLink_STATUS_UNCONNECT;
    }
    m_state = State_Open;
    return 0;
}

// The thread handles go first, since the scan thread works through the device handle freed below.
// The value returned is the error recorded for the job, not the outcome of closing.
int32_t CTScanner::Close()
{
    DebugPrintA("int CTScanner::Close()");
    waitAndClose(m_hThread);
    waitAndClose(m_hAdjThread);
    waitAndClose(m_hFileThread);
    if (m_hScanDevice) {
        // Unlocking has to come before mvCloseScanner, while the device is still open to receive
        // it.
        if (mvScanApi::mvIsLocked(m_hScanDevice)) mvScanApi::mvUnlockScanner(m_hScanDevice);
        mvScanApi::mvCloseScanner(m_hScanDevice);
        mvScanApi::mvFreeScanner(m_hScanDevice);
        m_hScanDevice = nullptr;
    }
    for (auto& plane : m_planes) plane = {};
    if (m_bUSB && m_stream) m_stream->UnlockScanner();
    DebugPrintA("close value :%d", m_nLastError.load());
    return m_nLastError;
}

// This is the USB stream's lock, separate from the device lock that lockForQuery takes. For a
// network device nothing is done and 0 is returned.
int32_t CTScanner::LockScanner() { return m_bUSB && m_stream ? m_stream->LockScanner() : 0; }

int32_t CTScanner::UnlockScanner()
{
    if (m_bUSB && m_stream) m_stream->UnlockScanner();
    // State_Close makes stopped() true, and GetADFStatus then answers 0 without asking the device.
    m_state = State_Close;
    DebugPrintA("CTScanner::UnlockScanner State_Close,m_nLastError:(%d)  ", m_nLastError.load());
    return 0;
}

// Coordinates come in 1/1200 inch. A width of 10200 at 300 dpi gives 10200 * 300 / 1200 = 2550
// pixels. The m_in sizes describe the raw page from the device and the m_out sizes the page handed
// to the caller; line lengths, both pools and the margins are derived from them.
int32_t CTScanner::SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY,
                                    int32_t endX, int32_t endY, int32_t, int32_t scanSrc)
{
    DebugPrintA("CTScanner::SetScanParameter: resX(%d), resY(%d), colorMode(%d), startX(%d), startY(%d), endX(%d), "
                "endY(%d), scanSrc(%d)", resX, resY, colorMode, startX, startY, endX, endY, scanSrc);
    const uint32_t x0 = static_cast<uint32_t>(startX), y0 = static_cast<uint32_t>(startY);
    m_outWidth = m_inWidth = (static_cast<uint32_t>(endX) - x0) * static_cast<uint32_t>(resX) / 1200;
    m_outLength = m_inLength = (static_cast<uint32_t>(endY) - y0) * static_cast<uint32_t>(resY) / 1200;
    DebugPrintA("Image m_outWidth(%d), m_outLenght(%d)", m_outWidth, m_outLength);
    // Only the raw length is raised. A window of 240 units at 300 dpi is 60 rows, so 96 are taken
    // in while m_outLength stays 60.
    if (m_inLength < 96) m_inLength = 96;

    switch (scanSrc) {
    case 0: m_settings.SourceFlags = 0x100; break;
    case 1: m_settings.SourceFlags = 0x200; break;
    case 2: m_settings.SourceFlags = 0x300; break;
    // Source 3 depends on the model, with Ambit tested before Lumo A3. A source outside 0 to 3
    // leaves the flags of the previous call.
    case 3: m_settings.SourceFlags = g_bIsAmbit ? 0x600 : g_bIsLumoA3 ? 0x700 : 0x400; break;
    default: break;
    }
    m_icolorMode = colorMode;
    DebugPrintA("colorMode:%d", colorMode);
    m_nScanType = colorMode == 0 || colorMode == 1 ? 0 : 1;
    m_nResolution = resX;
    m_nScanSrc = scanSrc;

    // The window in 1/100 inch.
    int32_t left = static_cast<int32_t>(x0 * 100 / 1200), top = static_cast<int32_t>(y0 * 100 / 1200);
    // The edge is worked back from the pixel width and rounded up, so the window is not narrower
    // than the pixels expected. With left 0 at 300 dpi, 2550 pixels give 850 and 2551 give 851.
    int32_t right = static_cast<int32_t>(std::ceil(static_cast<float>(left) + static_cast<float>(m_inWidth) * 100.0f / resX));
    int32_t bottom = static_cast<int32_t>(std::ceil(static_cast<float>(top) + static_cast<float>(m_inLength) * 100.0f / resX));
    // The order matters: negative edges are raised to 0, reversed edges swapped, and only then are
    // the limits and the minimum size applied. Lumo A3 gets its window as computed.
    if (!g_bIsLumoA3) {
        left = std::max(left, 0), top = std::max(top, 0), right = std::max(right, 0), bottom = std::max(bottom, 0);
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        bool feeder = scanSrc >= 1 && scanSrc <= 3;
        // In inches this is 8.5 by 15 for the feeder sources and 8.64 by 11.69 otherwise.
        int32_t xLimit = feeder ? 850 : 864, yLimit = feeder ? 1500 : 1169;
        left = std::min(left, xLimit), right = std::min(right, xLimit);
        top = std::min(top, yLimit), bottom = std::min(bottom, yLimit);
        // A window under a tenth of an inch is widened by 10, to the right if there is room and
        // otherwise to the left. For source 1, left 845 and right 850 would reach 860, past 850,
        // so left becomes 835.
        if (right - left < 10) {
            int32_t limit = scanSrc == 1 ? 850 : 864;
            if (right + 10 > limit) left -= 10;
            else right += 10;
        }
        if (bottom - top < 10) {
            int32_t limit = scanSrc == 1 ? 1500 : 1169;
            if (bottom + 10 > limit) top -= 10;
            else bottom += 10;
        }
    }
    // The order is top, left, bottom, right. All four are plain integers, so a mix-up would
    // compile unnoticed.
    m_scanWindow = {top, left, bottom, right};
    if (g_bIsLumoA3) {
        m_settings.reserved1 = g_bIDScan;
        m_settings.ScanCustom = g_nScanCustom ? 1 : 0;
    } else {
        m_settings.reserved1 = 0;
    }
    DebugPrintA("CTScanner::SetScanParameter: ScanWindow top  (%d), left(%d), right  (%d), bottom(%d)", top, left, right, bottom);
    DebugPrintA("CTScanner::SetScanParameter: reserved1  (%d)", m_settings.reserved1);
    // The window's top edge as a row count: top 50 at 300 dpi is 150 rows.
    m_nLumoSkipRows = g_bIsLumoA3 ? top * m_nResolution / 100 : 0;

    // Raw colour lines are padded to a multiple of 4 bytes, while delivered lines are not. For
    // 2551 pixels the raw line is 7656 bytes and the delivered one 7653.
    m_iLineBytesIn = colorMode == 0 || colorMode == 1 ? static_cast<int32_t>(m_inWidth)
                                                      : static_cast<int32_t>((3 * m_inWidth + 3) / 4 * 4);
    m_iLineBytesOut = colorMode == 0 || colorMode == 1 ? static_cast<int32_t>(m_outWidth) : static_cast<int32_t>(3 * m_outWidth);
    m_nInPageBytes = m_iLineBytesIn * static_cast<int32_t>(m_inLength);
    // Mode 0 pages are counted at eight pixels to the byte, although m_iLineBytesOut still holds
    // one byte per pixel: 2550 pixels make 319 bytes a line.
    uint32_t outPage = colorMode == 0 ? m_outLength * ((static_cast<uint32_t>(m_iLineBytesOut) + 7) / 8)
                                      : m_outLength * static_cast<uint32_t>(m_iLineBytesOut);
    m_DataPoolToTwain.SetDataSize(outPage);
    m_DataPoolToTwain.SetTwain(true);
    m_DataPoolToTwain.SetPagePerFile(true);
    m_DataPoolFormMFP.SetDataSize(m_inLength * static_cast<uint32_t>(m_iLineBytesIn));
    DebugPrintA("CTScanner::SetScanParameter: m_DataPoolToTwain, m_outLenght = %d,m_iLineBytesOut = %d", m_outLength, m_iLineBytesOut);
    DebugPrintA("CTScanner::SetScanParameter: m_DataPoolFormMFP, m_inLength = %d,m_iLineBytesIn = %d", m_inLength, m_iLineBytesIn);

    // Margins whitened on every page.
    const bool feederSrc = scanSrc != 0, idScan = scanSrc == 0 && g_bIDScan;
    // At 300 dpi a feeder page gets 17 pixels on the left, from 1.5 mm, and 29 at the top, from
    // 2.5 mm.
    m_sharpLen.left = mm(feederSrc ? 1.5 : idScan ? 3 : 1.5, resX);
    m_sharpLen.top = mm(feederSrc ? 2.5 : idScan ? 4 : 2, resY);
    m_sharpLen.right = feederSrc ? mm(1.5, resX) : idScan ? mm(3, resX) : 0;
    m_sharpLen.bottom = feederSrc ? mm(1.5, resY) : idScan ? mm(4, resX) : 0;
    // The window's left offset in pixels, rounded up to a multiple of 4: a startX of 40 at 300 dpi
    // is 10 pixels, which becomes 12.
    int32_t xPos = static_cast<int32_t>((x0 * static_cast<uint32_t>(resX) / 1200 + 3) / 4 * 4);
    int32_t yPos = static_cast<int32_t>(y0 * static_cast<uint32_t>(resX) / 1200);
    // The part of the margin that the window already leaves out is subtracted. A margin of 17 with
    // xPos 12 leaves 5, and with xPos 20 leaves 0.
    m_sharpLen.left = m_sharpLen.left < xPos ? 0 : m_sharpLen.left - xPos;
    m_sharpLen.top = m_sharpLen.top < yPos ? 0 : m_sharpLen.top - yPos;
    // The fields run left, right, top, bottom. This replaces the margins above, window offset
    // included.
    if (g_bIsLumoA3) m_sharpLen = {mm(1.5, resX), mm(1.5, resX), mm(1.5, resY), mm(1.5, resY)};
    // These values are in tenths of a millimetre, 254 to the inch, so 50 at 300 dpi is 59 pixels.
    // Coming last, they override every margin set before, on Lumo A3 too.
    if (g_FillHole.enable == 1)
        m_sharpLen = {resX * g_FillHole.left / 254, resX * g_FillHole.right / 254, resY * g_FillHole.top / 254,
                      resY * g_FillHole.bottom / 254};
    DebugPrintA(" xPos  (%d),yPos(%d)", xPos, yPos);
    DebugPrintA("m_sharpLen.leftLen  (%d), m_sharpLen.TopLen(%d)", m_sharpLen.left, m_sharpLen.top);
    DebugPrintA("m_sharpLen.rightLen  (%d), m_sharpLen.buttomLen(%d)", m_sharpLen.right, m_sharpLen.bottom);
    return 0;
}

// Reports the delivered size, not the raw one, and either pointer may be null. It also restarts
// the line count that GetCurScanLineNum builds up on Lumo A3.
int32_t CTScanner::GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    if (pixelsPerLine) *pixelsPerLine = m_outWidth;
    if (totalLines) *totalLines = m_outLength;
    m_nProgressLines = 0;
    DebugPrintA(" *pPixelPerLine : %d;  *pTotalLines: %d  ", m_outWidth, m_outLength);
    return 0;
}

int32_t CTScanner::SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                       uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    m_adjustParam.take(bright, contrast, curve, gamma, threshold, descreen, fade);
    const auto& b = m_adjustParam.bright;
    const auto& c = m_adjustParam.contrast;
    const auto& k = m_adjustParam.curve;
    DebugPrintA("  iBright   all :%d ,R:%d ,G:%d ,B:%d ", b.all, b.r, b.g, b.b);
    DebugPrintA("  iContrast   all :%d ,R:%d ,G:%d ,B:%d ", c.all, c.r, c.g, c.b);
    DebugPrintA("  Curver   all :%d ,R:%d ,G:%d ,B:%d  ", k.all, k.r, k.g, k.b);
    DebugPrintA("  iGamma :%d", gamma);
    DebugPrintA("  Threshold:%d ", threshold);
    DebugPrintA("  iDescreen:%d ", descreen);
    DebugPrintA("  iFade:%d ", fade);
    m_enableImageProcess = 1;
    // A threshold of -1 skips the mapping and stays as take() left it.
    if (threshold != -1 && (g_bIsAmbit || g_bIsLumoA3)) {
        // The configured default threshold maps to the device's middle, 183.
        int32_t d = g_nDefaultThreshold > 0 ? g_nDefaultThreshold : 72;
        // The two halves are scaled separately around d. With d at 72, a threshold of 0 gives 0,
        // 36 gives 92 and 72 gives 183; 255 gives 256, which the clamp brings down to 255.
        int32_t t = threshold <= d ? 183 - (d - threshold) * 183 / d : 183 + (threshold - d) * (d + 1) / 183;
        m_adjustParam.threshold = std::clamp(t, 0, 255);
        DebugPrintA(" New Threshold:%d", m_adjustParam.threshold);
    }
    return 0;
}

int32_t CTScanner::AbortScan()
{
    CancelScan();
    return 0;
}

int32_t CTScanner::CancelScan()
{
    // The state is set before the device is told, so code that tests stopped() can already see the
    // stop while mvCancelScan runs.
    m_state = State_Stop;
    DebugPrintA("CTScanner::CancelScan  State_Stop");
    if (m_hScanDevice) mvScanApi::mvCancelScan(m_hScanDevice);
    int32_t none = 0;
    // The cancellation is recorded only if no error is there yet, so an earlier failure keeps its
    // own status.
    m_nLastError.compare_exchange_strong(none, ScanLink_STATUS_CANCELLED);
    return 0;
}

int32_t CTScanner::SetContinueFlag(bool flag)
{
    m_bContinue = flag;
    return 1;
}

int32_t CTScanner::SetCallBackFun(pCallBackFun fn, void* pReceiver)
{
    m_pCallBack = fn;
    m_pReceiver = pReceiver;
    return 1;
}

// Setting m_bScanRelay lets the wait in GetADFStatus end with the manual duplex status. Any other
// nonzero answer, an empty feeder included, is returned as cancelled.
int32_t CTScanner::GetNextPushStatus()
{
    m_bScanRelay = 1;
    int32_t a = GetADFStatus();
    return a == 0 ? 0 : a == ScanLink_STATUS_startMannalDuplexWait ? a : ScanLink_STATUS_CANCELLED;
}

// The confirmation when it is configured, then up to three lock attempts 1,000 ms apart, stopping on
// success or when another host holds the device. 0, or the status the failure maps to.
int32_t CTScanner::lockForQuery(const char* caller)
{
    // A failed confirmation returns before any lock is tried. Like a failed lock, it leaves
    // State_Stop and the mapped status in m_nLastError.
    if (g_bSafe20) {
        int32_t error = mvScanApi::mvTwoConfirm(m_hScanDevice);
        if (error != 0) {
            m_nLastError = DevErrToAPPErr(error);
            m_state = State_Stop;
            DebugPrintA("CTScanner::Scan: mvTwoConfirm error: %d", m_nLastError.load());
            return m_nLastError;
        }
        DebugPrintA("CTScanner::Scan: mvTwoConfirm success");
    }
    int32_t error = 0;
    for (int attempt = 0; attempt < kQueryLockAttempts; ++attempt) {
        error = mvScanApi::mvLockScanner(m_hScanDevice);
        // The pause comes before the result is tested, so a first attempt that succeeds also takes
        // a second.
        Sleep(1000);
        if (error == 0 || error == mvScanApi::kLockedElsewhere) break;
    }
    if (error != 0) {
        m_nLastError = DevErrToAPPErr(error);
        m_state = State_Stop;
        DebugPrintA("CTScanner::GetADFStatus: mvLockScanner ScanLink_STATUS_DEVICE_BUSY or ScanLink_STATUS_DEVICELOCKED");
        return m_nLastError;
    }
    DebugPrintA("%s: mvLockScanner success", caller);
    return 0;
}

// A lock taken here is kept when the feeder is not reported empty, so the device is still held
// afterwards. A lock that was already held is never released here.
int32_t CTScanner::feederQuery(bool)
{
    DebugPrintA("GetADFStatus State_Open ");
    bool tookLock = false;
    if (!mvScanApi::mvIsLocked(m_hScanDevice)) {
        if (int32_t status = lockForQuery("CTScanner::GetADFStatus"); status != 0) return status;
        tookLock = true;
    }
    // If the query fails, state normally stays 0, which is not the empty value 3, and the result
    // is 0 as if paper were present.
    uint32_t state = 0;
    if (mvScanApi::mvGetADFStatus(m_hScanDevice, &state) == 0) DebugPrintA("ADFPaperStatus %u", state);
    m_nAdfStatus = static_cast<int32_t>(state);
    int32_t result = state == 3 ? ScanLink_STATUS_NO_DOCS : 0;
    // This return comes before the unlock, so with g_bAutofeed the device stays locked while the
    // feeder is empty.
    if (result == ScanLink_STATUS_NO_DOCS && g_bAutofeed) return ScanLink_STATUS_NO_DOCS_AUTOFEED;
    if (tookLock && result == ScanLink_STATUS_NO_DOCS) {
        int32_t unlock = mvScanApi::mvUnlockScanner(m_hScanDevice);
        DebugPrintA("CTScanner::GetADFStatus: ScanLink_STATUS_NO_DOCS mvUnlockScanner return %d, m_state = %d, "
                    "m_nLastError = %d", unlock, m_state.load(), m_nLastError.load());
    }
    return result;
}

// In State_Open the device itself is asked. In State_Start the answer comes from comparing the
// pages received with the pages read, waiting up to 120 seconds. Any other state gives 0 at once.
int32_t CTScanner::GetADFStatus()
{
    if (m_state == State_Open) {
        if (!m_hScanDevice) return ScanLink_STATUS_INVALID_STATE;
        int32_t result = feederQuery(false);
        m_nAdfStatus = 0;
        DebugPrintA("GetADFStatus ret:%d", result);
        return result;
    }
    if (m_state != State_Start) return 0;
    DebugPrintA("GetADFStatus State_Start, wait for new page or end job event");
    const ULONGLONG deadline = GetTickCount64() + 120000;
    bool more = false;
    for (;;) {
        if (m_nLastError == ScanLink_STATUS_CANCELLED) return ScanLink_STATUS_CANCELLED;
        // A timeout, or an error other than cancellation, leaves more false and so is reported as
        // no documents.
        if (GetTickCount64() >= deadline || m_nLastError != 0) {
            DebugPrintA("GetADFStatus: get next page TIMEOUT or m_nLastError = %d", m_nLastError.load());
            break;
        }
        uint32_t pages = m_PageNum, read = m_ReadPages;
        // A count of 10000 or more ends the wait, and the excess over 10000 is compared with the
        // pages read. With 10003 and 2 read, another page is due; with 3 read, none is left.
        if (pages >= 10000) {
            more = pages - 10000 > read;
            if (pages - 10000 == read) {
                int32_t start = State_Start;
                // On failure the exchange puts the actual state into start. If this call moves
                // Start to Open, it goes on to report no documents; if the state was already Open,
                // the feeder is queried instead.
                if (!m_state.compare_exchange_strong(start, State_Open) && start == State_Open) return feederQuery(false);
            }
            break;
        }
        DebugPrintA("GetADFStatus, m_PageNum = %d, m_ReadPages = %d", pages, read);
        if (pages > read) {
            more = true;
            break;
        }
        Sleep(100);
        // The duplex wait is reported only once every page received has been read, so no finished
        // page is passed over.
        if (m_bScanRelay && m_iPushStatus == ScanLink_STATUS_startMannalDuplexWait && m_ReadPages == m_PageNum)
            return ScanLink_STATUS_startMannalDuplexWait;
    }
    int32_t result = more ? 0 : ScanLink_STATUS_NO_DOCS;
    m_nAdfStatus = 0;
    DebugPrintA("GetADFStatus ret:%d", result);
    return result;
}

// Only state 2 counts as a document, while feederQuery accepts anything but 3. A failed lock
// returns its status in place of the 0 or 1.
int32_t CTScanner::IsDocumentInFeeder()
{
    if (!m_hScanDevice) return 0;
    bool tookLock = false;
    if (!mvScanApi::mvIsLocked(m_hScanDevice)) {
        if (int32_t status = lockForQuery("CTScanner::IsDocumentInFeeder"); status != 0) return status;
        tookLock = true;
    }
    uint32_t state = 0;
    if (mvScanApi::mvGetADFStatus(m_hScanDevice, &state) != 0) state = 0;
    int32_t answer = state == 2 ? 1 : 0;
    // The lock is given back only if this call took it and the feeder is empty; otherwise the
    // device stays locked.
    if (tookLock && state == 3) mvScanApi::mvUnlockScanner(m_hScanDevice);
    DebugPrintA("IsDocumentInFeeder: %d", answer);
    return answer;
}

int32_t CTScanner::GetCurScanLineNum(int32_t* lines, int32_t* total)
{
    int32_t s = m_state;
    if (!lines || !total || (s != 0 && s != 1 && s != 2)) return 0;
    if (g_bIsLumoA3) {
        // On Lumo A3 progress follows the number of calls, not the data received: a page of 3508
        // rows adds 35 each time, against a fixed total of 254.
        m_nProgressLines += static_cast<int32_t>(m_outLength / 100);
        *lines = m_nProgressLines;
        *total = 254;
        return 0;
    }
    // On Ambit the outputs stay untouched while a received page is still unread.
    if (g_bIsAmbit && m_ReadPages != m_PageNum) return 0;
    if (m_hScanDevice) mvScanApi::mvGetCurScanLineNum(m_hScanDevice, lines, total);
    return 0;
}

// The result is 0 even when nothing was written, so the caller should set both values beforehand.
int32_t CTScanner::GetCurTransferSize(int32_t* done, int32_t* total)
{
    int32_t s = m_state;
    if (done && total && (s == 0 || s == 1 || s == 2) && m_hScanDevice) mvScanApi::mvGetCurTransferSize(m_hScanDevice, done, total);
    return 0;
}
