// Still-image USB devices: "\\.\UsbscanN" handles over the device endpoint, keeping USB transfer
// semantics on a framed stream, and the device-control requests answered from the device table.
#include "device/usbscan.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/case_map.h"
#include "base/endian.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "device/device_table.h"
#include "device/overlapped.h"
#include "device/endpoint.h"
#include "device_private.h"
#include "fs/io_object.h"
#include "registry/registry.h"
#include "sync/event.h"

namespace ps::device::usbscan {
namespace {

// A handle whose time-outs were never set waits this long.
constexpr DWORD kDefaultTimeoutMs = 120'000;

// The registry calls take these names through data() as C strings, so each must stay a view of a
// whole, terminated literal.
constexpr std::u16string_view kVendorValue = u"UsbVendorId";
constexpr std::u16string_view kProductValue = u"UsbProductId";
constexpr std::u16string_view kBcdValue = u"UsbBcdDevice";
constexpr std::u16string_view kPipesValue = u"UsbPipes";

// The key that plug fills and describe reads. It is built from devicePath, the same path
// addInterface is given, so the spellings agree.
std::u16string interfaceKey(unsigned port)
{
    return u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + guidText(kInterfaceClass) + u"\\" +
           interfaceKeyName(devicePath(port));
}

// 0 means no limit and 5 gives 5000. The product is 64 bits wide and capped one below INFINITE, so
// 4,294,968 seconds gives 4,294,967,294 instead of wrapping or becoming "no limit".
DWORD timeoutMs(ULONG seconds) { return seconds == 0 ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(seconds * 1000ull, INFINITE - 1)); }

// One process's connection to one device, shared by every handle the process holds on it. A reader
// thread takes the device's frames apart into per-pipe queues of whole transfers; callers wait for
// them on the process clock.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd), reader_([this] { readLoop(); }) {}
    // Must not run with the clock's state lock held: the reader takes that lock on its way out, so
    // the join would never end.
    ~Connection()
    {
        ::shutdown(fd_, SHUT_RDWR);
        // The shutdown ends the reader's blocked receive. The descriptor is closed after the join,
        // so the reader cannot touch a number that has been reused.
        reader_.join();
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool broken() const
    {
        std::lock_guard lock(ps::clock::stateLock());
        return broken_;
    }

    // One transfer's bytes (at most size; the rest stays queued), or false with the last error.
    bool read(BYTE endpoint, void* buffer, DWORD size, DWORD* done, DWORD timeout)
    {
        *done = 0;
        std::unique_lock lock(ps::clock::stateLock());
        // Failures carry no endpoint, so one wakes a reader of any pipe.
        auto ready = [this, endpoint] { return !failures_.empty() || broken_ || !queues_[endpoint].empty(); };
        if (!ps::clock::blockUntil(lock, timeout, {ready, ready, false, false}))
            return ps::fail(false, ERROR_OPERATION_ABORTED);
        // Looked up after the wait, not before: dropInput may clear the map while the wait has
        // released the lock, which would leave an older reference dangling.
        auto& queue = queues_[endpoint];
        // A failure counts for the next transfer in the order the device sent them.
        if (!failures_.empty() && (queue.empty() || failures_.front().first < queue.front().sequence))
            return ps::fail(false, takeFailure());
        // Reached only with broken_ set, so transfers queued before the device went away are still
        // delivered first.
        if (queue.empty()) return ps::fail(false, ERROR_GEN_FAILURE);  // the device went away
        auto& front = queue.front();
        // Stays within one transfer: 10 bytes read 4 at a time come out as 4, 4 and 2, even if
        // another transfer is already queued.
        DWORD n = static_cast<DWORD>(std::min<size_t>(size, front.bytes.size() - front.taken));
        if (n > 0) std::copy_n(front.bytes.data() + front.taken, n, static_cast<BYTE*>(buffer));
        front.taken += n;
        // An empty transfer meets this at once, 0 == 0: the read succeeds with zero bytes and the
        // transfer is used up.
        if (front.taken == front.bytes.size()) queue.pop_front();
        *done = n;
        return true;
    }

    // One transfer; complete once the device has taken it.
    bool write(BYTE endpoint, const void* buffer, DWORD size, DWORD* done, DWORD timeout)
    {
        *done = 0;
        // Held from the frame to its acknowledgement. An acknowledgement does not say which write
        // it answers, so order alone matches them.
        std::lock_guard writing(writeLock_);
        {
            std::lock_guard lock(ps::clock::stateLock());
            // The failure is spent on this write, and nothing is sent.
            if (!failures_.empty()) return ps::fail(false, takeFailure());
            if (broken_) return ps::fail(false, ERROR_GEN_FAILURE);
        }
        // Sent without the state lock, so the reader thread can go on queuing frames while the
        // send blocks.
        if (!writeFrame(fd_, endpoint, buffer, size)) return ps::fail(false, ERROR_GEN_FAILURE);
        std::unique_lock lock(ps::clock::stateLock());
        auto ready = [this] { return broken_ || !acks_.empty(); };
        if (!ps::clock::blockUntil(lock, timeout, {ready, ready, false, false})) {
            ++staleAcks_;  // the device may still take it; its late answer belongs to no one
            return ps::fail(false, ERROR_OPERATION_ABORTED);
        }
        // No acknowledgement here means broken_ ended the wait. One that came in before the break
        // still decides the result.
        if (acks_.empty()) return ps::fail(false, ERROR_GEN_FAILURE);
        DWORD error = acks_.front();
        acks_.pop_front();
        if (error != 0) return ps::fail(false, error);
        *done = size;
        return true;
    }

    // Sends the code and its arguments as little-endian words in one frame; three arguments make 4
    // + 12 = 16 bytes. It waits for no answer, and the device must not acknowledge it, because
    // readLoop would keep that acknowledgement for the next write.
    void control(DWORD code, std::initializer_list<DWORD> arguments)
    {
        std::vector<BYTE> bytes(4 + 4 * arguments.size());
        ps::put_le32(bytes.data(), code);
        size_t at = 4;
        // The offset moves on before it is used, hence the - 4: the words land at 4, 8, 12.
        for (DWORD value : arguments) ps::put_le32(bytes.data() + (at += 4) - 4, value);
        std::lock_guard writing(writeLock_);
        writeFrame(fd_, kTagControl, bytes.data(), bytes.size());
    }

    // With the clock's state lock held: whether a wait on the event pipe `endpoint` would end now, with a
    // transfer the device sent (held until someone waits) or because the device went away.
    bool eventReadyLocked(BYTE endpoint) { return broken_ || !queues_[endpoint].empty(); }
    // With the lock held, once eventReadyLocked: the whole next transfer, or nullopt when the device went away.
    std::optional<std::vector<BYTE>> takeEventLocked(BYTE endpoint)
    {
        auto& queue = queues_[endpoint];
        if (queue.empty()) return std::nullopt;
        // Starts at taken because a handle opened on the interrupt pipe itself may already have
        // read part of this transfer.
        std::vector<BYTE> bytes(queue.front().bytes.begin() + static_cast<std::ptrdiff_t>(queue.front().taken), queue.front().bytes.end());
        queue.pop_front();
        return bytes;
    }

    // Drops what the device sent and no one has read yet.
    void dropInput()
    {
        // Affects each handle that shares the connection. Acknowledgements and failures stay, so a
        // write in progress still gets its answer.
        std::lock_guard lock(ps::clock::stateLock());
        queues_.clear();
    }

private:
    struct Transfer {
        std::vector<BYTE> bytes;
        size_t taken = 0;
        uint64_t sequence = 0;  // arrival order among transfers and failures
    };

    // Needs the state lock and a non-empty failures_. Removing the entry makes one injected
    // failure hit one transfer.
    DWORD takeFailure()
    {
        DWORD error = failures_.front().second;
        failures_.pop_front();
        return error;
    }

    void readLoop()
    {
        for (;;) {
            auto frame = readFrame(fd_);
            // Taken only after a frame has arrived; otherwise callers would be locked out for as
            // long as the device is silent.
            std::lock_guard lock(ps::clock::stateLock());
            if (!frame) {
                // Final for this connection: nothing clears it, and the next open of the port
                // makes a new one in connectionTo.
                broken_ = true;
                ps::clock::notifyAll();
                return;
            }
            if (frame->tag == kTagFail && frame->bytes.size() == 4) {
                failures_.emplace_back(arrivals_++, ps::le32(frame->bytes.data()));
            } else if (frame->tag == kTagAck && frame->bytes.size() == 4) {
                // Relies on the device acknowledging in order. If write A timed out and B is
                // waiting, the first answer takes the count from 1 to 0 and is dropped, and the
                // second is B's.
                if (staleAcks_ > 0) --staleAcks_;
                else acks_.push_back(ps::le32(frame->bytes.data()));
            } else if (frame->tag & 0x80) {
                // The tag of a data frame is its endpoint address, the key that readers and event
                // waits look under.
                queues_[frame->tag].push_back({std::move(frame->bytes), 0, arrivals_++});
            }
            ps::clock::notifyAll();
        }
    }

    int fd_;
    std::mutex writeLock_;  // one frame and its acknowledgement at a time
    // Guarded by the clock's state lock, which the waits hold.
    std::map<BYTE, std::deque<Transfer>> queues_;
    std::deque<DWORD> acks_;
    int staleAcks_ = 0;
    std::deque<std::pair<uint64_t, DWORD>> failures_;  // injected by the device: arrival, error
    // One counter for transfers and failures, so that read can tell which of the two came first.
    uint64_t arrivals_ = 0;
    bool broken_ = false;
    // Declared last because members are initialised in order and readLoop uses the ones above as
    // soon as the thread starts.
    std::thread reader_;
};

std::mutex connectionsLock;
// Weak, so the map does not keep a device connected: the connection closes with the last handle
// that holds it.
std::map<unsigned, std::weak_ptr<Connection>> connections;

std::shared_ptr<Connection> connectionTo(unsigned port)
{
    // Held while connecting too, so two opens of one port at the same time cannot make two
    // connections.
    std::lock_guard lock(connectionsLock);
    // Handles already on a broken connection keep it; only new opens get the replacement.
    if (auto existing = connections[port].lock(); existing && !existing->broken()) return existing;
    int fd = connectEndpoint(endpointOf(devicePath(port)));
    if (fd < 0) return nullptr;
    auto made = std::make_shared<Connection>(fd);
    connections[port] = made;
    return made;
}

// One open handle. An endpoint of 0 makes the matching operation fail with ERROR_INVALID_FUNCTION.
// Opening it overlapped changes the event wait alone; read and write block either way.
class UsbscanFile : public ps::fs::IoObject {
public:
    UsbscanFile(std::shared_ptr<Connection> connection, Description description, BYTE in, BYTE out, BYTE event, bool overlapped)
        : connection_(std::move(connection)), description_(std::move(description)), in_(in), out_(out), event_(event),
          overlapped_(overlapped)
    {
    }
    ~UsbscanFile() override
    {
        // Closing the handle cancels its pending wait, as the platform does.
        cancelWait();
    }

    bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        if (!in_) return ps::fail(false, ERROR_INVALID_FUNCTION);
        return connection_->read(in_, buffer, size, done, timeouts().first);
    }
    bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED*) override
    {
        if (!out_) return ps::fail(false, ERROR_INVALID_FUNCTION);
        return connection_->write(out_, buffer, size, done, timeouts().second);
    }

    // returned must not be null; DeviceIoControl supplies a stand-by variable when its caller
    // passes none. Buffer sizes are checked before a buffer is touched.
    bool control(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned, OVERLAPPED* overlapped)
    {
        *returned = 0;
        switch (code) {
        case IOCTL_WAIT_ON_DEVICE_EVENT: {
            if (!event_) return ps::fail(false, ERROR_INVALID_FUNCTION);
            if (!out || outSize == 0) return ps::fail(false, ERROR_INSUFFICIENT_BUFFER);
            if (overlapped_) return overlapped ? startWait(out, outSize, overlapped) : ps::fail(false, ERROR_INVALID_PARAMETER);
            std::unique_lock lock(ps::clock::stateLock());
            auto arrived = [this] { return connection_->eventReadyLocked(event_); };
            ps::clock::blockUntil(lock, INFINITE, {arrived, arrived, true, false});
            auto bytes = connection_->takeEventLocked(event_);
            if (!bytes) return ps::fail(false, ERROR_GEN_FAILURE);
            *returned = static_cast<DWORD>(std::min<size_t>(bytes->size(), outSize));
            // The event was taken whole: if 8 bytes arrived and there is room for 4, the other 4
            // are dropped, whereas read would leave them queued.
            std::copy_n(bytes->begin(), *returned, out);
            return true;
        }
        case IOCTL_CANCEL_IO: {
            if (!in || inSize < sizeof(ULONG)) return ps::fail(false, ERROR_INVALID_PARAMETER);
            ULONG type = ps::le32(in);
            // cancelWait returns after the wait has completed, so the caller may then release the
            // buffer and OVERLAPPED it had given to it.
            if (type == EVENT_PIPE || type == ALL_PIPE) cancelWait();
            return true;
        }
        case IOCTL_GET_DEVICE_DESCRIPTOR: {
            if (!out || outSize < sizeof(DEVICE_DESCRIPTOR)) return ps::fail(false, ERROR_INSUFFICIENT_BUFFER);
            DEVICE_DESCRIPTOR d{description_.vendorId, description_.productId, description_.bcdDevice, 0x0409};
            // Copied rather than written through a cast pointer, since the caller's byte buffer
            // need not be aligned.
            std::memcpy(out, &d, sizeof d);
            *returned = sizeof d;
            return true;
        }
        case IOCTL_GET_PIPE_CONFIGURATION: {
            if (!out || outSize < sizeof(USBSCAN_PIPE_CONFIGURATION)) return ps::fail(false, ERROR_INSUFFICIENT_BUFFER);
            USBSCAN_PIPE_CONFIGURATION c{};
            c.NumberOfPipes = static_cast<ULONG>(description_.pipes.size());
            // Fits because describe returns at most MAX_NUM_PIPES pipes; the entries after them
            // stay zero from the initialiser.
            std::copy(description_.pipes.begin(), description_.pipes.end(), c.PipeInfo);
            std::memcpy(out, &c, sizeof c);
            *returned = sizeof c;
            return true;
        }
        case IOCTL_SET_TIMEOUT: {
            if (!in || inSize < sizeof(USBSCAN_TIMEOUT)) return ps::fail(false, ERROR_INVALID_PARAMETER);
            USBSCAN_TIMEOUT t;
            std::memcpy(&t, in, sizeof t);
            {
                // Released before the device is told, as that send may block. A transfer under way
                // keeps the time-out it started with.
                std::lock_guard lock(mutex_);
                readTimeout_ = timeoutMs(t.TimeoutRead);
                writeTimeout_ = timeoutMs(t.TimeoutWrite);
            }
            // The device gets the seconds as given. The event time-out matters there alone, since
            // event waits here use INFINITE.
            connection_->control(kControlSetTimeout, {t.TimeoutRead, t.TimeoutWrite, t.TimeoutEvent});
            return true;
        }
        case IOCTL_RESET_PIPE: {
            if (!in || inSize < sizeof(ULONG)) return ps::fail(false, ERROR_INVALID_PARAMETER);
            ULONG type = ps::le32(in);
            // Dropped before the device is told, so that input it sends after the reset is not
            // lost with the old.
            if (type == ALL_PIPE || type == READ_DATA_PIPE) connection_->dropInput();
            connection_->control(kControlResetPipe, {type});
            return true;
        }
        default: return ps::fail(false, ERROR_INVALID_FUNCTION);
        }
    }

    // Completes a pending event wait with ERROR_OPERATION_ABORTED and returns once it has completed.
    void cancelWait()
    {
        // Held across the join, so startWait cannot replace completer_ in the meantime.
        std::lock_guard waiting(waitLock_);
        {
            std::lock_guard lock(ps::clock::stateLock());
            if (pending_) {
                cancelled_ = true;
                ps::clock::notifyAll();
            }
        }
        // Joined without the state lock, which the thread needs in order to finish. With no wait
        // pending, this at most collects a thread that is already done.
        if (completer_.joinable()) completer_.join();
    }

