// CTScanner_N's slots and its job: opening the transport, the scan parameters, the scan thread's
// state machine, the feeder queries, cancelling and reading the pages out of the pool.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/handle.h"
#include "clock/time.h"
#include "debug_print.h"
#include "network_stream.h"
#include "platform_n/scanner_n.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"
#include "usb_stream.h"
#include "usb_support.h"

namespace wire = scanlink::wire_n;

namespace {

constexpr ULONGLONG kJobWaitMs = 120'000;            // GetADFStatus waits this long for the next page
constexpr uint32_t kJobEnded = 10'000;               // added to m_PageNum when the job's end is answered
// ReadScanData stays in the cancelling state for this many rounds; the next one ends it with the
// cancelled status.
constexpr int32_t kCancelReadRounds = 30;

// A text shorter than the prefix needs no check of its own, since its terminating zero differs
// from the prefix and ends the loop. The casts matter because std::tolower is undefined for
// negative char values.
bool startsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) return false;
    return true;
}

// The index is the position in the image side's table of resolutions: 600 becomes 4, which
// deviceResolution turns back into 600.
int32_t resolutionIndex(int32_t res)
{
    switch (res) {
    case 75: return 0;
    case 150: return 1;
    case 200: return 2;
    case 600: return 4;
    case 1200: return 5;
    default: return 3;  // 300 and every resolution the device does not list
    }
}

}  // namespace

// This window stands only until SetScanParameter, which clears the block and writes its own.
CTScanner_N::CTScanner_N()
{
    m_ScanParameter.setField16(wire::kJobRight, 8500);
    m_ScanParameter.setField16(wire::kJobBottom, 11690);
}

CTScanner_N::~CTScanner_N()
{
    // A caller that never closed still gets its threads ended before the object goes.
    waitAndClose(m_hThread);
    // The scan thread has to end first, because it is the one that starts this thread.
    waitAndClose(m_hAdjThread);
}

// The callback runs on the thread that calls this, mostly the scan thread, so the exchange with
// the device waits until it returns.
void CTScanner_N::notify(int32_t event, int32_t value)
{
    if (m_callback) m_callback(m_receiver, event, value, nullptr);
}

// A source byte of 0 leaves the choice to m_nSource, where 0 stands for the flatbed.
bool CTScanner_N::onFlatbed() const
{
    uint8_t source = m_ScanParameter.byte(wire::kJobSource);
    return source == 1 || (source == 0 && m_nSource == 0);
}

// No name, or one with the Usbscan prefix, means USB; any other name goes to the network stream.
// The new stream is taken over only once it is open, so a failed attempt leaves m_stream and the
// state as they were.
int32_t CTScanner_N::Open(const char* name)
{
    g_bIsPlatformN = true;
    if (!name || startsWithNoCase(name, "\\\\.\\Usbscan")) {
        m_bUSB = 1;
        auto stream = std::make_unique<CUSBStream>();
        WCHAR devicePath[260] = {};
        if (int32_t r = FindUsbScanner(stream.get(), devicePath, name); r != 0) return r;
        // A name given by the caller is opened as it stands; the path found by the search is used
        // only without one.
        std::string path = name ? std::string(name) : scanlink::utf8(devicePath);
        if (int32_t r = stream->Open(path.c_str()); r != 0) return r;
        m_stream = std::move(stream);
    } else {
        m_bUSB = 0;
        auto stream = std::make_unique<CNetworkStream>();
        if (int32_t r = stream->Open(name); r != 0) return r;
        m_stream = std::move(stream);
    }
    m_state = State_Open;
    return 0;
}

// The order matters: the scan thread and then the page thread have to end before the stream they
// depend on is closed. The result is the last error of the job, not of the closing.
int32_t CTScanner_N::Close()
{
    if (m_hThread) {
        // A pending cancel gets up to 30 seconds to be answered before the wait for the thread
        // itself, which is not bounded here.
        for (int i = 0; i < 30 && m_Cancel_N; ++i) Sleep(1000);
        waitAndClose(m_hThread);
    }
    waitForAdjustment();
    for (int i = 0; i < 30 && m_bScanning; ++i) Sleep(100);
    if (m_stream) m_stream->Close();
    m_nPercent = 0;
    m_Cancel_N = 0;
    return static_cast<int32_t>(m_nLastError.load());
}

