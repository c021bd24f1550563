// Device files: CreateFileW on an interface's device path connects to its endpoint; reads keep the
// handle's comm-style time-outs, or on an overlapped handle stay pending until the device sends.
// Control requests go to the endpoint's control socket.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "device/comm.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "device/named_pipe.h"
#include "device/overlapped.h"
#include "device/usbprint.h"
#include "device/usbscan.h"
#include "device_private.h"
#include "fs/device_open.h"
#include "fs/files.h"
#include "fs/io_object.h"
#include "sync/event.h"
#include "sync/wait.h"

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

bool readableNow(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) != 0;
}

using ps::device::kStatusCancelled;
using ps::device::kStatusEndOfFile;
using ps::device::kStatusSuccess;
using ps::device::kStatusUnsuccessful;

DWORD errorOf(ULONG_PTR status)
{
    switch (status) {
    case kStatusSuccess: return ERROR_SUCCESS;
    case kStatusCancelled: return ERROR_OPERATION_ABORTED;
    case kStatusEndOfFile: return ERROR_HANDLE_EOF;
    default: return ERROR_GEN_FAILURE;
    }
}

void finish(OVERLAPPED* overlapped, ULONG_PTR status, DWORD bytes, bool* pending = nullptr)
{
    ps::device::finishOverlapped(overlapped, status, bytes, pending);
}

