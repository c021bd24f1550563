// Where a job's bytes go: a file, a USB device's socket, or a raw TCP connection.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/types.h"

namespace ps::spool {

class PortSink {
public:
    virtual ~PortSink() = default;
    // Delivers the bytes and returns how many arrived; fewer than asked means a failure whose
    // Windows error is the last error.
    virtual DWORD write(const BYTE* data, DWORD size) = 0;
    // Ends the delivery; false with the last error when the end could not be delivered.
    virtual bool finish() = 0;
};

// Creates (or empties) the host file now, so an empty job still leaves its file; null with the last
// error when it cannot be made.
std::unique_ptr<PortSink> openFileSink(const std::filesystem::path& hostFile);

// Both connect at the first write and again at a later write while unconnected.
std::unique_ptr<PortSink> openUsbSink(const std::filesystem::path& endpoint);
std::unique_ptr<PortSink> openTcpSink(std::string host, DWORD port);

}  // namespace ps::spool