// Only USB has a lock to take; over the network the call succeeds without doing anything.
int32_t CTScanner_N::LockScanner()
{
    return m_bUSB && m_stream ? m_stream->LockScanner() : 0;
}

int32_t CTScanner_N::UnlockScanner()
{
    // Set even when there is no stream to unlock. A reader in ReadScanData returns on this state,
    // and StartScan refuses until Open has been called again.
    m_state = State_Close;
    return m_bUSB && m_stream ? m_stream->UnlockScanner() : 0;
}

// Turns the caller's window, colour mode and source into the job block that Scan_N sends, and
// works out the page size for the pool and the margins to whiten. It has to come before StartScan,
// as the scan thread reads these values while it runs.
int32_t CTScanner_N::SetScanParameter(int32_t resX, int32_t, int32_t colorMode, int32_t startX, int32_t startY, int32_t endX,
                                      int32_t endY, int32_t, int32_t scanSrc)
{
    m_ScanParameter.clear();
    // scanSrc counts one higher than m_nSource: 1 gives 0, the flatbed. A 0 keeps the source
    // chosen before.
    if (scanSrc != 0) m_nSource = scanSrc - 1;
    m_nColor = colorMode;
    m_nResX = resX;
    // Positions are in 1/1200 inch; an inverted window is an empty one.
    auto pixels = [resX](int32_t from, int32_t to) {
        return static_cast<uint32_t>(std::clamp<int64_t>((int64_t(to) - from) * resX / 1200, 0, INT32_MAX));
    };
    // A width of 9,920 units at 300 dpi gives 9,920 x 300 / 1,200 = 2,480 pixels.
    m_outWidth = pixels(startX, endX);
    m_outLength = pixels(startY, endY);
    m_nBytesPerPixel = 1;
    m_ScanParameter.setByte(wire::kJobReso, resolutionIndex(resX));

    // Long pages at high resolutions take the device longer than the stream's usual time-out.
    if (resX == 1200) m_sleepTime = std::max(static_cast<int32_t>(m_outLength * 180.0 / 14032), 120);
    else if (resX == 600) m_sleepTime = std::max(static_cast<int32_t>(m_outLength * 120.0 / 14032), 120);
    else m_sleepTime = 0;

    // Mode 0 is fetched as 8-bit grey just like mode 1; its one-bit page is made on the host after
    // the transfer.
    if (colorMode == 0 || colorMode == 1) {
        m_ScanParameter.setByte(wire::kJobScanType, 1);
        m_ScanParameter.setByte(wire::kJobBits, 8);
    } else {
        m_ScanParameter.setByte(wire::kJobScanType, 2);
        m_ScanParameter.setByte(wire::kJobBits, 24);
        m_nBytesPerPixel = 3;
    }

    const int32_t width = static_cast<int32_t>(m_outWidth);
    // The device is asked for at least 96 rows. receivePage uses the same minimum for its buffer,
    // and FitData2 cuts the page back to the window.
    const int32_t length = std::max(static_cast<int32_t>(m_outLength), 96);
    int32_t left = static_cast<int32_t>(static_cast<float>(startX) / 1200.0f * static_cast<float>(resX));
    int32_t top = static_cast<int32_t>(static_cast<float>(startY) / 1200.0f * static_cast<float>(resX));
    // The feeder always starts at its origin.
    if ((startX != 0 || startY != 0) && (scanSrc == 2 || scanSrc == 3)) left = top = 0;
    m_ScanParameter.setField16(wire::kJobLeft, left);
    m_ScanParameter.setField16(wire::kJobTop, top);
    // The width is rounded up to a multiple of 32 from the left edge: 0 + 2,480 becomes 2,496. The
    // extra 16 pixels are cropped by FitData2, so m_outWidth stays at what the caller asked for.
    m_ScanParameter.setField16(wire::kJobRight, static_cast<int32_t>((int64_t(left) + width + 31) / 32 * 32));
    m_ScanParameter.setField16(wire::kJobBottom, top + length);

    if (m_nSource == 4 || scanSrc == 8) {
        m_ScanParameter.setByte(wire::kJobSource, 1);
    } else {
        // Colour mode 3 is sent with source 1 whatever the caller chose, and scanSrc 3 is the
        // manual-duplex job that receivePage looks for in this block.
        m_ScanParameter.setByte(wire::kJobSource, colorMode == 3 ? 1 : scanSrc & 0xFF);
        m_ScanParameter.setByte(wire::kJobManualDuplex, scanSrc == 3 ? 1 : 0);
    }

    const uint64_t lineBytes = colorMode == 0 || colorMode == 1 ? uint64_t(m_outWidth) : 3ull * m_outWidth;
    // This is the size of the page as the reader gets it, not as the device sends it. In mode 0 a
    // row of 2,480 pixels packs into 310 bytes, so 3,508 rows make 1,087,480. It has to agree with
    // what FitData2 puts into the pool, because ReadScanData works out the rest of the page from
    // the pool's size.
    const uint64_t pageBytes = colorMode == 0 ? uint64_t(m_outLength) * ((lineBytes + 7) / 8) : uint64_t(m_outLength) * lineBytes;
    m_pool.SetTwain(true);
    m_pool.SetDataSize(static_cast<uint32_t>(std::min<uint64_t>(pageBytes, UINT32_MAX)));

    const double d = resX;
    // 1.5 mm in pixels, rounded down: 17 at 300 dpi.
    const int32_t edge = static_cast<int32_t>(d * 1.5 / 25.4);
    if (g_bIsLumoA3) {
        m_sharpLen = {edge, edge, edge, edge};
    } else {
        const bool flatbed = m_nSource == 0;
        // A window that starts inside the page has already left out part of the margin, so that
        // much less is whitened. At 300 dpi a start of 40 units is 10 pixels, rounded up to 12,
        // and 17 - 12 = 5 remain. A start beyond the margin gives a negative number, which is
        // raised to 0 below.
        int32_t leftLen = edge - static_cast<int32_t>((int64_t(startX) * resX / 1200 + 3) / 4 * 4);
        int32_t topLen = static_cast<int32_t>(d * (flatbed ? 2.0 : 2.5) / 25.4) - static_cast<int32_t>(int64_t(startY) * resX / 1200);
        m_sharpLen.left = std::max(leftLen, 0);
        m_sharpLen.top = std::max(topLen, 0);
        m_sharpLen.right = m_sharpLen.bottom = flatbed ? 0 : edge;
    }
    DebugPrintA("SetScanParameter_N: %u x %u, reso %d, Source %d, ManualDuplex %d, margins %d %d %d %d", m_outWidth,
                m_outLength, m_ScanParameter.byte(wire::kJobReso), m_ScanParameter.byte(wire::kJobSource),
                m_ScanParameter.byte(wire::kJobManualDuplex), m_sharpLen.left, m_sharpLen.right, m_sharpLen.top,
                m_sharpLen.bottom);
    return 0;
}

