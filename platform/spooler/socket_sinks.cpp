// USB and TCP/IP delivery: a stream socket connected at the job's first write, closed at its end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/errors.h"
#include "net/winsock.h"
#include "port_sink.h"

namespace ps::spool {
namespace {

// Carries a print job's bytes over a stream socket, either a Unix-domain socket for USB ports or a
// TCP connection for network ports. The shared base owns the descriptor and the broken flag, and a
// derived class adds only the connecting step. The first write connects, later writes reuse the
// descriptor, and finish ends the sending side and reports whether an earlier send failed. A
// failed send breaks the job for good, while a failed connect leaves it unconnected, so the next
// write tries again. The opening functions return unconnected sinks, so a bad endpoint shows up
// only at the first write.
class SocketSink : public PortSink {
public:
    ~SocketSink() override
    {
        // Covers a job dropped without finish, which sets fd_ to -1 so that the descriptor is not
        // closed twice.
        if (fd_ >= 0) ::close(fd_);
    }

    DWORD write(const BYTE* data, DWORD size) override
    {
        if (broken_) return ps::fail<DWORD>(0, ERROR_BROKEN_PIPE);
        // The last error has already been set by connectNow, so it is left alone here.
        if (fd_ < 0 && !connectNow()) return 0;
        DWORD done = 0;
        // send may take only part of the data: of 10000 bytes with 4096 taken, the next call
        // starts at data + 4096 with 5904 left.
        while (done < size) {
            // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default
            // ends the whole process.
            ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Bytes after a gap would garble the stream: the job stays broken from here on.
                broken_ = true;
                // A return of 0 does not set errno, so EPIPE stands in for it.
                ps::setLastErrorFromErrno(n < 0 ? errno : EPIPE);
                break;
            }
            done += static_cast<DWORD>(n);
        }
        // After a failure this is the count sent before it, so a result below size means the rest
        // was not sent.
        return done;
    }

    bool finish() override
    {
        // A job that never connected has nothing to shut down; this counts as success unless a
        // send failed.
        if (fd_ < 0) return !broken_;
        int fd = fd_;
        fd_ = -1;
        // ENOTCONN means the peer is already gone, which leaves nothing to shut down and is not
        // held against the job.
        bool ok = ::shutdown(fd, SHUT_WR) == 0 || errno == ENOTCONN;
        if (!ok) ps::setLastErrorFromErrno(errno);
        ::close(fd);
        return ok && !broken_;
    }

protected:
    // Opens fd_; false with the last error set.
    virtual bool connectNow() = 0;

    int fd_ = -1;
    bool broken_ = false;
};

class UsbSink : public SocketSink {
public:
    explicit UsbSink(std::filesystem::path endpoint) : endpoint_(std::move(endpoint)) {}

protected:
    bool connectNow() override
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return ps::fail(false, ps::errnoToWin32(errno));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A long root path does not fit a socket address: reach the endpoint through its folder's
        // descriptor instead.
        std::string path = endpoint_.string();
        int folder = -1;
        // The test is >= because the terminator must fit too: with a 108-byte sun_path, 107
        // characters pass and 108 do not.
        if (path.size() >= sizeof address.sun_path) {
            folder = ::open(endpoint_.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            path = "/proc/self/fd/" + std::to_string(folder) + "/" + endpoint_.filename().string();
        }
        if (path.size() >= sizeof address.sun_path) {
            ::close(fd);
            if (folder >= 0) ::close(folder);
            return ps::fail(false, ERROR_FILENAME_EXCED_RANGE);
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Saved at once, because closing the folder may overwrite errno.
        int err = errno;
        if (folder >= 0) ::close(folder);
        if (result != 0) {
            ::close(fd);
            // No device listens: the printer is not connected.
            return ps::fail(false, err == ENOENT || err == ECONNREFUSED ? ERROR_DEVICE_NOT_CONNECTED : ps::errnoToWin32(err));
        }
        fd_ = fd;
        return true;
    }

private:
    std::filesystem::path endpoint_;
};

class TcpSink : public SocketSink {
public:
    TcpSink(std::string host, DWORD port) : host_(std::move(host)), port_(port) {}

protected:
    bool connectNow() override
    {
        // The port arrives as a DWORD, so values beyond the 16-bit TCP range are refused before
        // any lookup.
        if (port_ == 0 || port_ > 65535) return ps::fail(false, ERROR_INVALID_PARAMETER);
        const auto hosts = ps::net::allowedHosts();
        const bool listed = std::find(hosts.begin(), hosts.end(), host_) != hosts.end();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // Only "localhost" and listed names are looked up: an unlisted name never causes a query.
        if (!listed && host_ != "localhost") hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        std::string service = std::to_string(port_);
        if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            ps::debug::write("spooler: TCP/IP port host \"" + host_ + "\" is not a loopback address or a listed host\n");
            return ps::fail(false, ERROR_BAD_NETPATH);
        }
        // Reported when no address gets as far as a refusal or a connect error; otherwise the last
        // such error wins.
        DWORD error = ERROR_CONNECTION_REFUSED;
        for (addrinfo* a = found; a; a = a->ai_next) {
            // Checked for each address and not by name, so "localhost" is refused too where it
            // resolves to something other than loopback.
            if (!listed && !ps::net::isLoopback(a->ai_addr)) {
                ps::debug::write("spooler: TCP/IP port host \"" + host_ +
                                 "\" is not loopback; PRINTSUITE_SPOOL_TCP_HOSTS lists the hosts allowed\n");
                error = ERROR_ACCESS_DENIED;
                continue;
            }
            int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            // On Linux the send timeout also bounds connect. A send that times out returns an
            // error, which marks the job broken.
            timeval timeout{30, 0};  // a printer that does not answer must not hang the job forever
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                fd_ = fd;
                break;
            }
            error = ps::errnoToWin32(errno);
            ::close(fd);
        }
        ::freeaddrinfo(found);
        return fd_ >= 0 ? true : ps::fail(false, error);
    }

private:
    std::string host_;
    DWORD port_;
};

}  // namespace

std::unique_ptr<PortSink> openUsbSink(const std::filesystem::path& endpoint) { return std::make_unique<UsbSink>(endpoint); }

std::unique_ptr<PortSink> openTcpSink(std::string host, DWORD port) { return std::make_unique<TcpSink>(std::move(host), port); }

}  // namespace ps::spool