class DeviceFile : public ps::fs::IoObject {
public:
    DeviceFile(int fd, std::filesystem::path endpoint, bool overlapped)
        : fd_(fd), endpoint_(std::move(endpoint)), overlapped_(overlapped)
    {
    }
    ~DeviceFile() override
    {
        // Closing the handle cancels what is pending, as the platform does.
        cancel();
        if (completer_.joinable()) completer_.join();
        ::close(fd_);
    }

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) override
    {
        if (overlapped_) return readOverlapped(static_cast<BYTE*>(buffer), size, done, const_cast<OVERLAPPED*>(at));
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

    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) override
    {
        if (overlapped_ && !at) return ps::fail(false, ERROR_INVALID_PARAMETER);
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
        // The endpoint takes a write at once: an overlapped write completes synchronously.
        if (overlapped_) finish(const_cast<OVERLAPPED*>(at), kStatusSuccess, sent);
        return true;
    }

    // Cancels the pending read; it completes with STATUS_CANCELLED on its own thread.
    void cancel()
    {
        std::lock_guard lock(ps::clock::stateLock());
        if (pending_) {
            cancelled_ = true;
            ps::clock::notifyAll();
        }
    }

    // One control request on the control socket beside the endpoint; ERROR_INVALID_FUNCTION when the
    // device takes none.
    bool control(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned)
    {
        *returned = 0;
        int fd = ps::device::connectEndpoint(ps::device::usbprint::controlEndpointOf(endpoint_));
        if (fd < 0) return ps::fail(false, ERROR_INVALID_FUNCTION);
        ps::device::usbprint::ControlRequest request{code, std::vector<BYTE>(in, in + (in ? inSize : 0)), outSize};
        auto bytes = ps::device::usbprint::encodeRequest(request);
        bool sent = ps::device::sendAll(fd, bytes.data(), bytes.size());
        std::optional<ps::device::usbprint::ControlReply> reply;
        if (sent && waitReadable(fd, ps::device::kDefaultTimeouts.ReadTotalTimeoutConstant)) reply = ps::device::usbprint::readReply(fd);
        ::close(fd);
        if (!reply) return ps::fail(false, sent ? ERROR_SEM_TIMEOUT : ERROR_GEN_FAILURE);
        if (reply->status) return ps::fail(false, reply->status);
        if (reply->output.size() > outSize || (!out && !reply->output.empty())) return ps::fail(false, ERROR_INSUFFICIENT_BUFFER);
        std::copy(reply->output.begin(), reply->output.end(), out);
        *returned = static_cast<DWORD>(reply->output.size());
        SetLastError(ERROR_SUCCESS);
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
    // What is waiting now completes the read at once; otherwise it stays pending on a thread of the
    // process clock that waits for the device's bytes or the cancel, so a virtual clock sees it.
    bool readOverlapped(BYTE* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped)
    {
        *done = 0;
        if (!overlapped) return ps::fail(false, ERROR_INVALID_PARAMETER);
        {
            std::lock_guard lock(ps::clock::stateLock());
            if (pending_) return ps::fail(false, ERROR_BUSY);  // one read at a time on a printer's pipe
        }
        if (completer_.joinable()) completer_.join();
        if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
        if (readableNow(fd_)) {
            ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
            if (n > 0) {
                finish(overlapped, kStatusSuccess, static_cast<DWORD>(n));
                *done = static_cast<DWORD>(n);
                return true;
            }
            if (n == 0) {
                finish(overlapped, kStatusEndOfFile, 0);
                return ps::fail(false, ERROR_HANDLE_EOF);
            }
            if (errno != EAGAIN && errno != EINTR) {
                finish(overlapped, kStatusUnsuccessful, 0);
                return ps::fail(false, ERROR_GEN_FAILURE);
            }
        }
        {
            std::lock_guard lock(ps::clock::stateLock());
            overlapped->Internal = STATUS_PENDING;
            overlapped->InternalHigh = 0;
            pending_ = true;
            cancelled_ = false;
        }
        ps::clock::countStartingThread();
        completer_ = std::thread([this, buffer, size, overlapped] {
            ps::clock::adoptCountedThread();
            bool cancelled = false;
            {
                std::unique_lock lock(ps::clock::stateLock());
                auto arrived = [this] { return cancelled_ || readableNow(fd_); };
                ps::clock::blockUntil(lock, INFINITE, ps::clock::WaitSpec{arrived, arrived, false, true});
                cancelled = cancelled_;
            }
            ULONG_PTR status = kStatusCancelled;
            DWORD got = 0;
            if (!cancelled) {
                ssize_t n;
                do n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
                while (n < 0 && errno == EINTR);
                status = n > 0 ? kStatusSuccess : n == 0 ? kStatusEndOfFile : kStatusUnsuccessful;
                got = n > 0 ? static_cast<DWORD>(n) : 0;
            }
            finish(overlapped, status, got, &pending_);
        });
        return ps::fail(false, ERROR_IO_PENDING);
    }

    int fd_;
    std::filesystem::path endpoint_;
    bool overlapped_;
    bool pending_ = false;    // under the clock's state lock
    bool cancelled_ = false;  // likewise
    std::thread completer_;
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

bool openDevice(std::u16string_view name, DWORD, DWORD disposition, DWORD flags, HANDLE& result)
{
    if (ps::device::isPipeName(name)) {
        result = disposition == OPEN_EXISTING ? ps::device::openPipe(name) : ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
        return true;
    }
    if (!isDevicePath(name)) return false;
    if (ps::device::usbscan::parseName(name)) {
        result = ps::device::openUsbscan(name, disposition, flags);
        return true;
    }
    result = INVALID_HANDLE_VALUE;
    if (disposition != OPEN_EXISTING) return ps::fail(true, ERROR_INVALID_PARAMETER);
    auto endpoint = ps::device::endpointOf(name);
    int fd = ps::device::connectEndpoint(endpoint);
    // Nothing serves the interface: the device is not there.
    if (fd < 0) return ps::fail(true, ERROR_FILE_NOT_FOUND);
    result = ps::insertHandle(std::make_shared<DeviceFile>(fd, endpoint, (flags & FILE_FLAG_OVERLAPPED) != 0));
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

extern "C" BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait)
{
    if (!overlapped || !transferred) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!ps::lookupHandle(file)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    auto status = [overlapped] {
        std::lock_guard lock(ps::clock::stateLock());
        return overlapped->Internal;
    };
    if (status() == STATUS_PENDING) {
        if (!wait) return ps::fail(FALSE, ERROR_IO_INCOMPLETE);
        if (!overlapped->hEvent) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        // The event is set only once Internal holds the final status.
        WaitForSingleObject(overlapped->hEvent, INFINITE);
    }
    ULONG_PTR final = status();
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (final != kStatusSuccess) return ps::fail(FALSE, errorOf(final));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL CancelIo(HANDLE file)
{
    auto device = ps::lookupHandleAs<DeviceFile>(file);
    if (device) {
        device->cancel();
        return TRUE;
    }
    if (ps::device::cancelUsbscan(file)) return TRUE;
    // Other objects transfer synchronously: nothing is ever pending on them.
    return ps::lookupHandle(file) ? TRUE : ps::fail(FALSE, ERROR_INVALID_HANDLE);
}

namespace ps::device {

void finishOverlapped(OVERLAPPED* overlapped, ULONG_PTR status, DWORD bytes, bool* pending)
{
    {
        std::lock_guard lock(ps::clock::stateLock());
        overlapped->InternalHigh = bytes;
        overlapped->Internal = status;
        if (pending) *pending = false;  // the next transfer may start as soon as the event is seen
    }
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

std::optional<bool> controlDeviceFile(HANDLE file, DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                      DWORD* returned)
{
    auto device = ps::lookupHandleAs<DeviceFile>(file);
    if (!device) return std::nullopt;
    return device->control(code, in, inSize, out, outSize, returned);
}

}  // namespace ps::device
