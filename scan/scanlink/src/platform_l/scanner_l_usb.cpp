// Platform L's USB job: the 8-byte messages, the job setting, the reply codes and their statuses, and
// the scan thread's state machine over message numbers.
#include <algorithm>
#include <cstring>

#include "debug_print.h"
#include "platform_l/scanner_l.h"
#include "switches.h"

namespace wire = scanlink::wire_l;
using namespace scanlink::reply_l;

namespace {

// Runs one USB scan job as a loop over message numbers. Scan_L releases the device, asks for the
// feeder status, sends the job setting twice (to set it, then to start), and then reads data
// messages whose events mark page starts, image data, page ends and the end of the job. SendMsg
// and SendJobSetting_L write the requests; GetRespond_L reads a reply of fixed size and leaves its
// header in m_scanH and its event in m_event. Failures travel as ScanStatus codes to an end state,
// where ReplyToStatus_L turns them into m_nLastError and m_state. A stop arrives through m_bStop,
// which is looked at between two states.
constexpr int32_t kMaxDeviceResolution = 400;
constexpr int32_t kJobTimeoutS = 30;     // the stream time-out during a job
constexpr int32_t kDrainTimeoutS = 2;    // ClearRemainData's
constexpr int32_t kDrainBuffer = 10'240;
// A feeder window narrower or shorter than A6 (1/1200 inch) is scanned as A4 and cut out centred.
constexpr int32_t kSmallWidth = 4900, kSmallHeight = 6900;
constexpr int32_t kA4Width = 9920, kA4Height = 14032;

// The two end states of the job loop, beside the message numbers.
constexpr int kReleaseEnd = 100;
constexpr int kErrorEnd = 101;

// Gives log text only and decides nothing about the job. An event without a text, image data
// included, yields nullptr, and Scan_L then logs no line for it.
const char* eventText(uint16_t event)
{
    switch (event) {
    case wire::kEventJobEnd: return "CIS return";
    case wire::kEventCancelled: return "scan cancle";
    case wire::kEventJam: return "ADF jam";
    case wire::kEventPageEnd: return "scan finish";
    case wire::kEventCalibrating: return "scanner adjust";
    case wire::kEventPageStart:
    case wire::kEventBackPageStart: return "scan start";
    default: return nullptr;
    }
}

}  // namespace

// Writes a bare header. `length` only announces how many bytes follow, and the caller has to write
// those itself. A missing stream, a failed write and a short write all end in the same interrupt
// code.
int32_t CTScanner_L::SendMsg(uint16_t msg, uint16_t length)
{
    uint8_t header[wire::kHeaderSize];
    wire::putHeader(header, msg, length, wire::kRequestReserved);
    int32_t written = 0;
    const int32_t result = m_stream && m_stream->Write(header, wire::kHeaderSize, &written) == 0 &&
                                   written == static_cast<int32_t>(wire::kHeaderSize)
                               ? ScanStatus_OK
                               : ScanStatus_Error_Interrupt;
    DebugPrintA("SendMsg: nMsg = %d, nDataLength = %d, nRet = %d", msg, length, result);
    return result;
}

// Reads one reply whose size is fixed by the message expected, so requests and replies must stay
// in step: a wrong `msg` would read too few or too many bytes and shift everything after it.
int32_t CTScanner_L::GetRespond_L(uint16_t msg)
{
    DebugPrintA("GetRespond_L: nMsg = %d", msg);
    const int32_t size = msg == wire::kMsgStartScan ? wire::kStartScanReplySize
                         : msg == wire::kMsgData    ? wire::kDataReplySize
                                                    : wire::kHeaderSize;
    uint8_t reply[wire::kDataReplySize] = {};
    int32_t got = 0;
    if (!m_stream || m_stream->Read(reply, size, &got) != 0 || got != size) {
        DebugPrintA("ScanStatus_Error_Interrupt");
        return ScanStatus_Error_Interrupt;
    }
    // The header is stored before the message number is checked, so after a mismatch m_scanH holds
    // the unexpected reply.
    std::memcpy(m_scanH.data(), reply, wire::kHeaderSize);
    if (ps::le16(reply + wire::kHeaderMessage) != msg) {
        DebugPrintA("scanH.Message != nMsg");
        return ScanStatus_Error_Interrupt;
    }
    // A data message without a length carries no event: one that is ignored.
    if (msg == wire::kMsgData) m_event = replyLength() != 0 ? ps::le16(reply + wire::kHeaderSize) : 0xFFFF;
    DebugPrintA("ScanStatus_OK");
    return ScanStatus_OK;
}