private:
    // Reads both under one lock, so the pair comes from the same IOCTL_SET_TIMEOUT.
    std::pair<DWORD, DWORD> timeouts() const
    {
        std::lock_guard lock(mutex_);
        return {readTimeout_, writeTimeout_};
    }

    // The overlapped wait: pending on a thread of the process clock until the device sends on its event
    // pipe, goes away, or the wait is cancelled. The device is another process, so the clock does not
    // count that thread as blocked on it.
    bool startWait(BYTE* out, DWORD outSize, OVERLAPPED* overlapped)
    {
        std::lock_guard waiting(waitLock_);
        {
            std::lock_guard lock(ps::clock::stateLock());
            if (pending_) return ps::fail(false, ERROR_BUSY);  // one wait at a time on a handle
        }
        // Collects the thread of an earlier wait; assigning to a std::thread that is still
        // joinable would end the process.
        if (completer_.joinable()) completer_.join();
        // Done before the thread starts, or the reset could wipe out the signal of a quick
        // completion.
        if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
        {
            std::lock_guard lock(ps::clock::stateLock());
            overlapped->Internal = STATUS_PENDING;
            overlapped->InternalHigh = 0;
            // Set before the thread exists, so a cancelWait that follows at once finds the wait.
            pending_ = true;
            cancelled_ = false;
        }
        ps::clock::countStartingThread();
        // The thread keeps out and overlapped, so the caller must leave both valid until
        // completion. Capturing this is sound because the destructor joins the thread.
        completer_ = std::thread([this, out, outSize, overlapped] {
            ps::clock::adoptCountedThread();
            ULONG_PTR status = kStatusCancelled;
            DWORD got = 0;
            {
                std::unique_lock lock(ps::clock::stateLock());
                auto arrived = [this] { return cancelled_ || connection_->eventReadyLocked(event_); };
                ps::clock::blockUntil(lock, INFINITE, ps::clock::WaitSpec{arrived, arrived, true, false});
                // A cancel wins over an event that arrived at the same moment; the transfer then
                // stays queued for the next wait.
                if (!cancelled_) {
                    auto bytes = connection_->takeEventLocked(event_);
                    status = bytes ? kStatusSuccess : kStatusUnsuccessful;
                    if (bytes) {
                        got = static_cast<DWORD>(std::min<size_t>(bytes->size(), outSize));
                        std::copy_n(bytes->begin(), got, out);
                    }
                }
            }
            finishOverlapped(overlapped, status, got, &pending_);
        });
        // By the Win32 convention a started wait returns false with ERROR_IO_PENDING, and the
        // outcome follows in overlapped.
        return ps::fail(false, ERROR_IO_PENDING);
    }

    std::shared_ptr<Connection> connection_;
    Description description_;
    BYTE in_, out_;  // the endpoints reads and writes use; 0: none
    BYTE event_;      // the interrupt-in endpoint event waits use; 0: none
    bool overlapped_;
    std::mutex waitLock_;     // one start or cancel of the event wait at a time
    bool pending_ = false;    // under the clock's state lock
    bool cancelled_ = false;  // likewise
    std::thread completer_;
    // Guards the two time-outs below, and nothing else.
    mutable std::mutex mutex_;
    DWORD readTimeout_ = kDefaultTimeoutMs;
    DWORD writeTimeout_ = kDefaultTimeoutMs;
};

