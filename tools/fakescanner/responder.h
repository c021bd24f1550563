// The discovery responders: a fake scanner's answers to an SLP attribute request and to a multicast DNS
// query, on a loopback UDP address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fakescanner {

struct ResponderOptions {
    std::string protocol;  // "slp" or "mdns"
    std::string udp;       // ADDR[:PORT] or [ADDR]:PORT, loopback only
    std::string log;
    std::string model = "model1";
    std::string xip = "127.0.0.1";
    std::string reply;     // --reply TEXT: this text is the whole answer
    size_t pad = 0;        // --pad N: the answer filled up to N bytes (no NUL)
};

// The answer to one request.
std::vector<uint8_t> answerTo(const ResponderOptions& options, const std::vector<uint8_t>& request);

// Answers every request to its sender until SIGTERM or SIGINT; prints "ready" once bound. The exit status.
int serveUdp(const ResponderOptions& options);

}  // namespace fakescanner
