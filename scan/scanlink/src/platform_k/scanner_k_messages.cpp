// CTScanner_K's messages: the pipe pairs, the header, the lock tasks, the camera and window records,
// the window order, the configuration block and the reply reader.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "clock/time.h"
#include "debug_print.h"
#include "fs/files.h"
#include "platform_k/scanner_k.h"
#include "switches.h"
#include "usb_stream.h"

namespace wire = scanlink::wire_k;
using namespace scanlink::status_k;

namespace {

// Carries single message exchanges with the scanner in both directions. SendMsg_K writes a header,
// the other Send methods write payloads, and GetRespond_K reads the answer, files its data into
// members through keepReplyData and turns the status block into a platform-K value. All traffic
// passes through pipeWrite and pipeRead, which pick the handles by m_nPipePair, so the pair has to
// be right before an exchange starts. State carries over between exchanges: the lock id goes into
// the unlock task, and the configuration that was read is the base of the one sent back.
constexpr DWORD kNoSuchDevice = 433;
constexpr DWORD kWakingPauseMs = 1500;

}  // namespace

int32_t CTScanner_K::pipeWrite(const void* bytes, uint32_t length, uint32_t* done)
{
    *done = 0;
    if (!m_stream) return ScanLink_STATUS_IO_ERROR;
    auto* usb = dynamic_cast<CUSBStream*>(m_stream.get());
    if (!usb) {
        int32_t actual = 0;
        int32_t r = m_stream->Write(bytes, static_cast<int32_t>(length), &actual);
        *done = static_cast<uint32_t>(std::max(actual, 0));
        return r;
    }
    // Pair 1 writes to m_hPipe2 and reads from m_hPipe1, pair 2 writes to m_hPipe4 and reads from
    // m_hPipe3. Any value other than 1 selects the second pair.
    HANDLE pipe = m_nPipePair == 1 ? usb->m_hPipe2 : usb->m_hPipe4;
    DWORD put = 0;
    if (!pipe || !WriteFile(pipe, bytes, length, &put, nullptr)) {
        DebugPrintA("\n write file error: (%d)", static_cast<int>(pipe ? GetLastError() : ERROR_INVALID_HANDLE));
        *done = put;
        return ScanLink_STATUS_IO_ERROR;
    }
    *done = put;
    // A short write also ends here with 0; callers have to compare done with the length they asked
    // for.
    return 0;
}

int32_t CTScanner_K::pipeRead(void* bytes, uint32_t length, uint32_t* done)
{
    *done = 0;
    if (!m_stream) return ScanLink_STATUS_IO_ERROR;
    auto* usb = dynamic_cast<CUSBStream*>(m_stream.get());
    if (!usb) {
        int32_t actual = 0;
        int32_t r = m_stream->Read(bytes, static_cast<int32_t>(length), &actual);
        *done = static_cast<uint32_t>(std::max(actual, 0));
        return r;
    }
    HANDLE pipe = m_nPipePair == 1 ? usb->m_hPipe1 : usb->m_hPipe3;
    DWORD got = 0;
    // A short read is a success, with its count in done. GetRespond_K relies on this to tell a
    // bare status block from reply data.
    if (pipe && ReadFile(pipe, bytes, length, &got, nullptr)) {
        *done = got;
        return 0;
    }
    DWORD error = pipe ? GetLastError() : ERROR_INVALID_HANDLE;
    DebugPrintA("\n ReadFile error: (%d)", static_cast<int>(error));
    if (error == ERROR_GEN_FAILURE || error == ERROR_FILE_NOT_FOUND || error == kNoSuchDevice) {
        DebugPrintA("ScanLink_STATUS_UNCONNECT");
        return ScanLink_STATUS_UNCONNECT;
    }
    if (error == ERROR_OPERATION_ABORTED) {
        DebugPrintA("ScanLink_OverTime");
        return ScanLink_OverTime;
    }
    DebugPrintA("ScanLink_STATUS_IO_ERROR");
    return ScanLink_STATUS_IO_ERROR;
}

