// The discovery responders: SLP attribute replies and multicast DNS answers to each request's sender.
#include "responder.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "base/endian.h"
#include "harness.h"
#include "net/winsock.h"

namespace fakescanner {
namespace {

// An SLPv2 attribute reply (function 7) with the request's XID, language "en" and one attribute list.
std::vector<uint8_t> slpReply(const std::vector<uint8_t>& request, const std::string& attributes)
{
    // The fixed header is 14 bytes, and its last two hold the length of the language tag, so the
    // "en" appended next starts at offset 14. The length in bytes 2 to 4 stays zero until the
    // reply is complete.
    std::vector<uint8_t> r(14, 0);
    r[0] = 2;
    r[1] = 7;
    // A request too short to hold an XID leaves these two bytes zero.
    if (request.size() >= 12) r[10] = request[10], r[11] = request[11];
    ps::put_be16(&r[12], 2);
    r.push_back('e'), r.push_back('n');
    r.push_back(0), r.push_back(0);  // error code
    r.push_back(static_cast<uint8_t>(attributes.size() >> 8)), r.push_back(static_cast<uint8_t>(attributes.size()));
    r.insert(r.end(), attributes.begin(), attributes.end());
    r.push_back(0);  // no authentication blocks
    // The 24-bit length counts the header too, so it is set last: a 50-byte attribute list gives
    // 14 + 2 + 2 + 2 + 50 + 1 = 71, stored as 00 00 47. Filler that answerTo adds later is not
    // counted.
    r[2] = static_cast<uint8_t>(r.size() >> 16), r[3] = static_cast<uint8_t>(r.size() >> 8), r[4] = static_cast<uint8_t>(r.size());
    return r;
}

// A multicast DNS response whose bytes from 70 on are the model's text.
std::vector<uint8_t> mdnsReply(const std::string& model)
{
    std::vector<uint8_t> r(70, 0);
    ps::put_be16(&r[2], 0x8400);  // a response, authoritative
    ps::put_be16(&r[6], 1);
    r.insert(r.end(), model.begin(), model.end());
    r.push_back(0);
    return r;
}

}  // namespace

std::vector<uint8_t> answerTo(const ResponderOptions& options, const std::vector<uint8_t>& request)
{
    std::vector<uint8_t> answer;
    // A fixed reply text wins over either protocol, and an empty one counts as not given. Any
    // protocol other than "mdns" is answered as SLP.
    if (!options.reply.empty()) answer.assign(options.reply.begin(), options.reply.end());
    else if (options.protocol == "mdns") answer = mdnsReply(options.model);
    else answer = slpReply(request, "(x-ip-addr=" + options.xip + "),(device-id=MFG:Maker;MDL:" + options.model + ";CMD:PCL;)");
    // Padding only lengthens: "abc" with a pad of 5 becomes "abcAA", while an answer already that
    // long is left whole.
    if (answer.size() < options.pad) answer.resize(options.pad, 'A');
    return answer;
}

int serveUdp(const ResponderOptions& options)
{
    // Blocked before the thread starts, because a new thread inherits the mask. Otherwise a stop
    // signal could be delivered to that thread and end the process instead of waking sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (!parseLoopback(options.udp, options.protocol == "mdns" ? 5353 : 427, address, size)) {
        std::fprintf(stderr, "fakescanner: \"%s\" is no loopback address\n", options.udp.c_str());
        return 2;
    }
    int fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        std::fprintf(stderr, "fakescanner: cannot bind %s\n", options.udp.c_str());
        if (fd >= 0) ::close(fd);
        return 1;
    }
    Log log(options.log);
    std::atomic<bool> stopping{false};
    std::thread answering([&] {
        std::vector<uint8_t> buffer(65536);
        while (!stopping) {
            pollfd entry{fd, POLLIN, 0};
            // The 100 ms limit lets the loop notice `stopping` on a quiet socket; with an endless
            // wait the join below might never return.
            if (::poll(&entry, 1, 100) <= 0) continue;
            sockaddr_storage from{};
            socklen_t fromSize = sizeof from;
            ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
            // Only a failed receive is skipped. An empty datagram has n = 0 and is still logged
            // and answered.
            if (n < 0) continue;
            std::vector<uint8_t> request(buffer.begin(), buffer.begin() + n);
            log.line("H2D udp " + Log::hex(request.data(), request.size()));
            const std::vector<uint8_t> answer = answerTo(options, request);
            // Only to a loopback sender, as every fake talks.
            if (ps::net::sendTo(static_cast<SOCKET>(fd), answer.data(), static_cast<int>(answer.size()), 0,
                                reinterpret_cast<sockaddr*>(&from), fromSize) > 0)
                log.line("D2H udp " + Log::hex(answer.data(), answer.size()));
        }
    });
    // Printed only after the bind, so whoever waits for this line can send at once; the flush
    // matters when standard output is a pipe.
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    stopping = true;
    // Joined before the descriptor is closed, since the thread polls and receives on it.
    answering.join();
    ::close(fd);
    return 0;
}

}  // namespace fakescanner
