// The built-in "sti.dll": the Still Image interface answering the launch information and the device values
// from the launch record in the root, as the service hands them to the program it started.
#include "device/sti.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "module/builtin.h"
#include "profile/profile.h"
#include "registry/registry.h"

namespace {

// Answers Still Image queries from the "Launch" section of a record file. StiCreateInstanceW hands
// out a StillImage object, whose two working methods read the record through recordText at the
// call and keep nothing in between. GetSTILaunchInformation yields the device name that
// GetDeviceValue then expects back, and answer gives values out in registry style. The remaining
// interface members log a line and return E_NOTIMPL.
std::u16string recordText(const WCHAR* key)
{
    // Holds 599 characters and the terminator, so longer values are cut; for hexadecimal data that
    // is at most 299 whole bytes.
    WCHAR text[600] = {};
    GetPrivateProfileStringW(u"Launch", key, u"", text, static_cast<DWORD>(std::size(text)), kStiLaunchRecordPath);
    return text;
}

// "EventData" is kept as hexadecimal digits, two a byte.
std::vector<BYTE> recordBytes(const std::u16string& hex)
{
    std::vector<BYTE> bytes;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    // Takes whole pairs, so an odd last digit is dropped. "4a" becomes 4 * 16 + 10 = 74.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        // Stops at the first character that is no digit and keeps the bytes read so far.
        if (high < 0 || low < 0) break;
        bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return bytes;
}

// Shared size protocol: sizeInOut brings the room in bytes and takes back the size of the value,
// both on success and when the room is too small.
HRESULT answer(const void* value, DWORD size, DWORD type, LPDWORD typeOut, LPBYTE data, LPDWORD sizeInOut)
{
    if (!sizeInOut) return E_POINTER;
    // Set before the room is checked, so a size query learns the type too.
    if (typeOut) *typeOut = type;
    if (!data || *sizeInOut < size) {
        *sizeInOut = size;
        // A null buffer ends here as well, so a pure size query returns ERROR_MORE_DATA, not S_OK.
        return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    }
    std::memcpy(data, value, size);
    *sizeInOut = size;
    return S_OK;
}

class StillImage final : public ps::com::Object<IStillImageW, IID_IUnknown> {
public:
    HRESULT Initialize(HINSTANCE, DWORD) override { return stub("Initialize"); }
    HRESULT GetDeviceList(DWORD, DWORD, DWORD*, LPVOID*) override { return stub("GetDeviceList"); }
    HRESULT GetDeviceInfo(LPWSTR, LPVOID*) override { return stub("GetDeviceInfo"); }
    HRESULT CreateDevice(LPWSTR, DWORD, LPVOID*, IUnknown*) override { return stub("CreateDevice"); }
    HRESULT SetDeviceValue(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD) override { return stub("SetDeviceValue"); }

    HRESULT GetDeviceValue(LPWSTR deviceName, LPWSTR valueName, LPDWORD type, LPBYTE data, LPDWORD size) override
    {
        if (!deviceName || !valueName) return E_INVALIDARG;
        // Only the device of the launch record is known, and the name must match exactly, letter
        // case included.
        if (recordText(u"Device") != ps::wview(deviceName)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        std::u16string_view name = ps::wview(valueName);
        if (name == u"EventData") {
            std::vector<BYTE> bytes = recordBytes(recordText(u"EventData"));
            return answer(bytes.data(), static_cast<DWORD>(bytes.size()), REG_BINARY, type, data, size);
        }
        if (name == u"DevicePath") {
            std::u16string path = recordText(u"DevicePath");
            // The size counts the terminator: a path of 10 characters is 22 bytes.
            return answer(path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)), REG_SZ, type, data,
                          size);
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    // Outputs are optional and may be null. With no device in the record nothing is written to
    // them.
    HRESULT GetSTILaunchInformation(LPWSTR deviceName, DWORD* eventCode, LPWSTR eventName) override
    {
        std::u16string device = recordText(u"Device");
        if (device.empty()) return HRESULT_FROM_WIN32(ERROR_NO_DATA);  // not started by the service
        // The caller passes no size, so the copy is bounded by the length the interface fixes for
        // device names.
        if (deviceName) ps::copyTruncated(deviceName, STI_MAX_INTERNAL_NAME_LENGTH, device);
        if (eventCode) *eventCode = 0;
        if (eventName) ps::copyTruncated(eventName, 40, recordText(u"Event"));
        return S_OK;
    }

private:
    // Names the member in the debug output, so a program that depends on it can be traced.
    static HRESULT stub(const char* member)
    {
        OutputDebugStringA((std::string("sti: IStillImageW::") + member + " is not written").c_str());
        return E_NOTIMPL;
    }
};

}  // namespace

extern "C" HRESULT StiCreateInstanceW(HINSTANCE, DWORD version, IStillImageW** sti, IUnknown* outer)
{
    // The result is nulled before the other checks, so a refused call leaves no stale pointer
    // behind.
    if (!sti) return E_POINTER;
    *sti = nullptr;
    if (outer) return static_cast<HRESULT>(0x80040110);  // CLASS_E_NOAGGREGATION
    if (version != STI_VERSION) return E_INVALIDARG;
    *sti = new StillImage;
    return S_OK;
}

namespace {

// Both export names lead to the same function, which takes wide strings.
const ps::module::BuiltinExport kSti[] = {
    {"StiCreateInstance", ps::module::exportEntry(&StiCreateInstanceW)},
    PS_BUILTIN_EXPORT(StiCreateInstanceW),
};

// Runs during static initialisation, after the table above it in this file.
const bool kAdded = [] {
    ps::module::addBuiltinModule(u"sti.dll", kSti, std::size(kSti));
    return true;
}();

}  // namespace
