// A route netlink socket of the process's network namespace: table dumps, and the address groups a
// change watch listens to.
#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace ps::iphlp {

class NetlinkSocket {
public:
    // `groups`: the RTMGRP_* multicast groups to join (0 for a socket that only dumps).
    explicit NetlinkSocket(uint32_t groups)
    {
        fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0) return;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = groups;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~NetlinkSocket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Sends a dump request and hands each answering message to `each` until NLMSG_DONE; false when
    // the request cannot be sent or the kernel answers with an error.
    template <class Each>
    bool dump(const void* request, size_t size, Each each)
    {
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, request, size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return false;
        std::vector<char> buffer(32768);
        for (;;) {
            ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            int rest = static_cast<int>(n);
            for (const nlmsghdr* m = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(m, rest);
                 m = NLMSG_NEXT(m, rest)) {
                if (m->nlmsg_type == NLMSG_DONE) return true;
                if (m->nlmsg_type == NLMSG_ERROR) return false;
                each(*m);
            }
        }
    }

private:
    int fd_ = -1;
};

}  // namespace ps::iphlp
