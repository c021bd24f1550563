// USB printer devices: the device-control requests of the USB print class, and how they travel to a
// fake printer (a second stream socket beside the data endpoint, as the control pipe is beside the
// bulk pipes).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "base/types.h"

// The protocol requests setup sends an IPP-over-USB printer: the current protocol as a 32-bit value
// out, a 32-bit value in, and a request to present the device's child function, without buffers.
inline constexpr DWORD IOCTL_USBPRINT_GET_PROTOCOL = 0x220044;
inline constexpr DWORD IOCTL_USBPRINT_SET_PROTOCOL = 0x220048;
inline constexpr DWORD IOCTL_USBPRINT_ADD_CHILD_DEVICE = 0x22005C;

// Protocol values of the USB print class: 2 bidirectional, 4 IPP over USB.
inline constexpr DWORD USB_PRINTER_PROTOCOL_BIDIRECTIONAL = 2;
inline constexpr DWORD USB_PRINTER_PROTOCOL_IPP = 4;

namespace ps::device::usbprint {

// The control endpoint beside a data endpoint ("<endpoint>.ctl"). One request per connection:
//   host to device: code, input length, input bytes, output room (32-bit little-endian words);
//   device to host: status (a system error, 0 done), output length, output bytes.
std::filesystem::path controlEndpointOf(const std::filesystem::path& endpoint);

struct ControlRequest {
    DWORD code = 0;
    std::vector<BYTE> input;
    DWORD outputRoom = 0;
};
struct ControlReply {
    DWORD status = 0;
    std::vector<BYTE> output;
};

std::vector<BYTE> encodeRequest(const ControlRequest& request);
std::vector<BYTE> encodeReply(const ControlReply& reply);
// Read one whole message from a blocking socket; nullopt when the peer closed early or a length is
// beyond the cap (requests and replies of this class are a few bytes).
inline constexpr DWORD kMaxControlBytes = 4096;
std::optional<ControlRequest> readRequest(int fd);
std::optional<ControlReply> readReply(int fd);

}  // namespace ps::device::usbprint