int32_t CTScanner_K::writeWhole(const void* bytes, size_t length, int32_t failure)
{
    uint32_t done = 0;
    int32_t r = pipeWrite(bytes, static_cast<uint32_t>(length), &done);
    return r == 0 && done == length ? kOk : failure;
}

uint32_t CTScanner_K::replyLength(uint32_t number) const
{
    const wire::MessageInfo* m = wire::messageInfo(number);
    if (!m) return 0;
    // SendMsg_K announces this length and GetRespond_K reads it, so both have to take it from
    // here, or the two would disagree when g_bQuillo is set.
    return g_bQuillo ? m->quilloLength : m->length;
}

int32_t CTScanner_K::SendMsg_K(uint32_t number, uint32_t value)
{
    const wire::MessageInfo* m = wire::messageInfo(number);
    if (!m) {
        DebugPrintA("Msg = %d", static_cast<int>(number));
        return kTransfer;
    }
    // The header carries the expected reply length, except for an image request, where it carries
    // value. For all other messages value is ignored.
    const auto h = wire::header(*m, number == wire::kMsgRequestImage ? value : replyLength(number));
    uint32_t done = 0;
    int32_t r = pipeWrite(h.data(), wire::kHeaderSize, &done);
    DebugPrintA("SendMsg_K: nMsg = %s, nRet = %d", m->name, static_cast<int>(done));
    return r == 0 && done == wire::kHeaderSize ? kOk : kTransfer;
}

int32_t CTScanner_K::LockScanResource_K()
{
    uint32_t done = 0;
    int32_t r = pipeWrite(wire::kLockTask.data(), static_cast<uint32_t>(wire::kLockTask.size()), &done);
    DebugPrintA("LockScanResource_K nRet = %d, nLen = %d", r, static_cast<int>(done));
    return r == 0 && done == wire::kLockTask.size() ? kOk : kTransfer;
}

int32_t CTScanner_K::UnLockScanResource_K()
{
    // The lock id came as text of the system code page and goes back as it came.
    const std::string task = wire::unlockTask(m_strLockId);
    return writeWhole(task.data(), task.size(), kTransfer);
}

std::vector<uint8_t> CTScanner_K::cameraRecord(uint8_t index) const
{
    std::vector<uint8_t> r(g_bQuillo ? wire::kCameraSizeQuillo : wire::kCameraSize, 0);
    r[0] = m_nCameraId;
    r[1] = index;
    r[3] = 1;
    r[4] = 20;
    ps::put_be16(&r[30], 1200);
    ps::put_be16(&r[34], 1200);
    return r;
}

std::array<uint8_t, wire::kWindowSize> CTScanner_K::windowRecord(uint8_t index) const
{
    std::array<uint8_t, wire::kWindowSize> w{};
    w[wire::kWindowIndex] = index;
    w[1] = 1;
    w[wire::kWindowCamera] = m_nCameraId;
    w[wire::kWindowColour] = m_nColor == 0 || m_nColor == 1 ? 1 : 2;
    ps::put_be16(&w[wire::kWindowRes], static_cast<uint16_t>(m_nResX));
    // Both resolution fields take m_nResX, in line with SetScanParameter, which sizes width and
    // height from resX.
    ps::put_be16(&w[wire::kWindowRes2], static_cast<uint16_t>(m_nResX));
    // The device scans from the glass's origin to the window's far corner; the host cuts the window.
    int32_t width = m_nEndX, height = m_nEndY;
    // One side over its limit replaces both: 5000 by 17000 is sent as 9920 by 14032. The two lines
    // after it raise small windows, so 1200 by 1800 goes out as 2457 by 2457.
    if (width > 10204 || height > 16818) width = 9920, height = 14032;
    width = std::max(width, 2457);
    height = std::max(height, 2457);
    ps::put_be32(&w[wire::kWindowWidth], static_cast<uint32_t>(width));
    ps::put_be32(&w[wire::kWindowHeight], static_cast<uint32_t>(height));
    w[24] = 2;
    w[26] = 100;
    std::fill(&w[31], &w[36], 100);
    w[36] = 2;  // the page comes as JPEG data
    w[38] = 2;
    w[39] = 255;
    w[40] = 1;
    w[41] = 100;
    w[63] = 1;
    w[65] = 3;
    ps::put_be32(&w[wire::kWindowExposure], 3600000);
    w[74] = 100;
    w[75] = 1;
    w[77] = 2;
    w[79] = 100;
    w[81] = w[82] = 100;
    w[86] = 255;
    return w;
}