// Reports the window that FitData2 delivers, without the rounding applied to the device's right
// edge.
int32_t CTScanner_N::GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    if (pixelsPerLine) *pixelsPerLine = m_outWidth;
    if (totalLines) *totalLines = m_outLength;
    return 0;
}

// Starts the scan thread and returns at once; its outcome is learned through GetADFStatus,
// ReadScanData and the callback. A job already on its way counts as success, and from any other
// state but open the call is refused.
int32_t CTScanner_N::StartScan()
{
    const int32_t state = m_state;
    if (state == State_Start || state == 2 || state == State_Ending) return 0;
    if (state != State_Open) {
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    // The previous job's thread has ended by now (the state went back to open through GetADFStatus).
    waitAndClose(m_hThread);
    m_state = State_Start;
    m_bAbortScan = 0;
    // Created suspended so that the priority is in place before the thread runs its first step.
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) {
        m_state = State_Stop;
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        return ScanLink_STATUS_INVALID_STATE;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(m_hThread);
    return 0;
}

DWORD CTScanner_N::ThreadProc(void* self)
{
    // The request holds for the calling thread until it is changed or the thread ends, so it is
    // made here rather than in StartScan. It keeps the computer from going to sleep during a long
    // scan.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED);
    return static_cast<DWORD>(static_cast<CTScanner_N*>(self)->Scan());
}

// Close polls m_bScanning. Scan_N already clears it at the unlock and at its end, and clearing it
// here covers the return it takes when the stop request cannot be sent.
int32_t CTScanner_N::Scan()
{
    m_bScanning = 1;
    m_bScanRelay = g_bScanRelay;
    Scan_N();
    m_bScanning = 0;
    m_nPercent = 0;
    return 0;
}

// Changes only the host's state and sends nothing: readers return at their next look at the state,
// and the scan thread sends the stop request when it next comes round its loop.
int32_t CTScanner_N::AbortScan()
{
    m_bStop = 1;
    m_state = State_Stop;
    // From stage 9 on the image exchange is over, so there is no cancel left to wait for.
    if (m_nStage >= 9) m_Cancel_N = 0;
    m_nLastError = ScanLink_STATUS_CANCELLED;
    return 0;
}

int32_t CTScanner_N::SetContinueFlag(bool) { return 1; }

int32_t CTScanner_N::GetLastError() { return static_cast<int32_t>(m_nLastError.load()); }

// Waits until the request, cut to the rest of the page, can be met from the pool, and then copies
// it. The state is looked at again on each round, so an abort or a failed job ends the wait.
int32_t CTScanner_N::ReadScanData(unsigned char* buf, int32_t len, int32_t* actual)
{
    // Cleared first, so that each error return reports no bytes.
    if (actual) *actual = 0;
    int32_t cancelRounds = 0;
    for (;;) {
        const int32_t state = m_state;
        if (state == State_Close || state == State_Stop) {
            if (m_nLastError == 0) {
                m_nLastError = ScanLink_STATUS_INVALID_STATE;
                DebugPrintA("A unexpect error occur in ReadScanData() !!!!!! m_nLastError = %d.", 4);
            }
            return static_cast<int32_t>(m_nLastError.load());
        }
        // Never more than the page still holds: a longer request would wait for bytes that belong to
        // no page once the job's last page is complete.
        const uint32_t size = m_pool.m_allDataSize, out = m_pool.m_nCurFileBytesOut;
        // With 990,000 of 1,000,000 bytes read, a request for 65,536 is cut to 10,000. The inner
        // minimum keeps the unsigned difference from wrapping when the count is past the size.
        const uint32_t left = size - std::min(out, size);
        const uint32_t want = static_cast<uint32_t>(std::max(len, 0));
        int32_t ready = m_pool.WaitForDateLen(left > 0 ? std::min(want, left) : want);
        if (ready == ScanLink_STATUS_EOF) return ScanLink_STATUS_EOF;
        // While the device winds down, the reader still gets data that is ready, but for a limited
        // number of rounds.
        if (m_state == State_Cancelling && ++cancelRounds > kCancelReadRounds) {
            DebugPrintA("user cancel, wait FW stop scanning!");
            m_nLastError = ScanLink_STATUS_CANCELLED;
            return ScanLink_STATUS_CANCELLED;
        }
        if (ready == 0) return m_pool.Get(buf, static_cast<int32_t>(left > 0 ? std::min(want, left) : want), actual);
        // A reader asking past the job's last page learns it after the pool's 5 minutes.
        if (ready == ScanLink_OverTime) return ScanLink_OverTime;
    }
}

int32_t CTScanner_N::SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                         uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    // Held until FitData2 passes it to Adjust_InLLD, so it applies to each page processed from
    // then on.
    m_adjustParam.take(bright, contrast, curve, gamma, threshold, descreen, fade);
    DebugPrintA("SetScanParameterAdj_N: gamma %u, threshold %d, descreen %u, fade %u", gamma, threshold, descreen, fade);
    return 0;
}

