// CUSBStream: opening a usbscan port in the mode of the platform switches, transfers and their errors.
#include "usb_stream.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "debug_print.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "scanlink/scanlink.h"
#include "switches.h"
#include "usb_support.h"

namespace {

// Moves bytes between the caller and a usbscan port. Open tries one named port or each port in
// turn, and hands it to OpenPort_K or OpenPort, which checks the device's ids with
// isSupportScanner and fills the handle members. Read, Write and SetTimeout work on those members
// until closeHandles clears them. The platform switches are consulted both on opening and in
// SetTimeout, so they must not change while a stream is open.
constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE: the device was unplugged

// Sharing for read and write lets several handles be open on one port at once, as the default mode
// needs. Failure is INVALID_HANDLE_VALUE, not null, and callers must test for that.
HANDLE openPath(const char* path, DWORD flags = 0)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

// Accepts both null and INVALID_HANDLE_VALUE, because OpenPort stores failed opens in the members
// before it cleans up. Clearing the handle makes a second close harmless.
void closeOnce(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// Writes vid and pid only on success, so callers test the result before they look at the ids.
bool descriptorOf(HANDLE device, unsigned* vid, unsigned* pid)
{
    DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &returned, nullptr))
        return false;
    *vid = descriptor.usVendorId;
    *pid = descriptor.usProductId;
    return true;
}

bool setTimeouts(HANDLE handle, ULONG seconds)
{
    // The same limit serves reads, writes and events.
    USBSCAN_TIMEOUT timeout{seconds, seconds, seconds};
    DWORD returned = 0;
    return handle && DeviceIoControl(handle, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &returned, nullptr);
}

void copyPortName(char (&to)[100], const char* path)
{
    // Cuts at 99 characters plus the terminator. LockScanner later builds its mutex name from this
    // copy.
    std::snprintf(to, sizeof to, "%s", path);
}

}  // namespace

CUSBStream::CUSBStream()
    : m_hPipe1(nullptr), m_hPipe2(nullptr), m_hEventPipe(nullptr), m_hPipe3(nullptr), m_hPipe4(nullptr), m_hDevice(nullptr)
{
}

CUSBStream::~CUSBStream()
{
    closeHandles();
    if (m_hMutex) CloseHandle(m_hMutex);
    // Cleared because the base destructor runs next and calls UnlockScanner, which would otherwise
    // close the same handle twice.
    m_hMutex = nullptr;
}

int32_t CUSBStream::Open(const char* name)
{
    DebugPrintA("Usb name --:( %s )", name ? name : "");
    auto openOne = [this](const char* path) { return g_bIsPlatformK ? OpenPort_K(path) : OpenPort(path); };
    int32_t result = -1;
    unsigned index = 0;
    // A valid port name is tried alone, with no fallback to other ports. A null or unrecognised
    // name tries the ports from 0 up and stops at the first that opens.
    if (name && IsUsbscanPortName(name, &index)) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\Usbscan%u", index);
        result = openOne(path);
    } else {
        for (unsigned port = 0; port < ps::device::usbscan::kPortCount && result != 0; ++port) {
            char path[32];
            std::snprintf(path, sizeof path, "\\\\.\\Usbscan%u", port);
            result = openOne(path);
        }
    }
    if (result != 0) return -1;
    // In platform-N mode this also replaces the one-second limit that OpenPort set for draining.
    SetTimeout(120);
    return 0;
}

