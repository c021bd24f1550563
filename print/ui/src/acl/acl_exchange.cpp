// AclExchange: the one conversation every command of the channel shares, on a freshly opened device.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/errors.h"
#include "common/printer_device_name.h"
#include "device/comm.h"
#include "driverui/acl.h"
#include "fs/files.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

// The queue's port name (printer information level 2), or empty.
std::u16string portOf(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPortName ? std::u16string(info->pPortName) : std::u16string();
}

// One lock per device path: a conversation, from open to close, must not interleave with another
// on the same printer (the reading worker and the page can both be talking to it).
std::shared_ptr<std::mutex> deviceLock(const std::u16string& path)
{
    static std::mutex tableLock;
    static std::map<std::u16string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard guard(tableLock);
    auto& lock = locks[ps::upperCase(path)];
    if (!lock) lock = std::make_shared<std::mutex>();
    return lock;
}

class DeviceHandle {
public:
    explicit DeviceHandle(const WCHAR* path)
        : handle_(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr))
    {
    }
    ~DeviceHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

void write(HANDLE device, const void* data, size_t size)
{
    DWORD done = 0;
    WriteFile(device, data, static_cast<DWORD>(size), &done, nullptr);  // the reply tells whether it arrived
}

DWORD read(HANDLE device, void* data, size_t size)
{
    DWORD done = 0;
    if (!ReadFile(device, data, static_cast<DWORD>(size), &done, nullptr)) return done;
    return done;
}

void setReadTimeouts(HANDLE device)
{
    COMMTIMEOUTS limits = acl::kReadTimeouts;
    SetCommTimeouts(device, &limits);
}

}  // namespace

bool AclExchange(HANDLE printer, const acl::Request& request, acl::Reply& reply)
{
    reply = {};
    std::u16string port = portOf(printer);
    // Only USB queues are addressed; network, file and parallel ports never reach the wire.
    if (port.compare(0, 3, u"USB") != 0) return ps::fail(false, ERROR_NOT_SUPPORTED);

    // A printer that also offers IPP over USB is found among its own class first, as setup looks for it.
    WCHAR path[kDevicePathChars] = {};
    if (!GetPrinterDeviceName_IPP(port.c_str(), path) && !GetPrinterDeviceName(port.c_str(), path))
        return ps::fail(false, ERROR_FILE_NOT_FOUND);

    auto lock = deviceLock(path);
    std::lock_guard conversation(*lock);
    DeviceHandle device(path);
    if (device.get() == INVALID_HANDLE_VALUE) return false;
    if (request.timeouts == acl::Timeouts::BeforeWrites) setReadTimeouts(device.get());

    std::string prologue(acl::kUniversalExit);
    prologue += acl::kEnterAcl;
    write(device.get(), prologue.data(), prologue.size());
    std::vector<BYTE> command(request.header.bytes.begin(), request.header.bytes.end());
    command.insert(command.end(), request.body.begin(), request.body.end());
    write(device.get(), command.data(), command.size());
    if (!request.payload.empty()) write(device.get(), request.payload.data(), request.payload.size());
    write(device.get(), acl::kUniversalExit.data(), acl::kUniversalExit.size());
    if (request.timeouts == acl::Timeouts::AfterWrites) setReadTimeouts(device.get());

    if (request.read == acl::ReplyRead::None) return true;
    reply.headerComplete = read(device.get(), reply.header.bytes.data(), acl::AclResponse::kSize) == acl::AclResponse::kSize;
    if (!reply.headerComplete) return true;
    bool wantsPayload = request.read == acl::ReplyRead::HeaderPayload ||
                        (request.read == acl::ReplyRead::PayloadOnEcho && reply.header.echoes(request.command()));
    if (!wantsPayload) return true;
    size_t announced = reply.header.payloadLength();
    if (announced > request.payloadLimit) {
        // Larger than the buffer: refused unread rather than cut, so nothing half-read is stored.
        reply.payloadTooLong = true;
        return true;
    }
    reply.payload.resize(announced);
    DWORD got = announced ? read(device.get(), reply.payload.data(), announced) : 0;
    reply.payload.resize(got);
    reply.payloadComplete = got == announced;
    return true;
}

}  // namespace driverui