std::vector<uint8_t> CTScanner_K::configBlock() const
{
    // Starts from the block that keepReplyData stored for kMsgGetConfig, so that exchange has to
    // come first; otherwise the base is all zeros. Bytes without an override go back as the device
    // reported them.
    std::vector<uint8_t> block(m_ConfigBlock.begin(), m_ConfigBlock.end());
    const bool flatbed = m_nSource == 0;
    for (const auto& o : wire::kConfigOverrides) {
        const uint32_t v = flatbed ? o.flatbed : o.feeder;
        if (o.size == 1) block[o.offset] = static_cast<uint8_t>(v);
        else if (o.size == 2) ps::put_be16(&block[o.offset], static_cast<uint16_t>(v));
        else ps::put_be32(&block[o.offset], v);
    }
    return block;
}

int32_t CTScanner_K::SendCreateCamera_K(uint8_t index)
{
    const auto record = cameraRecord(index);
    uint32_t done = 0;
    int32_t r = pipeWrite(record.data(), static_cast<uint32_t>(record.size()), &done);
    DebugPrintA("SendCreateCamera_K: nRet = %d, len = %d", r, static_cast<int>(done));
    return r == 0 && done == record.size() ? kOk : kPayload;
}

int32_t CTScanner_K::SendWindowAdd_K(uint8_t index)
{
    // The device leaves strips at the page edges unscanned; the pages get them whitened.
    const double d = m_nResX;
    // Millimetres to pixels, cut to whole ones: at 300 dpi 1.5 mm gives 300 * 1.5 / 25.4 = 17, and
    // the top strip is 23 for the flatbed and 29 for the feeder.
    m_sharpLen.left = m_sharpLen.right = m_sharpLen.bottom = static_cast<int32_t>(d * 1.5 / 25.4);
    m_sharpLen.top = static_cast<int32_t>(d * (m_nSource == 0 ? 2.0 : 2.5) / 25.4);
    const auto record = windowRecord(index);
    uint32_t done = 0;
    int32_t r = pipeWrite(record.data(), static_cast<uint32_t>(record.size()), &done);
    DebugPrintA("SendWindowAdd_K: nRet = %d, len = %d", r, static_cast<int>(done));
    return r == 0 && done == record.size() ? kOk : kPayload;
}

int32_t CTScanner_K::SendWindowOrder_K()
{
    const uint8_t order[wire::kWindowOrderSize] = {0, static_cast<uint8_t>(m_bDuplex ? 1 : 255), 255, 255};
    uint32_t done = 0;
    int32_t r = pipeWrite(order, sizeof order, &done);
    DebugPrintA("SendWindowOrder_K: nRet = %d, len = %d", r, static_cast<int>(done));
    return r == 0 && done == sizeof order ? kOk : kPayload;
}

int32_t CTScanner_K::SendConfig_K()
{
    const auto block = configBlock();
    return writeWhole(block.data(), block.size(), kPayload);
}

int32_t CTScanner_K::ReadPipe_K(uint8_t* buf, uint32_t length, uint32_t* count)
{
    int32_t r = pipeRead(buf, length, count);
    DebugPrintA("actLen = %d", static_cast<int>(*count));
    // The finer read errors of pipeRead end here: a lost device, a time-out and an I/O error all
    // become kTransfer.
    return r == 0 ? kOk : kTransfer;
}