int32_t CUSBStream::OpenPort(const char* path)
{
    HANDLE device = openPath(path);
    if (device == INVALID_HANDLE_VALUE) return -1;
    unsigned vid = 0, pid = 0;
    if (g_bIsPlatformN) DebugPrintA("Usb name :( %s )", path);
    // The handle is not in a member yet, so closeHandles could not reach it and it has to be
    // closed here.
    if (!descriptorOf(device, &vid, &pid) || !isSupportScanner(vid, pid)) {
        DebugPrintA("not support printer!");
        CloseHandle(device);
        return -1;
    }
    if (g_bIsPlatformN) {
        // One handle sits in three members so that Read and Write need no special case;
        // closeHandles recognises the copies by comparing them with m_hDevice.
        m_hDevice = m_hPipe1 = m_hPipe2 = device;
        copyPortName(m_szPortName, path);
        // Whatever an earlier job left in the device would be read as the first reply: drain it.
        setTimeouts(m_hDevice, 1);
        std::vector<BYTE> buffer(4096);
        for (;;) {
            DWORD got = 0;
            // Ends on an empty read or on a failed one, such as the one-second timeout when the
            // device has nothing to send.
            if (!ReadFile(m_hDevice, buffer.data(), 4096, &got, nullptr) || got == 0) break;
            DebugPrintA("OpenPort: drained %u bytes", static_cast<unsigned>(got));
        }
        return 0;
    }
    // Default mode: the pipe table tells which pipes exist; the three handles are opened on the device
    // path itself, which reads the bulk-in pipe and writes the bulk-out pipe.
    USBSCAN_PIPE_CONFIGURATION config{};
    DWORD returned = 0;
    DeviceIoControl(device, IOCTL_GET_PIPE_CONFIGURATION, nullptr, 0, &config, sizeof config, &returned, nullptr);
    CloseHandle(device);
    m_hPipe1 = openPath(path);
    m_hPipe2 = openPath(path);
    // Overlapped, so a wait for an event on this handle can be left pending without blocking the
    // thread that started it.
    m_hEventPipe = openPath(path, FILE_FLAG_OVERLAPPED);
    if (m_hPipe1 == INVALID_HANDLE_VALUE || m_hPipe2 == INVALID_HANDLE_VALUE || m_hEventPipe == INVALID_HANDLE_VALUE) {
        // Closes whichever of the three did open and resets all of them, so Open can go on to the
        // next port with clean members.
        closeHandles();
        return -1;
    }
    copyPortName(m_szPortName, path);
    return 0;
}

int32_t CUSBStream::OpenPort_K(const char* path)
{
    DebugPrintA("OpenPort_K( %s )", path);
    HANDLE device = openPath(path);
    if (device == INVALID_HANDLE_VALUE) return -1;
    unsigned vid = 0, pid = 0;
    if (!descriptorOf(device, &vid, &pid) || !isSupportScanner(vid, pid)) {
        DebugPrintA("not support printer!");
        CloseHandle(device);
        return -1;
    }
    copyPortName(m_szPortName, path);
    USBSCAN_PIPE_CONFIGURATION config{};
    DWORD returned = 0;
    // If the query fails, the loop below is skipped, the handles stay null and the final check
    // returns -1.
    bool listed = DeviceIoControl(device, IOCTL_GET_PIPE_CONFIGURATION, nullptr, 0, &config, sizeof config, &returned, nullptr);
    CloseHandle(device);
    struct Want {
        UCHAR endpoint;
        HANDLE* handle;
    } wants[] = {{0x81, &m_hPipe1}, {0x01, &m_hPipe2}, {0x82, &m_hPipe3}, {0x02, &m_hPipe4}};
    // The reported count is capped at MAX_NUM_PIPES, the size of the PipeInfo table.
    for (ULONG i = 0; listed && i < std::min<ULONG>(config.NumberOfPipes, MAX_NUM_PIPES); ++i) {
        for (auto& want : wants) {
            // The first pipe with a wanted endpoint wins. The test also means the members must be
            // null on entry, which the constructor and closeHandles provide; an old handle would
            // be kept in place of a new one.
            if (config.PipeInfo[i].EndpointAddress != want.endpoint || *want.handle) continue;
            char pipe[120];
            // The suffix is the pipe's index in the table, not its endpoint address: entry 2 of
            // port 0 is "\\.\Usbscan0\2".
            std::snprintf(pipe, sizeof pipe, "%s\\%u", path, static_cast<unsigned>(i));
            HANDLE h = openPath(pipe);
            *want.handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
        }
    }
    // All four pipes or none: a missing endpoint and a failed open both show as null here, and the
    // handles already opened are closed.
    for (auto& want : wants) {
        if (!*want.handle) {
            closeHandles();
            return -1;
        }
    }
    return 0;
}

