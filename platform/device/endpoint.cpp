// Device endpoints: connecting to and serving the Unix stream sockets in the root's "devices" folder.
#include "device/endpoint.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ps::device {
namespace {

// Runs `use` with the endpoint's socket address. A long root path does not fit a socket address, so
// such an endpoint is reached through a descriptor of its folder.
template <class Use>
int withAddress(const std::filesystem::path& endpoint, Use use)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = endpoint.string();
    int folder = -1;
    if (path.size() >= sizeof address.sun_path) {
        folder = ::open(endpoint.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return -1;
        path = "/proc/self/fd/" + std::to_string(folder) + "/" + endpoint.filename().string();
    }
    int result = -1;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        result = use(reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(sizeof address));
    } else {
        errno = ENAMETOOLONG;
    }
    int saved = errno;
    if (folder >= 0) ::close(folder);
    errno = saved;
    return result;
}

}  // namespace

bool sendAll(int fd, const BYTE* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvAll(int fd, BYTE* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = ::recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int connectEndpoint(const std::filesystem::path& endpoint)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int result = withAddress(endpoint, [&](sockaddr* address, socklen_t size) { return ::connect(fd, address, size); });
    if (result != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

EndpointListener::EndpointListener(std::filesystem::path endpoint) : endpoint_(std::move(endpoint))
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(endpoint_.c_str());
    int result = withAddress(endpoint_, [&](sockaddr* address, socklen_t size) { return ::bind(fd, address, size); });
    if (result != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

EndpointListener::~EndpointListener()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(endpoint_.c_str());
    }
}

int EndpointListener::accept()
{
    if (fd_ < 0) return -1;
    for (;;) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

void EndpointListener::shutDown()
{
    // shutdown() on a listening socket makes the blocked accept() return at once.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace ps::device
