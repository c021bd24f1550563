// Loading prnlink, binding its functions, and the static-record fetches.
#include "statusmonitor/prnlink_calls.h"

#include <string>

#include "base/text.h"
#include "module/library.h"
#include "statusmonitor/addresses.h"
#include "statusmonitor/sm_trace.h"

// Wraps the prnlink library: loads it, turns addresses into the byte strings it takes and fetches
// a printer's static record over USB or the network. The functions return no result, so a failed
// load, binding or call leaves the caller with the record it passed in and, at most, a trace line.
HMODULE LoadPrnlink() { return LoadLibraryW(prnlink::kLibraryName); }

std::string AnsiText(std::u16string_view text, size_t maxBytes)
{
    std::string ansi = ps::to_utf8(text);
    if (ansi.size() < maxBytes) return ansi;
    // One byte is kept for the terminator: with a limit of 64, a 70-byte text is cut to 63 bytes,
    // or fewer when byte 63 continues a character, which is then dropped whole.
    size_t cut = maxBytes - 1;
    while (cut > 0 && (static_cast<unsigned char>(ansi[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return ansi.substr(0, cut);
}

// An IP address passes through unchanged, other text is resolved as a host name, and a failed
// lookup gives an empty string.
std::string NetworkTarget(std::u16string_view address)
{
    std::string ansi = AnsiText(address.substr(0, 63), 64);
    if (IsIPAddress(ansi.c_str())) return ansi;
    char resolved[64] = {};
    if (MultiLanCom::GetHostIP(ansi.c_str(), resolved)) return resolved;
    SMTrace(6, "GetHostIP failed: %s\n", ansi.c_str());
    return {};
}

namespace MultiLanCom {

void GetUSBStaticStatus(HMODULE library, PrinterStaticStatus& record, LPCWSTR portName)
{
    if (!library) {
        SMTrace(6, "GetUSBStaticStatus-----prnlink.dll load failed");
        return;
    }
    std::string port = AnsiText(ps::wview(portName), 64);
    auto call = BindPrnlink<prnlink::UsbStatic>(library, prnlink::kUsbStatic);
    if (!call) {
        SMTrace(6, "tl_usb_get_static_data failed");
        return;
    }
    int result = call(port.c_str(), 0, 30000, &record, sizeof record, nullptr);
    SMTrace(6, "tl_usb_get_static_data : %d", result);
}

void GetNetStaticStatus(HMODULE library, PrinterStaticStatus& record, LPCWSTR address)
{
    std::string target = NetworkTarget(ps::wview(address));
    if (!library) {
        SMTrace(6, "GetNetStaticStatus-----prnlink.dll load failed");
        return;
    }
    auto call = BindPrnlink<prnlink::NetStatic>(library, prnlink::kNetStatic);
    if (!call) return;
    if (int result = call(target.c_str(), 8000, &record, sizeof record, nullptr))
        SMTrace(6, "tl_socket_get_static_data_with_authentication error: %d\n", result);
}

}  // namespace MultiLanCom