void CUSBStream::closeHandles()
{
    // In platform-N mode the device handle is also pipes 1 and 2: close it once.
    if (m_hDevice) {
        if (m_hPipe1 == m_hDevice) m_hPipe1 = nullptr;
        if (m_hPipe2 == m_hDevice) m_hPipe2 = nullptr;
    }
    // The port claim in m_hMutex is not touched; UnlockScanner releases it.
    for (HANDLE* h : {&m_hPipe1, &m_hPipe2, &m_hEventPipe, &m_hPipe3, &m_hPipe4, &m_hDevice}) closeOnce(*h);
}

int32_t CUSBStream::Read(void* buf, int32_t len, int32_t* actual)
{
    DWORD got = 0;
    // A negative length is refused before the cast, which would turn -1 into 4294967295.
    BOOL ok = m_hPipe2 && len >= 0 ? ReadFile(m_hPipe2, buf, static_cast<DWORD>(len), &got, nullptr) : FALSE;
    if (actual) *actual = static_cast<int32_t>(got);
    if (ok) return ScanLink_STATUS_OK;
    // Fetched before any debug output, which might change the thread's last error. Without a
    // handle no read was made, so the code is supplied here.
    DWORD error = m_hPipe2 ? GetLastError() : ERROR_INVALID_HANDLE;
    DebugPrintA("\n 1::ReadFile error: (%d)", static_cast<int>(error));
    int32_t result = ScanLink_STATUS_IO_ERROR;
    // These codes are reported as a lost device; the next two become a timeout, and any other code
    // stays an I/O error.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_GEN_FAILURE || error == kNoSuchDevice)
        result = ScanLink_STATUS_UNCONNECT;
    else if (error == ERROR_ACCESS_DENIED || error == ERROR_OPERATION_ABORTED)
        result = ScanLink_OverTime;
    DebugPrintA("\n 2::ReadFile error: result (%d)", result);
    if (result != 0) DebugPrintA("\n 3::ReadFile error: result (%d)", result);
    return result;
}

int32_t CUSBStream::Write(const void* buf, int32_t len, int32_t* actual)
{
    std::lock_guard writing(m_writeLock);
    DWORD put = 0;
    BOOL ok = m_hPipe1 && len >= 0 ? WriteFile(m_hPipe1, buf, static_cast<DWORD>(len), &put, nullptr) : FALSE;
    if (actual) *actual = static_cast<int32_t>(put);
    if (ok) return ScanLink_STATUS_OK;
    DWORD error = m_hPipe1 ? GetLastError() : ERROR_INVALID_HANDLE;
    DebugPrintA("\n write file error: (%d)", static_cast<int>(error));
    // Only these two codes count as a lost device for a write; an aborted transfer is returned as
    // an I/O error, not as ScanLink_OverTime.
    return error == ERROR_GEN_FAILURE || error == ERROR_FILE_NOT_FOUND ? ScanLink_STATUS_UNCONNECT : ScanLink_STATUS_IO_ERROR;
}

int32_t CUSBStream::Close()
{
    // Handles go before the claim, so that another holder cannot claim the port while this stream
    // still has it open.
    closeHandles();
    UnlockScanner();
    return 0;
}

int32_t CUSBStream::SetTimeout(int32_t seconds)
{
    // Negative values become 0, since the cast alone would make them huge.
    ULONG s = seconds < 0 ? 0 : static_cast<ULONG>(seconds);
    // K is tested before N, as in Open, so with both switches set the two agree. Handles that are
    // null are skipped by setTimeouts.
    if (g_bIsPlatformK) {
        for (HANDLE h : {m_hPipe1, m_hPipe2, m_hPipe3, m_hPipe4}) setTimeouts(h, s);
    } else if (g_bIsPlatformN) {
        setTimeouts(m_hDevice, s);
    } else {
        for (HANDLE h : {m_hPipe1, m_hPipe2, m_hEventPipe}) setTimeouts(h, s);
    }
    return 0;
}
