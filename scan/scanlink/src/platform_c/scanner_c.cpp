// CTScanner_C's slots and its two exchanges: the status command and the scan-info block. The scan
// thread and the page adjustment are in scanner_c_scan.cpp.
#include "platform_c/scanner_c.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "debug_print.h"
#include "network_stream.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"
#include "usb_stream.h"

namespace wire = scanlink::wire_c;

namespace {

// Runs scan jobs on a platform-C scanner over USB or TCP. Open picks the transport,
// SetScanParameter turns the requested window into the device's scan-info block and the sizes of
// both data pools, StartScan launches the scan thread, and ReadScanData hands out finished bytes
// from m_DataPoolToTwain. Caller and threads meet in m_ScannerState and m_nLastError: a stopped or
// closed state ends the reader's loop, and the recorded error then becomes its result.
bool usbscanName(const char* name) { return strncasecmp(name, "\\\\.\\Usbscan", 11) == 0; }

// Writes a field as 32-bit little-endian at its byte offset; colour() reads its field back the
// same way, so the block itself is the record of the colour choice.
void putInfo(std::array<uint8_t, wire::kScanInfoSize>& info, size_t offset, int32_t value)
{
    ps::put_le32(&info[offset], static_cast<uint32_t>(value));
}

// A window edge distance in pixels at a resolution; an inverted window is an empty one.
int64_t pixels(int32_t from, int32_t to, int32_t res) { return std::max<int64_t>((int64_t(to) - from) * res / 1200, 0); }

// The upper bound is INT32_MAX, not the unsigned maximum, so that results can be cast to int32_t,
// as for m_outLenght, without turning negative.
uint32_t clampU32(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

}  // namespace

// Fixed fields are put in once here. The job's own fields follow in SetScanParameter, which
// therefore has to run before the block is sent.
CTScanner_C::CTScanner_C()
{
    for (const auto& c : wire::kInfoConstants) putInfo(m_scanInfo, c.offset, c.value);
}

CTScanner_C::~CTScanner_C()
{
    // A caller that never closed still gets the job's threads ended before the object goes.
    if (m_hScanThread || m_hAdjThread) {
        // StateC_Close releases a reader waiting in ReadScanData; a state already at Stop is left
        // alone. The waits that follow matter because the scan thread works on a bare pointer to
        // this object.
        if (m_ScannerState != StateC_Stop) m_ScannerState = StateC_Close;
        waitAndClose(m_hScanThread);
        waitAndClose(m_hAdjThread);
    }
}

bool CTScanner_C::colour() const { return ps::le32(&m_scanInfo[wire::kInfoColour]) == wire::kColourRgb; }

int32_t CTScanner_C::Open(const char* name)
{
    // Under this switch the USB device check accepts only the platform-C device.
    g_bIsPlatformC = true;
    std::unique_ptr<ITStream> stream;
    // A null name means USB. The comparison covers the first 11 characters and ignores case, so
    // any device number may follow the prefix; other names are taken as network hosts.
    if (!name || usbscanName(name)) {
        m_bUSB = 1;
        stream = std::make_unique<CUSBStream>();
    } else {
        m_bUSB = 0;
        stream = std::make_unique<CNetworkStream>();
    }
    if (int32_t r = stream->Open(name); r != 0) return r;
    // The member is replaced only after a successful open; a stream that failed to open is
    // destroyed on return.
    m_stream = std::move(stream);
    m_ScannerState = StateC_Open;
    return 0;
}

// Waits for both threads before closing the stream. It asks for no stop itself, so a caller who
// wants to cut a job short cancels first. The result is the job's recorded error, not the outcome
// of closing.
int32_t CTScanner_C::Close()
{
    waitAndClose(m_hScanThread);
    waitAndClose(m_hAdjThread);
    if (m_stream) m_stream->Close();
    DebugPrintA("close value :%d", static_cast<int>(m_nLastError.load()));
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_C::LockScanner()
{
    if (m_bUSB && m_stream)
        if (int32_t r = m_stream->LockScanner(); r != 0) return r;
    int32_t r = SimpleReq(wire::kCmdLock);
    // Cancelled and busy pass through because a caller can act on them; other failures, such as a
    // reply of the wrong kind, are folded into an I/O error.
    return r == 0 || r == ScanLink_STATUS_CANCELLED || r == ScanLink_STATUS_DEVICE_BUSY ? r : ScanLink_STATUS_IO_ERROR;
}

int32_t CTScanner_C::UnlockScanner()
{
    if (m_bUSB && m_stream) m_stream->UnlockScanner();
    DebugPrintA("Send UnlockScanner");
    return SimpleReq(wire::kCmdUnlock);
}

int32_t CTScanner_C::SimpleReq(uint8_t id)
{
    // Ids outside this list are turned away with 1 before anything is sent. The scan-info command
    // is not among them because a data block follows it, which SetScanInfo handles.
    switch (id) {
    case wire::kCmdNextPage: case wire::kCmdLock: case wire::kCmdCancel: case wire::kCmdUnlock:
    case wire::kCmdReserved46: case wire::kCmdReserved52: break;
    default: return 1;
    }
    if (!m_stream) return ScanLink_STATUS_IO_ERROR;
    const auto cmd = wire::command(id);
    std::array<uint8_t, wire::kReplySize> reply{};
    int32_t moved = 0;
    int32_t status = m_stream->Write(cmd.data(), wire::kCommandSize, &moved);
    // A short write comes with status 0, so it is remembered separately; no reply is awaited after
    // it.
    const bool shortWrite = status == 0 && moved != int32_t(wire::kCommandSize);
    if (status == 0 && !shortWrite) status = readAll(reply.data(), wire::kReplySize);
    // A failed exchange stops the job, whereas a reply of the wrong kind, below, records an error
    // but leaves the state as it was.
    if (status != 0 || shortWrite) {
        DebugPrintA("cmd_id:0x%X respond error", id);
        m_ScannerState = StateC_Stop;
        m_nLastError = static_cast<uint32_t>(status);  // 0 when only the count was short
        return ScanLink_STATUS_IO_ERROR;
    }
    if (reply[wire::kReplyKind] != wire::kReplyStatus) {
        DebugPrintA("CTScanner_C::SimpleReq: Unexpectedly command respose(%d)", reply[wire::kReplyKind]);
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    // The code is compared as a signed byte, so 0xFF counts as -1. The done, stop and not-yet
    // answers change neither the state nor the recorded error.
    switch (static_cast<int8_t>(reply[wire::kReplyCode])) {
    case wire::kStatusDone: return 0;
    case wire::kStatusStop: return ScanLink_STATUS_CANCELLED;
    case wire::kStatusNotYet: return 13;
    case wire::kStatusError:
        m_ScannerState = StateC_Stop;
        if (reply[wire::kReplyError] == wire::kErrorBusy) {
            m_nLastError = ScanLink_STATUS_DEVICE_BUSY;
            return ScanLink_STATUS_DEVICE_BUSY;
        }
        // The device's signed error byte is shifted by 256: 5 is recorded as 261 and 0xFB, which
        // is -5, as 251. The result lies between 128 and 383, so it can never be mistaken for 0,
        // no error.
        m_nLastError = static_cast<uint32_t>(256 + static_cast<int8_t>(reply[wire::kReplyError]));
        return ScanLink_STATUS_IO_ERROR;
    default:
        m_nLastError = ScanLink_STATUS_IO_ERROR;
        return ScanLink_STATUS_IO_ERROR;
    }
}

// Gathers a fixed-size reply from a transport that may deliver it in pieces. A closed connection
// can show as status 0 with no bytes, so an empty read has to end the loop or it would spin for
// ever.
int32_t CTScanner_C::readAll(uint8_t* buf, uint32_t length)
{
    for (uint32_t at = 0; at < length;) {
        int32_t got = 0;
        int32_t status = m_stream->Read(buf + at, static_cast<int32_t>(length - at), &got);
        if (status != 0) return status;
        if (got <= 0) return ScanLink_STATUS_IO_ERROR;  // the peer has gone
        at += static_cast<uint32_t>(got);
    }
    return 0;
}

// Sends the command and then the block, and reads one reply for both. It needs an open stream. A
// transport failure stops the job; a refusal by the device is only returned, leaving the state to
// the caller.
int32_t CTScanner_C::SetScanInfo()
{
    const auto cmd = wire::command(wire::kCmdScanInfo);
    std::array<uint8_t, wire::kReplySize> reply{};
    int32_t moved = 0;
    int32_t status = m_stream->Write(cmd.data(), wire::kCommandSize, &moved);
    if (status == 0 && moved != int32_t(wire::kCommandSize)) status = ScanLink_STATUS_IO_ERROR;
    if (status == 0) {
        status = m_stream->Write(m_scanInfo.data(), wire::kScanInfoSize, &moved);
        if (status == 0 && moved != int32_t(wire::kScanInfoSize)) status = ScanLink_STATUS_IO_ERROR;
    }
    if (status == 0) status = readAll(reply.data(), wire::kReplySize);
    if (status != 0) {
        m_ScannerState = StateC_Stop;
        DebugPrintA("SetScanInfo_ error: %d", status);
        return status;
    }
    if (reply[wire::kReplyKind] != wire::kReplyStatus) return 1;
    return reply[wire::kReplyCode] == wire::kStatusDone ? 0 : ScanLink_STATUS_INVALID_STATE;
}

int32_t CTScanner_C::SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY,
                                      int32_t endX, int32_t endY, int32_t, int32_t scanSrc)
{
    DebugPrintA("CTScanner_C::SetScanParameter: resX(%d), resY(%d), colorMode(%d), startX(%d), startY(%d), endX(%d), "
                "endY(%d), scanSrc(%d)",
                resX, resY, colorMode, startX, startY, endX, endY, scanSrc);
    m_nResX = resX;
    // Window edges are in 1/1200 inch: 0 to 10200 at 300 dpi gives 2550 pixels. This is the
    // delivered width; the wider one the device scans is worked out below.
    m_outWidth = clampU32(pixels(startX, endX, resX));
    m_outLenght = static_cast<int32_t>(clampU32(pixels(startY, endY, resY)));
    // At 1200 dpi the device takes long to reach a window far down the glass.
    m_sleepTime = resX == 1200 ? std::max(static_cast<int32_t>(startY * 130.0 / 14032) + 25, 120) : 0;

    // Modes 0 and 1 are both scanned as 8-bit grey; mode 0 becomes 1 bit a pixel later, in the
    // page adjustment.
    const bool rgb = colorMode != 0 && colorMode != 1;
    putInfo(m_scanInfo, wire::kInfoResX, resX);
    putInfo(m_scanInfo, wire::kInfoResY, resY);
    putInfo(m_scanInfo, wire::kInfoColour, rgb ? wire::kColourRgb : wire::kColourGrey);
    putInfo(m_scanInfo, wire::kInfoBits, rgb ? 24 : 8);
    m_nColor = colorMode;

    // The device scans whole 32-pixel groups and at least 96 lines; its window starts on 4 pixels.
    m_inWidth = clampU32((int64_t(m_outWidth) + 31) / 32 * 32);
    // 3300 lines become 3328, and a window of 20 lines becomes 96.
    m_inLenght = clampU32(std::max<int64_t>((int64_t(m_outLenght) + 31) / 32 * 32, 96));
    // The left edge is rounded up: startX 100 at 300 dpi is pixel 25 and becomes 28. The top edge
    // needs no such step.
    const int64_t left = (int64_t(startX) * resX / 1200 + 3) / 4 * 4;
    const int64_t top = int64_t(startY) * resY / 1200;
    putInfo(m_scanInfo, wire::kInfoLeft, static_cast<int32_t>(left));
    putInfo(m_scanInfo, wire::kInfoTop, static_cast<int32_t>(top));
    putInfo(m_scanInfo, wire::kInfoWidth, static_cast<int32_t>(m_inWidth));
    putInfo(m_scanInfo, wire::kInfoLength, static_cast<int32_t>(m_inLenght));

    // Sources 4 and 8 are sent to the device as source 0 and told apart by m_nFeedMode, 2 and 1;
    // other values go out unchanged with mode 0.
    m_nFeedMode = scanSrc == 4 ? 2 : scanSrc == 8 ? 1 : 0;
    putInfo(m_scanInfo, wire::kInfoSource, scanSrc == 4 || scanSrc == 8 ? 0 : scanSrc);

    // Device lines of colour are padded to 4 bytes.
    m_iLineBytesIn = static_cast<int32_t>(rgb ? std::min<int64_t>((3ll * m_inWidth + 3) / 4 * 4, INT32_MAX) : m_inWidth);
    // Delivered lines carry no padding. For 2550 colour pixels the device sends 2560 × 3 = 7680
    // bytes a line, of which 7650 are delivered. The sums are done in 64 bits and capped so that
    // huge windows do not wrap.
    m_iLineBytesOut = static_cast<int32_t>(rgb ? std::min<int64_t>(3ll * m_outWidth, INT32_MAX) : m_outWidth);
    m_InTotalSize = clampU32(int64_t(m_iLineBytesIn) * m_inLenght);
    // Line art leaves the pipeline as 1 bit a pixel: the delivered page is counted in those bytes.
    const int64_t outLine = colorMode == 0 ? (int64_t(m_outWidth) + 7) / 8 : m_iLineBytesOut;
    // The two pools count different bytes: this one the delivered page, the other the raw device
    // page. A line of 2550 pixels in mode 0 counts as 319 bytes here.
    m_DataPoolToTwain.SetDataSize(clampU32(int64_t(m_outLenght) * outLine));
    m_DataPoolFormMFP.SetDataSize(m_InTotalSize);

    // The device leaves a strip at the left and top edges unscanned; what falls into the window is
    // whitened.
    const int32_t leftLen = static_cast<int32_t>(resX * 1.5 / 25.4);
    const int32_t topLen = static_cast<int32_t>(resY * 2 / 25.4);
    // At 300 dpi the strips are 1.5 mm, 17 pixels, at the left and 2 mm, 23 pixels, at the top. A
    // window starting at pixel 0 has all 17 whitened; one starting at 28 is past the strip, and
    // the negative difference becomes 0.
    m_sharpLen.left = static_cast<int32_t>(std::max<int64_t>(leftLen - left, 0));
    m_sharpLen.top = static_cast<int32_t>(std::max<int64_t>(topLen - top, 0));
    m_sharpLen.right = m_sharpLen.bottom = 0;
    return 0;
}

// Reports the delivered size, not the rounded-up size the device scans. Either pointer may be
// null.
int32_t CTScanner_C::GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    if (pixelsPerLine) *pixelsPerLine = m_outWidth;
    if (totalLines) *totalLines = static_cast<uint32_t>(m_outLenght);
    return 0;
}

int32_t CTScanner_C::StartScan()
{
    const int32_t state = m_ScannerState;
    // A scan already under way makes a repeated call succeed without a second thread.
    if (state == StateC_Start || state == 2) return 0;
    if (state != StateC_Open) {
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    m_ScannerState = StateC_Start;
    m_bStop = 0;
    // Created suspended so that the handle is stored and the priority set before the thread runs.
    // The state and stop flag are set earlier for the same reason: the thread must not find values
    // from a previous job.
    m_hScanThread = CreateThread(nullptr, 0, ScanThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!m_hScanThread) {
        m_ScannerState = StateC_Stop;
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        return ScanLink_STATUS_INVALID_STATE;
    }
    SetThreadPriority(m_hScanThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(m_hScanThread);
    return 0;
}

DWORD CTScanner_C::ScanThreadProc(void* self) { return static_cast<DWORD>(static_cast<CTScanner_C*>(self)->Scan()); }

// Records the cancellation over any earlier error, unlike CancelScan.
int32_t CTScanner_C::AbortScan()
{
    m_bStop = 1;
    m_ScannerState = StateC_Stop;
    m_nLastError = ScanLink_STATUS_CANCELLED;
    return 0;
}

int32_t CTScanner_C::CancelScan()
{
    m_bStop = 1;
    m_ScannerState = StateC_Stop;
    uint32_t none = 0;
    // The exchange succeeds only while the error is still 0, so a device failure that came first
    // remains the reported cause.
    m_nLastError.compare_exchange_strong(none, ScanLink_STATUS_CANCELLED);
    return 0;
}

int32_t CTScanner_C::SetContinueFlag(bool) { return 1; }

int32_t CTScanner_C::GetLastError() { return static_cast<int32_t>(m_nLastError.load()); }

int32_t CTScanner_C::ReadScanData(unsigned char* buf, int32_t len, int32_t* actual)
{
    if (actual) *actual = 0;
    while (m_ScannerState != StateC_Close && m_ScannerState != StateC_Stop) {
        // Results other than 0 and EOF lead back to the state check, which is how a cancelled or
        // failed job ends the wait.
        const int32_t ready = m_DataPoolToTwain.WaitForDateLen(static_cast<uint32_t>(std::max(len, 0)));
        if (ready == ScanLink_STATUS_EOF) {
            DebugPrintA("ERROR EOF!! AP require mora data than pool's data size .");
            return ScanLink_STATUS_EOF;
        }
        if (ready == 0) {
            uint32_t got = 0;
            int32_t r = m_DataPoolToTwain.Get(buf, static_cast<uint32_t>(std::max(len, 0)), &got);
            if (actual) *actual = static_cast<int32_t>(got);
            return r;
        }
    }
    // A job that stopped without a recorded error still has to give the reader a failure, so
    // INVALID_STATE is filled in; an existing error is kept.
    uint32_t none = 0;
    m_nLastError.compare_exchange_strong(none, ScanLink_STATUS_INVALID_STATE);
    return static_cast<int32_t>(m_nLastError.load());
}

int32_t CTScanner_C::SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                         uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    m_adjustParam.take(bright, contrast, curve, gamma, threshold, descreen, fade);
    return 0;
}

int32_t CTScanner_C::GetNextPushStatus()
{
    // A recorded error outranks any page still to be announced.
    if (uint32_t error = m_nLastError; error != 0) return static_cast<int32_t>(error);
    // A next page has begun once its adjustment thread has reset the delivered ring, which it does
    // after the reader took the previous page; nothing is cleared here.
    if (m_pagesReady > m_pagesAnnounced) {
        // Counting the page here makes each one reported once: with 1 ready and 0 announced this
        // call gives 0, and the next gives 13 or 2 until another page is ready.
        ++m_pagesAnnounced;
        return 0;
    }
    // A page begun but not yet ready must be waited for, even if m_iPushStatus is already 2;
    // without this check the last page could be missed.
    if (m_pagesStarted > m_pagesAnnounced) return 13;
    return m_iPushStatus == 2 ? 2 : 13;
}

int32_t CTScanner_C::GetADFStatus() { return 2; }  // this platform reports no feeder state

int32_t CTScanner_C::SetCallBackFun(pCallBackFun, void*) { return 1; }

// Gives 0 without writing to either output, so the caller's variables keep their values;
// GetCurTransferSize does the same.
int32_t CTScanner_C::GetCurScanLineNum(int32_t*, int32_t*) { return 0; }

int32_t CTScanner_C::GetCurTransferSize(int32_t*, int32_t*) { return 0; }

int32_t CTScanner_C::IsDocumentInFeeder() { return 0; }

int32_t CTScanner_C::Unsupported(int32_t, int32_t, int32_t) { return ScanLink_STATUS_INVALID_STATE; }
