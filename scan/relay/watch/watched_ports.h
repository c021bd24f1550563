// The ports the monitor's watcher threads hold, shared with the poll thread under one critical section.
#pragma once

#include <vector>

#include "sync/critical_section.h"

namespace relaywatch {

class WatchedPorts {
public:
    WatchedPorts();
    ~WatchedPorts();
    WatchedPorts(const WatchedPorts&) = delete;
    WatchedPorts& operator=(const WatchedPorts&) = delete;

    // AddScannerDevice: 0 when the port is already there, else 1.
    int Add(int port);
    // RemoveScannerDevice: the first match goes.
    void Remove(int port);
    bool Contains(int port);
    void Clear();

private:
    CRITICAL_SECTION lock_;
    std::vector<int> ports_;
};

}  // namespace relaywatch
