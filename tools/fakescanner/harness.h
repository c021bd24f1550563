// The harness every fake scanner shares: plugging in as a usbscan port or listening on loopback,
// one thread per connection, the exchange log, and the platform that plays each connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "base/types.h"

namespace fakescanner {

// Writes the exchange log: "OPEN", "CLOSE", "H2D <ep> <hex>", "D2H <ep> <hex>", "IOCTL ...".
class Log {
public:
    explicit Log(std::filesystem::path file);
    void line(const std::string& text);
    // Whether lines go anywhere: a sender without a log skips formatting them (a page is megabytes).
    bool enabled() const { return !file_.empty(); }
    static std::string hex(const uint8_t* bytes, size_t size);

private:
    std::mutex mutex_;
    std::filesystem::path file_;
};

// One connection as a platform sees it: whole transfers in and out, whatever the transport.
class Link {
public:
    virtual ~Link() = default;
    // The host's next transfer (at most `limit` bytes on TCP); nullopt when the host has gone.
    virtual std::optional<std::vector<uint8_t>> receive(size_t limit) = 0;
    // One transfer to the host on the first bulk-in endpoint; false when the host has gone.
    virtual bool send(const std::vector<uint8_t>& bytes) = 0;
    // A device with several pipes: the host's next transfer with the endpoint it came on (0 on TCP),
    // and one transfer on a given bulk-in endpoint (TCP has one stream for all).
    struct Transfer {
        uint8_t endpoint = 0;
        std::vector<uint8_t> bytes;
    };
    virtual std::optional<Transfer> receiveFrom(size_t limit)
    {
        auto bytes = receive(limit);
        if (!bytes) return std::nullopt;
        return Transfer{0, std::move(*bytes)};
    }
    virtual bool sendOn(uint8_t endpoint, const std::vector<uint8_t>& bytes)
    {
        (void)endpoint;
        return send(bytes);
    }
    // One transfer on the device's interrupt-in pipe, where a host waits for button events; false when
    // the host has gone or the connection has no such pipe (TCP).
    virtual bool sendEvent(const std::vector<uint8_t>& bytes)
    {
        (void)bytes;
        return false;
    }
    // The host's next transfer fails with this system error (USB only).
    virtual void failNext(uint32_t error) = 0;
    // Takes whatever the host still sends, logging it, until it goes away.
    virtual void drain() = 0;
    // Whether the host has sent something (or gone) within the time: a device that streams without
    // being asked looks for a request between its transfers.
    virtual bool pending(int timeoutMs) = 0;
    // Ends the connection from the device's side (a receive on another thread then returns).
    virtual void hangUp() = 0;
    // A line of the platform's own in the exchange log.
    virtual void note(const std::string& text) = 0;
};

// A scanner protocol: plays one connection.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void play(Link& link) = 0;
    // A press of the device's button that the platform takes itself instead of reporting it to the host
    // (a job waiting for the user); false: the press goes to the host.
    virtual bool takePress() { return false; }
    // The device goes away when a connection asks for it ("unplug").
    bool unplugRequested() const { return unplug_; }

protected:
    std::atomic<bool> unplug_{false};
};

struct Options {
    std::string platform;
    std::optional<unsigned> usbPort;
    WORD vid = 0, pid = 0;
    std::string pipes = "0x81,0x01,0x83i";
    std::string tcp;  // ADDR[:PORT]
    bool textLog = false;  // the platform logs the exchanges itself: no hex lines for TCP
    uint16_t defaultTcpPort = 0;
    std::filesystem::path log;
    std::filesystem::path script;
    std::vector<std::filesystem::path> pages;
};

// Reads a script, one step a line: "#" starts a comment, words are split on blanks, empty lines are
// skipped. `step` gets each line's words and returns nullptr when it took them, or why it did not;
// the first such fault stops the reading and becomes `error` as "line N: why". false on a fault.
bool readScriptLines(const std::string& text, std::string& error,
                     const std::function<const char*(const std::vector<std::string>& words)>& step);

// "ADDR[:PORT]" or "[ADDR]:PORT" (IPv6) on loopback only; `fallback` when no port is given.
bool parseLoopback(const std::string& text, uint16_t fallback, sockaddr_storage& address, socklen_t& size);

// The socket beside a usbscan port's endpoint where "fakescanner press" asks the running fake to send
// one interrupt transfer: one frame whose bytes are the transfer, answered by an acknowledgement (0:
// sent to every host connection, ERROR_NOT_READY: no host has the device open).
std::filesystem::path buttonEndpoint(unsigned port);

// Serves until SIGTERM or SIGINT (or an "unplug"); prints "ready" once serving. The exit status.
int serve(const Options& options, Platform& platform);

}  // namespace fakescanner
