// NotifyAddrChange: a watch on the netlink address groups that sets the caller's event at the first
// address added or removed in the process's network namespace.
#include <poll.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "fs/files.h"
#include "iphlp/iphlpapi.h"
#include "netlink_socket.h"
#include "sync/event.h"

namespace {

// How often a watch looks whether anyone still holds its event. Real time: the watch is no thread of
// the process clock, and a virtual clock must not wait for it.
constexpr int kOwnerCheckMs = 250;

// True when the messages hold an address that came or went.
bool holdsAddressChange(const char* bytes, ssize_t size)
{
    int rest = static_cast<int>(size);
    for (const nlmsghdr* m = reinterpret_cast<const nlmsghdr*>(bytes); NLMSG_OK(m, rest); m = NLMSG_NEXT(m, rest))
        if (m->nlmsg_type == RTM_NEWADDR || m->nlmsg_type == RTM_DELADDR) return true;
    return false;
}

void watch(std::unique_ptr<ps::iphlp::NetlinkSocket> socket, std::weak_ptr<ps::KernelObject> event)
{
    std::vector<char> buffer(16384);
    for (;;) {
        pollfd p{socket->fd(), POLLIN, 0};
        int ready = ::poll(&p, 1, kOwnerCheckMs);
        if (event.expired()) return;  // the caller closed its event: nobody is waiting any more
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        ssize_t n = ::recv(socket->fd(), buffer.data(), buffer.size(), 0);
        // ENOBUFS: the kernel dropped messages for us, so something changed.
        bool changed = (n < 0 && errno == ENOBUFS) || (n > 0 && holdsAddressChange(buffer.data(), n));
        if (n < 0 && errno != EINTR && errno != ENOBUFS) return;
        if (!changed) continue;
        if (auto object = event.lock()) {
            // A handle of our own to the caller's event, so a handle value the caller closed and the
            // table gave to another object is never touched.
            HANDLE own = ps::insertHandle(object);
            SetEvent(own);
            ps::removeHandle(own);
        }
        return;
    }
}

}  // namespace

extern "C" DWORD NotifyAddrChange(HANDLE* handle, OVERLAPPED* overlapped)
{
    if (handle) *handle = nullptr;
    if (!overlapped) {
        ps::debug::write("NotifyAddrChange: the waiting form without an overlapped structure is not supported\n");
        return ps::fail(ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED);
    }
    auto event = ps::lookupHandle(overlapped->hEvent);
    if (!event) return ps::fail(ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE);
    // The socket joins the groups before the call returns: a change right after it is not missed.
    auto socket = std::make_unique<ps::iphlp::NetlinkSocket>(RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR);
    if (!socket->valid()) return ps::fail(ERROR_GEN_FAILURE, ERROR_GEN_FAILURE);
    std::thread(watch, std::move(socket), std::weak_ptr<ps::KernelObject>(event)).detach();
    SetLastError(ERROR_IO_PENDING);
    return ERROR_IO_PENDING;
}
