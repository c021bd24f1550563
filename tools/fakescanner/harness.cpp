// The fake scanner harness: the device or the listening socket, the connections and the log.
#include "harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <utility>
#include <thread>

#include "base/endian.h"
#include "base/errors.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "device/usbscan.h"

namespace fakescanner {

namespace usbscan = ps::device::usbscan;

Log::Log(std::filesystem::path file) : file_(std::move(file)) {}

void Log::line(const std::string& text)
{
    // An empty path turns logging off, so callers may log without checking first.
    if (file_.empty()) return;
    std::lock_guard lock(mutex_);
    // The file is opened, appended to and closed for each line, so another process can read a line
    // as soon as this call returns. The lock keeps lines from different connection threads whole.
    std::ofstream(file_, std::ios::app) << text << "\n";
}

std::string Log::hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first: 0xa7 gives digits[10] and then digits[7], "a7".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Hands the words of each line to step, which returns null to accept them or a message to refuse
// them. The first refusal stops the reading, and error then names the line.
bool readScriptLines(const std::string& text, std::string& error,
                     const std::function<const char*(const std::vector<std::string>& words)>& step)
{
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // A '#' starts a comment anywhere in the line, even inside a word. Blank and comment lines
        // were counted above, so the number in an error matches the one an editor shows.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;
        if (const char* why = step(words)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

namespace {

// True also when the peer has hung up, since poll reports that without being asked; the next read
// then finds the end.
bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

std::string endpointName(uint8_t endpoint)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02x", endpoint);
    return text;
}

// A usbscan connection: framed transfers; each host transfer is answered once the script takes it.
class UsbLink : public Link {
public:
    UsbLink(int fd, Log& log, uint8_t in, uint8_t event) : fd_(fd), log_(log), in_(in), event_(event) {}

    std::optional<std::vector<uint8_t>> receive(size_t limit) override
    {
        auto transfer = receiveFrom(limit);
        if (!transfer) return std::nullopt;
        return std::move(transfer->bytes);
    }

    // The limit is ignored because a frame holds one whole transfer. Control frames are logged and
    // skipped, so the caller gets only data, or nullopt once no further frame can be read.
    std::optional<Transfer> receiveFrom(size_t) override
    {
        for (;;) {
            auto frame = usbscan::readFrame(fd_);
            if (!frame) return std::nullopt;
            if (frame->tag == usbscan::kTagControl) {
                control(*frame);
                continue;
            }
            if (log_.enabled()) log_.line("H2D " + endpointName(frame->tag) + " " + Log::hex(frame->bytes.data(), frame->bytes.size()));
            std::lock_guard writing(writeLock_);
            // Taking the error and clearing it in one step makes failNext hit a single transfer.
            // The host sees that transfer fail, yet its bytes still go to the platform.
            usbscan::writeAck(fd_, std::exchange(pending_, 0));
            return Transfer{frame->tag, std::move(frame->bytes)};
        }
    }

    bool send(const std::vector<uint8_t>& bytes) override { return sendOn(in_, bytes); }

    bool sendOn(uint8_t endpoint, const std::vector<uint8_t>& bytes) override
    {
        // A platform may take host transfers on one thread while it sends on another: one frame at a time.
        std::lock_guard writing(writeLock_);
        // An error still pending goes out as a frame of its own ahead of the data.
        if (pending_ != 0) sendFailure();
        if (log_.enabled()) log_.line("D2H " + endpointName(endpoint) + " " + Log::hex(bytes.data(), bytes.size()));
        return usbscan::writeFrame(fd_, endpoint, bytes.data(), bytes.size());
    }

    // Without an interrupt endpoint this returns false, so press doesn't count the link as having
    // taken the button.
    bool sendEvent(const std::vector<uint8_t>& bytes) override { return event_ != 0 && sendOn(event_, bytes); }

    // The error waits for whichever comes first: the next acknowledged host transfer, the next
    // send or the drain. A second call before then replaces it.
    void failNext(uint32_t error) override { pending_ = error; }
    bool pending(int timeoutMs) override { return readable(fd_, timeoutMs); }
    // Only shuts the connection down, which wakes a blocked reader. The descriptor belongs to
    // Server, which closes it in stop.
    void hangUp() override { ::shutdown(fd_, SHUT_RDWR); }
    void note(const std::string& text) override { log_.line(text); }

    // Delivers an error nobody has collected yet, then reads and discards until the host ends the
    // connection.
    void drain() override
    {
        if (pending_ != 0) sendFailure();
        while (receive(SIZE_MAX)) {}
    }

private:
    void sendFailure()
    {
        uint8_t word[4];
        ps::put_le32(word, std::exchange(pending_, 0));
        usbscan::writeFrame(fd_, usbscan::kTagFail, word, sizeof word);
    }

    void control(const usbscan::Frame& frame)
    {
        if (frame.bytes.size() < 4) return;
        uint32_t code = ps::le32(frame.bytes.data());
        // Argument i sits at bytes 4 + 4i to 7 + 4i, after the code. A missing one reads as 0:
        // word(2) needs a frame of 16 bytes.
        auto word = [&](size_t i) { return frame.bytes.size() >= 8 + 4 * i ? ps::le32(&frame.bytes[4 + 4 * i]) : 0u; };
        if (code == usbscan::kControlResetPipe) log_.line("IOCTL RESET_PIPE " + std::to_string(word(0)));
        if (code == usbscan::kControlSetTimeout)
            log_.line("IOCTL SET_TIMEOUT " + std::to_string(word(0)) + " " + std::to_string(word(1)) + " " +
                      std::to_string(word(2)));
    }

    int fd_;
    Log& log_;
    uint8_t in_;
    uint8_t event_;  // the interrupt-in endpoint; 0: none
    std::mutex writeLock_;
    uint32_t pending_ = 0;
};

// A TCP connection: each piece that arrives is one message.
class TcpLink : public Link {
public:
    TcpLink(int fd, Log& log, bool hex) : fd_(fd), log_(log), hex_(hex) {}

    std::optional<std::vector<uint8_t>> receive(size_t limit) override
    {
        std::vector<uint8_t> bytes(std::min<size_t>(limit, 1 << 20));
        ssize_t n;
        do n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        while (n < 0 && errno == EINTR);
        // An orderly end and a receive error look the same to the caller.
        if (n <= 0) return std::nullopt;
        bytes.resize(static_cast<size_t>(n));
        if (hex_ && log_.enabled()) log_.line("H2D tcp " + Log::hex(bytes.data(), bytes.size()));
        return bytes;
    }

    bool send(const std::vector<uint8_t>& bytes) override
    {
        if (hex_ && log_.enabled()) log_.line("D2H tcp " + Log::hex(bytes.data(), bytes.size()));
        // A short send counts as failure. MSG_NOSIGNAL turns a vanished peer into an error return;
        // otherwise SIGPIPE would end the whole process.
        return bytes.empty() || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    void failNext(uint32_t) override {}
    bool pending(int timeoutMs) override { return readable(fd_, timeoutMs); }
    void hangUp() override { ::shutdown(fd_, SHUT_RDWR); }
    void note(const std::string& text) override { log_.line(text); }
    void drain() override
    {
        while (receive(1 << 20)) {}
    }

private:
    int fd_;
    Log& log_;
    // When false, the raw bytes stay out of the log, but notes are still written.
    bool hex_;
};

// Accepts connections on one socket, each on a thread of its own.
class Server {
public:
    Server(Platform& platform, Log& log) : platform_(platform), log_(log) {}
    ~Server() { stop(); }

    // Runs accept on a thread until it returns a negative value. Both callables are copied into
    // the threads, but whatever they hold by reference must live until stop returns.
    template <class Accept, class MakeLink>
    void start(Accept accept, MakeLink makeLink)
    {
        acceptor_ = std::thread([=, this] {
            for (int fd; (fd = accept()) >= 0;) {
                std::lock_guard lock(mutex_);
                fds_.push_back(fd);
                workers_.emplace_back([=, this] {
                    auto link = makeLink(fd);
                    {
                        // The link is registered under the same lock as its OPEN line, so a press
                        // made after OPEN appears in the log finds the link.
                        std::lock_guard links(linksLock_);
                        log_.line("OPEN");
                        links_.push_back(link.get());
                    }
                    platform_.play(*link);
                    {
                        // The link must leave the list before this thread destroys it, or press
                        // would follow a dangling pointer.
                        std::lock_guard links(linksLock_);
                        links_.remove(link.get());
                    }
                    // The descriptor is shut down but not closed here. It stays in fds_, so its
                    // number can't be reused before stop has gone through the list.
                    log_.line("CLOSE");
                    ::shutdown(fd, SHUT_RDWR);
                    // The signal is blocked in these threads and is picked up by sigwait in serve,
                    // so an unplug takes the same way out as a termination from outside.
                    if (platform_.unplugRequested()) ::kill(::getpid(), SIGTERM);
                });
            }
        });
    }

    // The button: one interrupt transfer to every open connection; how many took it.
    int press(const std::vector<uint8_t>& bytes)
    {
        // The platform gets the press first. If it takes it, no link sees an interrupt transfer
        // and the press counts as taken once.
        if (platform_.takePress()) return 1;
        std::lock_guard links(linksLock_);
        int sent = 0;
        for (Link* link : links_) sent += link->sendEvent(bytes) ? 1 : 0;
        return sent;
    }

    // Ends every connection; the caller has already woken the acceptor.
    void stop()
    {
        // With the acceptor gone, no worker or descriptor can be added. The shutdowns then wake
        // workers blocked in a read, and closing waits until all have been joined. Clearing the
        // lists makes the destructor's second call harmless.
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        for (auto& worker : workers_) worker.join();
        for (int fd : fds_) ::close(fd);
        workers_.clear();
        fds_.clear();
    }

private:
    Platform& platform_;
    Log& log_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::thread> workers_;
    std::vector<int> fds_;
    std::mutex linksLock_;  // a press reaches only links that are playing
    std::list<Link*> links_;
};

}  // namespace

std::filesystem::path buttonEndpoint(unsigned port)
{
    auto path = ps::device::endpointOf(usbscan::devicePath(port));
    path += ".button";
    return path;
}

// Takes a numeric address with an optional port and refuses whatever isn't loopback; host names
// are not resolved. Without a port, fallback is used.
bool parseLoopback(const std::string& text, uint16_t fallback, sockaddr_storage& address, socklen_t& size)
{
    std::string host = text;
    uint16_t port = fallback;
    size_t colon = text.rfind(':');
    bool bracketed = !text.empty() && text[0] == '[';
    if (bracketed) {
        size_t close = text.find(']');
        if (close == std::string::npos) return false;
        // For "[::1]:9000" the bracket closes at index 4, so the host is the three characters
        // "::1" and the port starts at index 6.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            port = static_cast<uint16_t>(std::stoul(text.substr(close + 2)));
        }
    } else if (colon != std::string::npos && text.find(':') == colon) {
        host = text.substr(0, colon);
        port = static_cast<uint16_t>(std::stoul(text.substr(colon + 1)));
    }
    address = {};
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, host.c_str(), &in->sin_addr) == 1) {
        if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) return false;
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        size = sizeof *in;
        return true;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1 && IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        size = sizeof *in6;
        return true;
    }
    return false;
}