// Asks for the running job to end and does not wait for that. Having nothing to cancel, or a
// cancel already under way, is also answered with 0.
int32_t CTScanner_N::CancelScan()
{
    DWORD exitCode = 0;
    const bool running = m_hThread && GetExitCodeThread(m_hThread, &exitCode) && exitCode == STILL_ACTIVE;
    // The comparison relies on the numeric order of the states: everything from State_Cancelling
    // upwards counts as already ending.
    if (m_state >= State_Cancelling || m_Cancel_N || m_bAbortScan || !running) return 0;
    m_bStop = 1;
    // An error that came first is kept, as it says more about why the job ended.
    if (m_nLastError == 0) m_nLastError = ScanLink_STATUS_CANCELLED;
    if (m_nStage < 9) {
        // Image data is still coming: the device is told to stop; the stream's write lock keeps this
        // message whole beside the scan thread's.
        m_Cancel_N = 1;
        // m_Cancel_N goes up before the message because Scan_N sends a stop request of its own
        // only while that flag is 0.
        SendMsg_N(Msg_ScanRequestStop_N, 0, nullptr);
        // Scan_N turns this state into State_Stop when the job ends; until then ReadScanData may
        // still hand out data for its few rounds.
        m_state = State_Cancelling;
    } else {
        m_state = State_Stop;
    }
    return 0;
}