// Fills the job block from the scan parameters and sends it behind a header carrying `msg`. Scan_L
// calls it for the job setting and again for the start, so the report size is worked out afresh
// each time and the swap for horizontal pages never undoes itself.
int32_t CTScanner_L::SendJobSetting_L(uint16_t msg)
{
    uint8_t* job = m_jobSetting.data();
    const bool feeder = m_nSource != 0;
    job[wire::kJobSource] = feeder ? wire::kSourceFeeder : wire::kSourceFlatbed;
    // Written for source 3 only; for other sources the byte keeps the zero that Scan_L filled in
    // before the job.
    if (m_nSource == 3) job[wire::kJobDuplex] = wire::kDuplexTwoSided;
    job[wire::kJobMode] = m_nColor == 0 || m_nColor == 1 ? wire::kModeGrey : wire::kModeColour;
    // The X resolution serves both axes and is capped: a request for 600 dpi is sent as 400, and
    // the edges below are converted with 400 too.
    const int32_t res = std::min(m_nResX, kMaxDeviceResolution);
    ps::put_le16(job + wire::kJobResX, static_cast<uint16_t>(res));
    ps::put_le16(job + wire::kJobResY, static_cast<uint16_t>(res));
    // The device scans from the origin of the glass to the window's end; FitData_L cuts the window out.
    auto at = [res](int32_t edge) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t(edge) * res / 1200, 0, INT32_MAX)); };
    m_nReportWidth = at(m_nEndX);
    m_nReportHeight = at(m_nEndY);
    m_bWiaA4 = 0;
    // Applies only to feeder windows that start right of the origin. A window from 1200 to 4800 is
    // 3600 wide, below 4900, so a whole A4 page is requested and m_bWiaA4 records it. A larger
    // window is requested at its own size instead of up to its end edges.
    if (feeder && m_nStartX > 0) {
        if (m_nEndX - m_nStartX < kSmallWidth || m_nEndY - m_nStartY < kSmallHeight) {
            m_nReportWidth = at(kA4Width);
            m_nReportHeight = at(kA4Height);
            m_bWiaA4 = 1;
            DebugPrintA("m_bWiaA4 = TRUE");
        } else {
            m_nReportWidth = m_nWidth;
            m_nReportHeight = m_nHeight;
        }
    }
    if (m_bHorizontal) std::swap(m_nReportWidth, m_nReportHeight);
    ps::put_le32(job + wire::kJobWidth, static_cast<uint32_t>(m_nReportWidth));
    ps::put_le32(job + wire::kJobHeight, static_cast<uint32_t>(m_nReportHeight));
    job[wire::kJobThree] = 3;
    job[wire::kJobConst32] = 0x80;
    job[wire::kJobConst33] = 1;
    job[wire::kJobConst35] = 1;
    DebugPrintA("m_nReportWidth = %d, m_nReportHeight = %d", m_nReportWidth, m_nReportHeight);
    DebugPrintA("m_nWidth = %d, m_nHeight = %d", m_nWidth, m_nHeight);

    // The header and the block go out as two writes, and both must be complete. If the header
    // fails, the block is not sent.
    uint8_t header[wire::kHeaderSize];
    wire::putHeader(header, msg, wire::kJobSettingSize, wire::kRequestReserved);
    int32_t written = 0, blockWritten = 0;
    const bool ok = m_stream && m_stream->Write(header, wire::kHeaderSize, &written) == 0 &&
                    written == static_cast<int32_t>(wire::kHeaderSize) &&
                    m_stream->Write(job, wire::kJobSettingSize, &blockWritten) == 0 &&
                    blockWritten == static_cast<int32_t>(wire::kJobSettingSize);
    return ok ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// Reads and discards what an earlier job left in the USB pipe, so that the first reply of the new
