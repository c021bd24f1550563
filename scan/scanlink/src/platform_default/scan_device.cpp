// The command exchange of the device layer: blocks, replies and their status columns, the lock with
// its retry, the settings and the feeder query.
#include "scan_device.h"

#include <cstring>

#include "clock/time.h"
#include "debug_print.h"
#include "platform_choice.h"
#include "settings.h"
#include "switches.h"

// Runs the request and reply exchange of the device protocol on top of the transport's Read and
// Write. A command goes out as one block; the reply is checked for magic, then for the echoed
// command, then for its status, which becomes a device code in m_LastError. Lock, the settings
// calls and the feeder query are built on these exchanges. The process-wide switches defined here
// are shared with the job code, and g_bCancelScan makes the receiver ignore further stream events.
bool g_bLumoA3Mode = false;
bool g_bAmbitMode = false;
bool g_bAutoDuplex = false;
bool g_bAmbitAutoDuplex = false;
std::atomic<bool> g_bCancelScan{false};
bool g_bSaveImages = false;

namespace mvScanApi {

// Status 10 has its own code here, and Lock does not retry it: only kBusy is worth waiting for.
uint32_t ordinaryReplyError(uint32_t status)
{
    switch (status) {
    case 0: return kOk;
    case 2: return kBusy;
    case 6:
    case 7: return kCondition12;
    case 8: return kCondition13;
    case 9: return kCondition21;
    case 10: return kLockedElsewhere;
    default: return kRefused;
    }
}

// Differs from the ordinary mapping in statuses 6 and 10, which count as plain refusals here.
uint32_t feederReplyError(uint32_t status)
{
    switch (status) {
    case 0: return kOk;
    case 2: return kBusy;
    case 7: return kCondition12;
    case 8: return kCondition13;
    case 9: return kCondition21;
    default: return kRefused;  // 6, 10 and the rest
    }
}

uint32_t abortReasonError(uint32_t reason)
{
    static const uint32_t codes[10] = {kCancelled, kRefused, kBusy, kCondition20, kNoHandle, kNoDocuments,
                                       kCondition12, kCondition12, kCondition13, kCondition21};
    // Entry 0 is never read, as the range check sends 0 and values above 9 to kCancelled. Reason
    // 5, for example, gives kNoDocuments.
    return reason >= 1 && reason <= 9 ? codes[reason] : kCancelled;
}

int CScanReceiver::HandleStartJob(ScanJobContext* ctx, const asp::ScanSettings& settings)
{
    if (!g_bCancelScan) ctx->settings = settings;
    return 0;
}

int CScanReceiver::HandleDataHeader(ScanJobContext* ctx, const asp::ScanDataHeader& header)
{
    if (g_bCancelScan) return 0;
    ctx->lastHeader = header;
    // Row and type are also kept as atomics, because the progress queries read them from other
    // threads while lastHeader is being overwritten.
    ctx->rowNumber = header.RowNumber;
    ctx->dataType = header.DataType;
    return 0;
}

int CScanReceiver::HandleNewPage(ScanJobContext* ctx)
{
    // Sends the request without waiting for a reply block, so the job stream being parsed is not
    // disturbed by a read here.
    if (!g_bCancelScan && ctx->device) ctx->device->NewScanPage();
    return 0;
}

ScanDevice::ScanDevice()
{
    // "Save Images" under the key [TWAIN] "Registry" names: the raw page dump, for this process.
    g_bSaveImages = scanlink::registrySaveImages(scanlink::Config::find());
    DebugPrintA(g_bSaveImages ? "ScanDevice: saving images from FW" : "ScanDevice: NOT saving images from FW");
}

ScanDevice::~ScanDevice() = default;

bool ScanDevice::ReadExact(void* buffer, uint32_t length, DWORD timeoutMs)
{
    uint32_t count = 0;
    // The count is compared because a transport may return true after a time-out with only part of
    // the data.
    return Read(buffer, length, &count, timeoutMs) && count == length;
}

bool ScanDevice::WriteExact(const void* buffer, uint32_t length, DWORD timeoutMs)
{
    uint32_t count = 0;
    return Write(buffer, length, &count, timeoutMs) && count == length;
}

bool ScanDevice::CommandNoResponse(uint32_t code, uint32_t param1, uint32_t param2)
{
    if (!IsOpen()) {
        m_LastError = kNotConnected;
        return false;
    }
    auto block = asp::hostBlock(code, param1, param2);
    if (!WriteExact(block.data(), block.size(), kWriteTimeout)) {
        // Keeps a code the transport has already stored, such as kNotConnected.
        recordIfNone(kWriteFailed);
        return false;
    }
    return true;
}

bool ScanDevice::CommandResponse(uint32_t code, uint32_t param1, uint32_t param2)
{
    if (!CommandNoResponse(code, param1, param2)) return false;
    uint8_t bytes[asp::kBlockSize];
    if (!ReadExact(bytes, sizeof bytes, kReplyTimeout)) {
        recordIfNone(kReadFailed);
        return false;
    }
    auto reply = asp::decodeBlock(bytes);
    if (reply.magic != asp::kMagic) {
        m_LastError = kBadMagic;
        return false;
    }
    if (reply.command != code) {
        // A lock request answered with the cancel command: another job holds the device.
        m_LastError = code == asp::e_LockScanner && reply.command == asp::e_CancelScanJob ? kBusy : kProtocol;
        return false;
    }
    // Set on each well-formed reply, so a success also clears an older code.
    m_LastError = ordinaryReplyError(reply.status);
    return m_LastError == kOk;
}

bool ScanDevice::ASPCommandResponseParam(uint32_t code, asp::AspCommandBlock* reply, uint32_t replyLength,
                                         uint32_t param1, uint32_t param2)
{
    if (!CommandNoResponse(code, param1, param2)) return false;
    uint8_t bytes[asp::kBlockSize];
    if (!ReadExact(bytes, sizeof bytes, kReplyTimeout)) {
        recordIfNone(kReadFailed);
        return false;
    }
    auto decoded = asp::decodeBlock(bytes);
    // Copied before the checks, so the caller can inspect a reply that is then reported as a
    // failure; GetADFPaperStatus depends on this. If the write or read fails, the caller's block
    // is not filled.
    if (reply) std::memcpy(reply, &decoded, std::min<uint32_t>(replyLength, asp::kBlockSize));
    if (decoded.magic != asp::kMagic) {
        m_LastError = kBadMagic;
        return false;
    }
    if (decoded.command != code) {
        m_LastError = kProtocol;
        return false;
    }
    m_LastError = feederReplyError(decoded.status);
    return m_LastError == kOk;
}

bool ScanDevice::CommandDataResponse(uint32_t code, const uint8_t* payload, uint32_t payloadLength, uint32_t param1,
                                     uint32_t param2, uint32_t* replyLength)
{
    if (!IsOpen()) {
        m_LastError = kNotConnected;
        return false;
    }
    // Block and payload in one write: a device reads the block's length word and takes the rest with it.
    std::vector<uint8_t> message(asp::kBlockSize + payloadLength);
    // The header carries the payload length, so the device knows how many bytes follow the block.
    auto block = asp::hostBlock(code, param1, param2, payloadLength);
    std::memcpy(message.data(), block.data(), block.size());
    if (payloadLength) std::memcpy(message.data() + asp::kBlockSize, payload, payloadLength);
    if (!WriteExact(message.data(), static_cast<uint32_t>(message.size()), kWriteTimeout)) {
        recordIfNone(kWriteFailed);
        return false;
    }
    uint8_t bytes[asp::kBlockSize];
    if (!ReadExact(bytes, sizeof bytes, kReplyTimeout)) {
        recordIfNone(kReadFailed);
        return false;
    }
    auto reply = asp::decodeBlock(bytes);
    if (reply.magic != asp::kMagic) m_LastError = kBadMagic;
    else if (reply.command != code) m_LastError = kProtocol;
    else if (reply.status != 0) m_LastError = kRefused;
    else {
        if (replyLength) *replyLength = reply.length;
        return true;
    }
    return false;
}

bool ScanDevice::Lock(uint32_t seconds)
{
    // Cleared so that an old code neither hides a new transport failure from recordIfNone nor
    // passes for a busy reply.
    m_LastError = kOk;
    const ULONGLONG deadline = GetTickCount64() + uint64_t(seconds) * 1000;
    for (;;) {
        if (CommandResponse(asp::e_LockScanner, seconds, 0)) return true;
        // Checked after the attempt, so even seconds = 0 asks once. A failure other than kBusy
        // ends the wait at once.
        if (m_LastError != kBusy || GetTickCount64() >= deadline) return false;
        Sleep(1000);
    }
}

bool ScanDevice::GetScanJobSettings(asp::ScanSettings& settings)
{
    if (!CommandResponse(asp::e_GetScanJobSettings)) return false;
    // The settings record follows the reply block on the stream and must be read in full, or the
    // next reply would start in the middle of it. The caller's settings change only on success.
    uint8_t bytes[asp::kSettingsSize];
    if (!ReadExact(bytes, sizeof bytes, kReplyTimeout)) {
        recordIfNone(kReadFailed);
        return false;
    }
    settings = asp::decodeSettings(bytes);
    return true;
}

// Takes the settings by value, so the substituted resolution goes to the device without changing
// the caller's copy.
bool ScanDevice::SetScanJobSettings(asp::ScanSettings settings)
{
    g_bAutoDuplex = (settings.SourceFlags & asp::kSourceTwoSided) != 0;
    g_bAmbitAutoDuplex = false;
    // Compared with the whole mask, since one shared bit would not be enough. This mode replaces
    // the ordinary duplex switch, which the test above may have set.
    if ((settings.SourceFlags & asp::kSourceAmbitDuplex) == asp::kSourceAmbitDuplex) {
        g_bAutoDuplex = false;
        g_bAmbitAutoDuplex = true;
    }
    m_nPageSwap = 0;
    if (g_bLumoA3Mode && settings.SourceFlags == asp::kSourceLumoSwap) {
        g_bAutoDuplex = false;
        g_bAmbitAutoDuplex = false;
        m_nPageSwap = 1;
    }
    if (!g_bLumoA3Mode && !g_bAmbitMode) {
        // The device scans 100, 200 and 400 dpi at 150, 300 and 600; the parser reduces every block.
        m_bResample = 0;
        m_nRequestedResolution = static_cast<int32_t>(settings.Resolution);
        // A request for 200 is sent as 300 with m_bResample set; a request for 300 matches no
        // case, goes out unchanged and leaves m_bResample at 0.
        uint32_t substitute = settings.Resolution == 100 ? 150 : settings.Resolution == 200 ? 300
                            : settings.Resolution == 400 ? 600 : 0;
        if (substitute) {
            settings.Resolution = substitute;
            m_bResample = 1;
            m_nDeviceResolution = static_cast<int32_t>(substitute);
        }
    }
    uint8_t bytes[asp::kSettingsSize];
    asp::encode(settings, bytes);
    return CommandDataResponse(asp::e_SetScanJobSettings, bytes, sizeof bytes);
}

bool ScanDevice::GetADFPaperStatus(uint32_t* state)
{
    *state = 0;
    asp::AspCommandBlock reply;
    bool ok = ASPCommandResponseParam(asp::e_GetADFPaperStatus, &reply, sizeof reply);
    // Looks at the reply even when the exchange returned false, since a non-zero status is
    // reported that way. The transport codes are excluded because no reply was received then.
    if (reply.magic == asp::kMagic && reply.command == asp::e_GetADFPaperStatus && reply.status != 0 &&
        m_LastError != kReadFailed && m_LastError != kWriteFailed && m_LastError != kNotConnected) {
        // A non-zero status on the feeder query is a state of its own, not a failure.
        *state = 1;
        m_LastError = kOk;
        return true;
    }
    if (!ok) return false;
    *state = reply.param1 != 0 ? 2 : 3;
    return true;
}

}  // namespace mvScanApi
