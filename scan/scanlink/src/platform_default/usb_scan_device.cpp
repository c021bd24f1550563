// UsbScanDevice: the protocol over a usbscan device file. Time-outs are the device's own (in seconds,
// IOCTL_SET_TIMEOUT); the millisecond time-outs of the protocol do not apply here.
#include <vector>

#include "base/errors.h"
#include "debug_print.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "scan_device.h"
#include "switches.h"

namespace mvScanApi {
namespace {

// Opens the scanner's device file, moves bytes through it with blocking reads and writes, and
// turns Win32 errors into the library's own codes in m_LastError. Open gets the handle, resets the
// pipes, checks that no old data is still arriving and only then restores the working time-outs.
// Read and Write both go through transfer, which holds the retry and error rules. The methods
// share one handle, and Close or a failed Open puts nullptr into it.
constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE
constexpr int kGenFailureRetries = 3;

}  // namespace

UsbScanDevice::~UsbScanDevice()
{
    if (IsValid()) CloseHandle(m_hDevice);
}

bool UsbScanDevice::ResetPipe()
{
    ULONG pipe = ALL_PIPE;
    DWORD returned = 0;
    return DeviceIoControl(m_hDevice, IOCTL_RESET_PIPE, &pipe, sizeof pipe, nullptr, 0, &returned, nullptr);
}

bool UsbScanDevice::SetTimeout(ULONG read, ULONG write, ULONG event)
{
    // The switch overrides the caller's read value only: SetTimeout(5, 20, 20) goes to the device
    // as 180, 20, 20.
    if (g_bDeviceLongTimeout) read = 180;
    USBSCAN_TIMEOUT timeout{read, write, event};
    DWORD returned = 0;
    return IsValid() && DeviceIoControl(m_hDevice, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &returned, nullptr);
}

bool UsbScanDevice::CheckResidualData()
{
    // A device that still sends from an earlier transfer would have that taken as the first reply.
    SetTimeout(1, 1, 1);
    std::vector<uint8_t> buffer(4096);
    DWORD got = 0;
    // A failed read and an empty one both count as silence, so only bytes that really arrive can
    // make Open fail here.
    if (!ReadFile(m_hDevice, buffer.data(), 4096, &got, nullptr) || got == 0) return true;
    if (!g_bLumoA3Mode && !g_bAmbitMode) {
        DebugPrintA("UsbScanDevice::Open: residual data (%u bytes), the device is busy", static_cast<unsigned>(got));
        return false;
    }
    // These two modes accept leftovers and drain them until a read fails or brings nothing.
    while (ReadFile(m_hDevice, buffer.data(), 4096, &got, nullptr) && got > 0) {}
    return true;
}

bool UsbScanDevice::Open()
{
    if (IsValid() || m_devicePath.empty()) return false;
    // Only the device the platform claimed is opened: another port may be another process's scanner.
    m_hDevice = CreateFileW(m_devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (m_hDevice == INVALID_HANDLE_VALUE) {
        m_hDevice = nullptr;
        m_LastError = kNotConnected;
        return false;
    }
    ResetPipe();
    if (!CheckResidualData()) {
        CloseHandle(m_hDevice);
        m_hDevice = nullptr;
        return false;
    }
    // CheckResidualData left its own short time-outs in force; they have to be replaced before the
    // first real transfer.
    RestoreTimeout();
    return IsValid();
}

bool UsbScanDevice::Close()
{
    if (!IsValid()) return false;
    CloseHandle(m_hDevice);
    m_hDevice = nullptr;
    return true;
}

bool UsbScanDevice::transfer(bool write, void* buffer, uint32_t length, uint32_t* count)
{
    // Runs at most four times, attempts 0 to 3. A retry moves the whole length again from the
    // start of the buffer, and count then reports the last attempt alone.
    for (int attempt = 0;; ++attempt) {
        DWORD done = 0;
        BOOL ok = IsValid() && (write ? WriteFile(m_hDevice, buffer, length, &done, nullptr)
                                      : ReadFile(m_hDevice, buffer, length, &done, nullptr));
        if (count) *count = done;
        if (ok) {
            m_LastError = kOk;
            return true;
        }
        // Taken before DebugPrintA and ResetPipe, whose own system calls could overwrite the
        // thread's last error.
        DWORD error = IsValid() ? GetLastError() : ERROR_INVALID_HANDLE;
        DebugPrintA("UsbScanDevice: %s error %u", write ? "WriteFile" : "ReadFile", static_cast<unsigned>(error));
        if (error == ERROR_GEN_FAILURE) {
            m_LastError = kNotConnected;
            if (attempt < kGenFailureRetries) {
                ResetPipe();
                continue;
            }
        } else if (error == ERROR_FILE_NOT_FOUND) {
            m_LastError = kNotConnected;
        } else if (error == kNoSuchDevice) {
            m_LastError = write ? kWriteFailed : kNotConnected;
        } else if (error == ERROR_ACCESS_DENIED || error == ERROR_OPERATION_ABORTED) {
            // A lost connection stays recorded: if attempt 0 ends in ERROR_GEN_FAILURE and attempt
            // 1 is aborted, the result is still kNotConnected.
            if (m_LastError != kNotConnected) m_LastError = kUsbTimeout;
        } else {
            m_LastError = kWriteFailed;
        }
        return false;
    }
}

bool UsbScanDevice::Read(void* buffer, uint32_t length, uint32_t* count, DWORD)
{
    return transfer(false, buffer, length, count);
}

bool UsbScanDevice::Write(const void* buffer, uint32_t length, uint32_t* count, DWORD)
{
    return transfer(true, const_cast<void*>(buffer), length, count);
}

void UsbScanDevice::FlushInput()
{
    SetTimeout(5, 20, 20);
    uint8_t piece[256];
    DWORD got = 0;
    while (IsValid() && ReadFile(m_hDevice, piece, sizeof piece, &got, nullptr) && got > 0) {}
    RestoreTimeout();
}

}  // namespace mvScanApi