// Narrows the answer to three cases: a page is ready, the stack must be turned, or it is over.
int32_t CTScanner_N::GetNextPushStatus()
{
    // The flag lets GetADFStatus report the turn wait and makes GetImageData_N bear silence
    // between sheets.
    m_bScanRelay = 1;
    int32_t status = GetADFStatus();
    return status == 0 || status == ScanLink_STATUS_startMannalDuplexWait ? status : ScanLink_STATUS_CANCELLED;
}

// An empty feeder leaves the state open, so the caller can load paper and ask again. Any other
// failure stops the scanner object.
int32_t CTScanner_N::feederCheck()
{
    if (IsDocumentInFeeder()) return 0;
    int32_t result;
    if (m_nLastError == ScanLink_STATUS_NO_DOCS) {
        result = ScanLink_STATUS_NO_DOCS;
    } else {
        result = static_cast<int32_t>(m_nLastError.load());
        m_state = State_Stop;
    }
    if (result == ScanLink_STATUS_NO_DOCS && g_bAutofeed) result = ScanLink_STATUS_NO_DOCS_AUTOFEED;
    return result;
}

// In the open state this asks the device about paper. During a job it waits until a page has
// started that the reader has not had yet: 0 means there is one. A job that fails or lets the
// deadline pass is answered with "no documents", so the reason has to be taken from GetLastError.
int32_t CTScanner_N::GetADFStatus()
{
    const int32_t state = m_state;
    if (state == State_Open) return feederCheck();
    // A job whose end the device has answered (state 6) may still have pages for the reader.
    if (state != State_Start && state != State_Ending) return ScanLink_STATUS_NO_DOCS;
    const ULONGLONG deadline = GetTickCount64() + kJobWaitMs;
    for (;;) {
        const uint32_t error = m_nLastError;
        if (error == ScanLink_STATUS_CANCELLED) return ScanLink_STATUS_CANCELLED;
        if (GetTickCount64() >= deadline || error != 0) return ScanLink_STATUS_NO_DOCS;
        // m_PageNum counts the pages started and carries kJobEnded on top once the end is settled.
        const uint32_t pages = m_PageNum, read = m_ReadPages;
        if (pages >= kJobEnded) {
            // With 10,003 against 3 pages read, the job is finished. The state goes back to open,
            // without which StartScan would not begin another job. With 2 pages read, the third is
            // still to come and the answer is 0.
            if (pages - kJobEnded == read) {
                if (m_state == State_Open) return feederCheck();
                m_state = State_Open;
                return ScanLink_STATUS_NO_DOCS;
            }
            return pages - kJobEnded > read ? 0 : ScanLink_STATUS_NO_DOCS;
        }
        if (pages > read) return 0;
        Sleep(100);
        // Looked at only when no unread page is left, so the first sides are handed over before
        // the caller is told to turn the stack.
        if (m_bScanRelay && m_iPushStatus == 24 && m_PageNum == m_ReadPages) return ScanLink_STATUS_startMannalDuplexWait;
    }
}

int32_t CTScanner_N::SetCallBackFun(pCallBackFun fn, void* pReceiver)
{
    m_callback = fn;
    m_receiver = pReceiver;
    return 1;
}

int32_t CTScanner_N::GetCurScanLineNum(int32_t* lines, int32_t* total)
{
    // The percentage is scaled to at most 90 and rounded, so 50 gives 45. These are progress
    // figures, not rows of the image.
    if (lines) *lines = static_cast<int32_t>(m_nPercent * 90 / 100.0 + 0.5);
    if (total) *total = 254;
    return 0;
}

