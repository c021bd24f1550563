// Platform N's messages: building and sending a request, reading and decoding its reply, the chunked
// reader with the in-band abort, the lock with retries, and the tables from device codes to statuses.
#include <algorithm>
#include <cstring>
#include <vector>

#include "clock/time.h"
#include "debug_print.h"
#include "platform_n/scanner_n.h"

namespace wire = scanlink::wire_n;

namespace {

// Read_N treats this as a mode switch as well as a cap. A request of at most this size is finished
// after one data transfer, while a larger one loops until it is filled.
constexpr uint32_t kChunk = 65'536;              // the largest single read
// The limit is tested after an attempt has failed, so the whole wait can run past it by the time
// that attempt took.
constexpr ULONGLONG kLockLimitMs = 360'000;      // the lock is retried for 6 minutes
constexpr DWORD kLockRetryMs = 1'000;
// SendMsg_N sleeps this long before every message except the lock.
constexpr DWORD kMessagePauseMs = 20;            // the device needs a pause between requests

// Ties a message number to the opcode sent on the wire and to the name written to the log.
struct MessageInfo {
    int32_t number;
    uint16_t opcode;
    const char* name;
};

// The zero opcode of Msg_Status_N is a placeholder: SendMsg_N takes that opcode from the message
// number instead.
constexpr MessageInfo kMessages[] = {
    {Msg_LockScanResource_N, wire::kOpLock, "Msg_LockScanResource_N"},
    {Msg_UnLockScanResource_N, wire::kOpUnlock, "Msg_UnLockScanResource_N"},
    {Msg_GetPaperDetected_N, wire::kOpPaperDetected, "Msg_GetPaperDetected_N"},
    {Msg_GetJobSetting_N, wire::kOpGetJobSetting, "Msg_GetJobSetting_N"},
    {Msg_SetJobSetting_N, wire::kOpSetJobSetting, "Msg_SetJobSetting_N"},
    {Msg_ScanBegin_N, wire::kOpScanBegin, "Msg_ScanBegin_N"},
    {Msg_ScanEnd_N, wire::kOpScanEnd, "Msg_ScanEnd_N"},
    {Msg_RequestImage_N, wire::kOpRequestImage, "Msg_RequestImage_N"},
    {Msg_Status_N, 0, "Msg_Status_N"},
    {Msg_ScanRequestStop_N, wire::kOpStop, "Msg_ScanRequestStop_N"},
};

// Returns null for a number outside the table, so callers need a fallback: SendMsg_N derives an
// opcode from the number and GetRespond_N logs the bare number.
const MessageInfo* infoOf(int32_t number)
{
    for (const auto& m : kMessages)
        if (m.number == number) return &m;
    return nullptr;
}

// A null text means the word is not logged. The position in kWords is the status word itself, so
// the order of the entries matters.
struct WordInfo {
    const char* text;
    int32_t code;
};

// The status word of a reply (below 20) and what it means.
constexpr WordInfo kWords[20] = {
    {nullptr, ScanStatus_OK},
    {"fail!", ScanStatus_Error_Fail},
    {"Busy!", ScanStatus_Error_Busy},
    {"not support command!", ScanStatus_Error_NotSupported},
    {"invalid parameter!", ScanStatus_Error_InvalidParameter},
    {"ADF empty!", ScanStatus_Error_FeedNoDoc},
    {"ADF miss pick", ScanStatus_Error_MissPick},
    {"Jam", ScanStatus_Error_Jam},
    {"multi-feed", ScanStatus_Error_MultiFeed},
    {"device is warming up", ScanStatus_WarmingUp},
    {"cover open!", ScanStatus_Error_CoverOpen},
    {"need to Calibration!", ScanStatus_Error_NeedCalibration},
    {"critical error!", ScanStatus_Error_Device},
    {"abort job!", ScanStatus_Error_Abortscanjob},
    {"manual duplex start!", ScanStatus_ManualDuplex_Start},
    {"manual duplex end!", ScanStatus_ManualDuplex_End},
    {"One Page Image Data Start!", ScanStatus_ImageTransfer_Start},
    {"One Page Image Data End!", ScanStatus_ImageTransfer_End},
    {"Scanning end!", ScanStatus_Scan_End},
    {"Image is not ready!", ScanStatus_NotReady},
};

// The reply length GetRespond_N reads for a message; 0 for the replies that are a header alone and
// carry nothing to store.
uint32_t replyLength(int32_t number)
{
    // Each length must fit the reply buffer of GetRespond_N, which holds kHeaderSize +
    // kJobSettingSize bytes.
    switch (number) {
    case Msg_UnLockScanResource_N:
    case Msg_ScanEnd_N: return wire::kHeaderSize;
    case Msg_GetPaperDetected_N: return wire::kHeaderSize + wire::kPaperPayloadSize;
    case Msg_GetJobSetting_N: return wire::kHeaderSize + wire::kJobSettingSize;
    case Msg_RequestImage_N:
    case Msg_Status_N: return wire::kStatusMessageSize;
    default: return 0;
    }
}

}  // namespace