// Indexes the block without a length check, so each caller first makes sure that a whole status
// block has arrived.
int32_t CTScanner_K::interpretStatus(const uint8_t* block)
{
    switch (block[wire::kStatusCode]) {
    case wire::kDevOk: return kOk;
    case wire::kDevNoImage: DebugPrintA("no image ready"); return kNoImage;
    case wire::kDevEndOfOutput: DebugPrintA("end of output"); return kEndOfOutput;
    case wire::kDevJam: DebugPrintA("jam"); return kJam;
    case wire::kDevMultiFeed: DebugPrintA("multi-feed"); return kMultiFeed;
    case wire::kDevCritical: DebugPrintA("critical error"); return kCritical;
    case wire::kDevCoverOpen: DebugPrintA("cover open"); return kCoverOpen;
    case wire::kDevCleanGuides: DebugPrintA("clean imaging guides and re-feed"); return kCleanGuides;
    // A code not listed fails only if the block opens with the status tag. Without the tag it is
    // not taken as an error and gives kOk.
    default: return ps::le32(block) == wire::kStatusTag ? kPayload : kOk;
    }
}

// Runs before the status is interpreted, so members may change even if the exchange ends in an
// error.
void CTScanner_K::keepReplyData(uint32_t number, const uint8_t* data, uint32_t length)
{
    switch (number) {
    case wire::kMsgInquiry:
        if (length > wire::kInquiryKind) m_nDeviceKind = data[wire::kInquiryKind];
        break;
    case wire::kMsgPaperDetected:
        m_bPaperPresent = length >= 1 && data[0] != 0;
        if (!m_bPaperPresent) DebugPrintA("ScanStatus_Error_FeedNoDoc");
        break;
    case wire::kMsgGetConfig:
        // A shorter reply replaces only the first bytes of the array, and a longer one is cut at
        // its size.
        std::memcpy(m_ConfigBlock.data(), data, std::min<size_t>(length, wire::kConfigSize));
        break;
    case wire::kMsgScanBegin:
        if (length >= 8) {
            m_ImageChunkSize = ps::be32(data + wire::kScanBeginChunk);
            DebugPrintA("m_ImageChunkSize = %d, ImageHeightMax = %d", static_cast<int>(m_ImageChunkSize),
                        static_cast<int>(ps::be32(data + wire::kScanBeginHeightMax)));
        }
        break;
    case wire::kMsgRequestHeader:
        if (length >= wire::kImageHeightAt + 4) {
            m_nImageSize = ps::be32(data + wire::kImageSizeAt);
            // The device's sizes are unsigned; without the cap 0xFFFFFFFF would turn into -1, with
            // it the width becomes 2147483647.
            m_nReportWidth = static_cast<int32_t>(std::min<uint32_t>(ps::be32(data + wire::kImageWidthAt), INT32_MAX));
            m_nReportHeight = static_cast<int32_t>(std::min<uint32_t>(ps::be32(data + wire::kImageHeightAt), INT32_MAX));
            DebugPrintA("head.ImageSize = %d, head.ImageWidth = %d, head.ImageHeight = %d, m_nReportWidth = %d, "
                        "m_nReportHeight = %d",
                        static_cast<int>(m_nImageSize), m_nReportWidth, m_nReportHeight, m_nReportWidth, m_nReportHeight);
        }
        break;
    default: break;
    }
}

