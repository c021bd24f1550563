// Inside the device area: what the set enumeration, the device table and the device files share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "fs/files.h"
#include "registry/registry.h"

namespace ps::device {

// The error a test asked SetupDiEnumDeviceInterfaces to give at this index, or 0.
DWORD injectedEnumError(DWORD index);

// CreateFileW of a usbscan name ("\\.\UsbscanN" or "\\.\UsbscanN\P"): the handle, or INVALID_HANDLE_VALUE
// with the last error (ERROR_FILE_NOT_FOUND when no such device is plugged in and served). `flags` are
// CreateFileW's; FILE_FLAG_OVERLAPPED lets the handle's event waits stay pending.
HANDLE openUsbscan(std::u16string_view name, DWORD disposition, DWORD flags);
// CancelIo on a usbscan handle: its pending event wait completes with ERROR_OPERATION_ABORTED. False
// for other handles.
bool cancelUsbscan(HANDLE file);

// Transfer statuses as OVERLAPPED.Internal keeps them, and the error GetOverlappedResult gives for each.
inline constexpr ULONG_PTR kStatusSuccess = 0;
inline constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
inline constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;
inline constexpr ULONG_PTR kStatusUnsuccessful = 0xC0000001;

// Marks an overlapped transfer finished and then signals its event. Internal is written under the clock's
// state lock, where GetOverlappedResult reads it; `pending`, when given, is cleared under it too.
void finishOverlapped(OVERLAPPED* overlapped, ULONG_PTR status, DWORD bytes, bool* pending = nullptr);

// A control request on a device file opened on a printer's endpoint: its answer (false with the last
// error), or nullopt when the handle is no such file.
std::optional<bool> controlDeviceFile(HANDLE file, DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                      DWORD* returned);

// Closes a registry key at the end of its scope.
class Key {
public:
    Key() = default;
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Deletes a key and everything below it, depth first as the registry requires.
LSTATUS deleteTree(HKEY parent, const std::u16string& name);

// A REG_SZ value with its terminator, and its reading (nullopt when absent or of another type).
LSTATUS setText(HKEY key, std::u16string_view name, std::u16string_view text);
std::optional<std::u16string> readText(HKEY key, std::u16string_view name);

}  // namespace ps::device