// Header and payload go out in a single write, and the reply is left in the stream. The caller
// must follow with GetRespond_N for the same message, since a reply carries nothing that is
// matched against the request.
int32_t CTScanner_N::SendMsg_N(int32_t msg, uint32_t len, const uint8_t* payload)
{
    if (msg != Msg_LockScanResource_N) Sleep(kMessagePauseMs);
    // The length check keeps the copy below inside the fixed message buffer. With a length of zero
    // the payload pointer is ignored and may be null.
    if (!m_stream || (len > 0 && !payload) || len > wire::kJobSettingSize) return ScanStatus_Error_Send;
    const MessageInfo* info = infoOf(msg);
    // A number without a usable table entry is sent as its low byte, so 0x1234 would go out as
    // opcode 0x34.
    uint16_t opcode = info && msg != Msg_Status_N ? info->opcode : static_cast<uint16_t>(msg & 0xFF);
    uint8_t message[wire::kHeaderSize + wire::kJobSettingSize];
    wire::putHeader(message, opcode, len);
    if (len > 0) std::memcpy(message + wire::kHeaderSize, payload, len);
    const int32_t total = static_cast<int32_t>(wire::kHeaderSize + len);
    int32_t written = 0;
    int32_t result = m_stream->Write(message, total, &written);
    // A short write counts as a failure even when the stream reports success, because the device
    // would have only part of the message.
    if (result != 0 || written != total) {
        DebugPrintA("SendMsg_N: nMsg = %d, write %d of %d bytes, result %d", msg, written, total, result);
        return ScanStatus_Error_Send;
    }
    return ScanStatus_OK;
}

// Needs kHeaderSize readable bytes. The magic is checked first, so the word of a foreign header is
// never translated. For example, word 5 with the right magic gives ScanStatus_Error_FeedNoDoc.
int32_t CTScanner_N::GetStatus_N(const uint8_t* header)
{
    uint32_t magic = ps::le32(header + wire::kHeaderMagic);
    uint16_t word = ps::le16(header + wire::kHeaderWord);
    if (magic != wire::kMagic) {
        DebugPrintA("GetStatus_N: response = %8x, %4x, %4x., %8x", magic, ps::le16(header + wire::kHeaderReserved), word,
                    ps::le32(header + wire::kHeaderLength));
        return ScanStatus_Error_Magic;
    }
    // Also the bounds check for kWords: a word of 20 or more has no entry and counts as success.
    if (word >= 20) {
        DebugPrintA("Status is OK!!");
        return ScanStatus_OK;
    }
    if (kWords[word].text) DebugPrintA("%s", kWords[word].text);
    return kWords[word].code;
}