// Blocks until SIGINT or SIGTERM and then returns 0. A bad pipe list or address gives 2, and a
// port or socket that can't be set up gives 1.
int serve(const Options& options, Platform& platform)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Must come before any thread starts: threads inherit the mask, and an unblocked one would let
    // the signal kill the process instead of leaving it for sigwait.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    Log log(options.log);
    Server server(platform, log);
    int status = 0;
    if (options.usbPort) {
        usbscan::Description description;
        description.vendorId = options.vid;
        description.productId = options.pid;
        auto pipes = usbscan::parsePipes(options.pipes);
        if (!pipes) {
            std::fprintf(stderr, "fakescanner: bad pipe list \"%s\"\n", options.pipes.c_str());
            return 2;
        }
        description.pipes = *pipes;
        uint8_t in = 0, event = 0;
        for (const auto& pipe : description.pipes) {
            // Bit 0x80 marks an endpoint towards the host. The first of each kind wins: with bulk
            // 0x02, bulk 0x81 and interrupt 0x83, in becomes 0x81 and event 0x83.
            if (!(pipe.EndpointAddress & 0x80)) continue;
            if (pipe.PipeType == USBSCAN_PIPE_BULK && !in) in = pipe.EndpointAddress;
            if (pipe.PipeType == USBSCAN_PIPE_INTERRUPT && !event) event = pipe.EndpointAddress;
        }
        if (!in) in = 0x81;
        // Both listeners exist before the port is plugged in, so a host that sees the port can
        // connect at once.
        ps::device::EndpointListener listener(ps::device::endpointOf(usbscan::devicePath(*options.usbPort)));
        ps::device::EndpointListener button(buttonEndpoint(*options.usbPort));
        if (!listener.listening() || !button.listening() || !usbscan::plug(*options.usbPort, description)) {
            std::fprintf(stderr, "fakescanner: cannot plug in usbscan port %u\n", *options.usbPort);
            return 1;
        }
        server.start([&listener] { return listener.accept(); },
                     [&log, in, event](int fd) { return std::make_unique<UsbLink>(fd, log, in, event); });
        // Presses are handled one at a time, and the presser is told ERROR_NOT_READY when nobody
        // took the button. The loop's last clause closes the descriptor even after continue.
        std::thread presses([&button, &server] {
            for (int fd; (fd = button.accept()) >= 0; ::close(fd)) {
                auto frame = usbscan::readFrame(fd);
                if (!frame) continue;
                usbscan::writeAck(fd, server.press(frame->bytes) > 0 ? 0 : ERROR_NOT_READY);
            }
        });
        std::printf("ready\n");
        // Output to a pipe is buffered, so without the flush a parent process waiting for this
        // line would not see it.
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
        usbscan::unplug(*options.usbPort);
        // The press thread uses server, so it is ended and joined first. Shutting down the
        // listener then makes accept fail, which stop relies on to join the acceptor.
        button.shutDown();
        presses.join();
        listener.shutDown();
        server.stop();
    } else {
        sockaddr_storage address;
        socklen_t size = 0;
        if (!parseLoopback(options.tcp, options.defaultTcpPort, address, size)) {
            std::fprintf(stderr, "fakescanner: \"%s\" is no loopback address\n", options.tcp.c_str());
            return 2;
        }
        int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0) {
            std::fprintf(stderr, "fakescanner: cannot listen on %s\n", options.tcp.c_str());
            ::close(fd);
            return 1;
        }
        server.start([fd] { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); },
                     [&log, hex = !options.textLog](int c) { return std::make_unique<TcpLink>(c, log, hex); });
        std::printf("ready\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
        ::shutdown(fd, SHUT_RDWR);
        // The shutdown above makes accept4 fail and so ends the acceptor. The listening socket is
        // closed only after the join, so that thread never calls accept on a stale number.
        server.stop();
        ::close(fd);
    }
    return status;
}

}  // namespace fakescanner