// job is not mistaken for old data. It ends at the first failed or empty read, and it leaves the
// short time-out set, which the caller must replace.
void CTScanner_L::ClearRemainData()
{
    if (!m_bUSB || !m_stream) return;
    m_stream->SetTimeout(kDrainTimeoutS);
    std::vector<uint8_t> buffer(kDrainBuffer);
    for (;;) {
        int32_t got = 0;
        const int32_t r = m_stream->Read(buffer.data(), kDrainBuffer, &got);
        DebugPrintA("ClearRemainData: actLen = %d", got);
        if (r != 0 || got <= 0) break;
    }
}

// Records the outcome of a job. A code that is not listed, ScanStatus_OK among them, returns early
// and leaves both m_nLastError and m_state as they were.
void CTScanner_L::ReplyToStatus_L(int32_t code)
{
    uint32_t status = 0;
    switch (code) {
    case ScanStatus_Error_Http:
    case ScanStatus_Error_Interrupt: status = ScanLink_STATUS_INVALID_STATE; break;
    case ScanStatus_Error_MFPBusy: status = ScanLink_STATUS_DEVICE_BUSY; break;
    case ScanStatus_Error_FeedNoDoc: status = ScanLink_STATUS_NO_DOCS; break;
    case ScanStatus_Error_Jam: status = ScanLink_STATUS_JAMMED; break;
    case ScanStatus_Error_FeedCoverOpen: status = ScanLink_STATUS_COVER_OPEN; break;
    case ScanStatus_Error_MFPCancle: status = ScanLink_STATUS_CANCELLED; break;
    default: return;
    }
    m_nLastError = status;
    m_state = StateL_Stop;
}