// Success does not mean that len bytes arrived, so callers must compare *actual with len. A
// request for 150,000 bytes asks for 65,536, 65,536 and 18,928 if each transfer is full; a short
// transfer just makes for more rounds.
int32_t CTScanner_N::Read_N(uint8_t* buf, uint32_t len, uint32_t* actual)
{
    *actual = 0;
    if (!m_stream) return ScanLink_STATUS_UNCONNECT;
    uint32_t remaining = len;
    uint8_t* cursor = buf;
    while (remaining > 0) {
        const uint32_t want = std::min(remaining, kChunk);
        int32_t got = 0;
        int32_t result = m_stream->Read(cursor, static_cast<int32_t>(want), &got);
        // Clamping the reported count stops a negative or oversized value from moving the cursor
        // outside the buffer.
        const uint32_t count = static_cast<uint32_t>(std::clamp<int32_t>(got, 0, static_cast<int32_t>(want)));
        // The device may put an abort message among the image bytes: a transfer of exactly its size
        // whose header says "abort job!" is taken out of the data and recorded.
        if (len > wire::kAbortMessageSize && count == wire::kAbortMessageSize && GetStatus_N(cursor) == ScanStatus_Error_Abortscanjob) {
            m_bAbortScan = 1;
            m_nRootCause = CauseToStatus_N(ps::le32(cursor + wire::kHeaderSize));
            DebugPrintA("Read_N: the device aborted the job, cause status %u", m_nRootCause.load());
            // Cursor, remaining and *actual have not moved, so the next transfer overwrites the
            // abort message and the image data stays contiguous.
            continue;
        }
        // Moves progress from m_nPercent towards m_nPercent1 by the share stored before this
        // transfer. From 40 towards 60, with 65,536 of 131,072 bytes stored, it becomes 50. The
        // result is the starting point of the next round, and a zero m_nPercent1 turns this off.
        // The 64-bit product avoids overflow on large images.
        if (len > 128) {
            int32_t p1 = m_nPercent1, p = m_nPercent;
            if (p1 != 0 && p1 >= p) m_nPercent = p + static_cast<int32_t>(int64_t(p1 - p) * *actual / len);
        }
        if (result != 0) {
            SYSTEMTIME now;
            GetLocalTime(&now);
            const char* what = result == ScanLink_STATUS_UNCONNECT ? "ScanLink_STATUS_UNCONNECT"
                               : result == ScanLink_OverTime      ? "ScanLink_OverTime"
                                                                   : "ScanLink_STATUS_IO_ERROR";
            DebugPrintA("error:: %s %02d:%02d:%02d.%03d", what, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
            // *actual keeps the bytes of earlier transfers but leaves out those of the failed one.
            return result;
        }
        // A short transfer is handed back as it is. GetRespond_N depends on this to accept a
        // header that arrives before its payload.
        if (len <= kChunk) {
            *actual = count;
            return ScanStatus_OK;
        }
        // An empty transfer ends a large read early, still as a success, instead of looping
        // forever.
        if (count == 0) return ScanStatus_OK;
        cursor += count;
        *actual += count;
        remaining -= count;
    }
    return ScanStatus_OK;
}

// Reads the reply to the message just sent and stores what it carries in the members. The returned
// ScanStatus code is mostly left for the caller to pass to ReplyToStatus_N; only the abort found
// while unlocking or ending a scan is passed on from here.
int32_t CTScanner_N::GetRespond_N(int32_t msg)
{
    const MessageInfo* info = infoOf(msg);
    if (info) DebugPrintA("GetRespond_N: nMsg = %s", info->name);
    else DebugPrintA("Msg = %d", msg);
    SYSTEMTIME now;
    GetSystemTime(&now);
    DebugPrintA("the read command start is %04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);

    uint8_t reply[wire::kHeaderSize + wire::kJobSettingSize] = {};
    const uint32_t expected = replyLength(msg);
    uint32_t got = 0;
    if (expected == 0) {
        // The lock, job-setting and begin replies are a header alone.
        int32_t result = Read_N(reply, wire::kHeaderSize, &got);
        // Every read failure here, a lost connection included, becomes ScanStatus_Error_Interrupt,
        // the one code LockScanResource_N retries.
        if (result != ScanStatus_OK || got != wire::kHeaderSize) {
            DebugPrintA("Read Error: ScanStatus_Error_Interrupt  222");
            return ScanStatus_Error_Interrupt;
        }
        return GetStatus_N(reply);
    }

    int32_t result = Read_N(reply, expected, &got);
    // A reply shorter than expected is accepted once its header is complete; the cases below fetch
    // the rest.
    if (result != ScanStatus_OK || got < wire::kHeaderSize) {
        DebugPrintA("GetRespond_N: 【---nMsg = %d---】, Read Error = %d, nActLen = %u", msg, result, got);
        // A status reply that cannot be read counts as the start of manual duplex unless the
        // connection is gone. ReplyToStatus_N records no error for that code.
        if (msg == Msg_Status_N) return result == ScanLink_STATUS_UNCONNECT ? ScanStatus_Error_Unconnected : ScanStatus_ManualDuplex_Start;
        if (msg == Msg_ScanEnd_N) return ScanStatus_Error_Send;
        if (result == ScanLink_OverTime) return ScanStatus_Error_Timeout;
        if (result == ScanLink_STATUS_UNCONNECT) return ScanStatus_Error_Unconnected;
        // Over USB, or when part of a header came, the device is taken to be present but faulty.
        // Otherwise silence means it is not connected.
        if (got > 0 || m_bUSB) return ScanStatus_Error_Device;
        return ScanStatus_Error_Unconnected;
    }
    // A bare header is a complete status reply. Waiting for a payload here would fail, and the
    // image members keep their values.
    if (msg == Msg_Status_N && got == wire::kHeaderSize) return GetStatus_N(reply);
    const int32_t code = GetStatus_N(reply);
    // 0xFFFF stands in for the word of a reply with the wrong magic, so the word comparisons below
    // do not act on foreign data.
    const uint16_t word = code == ScanStatus_Error_Magic ? 0xFFFF : ps::le16(reply + wire::kHeaderWord);
    // The rest of a reply whose payload came in a transfer of its own.
    auto readRest = [&](const char* where) {
        uint32_t more = 0;
        int32_t r = Read_N(reply + got, expected - got, &more);
        if (r != ScanStatus_OK || more != expected - got) {
            DebugPrintA("Read Error: ScanStatus_Error_Interrupt %s", where);
            return false;
        }
        // Only a complete second transfer marks the reply as whole.
        got = expected;
        return true;
    };

    switch (msg) {
    case Msg_GetPaperDetected_N:
        if (got < expected && !readRest("3333")) return ScanStatus_Error_Interrupt;
        if (word == wire::kWordAdfEmpty) {
            DebugPrintA("ScanStatus_Error_FeedNoDoc");
            // The flag is only cleared here, never set, so a caller that wants a fresh answer must
            // set it before the query.
            m_bPaperPresent = 0;
        }
        // The device counts sources from 1 and the member from 0; a byte of 0 gives -1.
        m_nSource = int32_t(reply[wire::kHeaderSize]) - 1;
        return code;
    case Msg_GetJobSetting_N:
        // The block is stored whatever the code is, so its content counts only when this call
        // returns ScanStatus_OK.
        if (got < expected && !readRest("")) return ScanStatus_Error_Interrupt;
        // Some devices answer the job-setting query with "Jam" while the block itself is sound.
        std::memcpy(m_ScanParameterFromFW.bytes.data(), reply + wire::kHeaderSize, wire::kJobSettingSize);
        return code == ScanStatus_Error_Jam ? ScanStatus_OK : code;
    case Msg_RequestImage_N:
    case Msg_Status_N: {
        // Only Msg_RequestImage_N gets here with a bare header, as the status case has returned
        // already. An OK word means the image header follows in its own transfer.
        if (got == wire::kHeaderSize) {
            // A stop request makes the device answer with a bare header, whatever its word.
            if (m_Cancel_N) return ScanStatus_OK;
            if (code != ScanStatus_OK) return code;
        }
        if (got < expected && !readRest("4444")) return ScanStatus_Error_Interrupt;
        // After a stop request an unreadable header is reported as a rejected stop, which
        // ReplyToStatus_N turns into an abort; the plain magic error would leave the status
        // unchanged.
        if (code == ScanStatus_Error_Magic) return m_Cancel_N ? ScanStatus_Error_StopRejected : code;
        if (code == ScanStatus_ManualDuplex_Start) return code;
        if (word == wire::kWordAbort) {
            // Clearing the header and size keeps the previous page's values from being used for an
            // aborted one.
            m_ImageDataHeader = {};
            m_nImageSize_N = 0;
            m_bAbortScan = 1;
            m_nRootCause = CauseToStatus_N(ps::le32(reply + wire::kHeaderSize));
            return code;
        }
        m_ImageDataHeader = ImageDataHeader_N::decode(reply + wire::kHeaderSize);
        uint32_t length = ps::le32(reply + wire::kHeaderLength);
        // The wire length counts the image header too. A length of kImageHeaderSize + 5,000 gives
        // 5,000 image bytes, and one below the header size gives 0 instead of wrapping round.
        m_nImageSize_N = length < wire::kImageHeaderSize ? 0 : length - static_cast<uint32_t>(wire::kImageHeaderSize);
        return code;
    }
    default:  // Msg_UnLockScanResource_N, Msg_ScanEnd_N
        if (word == wire::kWordAbort) {
            // An abort recorded earlier makes this reply the expected end of the job, not a new
            // error.
            if (m_bAbortScan) return ScanStatus_OK;
            uint8_t payload[wire::kAbortPayloadSize];
            uint32_t more = 0;
            // Only the header was requested for these messages, so the cause is still in the
            // stream and has to be read separately.
            if (Read_N(payload, sizeof payload, &more) != ScanStatus_OK || more != sizeof payload) {
                DebugPrintA("Read Error: ScanStatus_Error_Interrupt 555");
                return ScanStatus_Error_Interrupt;
            }
            m_ImageDataHeader = {};
            m_nImageSize_N = 0;
            m_nRootCause = CauseToStatus_N(ps::le32(payload));
            ReplyToStatus_N(ScanStatus_Error_Abortscanjob);
            return ScanStatus_Error_Abortscanjob;
        }
        if (code == ScanStatus_OK) return code;
        DebugPrintA("Read Error: ScanStatus_Error_Interrupt  111");
        // Other failure words lose their detail here: "Busy!" on an unlock comes back as an
        // interrupt, or as an abort if one was recorded.
        return m_bAbortScan ? ScanStatus_Error_Abortscanjob : ScanStatus_Error_Interrupt;
    }
}

// Blocks the calling thread, sending the lock request afresh on each attempt. A failed send ends
// it at once, without a retry.
int32_t CTScanner_N::LockScanResource_N()
{
    const ULONGLONG deadline = GetTickCount64() + kLockLimitMs;
    for (;;) {
        if (SendMsg_N(Msg_LockScanResource_N, 0, nullptr) != ScanStatus_OK) return ScanStatus_Error_Send;
        int32_t code = GetRespond_N(Msg_LockScanResource_N);
        // Only silence is retried: any answer, "Busy!" included, ends the attempt.
        if (code != ScanStatus_Error_Interrupt || GetTickCount64() >= deadline) return code;
        DebugPrintA("wait for device!");
        Sleep(kLockRetryMs);
    }
}

// Turns an error code into the public status and stops the state machine. A later error replaces
// an earlier one, and a device that is warming up or busy stops it as well.
void CTScanner_N::ReplyToStatus_N(int32_t code)
{
    uint32_t status = 0;
    switch (code) {
    case ScanStatus_Error_Unconnected: status = ScanLink_STATUS_UNCONNECT; break;
    // A device error over USB leaves the connection in place, so it is an invalid state; on other
    // connections it is reported as a lost device.
    case ScanStatus_Error_Device: status = m_bUSB ? ScanLink_STATUS_INVALID_STATE : ScanLink_STATUS_UNCONNECT; break;
    case ScanStatus_Error_Busy: status = ScanLink_STATUS_DEVICE_BUSY; break;
    case ScanStatus_Error_FeedNoDoc: status = ScanLink_STATUS_NO_DOCS; break;
    case ScanStatus_Error_Jam: status = ScanLink_STATUS_JAMMED; break;
    case ScanStatus_Error_CoverOpen: status = ScanLink_STATUS_COVER_OPEN; break;
    case ScanStatus_Error_StopRejected:
    case ScanStatus_Error_Abortscanjob: status = ScanLink_ERROR_ABORT; break;
    case ScanStatus_Error_Send: status = ScanLink_STATUS_INVALID_STATE; break;
    // A failing, unsupported or uncalibrated device fails the job rather than letting it end as a
    // success; a multi-feed is the feeder taking more than one sheet.
    case ScanStatus_Error_Fail:
    case ScanStatus_Error_NotSupported:
    case ScanStatus_Error_NeedCalibration: status = ScanLink_STATUS_IO_ERROR; break;
    case ScanStatus_Error_MultiFeed: status = ScanLink_STATUS_MISFEED; break;
    case ScanStatus_Error_InvalidParameter: status = ScanLink_STATUS_INVALID_PARAMETER; break;
    case ScanStatus_Error_MissPick: status = ScanLink_STATUS_MISFEED; break;
    case ScanStatus_Error_Timeout: status = ScanLink_STATUS_UNCONNECT; break;
    case ScanStatus_WarmingUp: status = ScanLink_STATUS_DEVICE_BUSY; break;
    case ScanStatus_Error_Jpeg: status = ScanLink_STATUS_IMAGE_ERROR; break;
    case ScanStatus_Error_EndInWait: status = ScanLink_ERROR_ABORT; break;
    case ScanStatus_Error_Interrupt: status = ScanLink_STATUS_INVALID_STATE; break;
    default: return;  // success and the progress codes leave the status as it is
    }
    // Reached only for the codes listed above, so status is never still the initial zero by
    // omission.
    m_nLastError = status;
    m_state = State_Stop;
}

// Translates the cause number in an abort payload. Callers keep the result in m_nRootCause, apart
// from m_nLastError: cause 3 on ending a scan leaves a jam as the root cause while the last error
// is ScanLink_ERROR_ABORT.
uint32_t CTScanner_N::CauseToStatus_N(uint32_t cause)
{
    switch (cause) {
    case 1: return ScanLink_STATUS_NO_DOCS;
    case 2: return ScanLink_STATUS_MISFEED;
    case 3: return ScanLink_STATUS_JAMMED;
    case 4: return ScanLink_STATUS_COVER_OPEN;
    case 5: return ScanLink_STATUS_ABORT_CAUSE5;
    case 8: return ScanLink_STATUS_DEVICE_BUSY;
    case 9:
    case 10: return ScanLink_STATUS_DEVICELOCKED;
    default: return ScanLink_ERROR_ABORT;  // 6, 7 and any other
    }
}
