// The monitor's poll thread and its watcher threads: every few seconds the usbscan ports are looked at,
// and each supported scanner that is not watched yet gets a thread that waits for its button.
#pragma once

#include <atomic>
#include <string>

#include "base/types.h"
#include "watched_ports.h"

namespace relaywatch {

inline constexpr int kLastPort = 126;
inline constexpr DWORD kWatcherStartPauseMs = 100;
inline constexpr DWORD kPassPauseMs = 3000;
inline constexpr DWORD kEventBufferSize = 12;

// Set while the system is suspended: the poll thread then opens no port.
extern std::atomic<int> g_paused;

// The family ini every thread reads; set once before the poll thread starts.
void SetFamilyIni(std::u16string iniPath);
const std::u16string& FamilyIni();
WatchedPorts& Watched();

// "\\.\Usbscan<port>" opened for reading and writing, shared, existing device only, overlapped.
HANDLE OpenScanDev(int port);

// One pass over the ports 0-126: every supported scanner not yet watched gets a watcher thread, each
// start followed by a 100 ms pause. The poll thread's work between its 3,000 ms pauses.
void PollPorts();

// A pass unless the system is suspended.
void MonitorPass();

// The poll thread: forever MonitorPass and a 3,000 ms pause. Never returns.
DWORD StartMonitor2(LPVOID);

// A watcher thread; `port` is the port number itself. Waits for one event on the port, starts the
// manager for a push event, and frees the port again.
DWORD MonitorThread(LPVOID port);

}  // namespace relaywatch