int32_t CTScanner_K::GetRespond_K(uint32_t number)
{
    const wire::MessageInfo* info = wire::messageInfo(number);
    DebugPrintA("GetRespond_K: nMsg = %s", number == wire::kMsgLock ? "Msg_LockScanResource_K"
                                           : number == wire::kMsgUnlock ? "Msg_UnLockScanResource_K"
                                           : info ? info->name : "?");
    if (number == wire::kMsgLock || number == wire::kMsgUnlock) {
        char text[wire::kTaskReplyMax + 1] = {};
        uint32_t got = 0;
        if (ReadPipe_K(reinterpret_cast<uint8_t*>(text), wire::kTaskReplyMax, &got) != kOk) {
            DebugPrintA("Read Error: ScanStatus_Error_Interrupt");
            return kTransfer;
        }
        const std::string reply(text, std::min<uint32_t>(got, wire::kTaskReplyMax));
        DebugPrintA("%s", reply.c_str());
        const bool success = reply.find("<status>success</status>") != std::string::npos;
        if (number == wire::kMsgUnlock) {
            DebugPrintA(success ? "UnLockScanResource_K success" : "UnLockScanResource_K fail");
            // Any unlock reply that could be read counts as done; a refusal is only logged.
            return kOk;
        }
        if (success) {
            const size_t open = reply.find("<lockid>");
            // With the opening tag at position 0 and the id 42, the closing tag is found at 10,
            // and 10 - 0 - 8 = 2 characters are kept; 8 is the length of the opening tag. A
            // success without a complete id is a failure, as the unlock task needs the id.
            const size_t close = open == std::string::npos ? open : reply.find("</lockid>", open + 8);
            if (close == std::string::npos) return kTransfer;
            m_strLockId = reply.substr(open + 8, close - open - 8);
            DebugPrintA("LockScanResource_K success : lockId = %s", m_strLockId.c_str());
            return kOk;
        }
        if (reply.find("<status>busy</status>") != std::string::npos) {
            DebugPrintA("LockScanResource_K status: busy");
            return kBusy;
        }
        if (reply.find("<status>waking</status>") != std::string::npos) {
            DebugPrintA("LockScanResource_K status: waking");
            // A waking reply without a count of 0 returns at once. At 0 the device is given 1.5
            // seconds before kWakingLock tells the caller to lock again.
            if (reply.find("<wakingcount>0</wakingcount>") == std::string::npos) return kWaking;
            Sleep(kWakingPauseMs);
            return kWakingLock;
        }
        return kTransfer;
    }
    if (!info) return kTransfer;
    std::array<uint8_t, wire::kStatusSize> status{};
    // Reads a status block on its own; a partial one fails like a read error, so interpretStatus
    // sees only full blocks.
    auto readStatus = [&](int32_t failure) -> int32_t {
        uint32_t got = 0;
        if (ReadPipe_K(status.data(), wire::kStatusSize, &got) != kOk || got < wire::kStatusSize) {
            DebugPrintA("Read Error: ScanStatus_Error_Interrupt");
            return failure;
        }
        return interpretStatus(status.data());
    };
    if (info->direction == wire::kDirectionOut || number == wire::kMsgRequestImage) return readStatus(kPayload);

    // Messages with reply data; two of them bring their status block in the same read.
    const int32_t failure = number == wire::kMsgScanEnd ? kTransfer : kPayload;
    const uint32_t dataLength = replyLength(number);
    const bool together = number == wire::kMsgPaperDetected || number == wire::kMsgScanBegin;
    const uint32_t want = together ? dataLength + wire::kStatusSize : dataLength;
    std::vector<uint8_t> data(want);
    uint32_t got = 0;
    if (ReadPipe_K(data.data(), want, &got) != kOk) {
        DebugPrintA("Read Error: ScanStatus_Error_Interrupt");
        return failure;
    }
    // The size alone shows that the device answered with a status block in place of data, and
    // nothing is stored then. For kMsgScanEnd a reply of this size is taken as data, and its
    // status is read separately.
    if (got == wire::kStatusSize && number != wire::kMsgScanEnd) return interpretStatus(data.data());
    keepReplyData(number, data.data(), got);
    if (number == wire::kMsgPaperDetected) {
        // The paper flag takes the first byte, so the status starts at offset 1 and 1 +
        // kStatusSize bytes are needed.
        if (got < 1 + wire::kStatusSize) return failure;
        return interpretStatus(&data[1]);
    }
    // When more than a status block arrives, the 8 data bytes and the status came together, and
    // the status starts at offset 8. A shorter reply leaves the status to the separate read below.
    if (number == wire::kMsgScanBegin && got > wire::kStatusSize) {
        if (got < 8 + wire::kStatusSize) return failure;
        return interpretStatus(&data[8]);
    }
    return readStatus(failure);
}
