// Device files: CreateFileW on an interface's device path connects to its endpoint; reads keep the
// handle's comm-style time-outs.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <mutex>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "device/comm.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "device/named_pipe.h"
#include "device/usbscan.h"
#include "device_private.h"
#include "fs/device_open.h"
#include "fs/files.h"
#include "fs/io_object.h"

namespace {

// Milliseconds on the process clock, which tests may switch to virtual time.
uint64_t nowMs() { return GetTickCount64(); }

// True when the socket has data (or its end) within `ms` of the process clock; false when the time ran out.
bool waitReadable(int fd, uint64_t ms)
{
    auto readable = [fd] {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) != 0;
    };
    if (ps::clock::mode() == ps::clock::Mode::Real) {
        // Real time: let the host wait on the socket itself.
        pollfd entry{fd, POLLIN, 0};
        uint64_t deadline = nowMs() + ms;
        for (;;) {
            uint64_t now = nowMs();
            int wait = static_cast<int>(std::min<uint64_t>(deadline > now ? deadline - now : 0, 60'000));
            int result = ::poll(&entry, 1, wait);
            if (result != 0) return true;  // readable, or an error the read will report
            if (nowMs() >= deadline) return false;
        }
    }
    // Virtual time: the device is checked while the clock sees this thread blocked until its deadline.
    std::unique_lock lock(ps::clock::stateLock());
    ps::clock::WaitSpec spec{readable, readable, false, true};
    return ps::clock::blockUntil(lock, static_cast<DWORD>(std::min<uint64_t>(ms, INFINITE - 1)), spec);
}

class DeviceFile : public ps::fs::IoObject {
public:
    explicit DeviceFile(int fd) : fd_(fd) {}
    ~DeviceFile() override { ::close(fd_); }

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        COMMTIMEOUTS limits = timeouts();
        auto* out = static_cast<char*>(buffer);
        uint64_t start = nowMs();
        uint64_t total = uint64_t{limits.ReadTotalTimeoutMultiplier} * size + limits.ReadTotalTimeoutConstant;
        bool totalLimited = limits.ReadTotalTimeoutMultiplier || limits.ReadTotalTimeoutConstant;
        DWORD got = 0;
        uint64_t lastByte = 0;
        while (got < size) {
            // The total limit runs from the call; the interval limit from the last byte received.
            uint64_t now = nowMs();
            uint64_t wait = UINT64_MAX;
            if (totalLimited) wait = start + total > now ? start + total - now : 0;
            if (limits.ReadIntervalTimeout && got > 0) {
                uint64_t interval = lastByte + limits.ReadIntervalTimeout > now ? lastByte + limits.ReadIntervalTimeout - now : 0;
                wait = std::min(wait, interval);
            }
            if (wait == 0 || !waitReadable(fd_, wait)) break;  // timed out: success with fewer bytes
            ssize_t n = ::recv(fd_, out + got, size - got, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) {
                *done = got;
                return ps::fail(false, ERROR_GEN_FAILURE);
            }
            if (n == 0) break;  // the device closed its end
            got += static_cast<DWORD>(n);
            lastByte = nowMs();
        }
        *done = got;
        return true;
    }

    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        auto* in = static_cast<const char*>(buffer);
        DWORD sent = 0;
        while (sent < size) {
            ssize_t n = ::send(fd_, in + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                *done = sent;
                return ps::fail(false, ERROR_GEN_FAILURE);
            }
            sent += static_cast<DWORD>(n);
        }
        *done = sent;
        return true;
    }

    COMMTIMEOUTS timeouts() const
    {
        std::lock_guard lock(mutex_);
        return timeouts_;
    }
    void setTimeouts(const COMMTIMEOUTS& timeouts)
    {
        std::lock_guard lock(mutex_);
        timeouts_ = timeouts;
    }

private:
    int fd_;
    mutable std::mutex mutex_;
    COMMTIMEOUTS timeouts_ = ps::device::kDefaultTimeouts;
};

bool isDevicePath(std::u16string_view name)
{
    if (name.size() < 5 || name[0] != u'\\' || name[1] != u'\\' || (name[2] != u'?' && name[2] != u'.') || name[3] != u'\\')
        return false;
    // "\\?\C:\..." is a long file name, not a device.
    return !(name.size() >= 6 && name[5] == u':');
}

bool openDevice(std::u16string_view name, DWORD, DWORD disposition, HANDLE& result)
{
    if (ps::device::isPipeName(name)) {
        result = disposition == OPEN_EXISTING ? ps::device::openPipe(name) : ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
        return true;
    }
    if (!isDevicePath(name)) return false;
    if (ps::device::usbscan::parseName(name)) {
        result = ps::device::openUsbscan(name, disposition);
        return true;
    }
    result = INVALID_HANDLE_VALUE;
    if (disposition != OPEN_EXISTING) return ps::fail(true, ERROR_INVALID_PARAMETER);
    int fd = ps::device::connectEndpoint(ps::device::endpointOf(name));
    // Nothing serves the interface: the device is not there.
    if (fd < 0) return ps::fail(true, ERROR_FILE_NOT_FOUND);
    result = ps::insertHandle(std::make_shared<DeviceFile>(fd));
    SetLastError(ERROR_SUCCESS);
    return true;
}

// The device area claims device names as soon as it is loaded.
const bool installed = (ps::fs::setDeviceOpener(openDevice), true);

}  // namespace

extern "C" BOOL SetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts)
{
    auto file = ps::lookupHandleAs<DeviceFile>(device);
    if (!file) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!timeouts) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    file->setTimeouts(*timeouts);
    return TRUE;
}

extern "C" BOOL GetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts)
{
    auto file = ps::lookupHandleAs<DeviceFile>(device);
    if (!file) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!timeouts) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *timeouts = file->timeouts();
    return TRUE;
}
