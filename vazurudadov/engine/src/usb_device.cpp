// The printer's device: finding and opening it, the transfers, and the two queries over it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/printer_device_name.h"
#include "device/overlapped.h"
#include "fs/files.h"
#include "setup/usb_exchange.h"
#include "spool/winspool.h"
#include "sync/event.h"
#include "sync/wait.h"

namespace ps::setup {

namespace {

// Finds the USB device behind a printer port, opens it and exchanges requests and replies with it.
// GetPrinterIP and GetPrinterHostName take the same path: openPrinterDevice, one request through
// AsyncWriteFile, then a reply loop that reads through AsyncReadFile. Both transfers end in one
// shared routine that returns no status, so the queries report only whether the device could be
// opened. IsPrinterAvailable does not touch the device and asks the spooler instead.
constexpr DWORD kAttempts = 5;
constexpr DWORD kWaitMs = 5'000;
constexpr size_t kIppPathChars = 520;

// Lowers both texts character by character, since device paths come in differing case.
bool containsNoCase(std::u16string_view text, std::u16string_view part)
{
    std::u16string lower(text), needle(part);
    for (auto& c : lower) c = lowerCase(c);
    for (auto& c : needle) c = lowerCase(c);
    return lower.find(needle) != std::u16string::npos;
}

// A handle closed at the end of its scope.
struct Handle {
    HANDLE h;
    ~Handle()
    {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so both are left alone.
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// One overlapped transfer with its own manual-reset event: at most 5 attempts while fewer bytes than
// asked have moved, each pending attempt waited for at most 5,000 ms and cancelled and finished when
// the time runs out, so the transfer never outlives its record and event.
template <class Transfer>
void transfer(HANDLE device, DWORD size, bool write, Transfer call)
{
    const char* name = write ? "AsyncWriteFile" : "AsyncReadFile";
    const char* verb = write ? "WriteFile" : "ReadFile";
    char line[128];
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        if (write) std::snprintf(line, sizeof line, "[%s]CreateEvent Fail: GetLastError = %u\r", name, GetLastError());
        else std::snprintf(line, sizeof line, "CreateEvent Fail: GetLastError = %u\r", GetLastError());
        OutputDebugStringA(line);
        return;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD counted = 0;
    // Decides what an error means. Before the first byte has moved, an error or timeout ends the
    // transfer; after that it only uses up one of the attempts.
    bool anyDone = false;
    for (DWORD attempt = 0; attempt < kAttempts && counted < size; ++attempt) {
        DWORD moved = 0;
        const char* how = "completed synchronously";
        // Asks for the rest only: of 1,000 bytes with 600 already moved, the next call starts at
        // offset 600 and asks for 400.
        bool ok = call(counted, size - counted, &moved, &overlapped);
        // Read at once, before the debug output or another call can change it.
        DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && error == ERROR_IO_PENDING) {
            std::snprintf(line, sizeof line, "%s: ERROR_IO_PENDING\r", name);
            OutputDebugStringA(line);
            DWORD waited = WaitForSingleObject(event, kWaitMs);
            if (waited != WAIT_OBJECT_0) {
                if (waited == WAIT_TIMEOUT) OutputDebugStringA(write ? "WriteFile wait timeout.\n" : "ReadFile wati timeout.\n");
                else OutputDebugStringA(write ? "WriteFile has an error when wait gOverlapped.hEvent.\n"
                                              : "ReadFile has an error when wait gOverlapped.hEvent.\n");
                // CancelIo only requests the cancellation. The waiting GetOverlappedResult below
                // returns when the system has let go of the record, which lies on this stack.
                CancelIo(device);
                DWORD ignored = 0;
                GetOverlappedResult(device, &overlapped, &ignored, TRUE);
                ResetEvent(event);
                if (!anyDone) break;
                continue;
            }
            // The event is already signalled, so this fetches the byte count without waiting.
            GetOverlappedResult(device, &overlapped, &moved, FALSE);
            how = "operation completed";
        } else if (!ok) {
            if (!write && error == ERROR_ACCESS_DENIED) std::snprintf(line, sizeof line, "AsyncReadFile: ERROR_ACCESS_DENIED\r");
            else if (!write && error == ERROR_HANDLE_EOF)
                std::snprintf(line, sizeof line, "\nReadFile returned FALSE and EOF condition, async EOF not triggered.\n");
            else if (write) std::snprintf(line, sizeof line, "AsyncWriteFile: After WriteFile, GetLastError = %u\r", error);
            else std::snprintf(line, sizeof line, "AsyncReadFile: GetLastError = %u\r", error);
            OutputDebugStringA(line);
            if (!anyDone) break;
            continue;
        }
        counted += moved;
        anyDone = anyDone || moved > 0;
        std::snprintf(line, sizeof line, "%s %s\n", verb, how);
        OutputDebugStringA(line);
        // The event is manual-reset; left signalled, it would make the next pending attempt look
        // finished at once.
        ResetEvent(event);
    }
    CloseHandle(event);
}

// The read pause before each reply header, and the device's reads, for the reply loops.
ChannelPause devicePause() { return [] { Sleep(200); }; }
// The returned reader keeps a copy of the handle value, not ownership, so the device has to stay
// open until the reply loop has ended.
ChannelRead deviceRead(HANDLE device)
{
    return [device](BYTE* buffer, DWORD size) { AsyncReadFile(device, buffer, size); };
}

}  // namespace

// Blocks until the transfer ends, although the device is opened for overlapped use. The lambda
// turns the running offset into a position in the buffer.
void AsyncWriteFile(HANDLE device, const BYTE* buffer, DWORD size)
{
    transfer(device, size, true, [&](DWORD from, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
        return WriteFile(device, buffer + from, count, done, overlapped) != FALSE;
    });
}

// The buffer must have room for size bytes. After a short read the bytes beyond those received
// keep their former content, and the caller is not told how many arrived.
void AsyncReadFile(HANDLE device, BYTE* buffer, DWORD size)
{
    transfer(device, size, false, [&](DWORD from, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
        return ReadFile(device, buffer + from, count, done, overlapped) != FALSE;
    });
}

// Walks the IPP-over-USB interfaces and keeps the path whose port name equals the given one,
// ignoring case. The output is cleared first, so it is empty whenever the result is false.
bool GetPrinterDeviceName_IPP(std::u16string_view portName, std::u16string& devicePath)
{
    devicePath.clear();
    std::u16string found;
    InterfaceWalkRules rules;
    rules.skipEnumFaults = true;
    WalkDeviceInterfaces(GUID_DEVINTERFACE_IPPUSB, rules, [&](const std::u16string& path) {
        // A path has to contain "mi_00" and must not contain "pi_": one with "mi_01" is passed
        // over.
        if (containsNoCase(path, u"pi_") || !containsNoCase(path, u"mi_00")) {
            OutputDebugStringA("functionClassDeviceData->DevicePath PI_ Or Not Find MI_00 continue");
            return false;
        }
        if (path.find(u"#dot4#") != std::u16string::npos) return false;
        std::u16string port = InterfacePortName(GUID_DEVINTERFACE_IPPUSB, path);
        if (!port.empty() && equalNoCase(port, portName)) {
            // Keeps at most 519 characters, one less than the 520 of the limit, which leaves room
            // for a terminator.
            found = path.substr(0, kIppPathChars - 1);
            OutputDebugStringA("GetPrinterDeviceName_IPP bWIN11Falg is TRUE");
        }
        return false;  // the walk goes on: the last match wins
    });
    devicePath = found;
    return !devicePath.empty();
}

// Tries the IPP interface first and the classic device name second. The caller owns the returned
// handle; INVALID_HANDLE_VALUE stands for a wrong port, a device not found or a failed open.
HANDLE openPrinterDevice(std::u16string_view portName)
{
    // The prefix test minds case: "USB001" passes, while "usb001" and "LPT1:" do not.
    if (portName.empty() || portName.substr(0, 3) != u"USB") return INVALID_HANDLE_VALUE;
    std::u16string path;
    if (GetPrinterDeviceName_IPP(portName, path)) {
        OutputDebugStringW((u"GetPrinterDeviceName_IPP achPrintDeviceName-------->" + path).c_str());
    } else {
        WCHAR classic[kDevicePathChars] = {};
        std::u16string port(portName);
        if (!GetPrinterDeviceName(port.c_str(), classic) || !classic[0]) return INVALID_HANDLE_VALUE;
        path = classic;
        OutputDebugStringW((u"achPrintDeviceName-------->" + path).c_str());
    }
    // The overlapped flag is what lets a transfer stay pending and be timed out. Sharing for
    // reading and writing allows the open while another process holds the device with matching
    // sharing.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// True means that the device was opened and asked; the addresses hold whatever the reply gave. On
// false both outputs keep their old values.
bool GetPrinterIP(std::u16string_view portName, std::string& ipv4, std::string& ipv6)
{
    Handle device{openPrinterDevice(portName)};
    if (device.h == INVALID_HANDLE_VALUE) return false;
    auto request = buildAclRequest(Command::AddressQuery);
    AsyncWriteFile(device.h, request.data(), static_cast<DWORD>(request.size()));
    auto addresses = readAddressReply(deviceRead(device.h), devicePause());
    ipv4 = addresses.ipv4;
    ipv6 = addresses.ipv6;
    return true;
}

// Works like GetPrinterIP but sends the general named query with the host name as its subject. On
// false the output is unchanged.
bool GetPrinterHostName(std::u16string_view portName, std::string& hostName)
{
    Handle device{openPrinterDevice(portName)};
    if (device.h == INVALID_HANDLE_VALUE) return false;
    auto request = buildAclRequest(Command::QueryNamed, kHostNameQuery);
    AsyncWriteFile(device.h, request.data(), static_cast<DWORD>(request.size()));
    hostName = readHostNameReply(deviceRead(device.h), devicePause());
    return true;
}

// False only when a queue on this port has jobs. A port without a queue, or a failed enumeration,
// counts as available.
bool IsPrinterAvailable(std::u16string_view portName)
{
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            // The comparison is exact and minds case; queues without a port name are skipped.
            if (!printers[i].pPortName || portName != printers[i].pPortName) continue;
            if (printers[i].cJobs != 0) {
                OutputDebugStringA("------printer isn't available---------");
                return false;
            }
            // The first queue found on the port decides, and the search ends there.
            break;
        }
    }
    OutputDebugStringA("------printer is available---------");
    return true;
}

}  // namespace ps::setup
