// Still-image USB devices ("\\.\UsbscanN"): the device-control requests scanners are driven with, the
// description a fake device plugs in with, and the framing of USB transfers over a device endpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/types.h"
#include "fs/files.h"

// Device-control codes. The descriptor, event-wait and cancel requests' values are the ones scanner
// software sends; the other three are this system's own.
inline constexpr DWORD IOCTL_GET_DEVICE_DESCRIPTOR = 0x80002018;
// Output: the bytes of the device's next transfer on its interrupt-in pipe (at most the buffer; the
// rest of that transfer is dropped). On a handle opened with FILE_FLAG_OVERLAPPED the request answers
// FALSE with ERROR_IO_PENDING and completes through the OVERLAPPED (GetOverlappedResult, its event);
// a transfer that came while no wait was pending is held for the next one. An unplugged device
// completes the wait with ERROR_GEN_FAILURE.
inline constexpr DWORD IOCTL_WAIT_ON_DEVICE_EVENT = 0x80002008;
// Input: a PIPE_TYPE (32 bits). EVENT_PIPE completes the handle's pending event wait with
// ERROR_OPERATION_ABORTED before the request returns; the other pipes never have anything pending.
inline constexpr DWORD IOCTL_CANCEL_IO = 0x80002004;
inline constexpr DWORD IOCTL_RESET_PIPE = 0x8000201C;
inline constexpr DWORD IOCTL_GET_PIPE_CONFIGURATION = 0x80002028;
inline constexpr DWORD IOCTL_SET_TIMEOUT = 0x8000202C;

// The device's identity: vendor id, product id, bcdDevice and language id, 16 bits each.
struct DEVICE_DESCRIPTOR {
    WORD usVendorId;
    WORD usProductId;
    WORD usBcdDevice;
    WORD usLanguageId;
};
static_assert(sizeof(DEVICE_DESCRIPTOR) == 8);

// USB pipe (endpoint) types, as the USB standard numbers them.
enum RAW_PIPE_TYPE : ULONG { USBSCAN_PIPE_CONTROL = 0, USBSCAN_PIPE_ISOCHRONOUS = 1, USBSCAN_PIPE_BULK = 2, USBSCAN_PIPE_INTERRUPT = 3 };

struct USBSCAN_PIPE_INFORMATION {
    USHORT MaximumPacketSize;
    UCHAR EndpointAddress;  // bit 7 set: device to host
    UCHAR Interval;
    RAW_PIPE_TYPE PipeType;
};
static_assert(sizeof(USBSCAN_PIPE_INFORMATION) == 8);

inline constexpr ULONG MAX_NUM_PIPES = 8;
struct USBSCAN_PIPE_CONFIGURATION {
    ULONG NumberOfPipes;
    USBSCAN_PIPE_INFORMATION PipeInfo[MAX_NUM_PIPES];
};
static_assert(sizeof(USBSCAN_PIPE_CONFIGURATION) == 68);

// Seconds; applies to the handle the request is sent on.
struct USBSCAN_TIMEOUT {
    ULONG TimeoutRead;
    ULONG TimeoutWrite;
    ULONG TimeoutEvent;
};
static_assert(sizeof(USBSCAN_TIMEOUT) == 12);

// The pipes IOCTL_RESET_PIPE acts on (a 32-bit value as its input).
enum PIPE_TYPE : ULONG { EVENT_PIPE = 0, READ_DATA_PIPE = 1, WRITE_DATA_PIPE = 2, ALL_PIPE = 3 };

extern "C" {
// Usbscan handles answer the six requests above; printer device files pass every request to the
// device's control socket (device/usbprint.h); any other code or handle fails with ERROR_INVALID_FUNCTION.
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED overlapped);
}

namespace ps::device::usbscan {

inline constexpr unsigned kPortCount = 127;  // "\\.\Usbscan0" to "\\.\Usbscan126"

// The interface class fake scanners register under (this system's own).
inline constexpr GUID kInterfaceClass = {0x5F1D6A30, 0x7C2B, 0x4E8A, {0x9B, 0x11, 0x3D, 0x52, 0x6E, 0x70, 0x41, 0x0C}};

// "\\.\UsbscanN" (any case) gives N; "\\.\UsbscanN\P" also gives pipe index P. nullopt for other names.
struct Name {
    unsigned port = 0;
    std::optional<unsigned> pipe;
};
std::optional<Name> parseName(std::u16string_view name);
std::u16string devicePath(unsigned port);

struct Description {
    WORD vendorId = 0;
    WORD productId = 0;
    WORD bcdDevice = 0x0100;
    std::vector<USBSCAN_PIPE_INFORMATION> pipes;
};

// "0x81,0x01,0x83i": endpoint addresses, bulk unless followed by "i" (interrupt). nullopt when malformed
// or longer than MAX_NUM_PIPES.
std::optional<std::vector<USBSCAN_PIPE_INFORMATION>> parsePipes(std::string_view list);

// Plugging in: the interface joins the device table with its description as values of its key (the
// caller then serves devicePath's endpoint); unplugging removes it. false with the last error.
bool plug(unsigned port, const Description& description);
bool unplug(unsigned port);
// The description of a plugged-in port, read back from the device table.
std::optional<Description> describe(unsigned port);

// Endpoint framing: every message is a tag byte and a 32-bit little-endian length, then the bytes.
// An endpoint address as tag is one USB transfer on that pipe (host to device for OUT endpoints,
// device to host for IN endpoints); the two control tags carry requests the device is told about and
// the failures a fake injects.
inline constexpr BYTE kTagControl = 0x00;  // host to device: code (32 bits) and its argument words
inline constexpr BYTE kTagFail = 0xFF;     // device to host: the host's next transfer fails with this error
inline constexpr BYTE kTagAck = 0xFE;      // device to host: a host transfer was taken (0) or failed (error)
inline constexpr size_t kFrameHeaderSize = 5;

struct Frame {
    BYTE tag = 0;
    std::vector<BYTE> bytes;
};
std::vector<BYTE> encodeFrame(BYTE tag, const void* bytes, size_t size);
// Reads one whole frame from a blocking socket; nullopt when the peer closed or the socket failed.
std::optional<Frame> readFrame(int fd);
// Sends one whole frame; false when the peer is gone.
bool writeFrame(int fd, BYTE tag, const void* bytes, size_t size);
// The device's answer to one host transfer: 0 taken, else the system error the host's write fails with.
// A host write completes only once the device has answered it, as a USB transfer does.
bool writeAck(int fd, DWORD error);

// Control requests the host tells the device about, with their 32-bit argument words.
inline constexpr DWORD kControlResetPipe = 1;  // pipe type
inline constexpr DWORD kControlSetTimeout = 2; // read, write, event seconds

}  // namespace ps::device::usbscan