// A missing value or one of another type gives 0, which callers cannot tell from a stored 0.
DWORD readDword(HKEY key, std::u16string_view name)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExW(key, name.data(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return value;
}

bool setDword(HKEY key, std::u16string_view name, DWORD value)
{
    return RegSetValueExW(key, name.data(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

}  // namespace

// Accepts the prefix in any case, a port, and optionally a separator and a pipe index:
// "\\.\USBSCAN2\1" gives port 2 and pipe 1. Without the index, pipe stays empty.
std::optional<Name> parseName(std::u16string_view name)
{
    constexpr std::u16string_view prefix = u"\\\\.\\usbscan";
    if (name.size() <= prefix.size() || !ps::equalNoCase(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    // Takes up to four digits off the front of name, so the value stops at 9999 and cannot
    // overflow. A fifth digit is left in name and fails the caller's next check.
    auto number = [&](unsigned limit) -> std::optional<unsigned> {
        unsigned value = 0;
        size_t digits = 0;
        while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9' && digits < 4)
            value = value * 10 + (name[digits++] - u'0');
        if (digits == 0 || value >= limit) return std::nullopt;
        name.remove_prefix(digits);
        return value;
    };
    Name result;
    auto port = number(kPortCount);
    if (!port) return std::nullopt;
    result.port = *port;
    if (name.empty()) return result;
    if (name[0] != u'\\') return std::nullopt;
    name.remove_prefix(1);
    // Once the separator is there a number must follow, so a name that ends in the separator is
    // refused.
    result.pipe = number(MAX_NUM_PIPES);
    if (!result.pipe || !name.empty()) return std::nullopt;
    return result;
}

std::u16string devicePath(unsigned port) { return u"\\\\.\\Usbscan" + ps::to_utf16(std::to_string(port)); }

// Parses a comma-separated list in which a trailing i marks an interrupt pipe. "0x81,0x02,0x83i"
// gives two bulk pipes with packet size 512 and interval 0, then an interrupt pipe with 8 and 10.
// An empty list gives no pipes.
std::optional<std::vector<USBSCAN_PIPE_INFORMATION>> parsePipes(std::string_view list)
{
    std::vector<USBSCAN_PIPE_INFORMATION> pipes;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string item(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        bool interrupt = !item.empty() && (item.back() == 'i' || item.back() == 'I');
        if (interrupt) item.pop_back();
        char* end = nullptr;
        unsigned long address = std::strtoul(item.c_str(), &end, 0);
        // An address may use bit 7 for the direction and the low four bits for the number: 0x81
        // passes, 0x12 does not. Base 0 above lets strtoul take decimal, hexadecimal or octal.
        if (item.empty() || *end || address > 0xFF || (address & 0x70) || pipes.size() == MAX_NUM_PIPES) return std::nullopt;
        pipes.push_back({static_cast<USHORT>(interrupt ? 8 : 512), static_cast<UCHAR>(address),
                         static_cast<UCHAR>(interrupt ? 10 : 0), interrupt ? USBSCAN_PIPE_INTERRUPT : USBSCAN_PIPE_BULK});
    }
    return pipes;
}

bool plug(unsigned port, const Description& description)
{
    if (port >= kPortCount || description.pipes.size() > MAX_NUM_PIPES) return ps::fail(false, ERROR_INVALID_PARAMETER);
    if (!addInterface(kInterfaceClass, devicePath(port))) return false;
    HKEY key = nullptr;
    // Registry calls return their error instead of setting the last error, so the status is passed
    // on by hand.
    if (LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, interfaceKey(port).c_str(), 0, KEY_ALL_ACCESS, &key);
        status != ERROR_SUCCESS)
        return ps::fail(false, static_cast<DWORD>(status));
    // Eight bytes a pipe, which describe reads back: packet size at 0, address at 2, interval at
    // 3, type at 4. A bulk pipe 0x81 starts 00 02 81 00.
    std::vector<BYTE> pipes(description.pipes.size() * 8);
    for (size_t i = 0; i < description.pipes.size(); ++i) {
        const auto& p = description.pipes[i];
        ps::put_le16(&pipes[i * 8], p.MaximumPacketSize);
        pipes[i * 8 + 2] = p.EndpointAddress;
        pipes[i * 8 + 3] = p.Interval;
        ps::put_le32(&pipes[i * 8 + 4], p.PipeType);
    }
    bool ok = setDword(key, kVendorValue, description.vendorId) && setDword(key, kProductValue, description.productId) &&
              setDword(key, kBcdValue, description.bcdDevice) &&
              RegSetValueExW(key, kPipesValue.data(), 0, REG_BINARY, pipes.data(), static_cast<DWORD>(pipes.size())) ==
                  ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? true : ps::fail(false, ERROR_WRITE_FAULT);
}

bool unplug(unsigned port) { return removeInterface(kInterfaceClass, devicePath(port)); }

std::optional<Description> describe(unsigned port)
{
    HKEY key = nullptr;
    // The port is tested first, so no key is left open when it is out of range. A key that cannot
    // be opened counts as no device.
    if (port >= kPortCount || RegOpenKeyExW(HKEY_LOCAL_MACHINE, interfaceKey(port).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Description d;
    d.vendorId = static_cast<WORD>(readDword(key, kVendorValue));
    d.productId = static_cast<WORD>(readDword(key, kProductValue));
    d.bcdDevice = static_cast<WORD>(readDword(key, kBcdValue));
    BYTE pipes[MAX_NUM_PIPES * 8];
    // Room for MAX_NUM_PIPES records. A longer value makes the query fail and leaves the list
    // empty; an incomplete last record is skipped, so 20 bytes give two pipes.
    DWORD size = sizeof pipes, type = 0;
    if (RegQueryValueExW(key, kPipesValue.data(), nullptr, &type, pipes, &size) == ERROR_SUCCESS && type == REG_BINARY)
        for (DWORD at = 0; at + 8 <= size; at += 8)
            d.pipes.push_back({ps::le16(pipes + at), pipes[at + 2], pipes[at + 3], static_cast<RAW_PIPE_TYPE>(ps::le32(pipes + at + 4))});
    RegCloseKey(key);
    return d;
}

// The tag, then the payload length as a little-endian word, then the payload: three bytes for
// endpoint 0x02 start 02 03 00 00 00. With size 0, bytes may be null.
std::vector<BYTE> encodeFrame(BYTE tag, const void* bytes, size_t size)
{
    std::vector<BYTE> frame(kFrameHeaderSize + size);
    frame[0] = tag;
    ps::put_le32(&frame[1], static_cast<uint32_t>(size));
    if (size) std::memcpy(&frame[kFrameHeaderSize], bytes, size);
    return frame;
}

// The length is tested before the buffer is resized, so a bad one cannot cause a huge allocation.
// After nullopt the position in the stream is lost, and readLoop gives up the connection.
std::optional<Frame> readFrame(int fd)
{
    BYTE header[kFrameHeaderSize];
    if (!recvAll(fd, header, sizeof header)) return std::nullopt;
    Frame frame;
    frame.tag = header[0];
    uint32_t size = ps::le32(header + 1);
    // A transfer larger than any buffer a caller could hand over means the stream is out of step.
    if (size > (256u << 20)) return std::nullopt;
    frame.bytes.resize(size);
    if (!recvAll(fd, frame.bytes.data(), size)) return std::nullopt;
    return frame;
}

// Frames from several threads must be kept apart by the caller, as Connection does with
// writeLock_.
bool writeFrame(int fd, BYTE tag, const void* bytes, size_t size)
{
    auto frame = encodeFrame(tag, bytes, size);
    return sendAll(fd, frame.data(), frame.size());
}

// Answers one data frame: 0 lets the waiting write succeed, and another value becomes its last
// error. readLoop counts an acknowledgement only if it has exactly these four bytes.
bool writeAck(int fd, DWORD error)
{
    BYTE word[4];
    ps::put_le32(word, error);
    return writeFrame(fd, kTagAck, word, sizeof word);
}

}  // namespace ps::device::usbscan

namespace ps::device {

// Opens the whole device or one pipe of it. With bulk 0x81, bulk 0x02 and interrupt 0x83, the
// plain name reads from 0x81 and writes to 0x02, while pipe index 1 can only write.
HANDLE openUsbscan(std::u16string_view name, DWORD disposition, DWORD flags)
{
    using namespace usbscan;
    auto parsed = parseName(name);
    if (!parsed) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    if (disposition != OPEN_EXISTING) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    auto description = describe(parsed->port);
    if (!description) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    BYTE in = 0, out = 0;
    if (parsed->pipe) {
        if (*parsed->pipe >= description->pipes.size()) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
        BYTE address = description->pipes[*parsed->pipe].EndpointAddress;
        (address & 0x80 ? in : out) = address;
    } else {
        for (const auto& pipe : description->pipes) {
            if (pipe.PipeType != USBSCAN_PIPE_BULK) continue;
            BYTE& slot = pipe.EndpointAddress & 0x80 ? in : out;
            // The first bulk pipe in each direction wins.
            if (!slot) slot = pipe.EndpointAddress;
        }
    }
    BYTE event = 0;
    // The event pipe is looked for even when the name picks another pipe, so event waits work on
    // that handle too.
    for (const auto& pipe : description->pipes)
        if (pipe.PipeType == USBSCAN_PIPE_INTERRUPT && (pipe.EndpointAddress & 0x80)) {
            event = pipe.EndpointAddress;
            break;
        }
    // Connects last, after the name and the device table have been checked, so a refused open does
    // not reach the device.
    auto connection = connectionTo(parsed->port);
    if (!connection) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    HANDLE handle = ps::insertHandle(std::make_shared<usbscan::UsbscanFile>(std::move(connection), std::move(*description), in, out,
                                                                            event, (flags & FILE_FLAG_OVERLAPPED) != 0));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// False means the handle is not one of these files; true does not say that a wait was pending.
bool cancelUsbscan(HANDLE file)
{
    auto usbscanFile = ps::lookupHandleAs<usbscan::UsbscanFile>(file);
    if (!usbscanFile) return false;
    usbscanFile->cancelWait();
    return true;
}

}  // namespace ps::device

extern "C" BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                LPDWORD returned, LPOVERLAPPED overlapped)
{
    DWORD ignored = 0;
    // An answer here settles the request, even if it reports failure; only without one is the
    // handle looked up below.
    if (auto answer = ps::device::controlDeviceFile(device, code, static_cast<const BYTE*>(in), inSize, static_cast<BYTE*>(out),
                                                    outSize, returned ? returned : &ignored))
        return *answer ? TRUE : FALSE;
    auto file = ps::lookupHandleAs<ps::device::usbscan::UsbscanFile>(device);
    // Tells a live handle of another kind from one that is not valid.
    if (!file) return ps::fail(FALSE, ps::lookupHandle(device) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
    return file->control(code, static_cast<const BYTE*>(in), inSize, static_cast<BYTE*>(out), outSize,
                         returned ? returned : &ignored, overlapped)
               ? TRUE
               : FALSE;
}