int32_t CTScanner_N::GetCurTransferSize(int32_t*, int32_t*) { return 0; }

// Runs a small job of its own on the caller's thread: lock, read the device's settings, write them
// back with the new source, ask for paper, unlock. It shares the stream with the scan thread, and
// feederCheck is reached only in the open state, when no job is running.
int32_t CTScanner_N::IsDocumentInFeeder()
{
    // Set beforehand, so that without a report of missing paper the feeder counts as loaded.
    m_bPaperPresent = 1;
    int32_t code = LockScanResource_N();
    // The lock was not obtained, so there is nothing to release on this way out.
    if (code != ScanStatus_OK) {
        ReplyToStatus_N(code);
        return 0;
    }
    // The device's own settings with the source changed; a failure here releases the device and
    // answers "no document" with the failure's status.
    auto unlock = [this] {
        if (SendMsg_N(Msg_UnLockScanResource_N, 0, nullptr) == ScanStatus_OK) GetRespond_N(Msg_UnLockScanResource_N);
    };
    code = SendMsg_N(Msg_GetJobSetting_N, 0, nullptr);
    if (code == ScanStatus_OK) code = GetRespond_N(Msg_GetJobSetting_N);
    if (code == ScanStatus_OK) {
        m_ScanParameterFromFW.setByte(wire::kJobSource, m_nSource);
        code = SendMsg_N(Msg_SetJobSetting_N, wire::kJobSettingSize, m_ScanParameterFromFW.bytes.data());
        if (code == ScanStatus_OK) code = GetRespond_N(Msg_SetJobSetting_N);
    }
    if (code != ScanStatus_OK) {
        unlock();
        ReplyToStatus_N(code);
        return 0;
    }
    code = SendMsg_N(Msg_GetPaperDetected_N, 0, nullptr);
    if (code != ScanStatus_OK) {
        ReplyToStatus_N(code);
        return 0;
    }
    code = GetRespond_N(Msg_GetPaperDetected_N);
    int32_t answer = 0;
    bool noDocs = false;
    // The reply code alone does not decide: both codes mean that the question was answered, and
    // m_bPaperPresent holds the answer. The flatbed needs no paper in the feeder and passes either
    // way.
    if (code == ScanStatus_OK || code == ScanStatus_Error_FeedNoDoc) {
        if (!m_bPaperPresent && m_nSource != 0) noDocs = true;
        else answer = 1;
    }
    unlock();
    // The error is set directly because the code may well be ScanStatus_OK when the feeder is
    // empty.
    if (noDocs) m_nLastError = ScanLink_STATUS_NO_DOCS;
    else ReplyToStatus_N(code);
    return answer;
}

int32_t CTScanner_N::Unsupported(int32_t, int32_t, int32_t) { return ScanLink_STATUS_INVALID_STATE; }

int32_t CTScanner_N::GetCancelCause() { return static_cast<int32_t>(m_nRootCause.load()); }

