// The poll thread and the watchers.
#include "monitor.h"

#include <cstdint>
#include <string>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "clock/time.h"
#include "common/relay_event.h"
#include "device/overlapped.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "launch.h"
#include "scanner_ids.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace relaywatch {

// A poll thread walks the usbscan ports and starts a watcher thread for a supported scanner that
// has none. A watcher serves a single event: it enters its port in the shared Watched() set,
// waits, starts the manager if a button was pushed, takes the port out and ends. A later pass then
// finds the port free and starts a new watcher. Both kinds of thread read the family ini, so
// SetFamilyIni comes before either.
std::atomic<int> g_paused{0};

namespace {

// A local static is built on first use, so it does not depend on the order in which global objects
// are constructed.
std::u16string& familyIni()
{
    static std::u16string path;
    return path;
}

std::u16string devicePathOf(int port) { return ps::format(u"\\\\.\\Usbscan%d", port); }

}  // namespace

void SetFamilyIni(std::u16string iniPath) { familyIni() = std::move(iniPath); }
const std::u16string& FamilyIni() { return familyIni(); }

WatchedPorts& Watched()
{
    static WatchedPorts ports;
    return ports;
}

HANDLE OpenScanDev(int port)
{
    return CreateFileW(devicePathOf(port).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

void PollPorts()
{
    for (int port = 0; port <= kLastPort; ++port) {
        if (Watched().Contains(port)) continue;
        HANDLE device = OpenScanDev(port);
        // An empty port is the normal case and is passed over without a log line.
        if (device == INVALID_HANDLE_VALUE) continue;
        OutputDebugStringW(ps::format(u"port(%d) - OpenScanDev() succeed\r\n", port).c_str());
        int supported = CheckScannerIds(device, FamilyIni().c_str());
        // The probe's handle is closed before the watcher opens the port for itself.
        CloseHandle(device);
        if (!supported) {
            OutputDebugStringW(u"not support this printer!\n");
            continue;
        }
        // The port number travels inside the pointer value, so there is no memory to free or to
        // keep alive for the thread.
        HANDLE thread = CreateThread(nullptr, 0, MonitorThread, reinterpret_cast<LPVOID>(static_cast<intptr_t>(port)), 0, nullptr);
        if (thread) CloseHandle(thread);
        // The watcher adds the port to the set itself, and this pause gives it time to do so
        // before polling goes on.
        Sleep(kWatcherStartPauseMs);
    }
}

void MonitorPass()
{
    if (!g_paused.load()) PollPorts();
}

DWORD StartMonitor2(LPVOID)
{
    OutputDebugStringW(u"StartMonitor2()<-------");
    Watched().Clear();
    for (;;) {
        MonitorPass();
        // The pause also applies while suspended, so polling resumes within about three seconds of
        // g_paused being cleared.
        Sleep(kPassPauseMs);
    }
}

DWORD MonitorThread(LPVOID parameter)
{
    const int port = static_cast<int>(reinterpret_cast<intptr_t>(parameter));
    OutputDebugStringW(ps::format(u"MonitorThread(%d)<-----\r\n", port).c_str());
    HANDLE device = OpenScanDev(port);
    if (device == INVALID_HANDLE_VALUE) {
        OutputDebugStringW(u"Open Scanner Device fail!\n");
        return 0;
    }
    // Leaves without Remove, since the entry in the set is not this thread's.
    if (!Watched().Add(port)) {
        OutputDebugStringW(u"add Scanner Device fail!\n");
        CloseHandle(device);
        return 0;
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    BYTE data[kEventBufferSize] = {};
    DWORD returned = 0;
    // The driver fills data and overlapped after this call returns. Both are on this thread's
    // stack, so the function must not return while the request is pending.
    DeviceIoControl(device, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, data, sizeof data, &returned, &overlapped);
    if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
        DWORD count = 0;
        // The event is already signalled, so there is no need to wait. The count is at most the 12
        // bytes of the buffer.
        GetOverlappedResult(device, &overlapped, &count, FALSE);
        ResetEvent(event);
        std::u16string line = u"get interrupt data: ";
        for (DWORD i = 0; i < count; ++i) line += ps::format(u"%02X ", data[i]);
        line += u"\n";
        OutputDebugStringW(line.c_str());
        OutputDebugStringW(ps::format(u"MonitorThread::EventData[0]=%d dwRet=%d\r\n", data[0], static_cast<int>(count)).c_str());
        if (common::relay::IsPushEvent(data, count)) {
            std::u16string path = devicePathOf(port);
            if (!LaunchAPP(data, count, path.c_str(), FamilyIni().c_str())) OutputDebugStringW(u"LaunchAPP FALSE");
        }
    }
    ULONG pipe = EVENT_PIPE;
    DeviceIoControl(device, IOCTL_CANCEL_IO, &pipe, sizeof pipe, nullptr, 0, &returned, nullptr);
    CloseHandle(event);
    CloseHandle(device);
    // Freed after the device is closed, so a new watcher cannot start while this one still holds
    // the port open.
    Watched().Remove(port);
    OutputDebugStringW(ps::format(u"MonitorThread(%d)----->\r\n", port).c_str());
    return 0;
}

}  // namespace relaywatch
