// The system-on-chip probe over the printer's command channel, and the hardware-id rule.
#include "setup/soc_probe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/endian.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "driverui/acl_records.h"
#include "setup/cfg_paths.h"
#include "setup/setup_cfg.h"
#include "setup/usb_exchange.h"

namespace ps::setup {

// Asks a USB printer over its command channel which kind of system-on-chip it has, and separately
// matches a hardware id against the package's records. The probe writes one query, then reads
// replies until its own answer comes, the printer falls silent or the reply limit is reached.
// Payloads of known unrelated replies are drained on the way so that the next read starts at a
// reply header. The verdict is left in this shared flag, while the hardware-id rule returns its
// answer and does not touch the flag.
std::atomic<int> g_bNewSocPrinter{0};

namespace {

using driverui::acl::AclResponse;

constexpr size_t kSearchTextChars = 130;
constexpr DWORD kAddressPayload = 240;
constexpr DWORD kSocPayload = 10;
// The reply bytes 00 01 read as little-endian give 0x0100, so the comparison must use le16 as
// well.
constexpr WORD kSocAnswered = 0x0100;  // the status word as the printer stores it, little-endian

std::u16string lower(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out) c = lowerCase(c);
    return out;
}

// The pause, then the next 16-byte reply, cleared first so a read that brings nothing leaves command 0.
AclResponse nextReply(HANDLE device)
{
    Sleep(200);
    AclResponse reply;
    AsyncReadFile(device, reply.bytes.data(), AclResponse::kSize);
    return reply;
}

}  // namespace

// Leaves the flag as it was when the port name does not start with "USB" or the device cannot be
// opened. Once the device is open, a missing answer sets it to 0, an answer whose first payload
// word is 1 sets it to 1, and another payload value keeps the earlier value.
void sendAclCommandToJudgeSoc(std::u16string_view portName)
{
    OutputDebugStringA("sendAclCommandToJudgeSoc-------------->");
    std::string line = "****lpPortName:" + to_utf8(portName) + "\n";
    OutputDebugStringA(line.c_str());
    auto request = buildAclRequest(Command::SocQuery);
    if (portName.substr(0, 3) != u"USB") {
        OutputDebugStringA("<--------------sendAclCommandToJudgeSoc");
        return;
    }
    HANDLE device = openPrinterDevice(portName);
    if (device == INVALID_HANDLE_VALUE) {
        OutputDebugStringA("hDevice is NULL");
        OutputDebugStringA("<--------------sendAclCommandToJudgeSoc");
        return;
    }
    AsyncWriteFile(device, request.data(), static_cast<DWORD>(request.size()));
    ChannelRead read = [device](BYTE* buffer, DWORD size) { AsyncReadFile(device, buffer, size); };
    AclResponse reply = nextReply(device);
    // The count includes the reply already read above, so at most kMaxReplies headers are taken
    // from the channel.
    for (int replies = 1;; ++replies) {
        char text[128];
        // The words as the printer stores them, little-endian.
        std::snprintf(text, sizeof text, "****aclResponseData->cmdID =%x;aclResponseData->cmdData =%x\n",
                      ps::le16(&reply.bytes[AclResponse::kCmdId]), ps::le16(&reply.bytes[AclResponse::kCmdData]));
        OutputDebugStringA(text);
        if (reply.echoes(Command::SocQuery) || replies >= kMaxReplies) break;
        // A silent printer: nothing more will come.
        if (reply.cmdID() == 0) break;
        OutputDebugStringA("*****aclResponseData->cmdID != SWAPUINT16(0xFFEE)\n");
        // The payload of a reply meant for another query must be consumed here, or its first 16
        // bytes would be taken for the next header.
        if (reply.echoes(Command::AddressQuery)) {
            drainChannel(read, kAddressPayload);
        } else if (reply.echoes(Command::QueryNamed)) {
            std::snprintf(text, sizeof text, "****needReadBytes：%d\n", reply.payloadLength());
            OutputDebugStringA(text);
            drainChannel(read, reply.payloadLength());
        }
        reply = nextReply(device);
    }
    if (reply.echoes(Command::SocQuery) && ps::le16(&reply.bytes[AclResponse::kCmdData]) == kSocAnswered) {
        // Zeroed first, so a read that brings nothing gives the word 0 and not a false match with
        // 1.
        BYTE payload[kSocPayload] = {};
        AsyncReadFile(device, payload, kSocPayload);
        if (ps::le16(payload) == 1) {
            g_bNewSocPrinter = 1;
            OutputDebugStringA("sendAclCommandToJudgeSoc: new SoC printer, g_bNewSocPrinter = 1");
        } else {
            OutputDebugStringA("sendAclCommandToJudgeSoc: older SoC printer, g_bNewSocPrinter unchanged");
        }
    } else {
        g_bNewSocPrinter = 0;
        OutputDebugStringA("sendAclCommandToJudgeSoc: no SoC answer, g_bNewSocPrinter = 0");
    }
    CloseHandle(device);
    OutputDebugStringA("<--------------sendAclCommandToJudgeSoc");
}

// True when the id contains the text of a listed record, ignoring case. For example, a record text
// "VID_12AB" matches the id "USB\vid_12ab&pid_0001". Records whose attribute has no hyphen are
// passed over, and the first match ends the search.
bool JudgeSocByHardId(std::u16string_view hardwareId)
{
    std::vector<CfgRecord> list;
    CfgGetList(cfg::kUsbInfo, u"ID", list);
    std::u16string id = lower(hardwareId);
    for (const auto& record : list) {
        if (std::u16string_view(record.attribute).find(u'-') == std::u16string_view::npos) continue;
        std::u16string text = lower(std::u16string_view(record.text).substr(0, kSearchTextChars));
        // An empty text would be found in any id, so it has to be excluded before the search.
        if (!text.empty() && id.find(text) != std::u16string::npos) {
            OutputDebugStringW((u"JudgeSocByHardId TRUE: " + std::u16string(record.text)).c_str());
            return true;
        }
    }
    OutputDebugStringA("JudgeSocByHardId FALSE");
    return false;
}

}  // namespace ps::setup