// The scan thread's state machine, with the message numbers as its states. The straight way is
// lock, read settings, write settings, paper check, begin, images, end, unlock, finish. A failing
// step leaves its reason in `code` and goes to Msg_Error_N, which chooses how much of the ending
// the device still has to be told.
void CTScanner_N::Scan_N()
{
    m_bPaperPresent = 1;
    m_bStop = 0;
    m_Cancel_N = 0;
    m_bAbortScan = 0;
    m_nRootCause = 0;
    m_PageNum = 0;
    m_iPushStatus = 13;
    // Both page counts start from 0 together, since GetADFStatus works on their difference.
    m_ReadPages = 0;
    m_pool.Clear();
    notify(eScnrNotify_startjob);
    m_nStage = 2;
    // These remember what the device still has to be told: a begun scan needs its end and a held
    // lock its release. They decide where Msg_Error_N goes.
    bool started = false, locked = false, endSent = false;
    int32_t state = Msg_LockScanResource_N;
    int32_t code = ScanStatus_OK;
    // Where an error goes to end the job: the device is told once that the job ends; an end that
    // fails itself goes on to the unlock, so a device that keeps refusing cannot hold the thread.
    auto toScanEnd = [&] { return !endSent ? Msg_ScanEnd_N : locked ? Msg_UnLockScanResource_N : Msg_End_N; };
    // A reply is waited for only when the message went out; otherwise the send's own error is the
    // result.
    auto exchange = [&](int32_t msg, uint32_t len = 0, const uint8_t* payload = nullptr) {
        int32_t r = SendMsg_N(msg, len, payload);
        return r == ScanStatus_OK ? GetRespond_N(msg) : r;
    };
    for (;;) {
        // The stop request goes out once per cancel: m_Cancel_N is already set if CancelScan has
        // sent it. In the ending states there is no image transfer left to stop.
        if (m_bStop && state != Msg_ScanEnd_N && state != Msg_End_N && !m_Cancel_N) {
            m_Cancel_N = 1;
            if (SendMsg_N(Msg_ScanRequestStop_N, 0, nullptr) != ScanStatus_OK) {
                DebugPrintA("Scan_N: the stop request cannot be sent");
                return;
            }
        }
        m_bStop = 0;
        switch (state) {
        case Msg_LockScanResource_N:
            code = LockScanResource_N();
            if (code == ScanStatus_OK) locked = true;
            state = code == ScanStatus_OK ? Msg_GetJobSetting_N : Msg_Error_N;
            break;
        case Msg_GetJobSetting_N:
            code = exchange(Msg_GetJobSetting_N);
            state = code == ScanStatus_OK ? Msg_SetJobSetting_N : Msg_Error_N;
            break;
        case Msg_SetJobSetting_N:
            // Sends the block prepared by SetScanParameter, not the settings the device has just
            // reported.
            code = exchange(Msg_SetJobSetting_N, wire::kJobSettingSize, m_ScanParameter.bytes.data());
            state = code == ScanStatus_OK ? Msg_GetPaperDetected_N : Msg_Error_N;
            break;
        case Msg_GetPaperDetected_N:
            code = exchange(Msg_GetPaperDetected_N);
            if (code == ScanStatus_OK || code == ScanStatus_Error_FeedNoDoc) {
                state = Msg_ScanBegin_N;
                // As in IsDocumentInFeeder, the flag decides and not the code. The code is
                // replaced so that Msg_Error_N reports the empty feeder even after a reply of
                // ScanStatus_OK.
                if (!m_bPaperPresent && m_nSource != 0) {
                    code = ScanStatus_Error_FeedNoDoc;
                    if (g_bAutofeed) m_nSource = 0;  // the flatbed instead of the empty feeder
                    else state = Msg_Error_N;
                }
            } else {
                state = Msg_Error_N;
            }
            break;
        case Msg_ScanBegin_N:
            code = exchange(Msg_ScanBegin_N);
            if (code == ScanStatus_OK) started = true;
            state = code == ScanStatus_OK ? Msg_RequestImage_N : Msg_Error_N;
            break;
        case Msg_RequestImage_N:
            // Set before the first image request, as a long page at 600 or 1200 dpi can keep the
            // device silent beyond the usual limit.
            if (m_sleepTime != 0 && m_stream) m_stream->SetTimeout(m_sleepTime);
            code = GetImageData_N();
            if (code == ScanStatus_OK) {
                state = Msg_ScanEnd_N;
                m_nStage = 9;
                m_nImageSize_N = 0;
                // A cancelled exchange can end as quietly as a complete one, so the state tells
                // them apart. The job then counts as aborted, and waiting readers are let go.
                if (m_state == State_Cancelling) {
                    m_state = State_Stop;
                    m_Cancel_N = 0;
                    m_nLastError = ScanLink_ERROR_ABORT;
                }
            } else if (code == ScanStatus_Error_Abortscanjob) {
                // Remembered for the end of the job, where a device that no longer answers is then
                // not a new error.
                m_bAbortScan = 1;
                notify(eScnrNotify_abort);
                state = Msg_Error_N;
            } else if (code == ScanStatus_DeviceReleased) {
                // The image exchange has already ended and released the device.
                state = Msg_End_N;
                m_nStage = 9;
                // Nothing is left to end or unlock, and releaseDevice has already added the end
                // mark to the page count.
                started = locked = false;
            } else {
                state = Msg_Error_N;
            }
            break;
        case Msg_ScanEnd_N:
            m_state = State_Ending;
            // Set before the exchange: if the end itself fails, toScanEnd leads on to the unlock
            // and does not come back here.
            endSent = true;
            code = exchange(Msg_ScanEnd_N);
            // After an abort, a lost connection or a refused stop is put down to the abort, and
            // the unlock is skipped.
            if (m_bAbortScan && (code == ScanStatus_Error_Unconnected || code == ScanStatus_Error_Send ||
                                 code == ScanStatus_Error_StopRejected)) {
                code = ScanStatus_Error_Abortscanjob;
                ReplyToStatus_N(code);
                m_state = State_Ending;
                state = Msg_End_N;
            } else if (code == ScanStatus_OK || code == ScanStatus_Error_StopRejected) {
                state = Msg_UnLockScanResource_N;
            } else {
                state = Msg_Error_N;
                break;
            }
            started = false;
            m_bStop = 0;
            // Reached only when the end is settled, as the failing branch leaves above. Two pages
            // become 10,002, which tells GetADFStatus to stop waiting for a third.
            m_PageNum += kJobEnded;
            break;
        case Msg_UnLockScanResource_N:
            // Cleared before the attempt, so that a failing unlock cannot be chosen again by
            // toScanEnd.
            locked = false;
            code = SendMsg_N(Msg_UnLockScanResource_N, 0, nullptr);
            m_bScanning = 0;
            if (code != ScanStatus_OK) {
                state = Msg_End_N;
                break;
            }
            code = GetRespond_N(Msg_UnLockScanResource_N);
            state = code == ScanStatus_OK ? Msg_End_N : Msg_Error_N;
            break;
        case Msg_Error_N:
            DebugPrintA("Msg_Error_N: nError = %d", code);
            switch (code) {
            // The job's end in an unexpected place is no error to report; the device is just told
            // that the job is over.
            case ScanStatus_Scan_End: state = toScanEnd(); break;
            case ScanStatus_Error_Busy:
                ReplyToStatus_N(code);
                // A device found busy before the scan began gets no end message, only the release
                // of a lock that was obtained.
                state = started ? toScanEnd() : locked ? Msg_UnLockScanResource_N : Msg_End_N;
                break;
            // Without a working connection further messages would fail as well, so the job
            // finishes on the host alone.
            case ScanStatus_Error_Unconnected:
            case ScanStatus_Error_Send:
                ReplyToStatus_N(code);
                state = Msg_End_N;
                break;
            // In these cases the device can still be talked to, so it gets a proper end and unlock
            // after the error is recorded.
            case ScanStatus_Error_FeedNoDoc:
            case ScanStatus_Error_Jam:
            case ScanStatus_Error_CoverOpen:
            case ScanStatus_Error_StopRejected:
            case ScanStatus_Error_Abortscanjob:
            case ScanStatus_Error_NotSupported:
            case ScanStatus_Error_InvalidParameter:
            case ScanStatus_Error_MissPick:
            case ScanStatus_Error_MultiFeed:
            case ScanStatus_Error_NeedCalibration:
            case ScanStatus_Error_Jpeg:
            case ScanStatus_Error_EndInWait:
                ReplyToStatus_N(code);
                state = toScanEnd();
                break;
            default:
                ReplyToStatus_N(code);
                state = Msg_End_N;
                break;
            }
            break;
        case Msg_End_N:
        default:
            DebugPrintA("Msg_End_N: m_nLastError = %u", m_nLastError.load());
            // A job that ended in any failure is stopped, so that a waiting reader returns.
            if (m_state == State_Cancelling || m_nLastError != 0) {
                // After a job without error the state stays at State_Ending, so that the remaining
                // pages can be read; GetADFStatus sets it back to open after the last one.
                m_state = State_Stop;
                if (m_nLastError == 0) m_nLastError = ScanLink_STATUS_CANCELLED;
            }
            m_Cancel_N = 0;
            m_bScanning = 0;
            // Sent last, when state and error are final, so a receiver that asks for them in its
            // callback gets the job's outcome.
            notify(eScnrNotify_endjob);
            return;
        }
    }
}
