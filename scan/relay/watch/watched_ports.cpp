// The watched-port list.
#include "watched_ports.h"

#include <algorithm>

namespace relaywatch {

namespace {

// Holds the section for one scope.
class Hold {
public:
    explicit Hold(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    // Leaving in the destructor frees the section on each return path, early ones included.
    ~Hold() { LeaveCriticalSection(&section_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

WatchedPorts::WatchedPorts() { InitializeCriticalSection(&lock_); }

WatchedPorts::~WatchedPorts() { DeleteCriticalSection(&lock_); }

int WatchedPorts::Add(int port)
{
    Hold hold(lock_);
    // Search and insertion share one hold, so when two threads add port 3 together, one gets 1 and
    // the other 0.
    if (std::find(ports_.begin(), ports_.end(), port) != ports_.end()) return 0;
    ports_.push_back(port);
    return 1;
}

void WatchedPorts::Remove(int port)
{
    Hold hold(lock_);
    if (auto it = std::find(ports_.begin(), ports_.end(), port); it != ports_.end()) ports_.erase(it);
}

bool WatchedPorts::Contains(int port)
{
    Hold hold(lock_);
    // The answer can be outdated once the section is left; to claim a port, use the result of Add.
    return std::find(ports_.begin(), ports_.end(), port) != ports_.end();
}

void WatchedPorts::Clear()
{
    Hold hold(lock_);
    ports_.clear();
}

}  // namespace relaywatch
