// The L_RGB job: 10-byte messages, the status text, the JSON job ticket, the scan thread's state
// machine and the status queries of GetADFStatus and IsDocumentInFeeder. The image stream is in
// scanner_l_rgb_stream.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "debug_print.h"
#include "platform_l/lrgb_text.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"
#include "switches.h"

namespace wire = scanlink::wire_l_rgb;
using namespace scanlink::reply_l;

namespace {

constexpr int32_t kMaxTicketResolution = 600;
constexpr int32_t kJobTimeoutS = 10;
constexpr uint32_t kTextPiece = 4096;
constexpr uint32_t kMaxAnswerText = 1u << 20;  // a longer answer to a request is a damaged one

// The end states of the job loop, beside the message numbers.
constexpr int kErrorEnd = 100;

// Pixels of a margin in millimetres at a resolution.
int32_t marginPixels(int32_t res, double mm)
{
    return static_cast<int32_t>(res * mm / 25.4);
}

}  // namespace

int32_t CTScanner_L::SendMsg_L_RGB(uint16_t msg)
{
    uint8_t header[wire::kHeaderSize];
    wire::putHeader(header, msg, 0, wire::kRequestLast);
    int32_t written = 0;
    const bool ok = m_stream && m_stream->Write(header, wire::kHeaderSize, &written) == 0;
    DebugPrintA("SendMsg: nMsg = %d, nLen = %d, nActLen = %d", msg, static_cast<int>(wire::kHeaderSize), written);
    return ok && written == static_cast<int32_t>(wire::kHeaderSize) ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

int32_t CTScanner_L::GetRespond_L_RGB(uint16_t msg)
{
    DebugPrintA("GetRespond_L_RGB: nMsg = %d", msg);
    uint8_t header[wire::kHeaderSize];
    if (!deviceRead(header, wire::kHeaderSize, kTextPiece)) {
        DebugPrintA("ScanStatus_Error_Interrupt");
        return ScanStatus_Error_Interrupt;
    }
    const uint16_t received = ps::le16(header + wire::kHeaderMessage);
    const uint32_t length = ps::le32(header + wire::kHeaderLength);
    if (length > kMaxAnswerText) {
        DebugPrintA("GetRespond_L_RGB: an answer of %u bytes", length);
        return ScanStatus_Error_Interrupt;
    }
    std::string text(length, '\0');
    if (length && !deviceRead(reinterpret_cast<uint8_t*>(text.data()), length, kTextPiece)) {
        DebugPrintA("ScanStatus_Error_Interrupt");
        return ScanStatus_Error_Interrupt;
    }
    DebugPrintA("%s", text.c_str());
    if (received != msg) DebugPrintA("GetRespond: nMsg = %d, recvMsg = %d, recvMsg != nMsg \r\n", msg, received);
    if (received != wire::kMsgStatus) return ScanStatus_OK;  // a start answer counts whatever it says
    const char* why = nullptr;
    const int32_t code = scanlink::lrgb::statusReply(text, m_bAdf != 0, m_PageNum, &why);
    if (why) {
        if (code == ScanStatus_Error_MFPCancle)
            DebugPrintA("%s, ScanStatus_Error_MFPCancle: m_PageNum > 0", why);
        else
            DebugPrintA("%s: reply %d", why, code);
    }
    return code;
}

int32_t CTScanner_L::SendStartScan_L_RGB()
{
    DebugPrintA("SendStartScan_L_RGB");
    scanlink::lrgb::TicketValues ticket;
    ticket.grey = m_nColor == 0 || m_nColor == 1;
    ticket.source = m_nSource;
    m_nResX = std::min(m_nResX, kMaxTicketResolution);
    ticket.resolution = m_nResX;
    m_b100Dpi = 0;
    if (m_nResX == 100) {
        // The device has no 100-dpi mode: it scans at 200 and every page is resampled at its end.
        ticket.resolution = 200;
        m_b100Dpi = 1;
        m_nDeviceRes = 200;
    }
    const bool feeder = m_nSource != 0;
    if (feeder && m_nStartX > 0) {
        // The feeder's paper is aligned left: the window moves to the left edge.
        m_nEndX -= m_nStartX;
        m_nStartX = 0;
    }
    ticket.mediaSize = scanlink::lrgb::mediaSizeOf(m_nEndX, m_nEndY, m_bHasA3 != 0);
    // The margins are whitened on the delivered page: in its pixels, also when it is resampled from
    // the 200 dpi the device scanned at.
    const int32_t r = m_nResX;
    m_sharpLen = feeder ? SharpMargins{marginPixels(r, 1.5), marginPixels(r, 1.5), marginPixels(r, 2.5), marginPixels(r, 1.5)}
                        : SharpMargins{marginPixels(r, 1.5), 0, marginPixels(r, 2.0), 0};
    const std::string text = scanlink::lrgb::jobTicket(ticket);
    DebugPrintA("strlen(pCmd) = %d, strCmd.GetLength() = %d", static_cast<int>(text.size()), static_cast<int>(text.size()));
    DebugPrintA("%s", text.c_str());

    uint8_t header[wire::kHeaderSize];
    wire::putHeader(header, wire::kMsgStartScan, static_cast<uint32_t>(text.size()), wire::kRequestLast);
    int32_t written = 0, textWritten = 0;
    const bool ok = m_stream && m_stream->Write(header, wire::kHeaderSize, &written) == 0 &&
                    written == static_cast<int32_t>(wire::kHeaderSize) &&
                    m_stream->Write(text.data(), static_cast<int32_t>(text.size()), &textWritten) == 0 &&
                    textWritten == static_cast<int32_t>(text.size());
    DebugPrintA(ok ? "ScanStatus_OK" : "ScanStatus_Error_Interrupt");
    return ok ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

void CTScanner_L::Scan_L_RGB()
{
    // Setup. A stop asked before this point is kept: it ends the job before the device starts it.
    m_bAdf = m_nSource != 0 ? 1 : 0;
    m_PageNum = 0;
    m_ReadPages = 0;
    ClearRemainData();
    if (m_stream) m_stream->SetTimeout(kJobTimeoutS);
    bool started = false;  // the job ticket has gone out
    int state = wire::kMsgHello;
    int32_t code = ScanStatus_OK;
    auto exchange = [&](uint16_t msg) {
        const int32_t r = SendMsg_L_RGB(msg);
        return r == ScanStatus_OK ? GetRespond_L_RGB(msg) : r;
    };
    for (;;) {
        if (m_bStop && state != kErrorEnd) {
            if (!started) {
                // The device has no job yet and would ignore a stop: the job ends before its ticket
                // goes out, and the caller's stop holds.
                DebugPrintA("Scan_L_RGB: stopped before the job started");
                code = ScanStatus_Error_MFPCancle;
                state = kErrorEnd;
            } else if (SendMsg_L_RGB(wire::kMsgStop) != ScanStatus_OK) {
                code = ScanStatus_Error_Interrupt;
                state = kErrorEnd;
            }
            m_bStop = 0;
        }
        switch (state) {
        case wire::kMsgHello:
            code = exchange(wire::kMsgHello);
            state = code == ScanStatus_OK ? wire::kMsgStatus : kErrorEnd;
            break;
        case wire::kMsgStatus:
            code = exchange(wire::kMsgStatus);
            if (code == ScanStatus_Error_FeedNoDoc && g_bAutofeed) {
                // The empty feeder's pages are scanned from the glass instead.
                DebugPrintA("Scan_L_RGB: the feeder is empty, the flatbed instead");
                m_nSource = 0;
                m_bAdf = 0;
            } else {
                state = code == ScanStatus_OK ? wire::kMsgStartScan : kErrorEnd;
            }
            break;
        case wire::kMsgStartScan:
            started = true;
            code = SendStartScan_L_RGB();
            if (code == ScanStatus_OK) code = GetRespond_L_RGB(wire::kMsgStartScan);
            if (code != ScanStatus_OK) {
                state = kErrorEnd;
                break;
            }
            m_pool.Clear();
            notify(eScnrNotify_startjob);
            state = wire::kMsgImageData;
            break;
        case wire::kMsgImageData:
            code = GetImageData_L_RGB();
            if (code == ScanStatus_OK) {
                notify(eScnrNotify_endjob);
                return;
            }
            if (code == ScanStatus_JobCancel) {
                // The device ended the stream by a cancel of its own: its status says why. A clean
                // status means the cancel came from its panel.
                code = exchange(wire::kMsgStatus);
                if (code == ScanStatus_OK) code = ScanStatus_Error_MFPCancle;
            }
            state = kErrorEnd;
            break;
        case kErrorEnd:
        default:
            notify(eScnrNotify_endjob);
            ReplyToStatus_L(code);
            return;
        }
    }
}

int32_t CTScanner_L::QueryStatus_L_RGB(bool& sent)
{
    sent = SendMsg_L_RGB(wire::kMsgStatus) == ScanStatus_OK;
    return sent ? GetRespond_L_RGB(wire::kMsgStatus) : ScanStatus_Error_Interrupt;
}