// Runs a whole job and returns only through one of the two end states. Each pass first looks at
// m_bStop and then handles one state, so a stop that arrives during a blocking read is noticed
// after that read returns.
void CTScanner_L::Scan_L()
{
    // Setup. A stop asked before this point is kept: it ends the job before the device starts it.
    bool back = false;
    m_PageNum = 0;
    m_ReadPages = 0;
    m_jobSetting.fill(0);
    ClearRemainData();
    // Has to follow ClearRemainData, which leaves 2 seconds on a USB stream, too short a wait for
    // a device that is busy with a page.
    if (m_stream) m_stream->SetTimeout(kJobTimeoutS);
    bool started = false;  // the start-scan message has gone out
    bool cancelled = false;  // the release end came from the device's cancel
    int state = wire::kMsgRelease;
    int32_t code = ScanStatus_OK;
    // For messages without a payload. When the send fails the reply is not read, which spares the
    // wait for an answer that cannot come.
    auto exchange = [&](uint16_t msg) {
        int32_t r = SendMsg(msg, 0);
        return r == ScanStatus_OK ? GetRespond_L(msg) : r;
    };
    for (;;) {
        if (m_bStop && state != kReleaseEnd && state != kErrorEnd) {
            if (!started) {
                // The device has no job yet and would ignore a cancel: the job ends here, before the
                // start-scan message, and the caller's stop holds.
                DebugPrintA("Scan_L: stopped before the job started");
                code = ScanStatus_Error_MFPCancle;
                state = kErrorEnd;
            } else if (SendMsg(wire::kMsgCancel, 0) != ScanStatus_OK) {
                code = ScanStatus_Error_Interrupt;
                state = kErrorEnd;
            }
            // Cleared so that the cancel goes out once. After a successful cancel the state is
            // unchanged: the loop goes on reading data messages until the device reports the
            // cancel or the job's end.
            m_bStop = 0;
        }
        switch (state) {
        case wire::kMsgRelease:
            code = exchange(wire::kMsgRelease);
            state = code == ScanStatus_OK ? wire::kMsgFeederStatus : kErrorEnd;
            break;
        case wire::kMsgFeederStatus:
            code = exchange(wire::kMsgFeederStatus);
            if (code != ScanStatus_OK) {
                state = kErrorEnd;
            } else if (feederScan() && replyWord() == wire::kWordFeederEmpty) {
                code = ScanStatus_Error_FeedNoDoc;
                DebugPrintA("ScanStatus_Error_FeedNoDoc");
                state = kErrorEnd;
            } else if (!feederScan() && replyWord() == wire::kWordCoverOpen) {
                code = ScanStatus_Error_FeedCoverOpen;
                DebugPrintA("ScanStatus_Error_FeedCoverOpen");
                state = kErrorEnd;
            } else {
                state = 3;
            }
            break;
        // Exchanges nothing with the device; it only gives m_bStop one more look before the job
        // setting.
        case 3: state = wire::kMsgJobSetting; break;
        case wire::kMsgJobSetting:
            code = SendJobSetting_L(wire::kMsgJobSetting);
            if (code == ScanStatus_OK) code = GetRespond_L(wire::kMsgJobSetting);
            if (code == ScanStatus_OK && replyWord() == wire::kWordBusy) {
                code = ScanStatus_Error_MFPBusy;
                DebugPrintA("ScanStatus_Error_MFPBusy");
            }
            state = code == ScanStatus_OK ? wire::kMsgStartScan : kErrorEnd;
            break;
        case wire::kMsgStartScan:
            // Pages left from the previous job are dropped before the caller hears that a new one
            // has started.
            m_pool.Clear();
            notify(eScnrNotify_startjob);
            started = true;
            code = SendJobSetting_L(wire::kMsgStartScan);
            if (code == ScanStatus_OK) code = GetRespond_L(wire::kMsgStartScan);
            state = code == ScanStatus_OK ? wire::kMsgData : kErrorEnd;
            break;
        case wire::kMsgData: {
            code = GetRespond_L(wire::kMsgData);
            if (code != ScanStatus_OK) {
                state = kErrorEnd;
                break;
            }
            const uint16_t event = m_event;
            if (const char* text = eventText(event)) DebugPrintA("%s", text);
            switch (event) {
            case wire::kEventPageStart:
            case wire::kEventBackPageStart:
                // Data and page-end events do not say which side they belong to, so the side named
                // by the last page start is kept for them.
                back = event == wire::kEventBackPageStart;
                StartPage_L(back);
                break;
            case wire::kEventData: {
                const uint16_t length = replyLength();
                // The length counts the two event bytes that GetRespond_L has already read. A
                // length of 1026 therefore leaves 1024 image bytes in the stream, and a length of
                // 2 leaves none.
                code = GetImageData_L(length > 2 ? length - 2u : 0u, back);
                DebugPrintA(code == ScanStatus_OK ? "GetImageData OK" : "GetImageData ERROR");
                if (code != ScanStatus_OK) state = kErrorEnd;
                break;
            }
            case wire::kEventPageEnd:
                code = EndPage_L(back);
                if (code != ScanStatus_OK) state = kErrorEnd;
                break;
            case wire::kEventJobEnd: state = kReleaseEnd; break;
            case wire::kEventCancelled:
                cancelled = true;
                state = kReleaseEnd;
                break;
            case wire::kEventJam:
                code = ScanStatus_Error_Jam;
                state = kErrorEnd;
                break;
            default: break;  // calibrating and unknown events: keep waiting
            }
            break;
        }
        case kReleaseEnd:
            notify(eScnrNotify_endjob);
            code = SendMsg(wire::kMsgRelease, 0);
            if (code != ScanStatus_OK) {
                state = kErrorEnd;
                break;
            }
            code = GetRespond_L(wire::kMsgRelease);
            if (code == ScanStatus_OK && replyWord() == wire::kWordReleased) DebugPrintA("Msg_ReleaseScanResource_L: OK");
            if (code == ScanStatus_OK && replyWord() == wire::kWordReleaseBusy) DebugPrintA("Msg_ReleaseScanResource_L: busy");
            // A cancel by the device outranks the result of the release exchange. Otherwise a
            // failed reply is reported, while the two release words are only logged and leave the
            // code at OK.
            ReplyToStatus_L(cancelled ? ScanStatus_Error_MFPCancle : code);
            return;
        // Ends the job without a release message; `code` must already hold the reason when this
        // state is entered.
        case kErrorEnd:
        default:
            notify(eScnrNotify_endjob);
            ReplyToStatus_L(code);
            return;
        }
    }
}
