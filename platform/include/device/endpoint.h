// Device endpoints: the Unix stream sockets through which fake devices serve their interfaces.
#pragma once

#include <cstddef>
#include <filesystem>

#include "base/types.h"

namespace ps::device {

// Connects to an endpoint; the socket, or -1 with errno set (ENOENT or ECONNREFUSED: nothing serves).
int connectEndpoint(const std::filesystem::path& endpoint);

// Every byte to or from a blocking endpoint socket; false when the peer closed early or on an error.
bool sendAll(int fd, const BYTE* bytes, size_t size);
bool recvAll(int fd, BYTE* bytes, size_t size);

// The serving side, for fake devices: binds and listens at the endpoint (replacing a stale socket file),
// and removes the file again when destroyed.
class EndpointListener {
public:
    explicit EndpointListener(std::filesystem::path endpoint);
    ~EndpointListener();
    EndpointListener(const EndpointListener&) = delete;
    EndpointListener& operator=(const EndpointListener&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The next connection's socket, or -1 once shutDown() was called or on an error.
    int accept();
    // Wakes a blocked accept() and makes every later one return -1.
    void shutDown();

private:
    std::filesystem::path endpoint_;
    int fd_ = -1;
};

}  // namespace ps::device
