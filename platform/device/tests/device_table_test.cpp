// The device table through the setup API: interface sets, their enumeration, detail reads and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "fs/test_root.h"
#include "registry/registry.h"

namespace {

// Registers interfaces in the device table and reads them back through the SetupDi calls and the
// registry. The walk helper goes through the full calling sequence: open a set, enumerate by
// index, ask for the detail size, read the detail, destroy the set. The tests can then compare
// plain lists of paths. A ScopedTestRoot comes first in each test, and the exact counts rest on
// starting from an empty table. An injected enumeration failure is separate state, set before a
// walk and cleared after it.
constexpr GUID kOtherClass = {0xF2F40381, 0xF46D, 0x4E51, {0xBC, 0xE7, 0x62, 0xDE, 0x6C, 0xF2, 0xD0, 0x98}};

// Walks a class's set as the callers do: index by index until ERROR_NO_MORE_ITEMS.
std::vector<std::u16string> walk(const GUID& cls, std::vector<DWORD>* refusals = nullptr)
{
    // An index that fails with some other error adds no path; its code goes to refusals when the
    // caller passed a list.
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&cls, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    // Nothing else bounds the loop, so a failing index must be stepped over, not retried.
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &cls, i, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            if (refusals) refusals->push_back(GetLastError());
            continue;
        }
        DWORD needed = 0;
        // A null buffer of size 0 makes this call fail on purpose, but it still stores the byte
        // count that the second call needs.
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<BYTE> buffer(needed);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize is the size of the fixed structure, not of the buffer; the buffer's full length
        // travels in the needed argument.
        detail->cbSize = sizeof *detail;
        EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
        paths.emplace_back(detail->DevicePath);
    }
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    return paths;
}

TEST(DeviceTable, SetHoldsOnlyTheClassesInterfacesAndEndsWithNoMoreItems)
{
    ps::fs::ScopedTestRoot root;
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_0482&pid_0001#a1#{28d78fad}", 1));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_0482&pid_0001#b2#{28d78fad}", 2));
    ASSERT_TRUE(ps::device::addInterface(kOtherClass, u"\\\\?\\usb#vid_0482&pid_0002&MI_00#c3#{f2f40381}"));
    auto paths = walk(GUID_DEVINTERFACE_USBPRINT);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], u"\\\\?\\usb#vid_0482&pid_0001#a1#{28d78fad}");
    EXPECT_EQ(walk(kOtherClass).size(), 1u);

    // The port number sits where the printer class keeps it, under the "#"-form of the path.
    HKEY key = nullptr;
    std::u16string parameters = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}\\"
                                u"##?#usb#vid_0482&pid_0001#b2#{28d78fad}\\#\\Device Parameters";
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, u"Port Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);
    RegCloseKey(key);

    // The lower-case name still matches: usb002 resolves to number 2, the b2 interface. No
    // interface was added with number 3, so USB003 yields nothing.
    EXPECT_EQ(ps::device::endpointOfPort(u"usb002"), ps::device::endpointOf(u"\\\\?\\usb#vid_0482&pid_0001#b2#{28d78fad}"));
    EXPECT_FALSE(ps::device::endpointOfPort(u"USB003"));

    ASSERT_TRUE(ps::device::removeInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_0482&pid_0001#a1#{28d78fad}"));
    EXPECT_EQ(walk(GUID_DEVINTERFACE_USBPRINT).size(), 1u);
}

TEST(DeviceTable, InjectedRefusalSkipsOneIndex)
{
    ps::fs::ScopedTestRoot root;
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#a#{x}", 1));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#b#{x}", 2));
    // The failure is tied to index 0. The walk records it and goes on to index 1, so b is still
    // found and a is missing.
    ps::device::failEnumIndex(0, ERROR_INVALID_DATA);
    std::vector<DWORD> refusals;
    auto paths = walk(GUID_DEVINTERFACE_USBPRINT, &refusals);
    ps::device::failEnumIndex(std::nullopt);
    EXPECT_EQ(refusals, std::vector<DWORD>{ERROR_INVALID_DATA});
    EXPECT_EQ(paths, std::vector<std::u16string>{u"\\\\?\\usb#b#{x}"});
}

TEST(DeviceTable, RefusesBadCallsTheWindowsWay)
{
    ps::fs::ScopedTestRoot root;
    // A marker value, so that a last error left over from earlier cannot pass for the one expected
    // below.
    SetLastError(0xDEAD);
    // An interface set is of one class; a device set needs a class or all of them.
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_ALLCLASSES),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    // cbSize is still 0 here. The size is checked before the index: the same index 0 gives
    // ERROR_NO_MORE_ITEMS once cbSize is set.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    data.cbSize = sizeof data;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The first destroy ended the handle's life, so a second one is refused.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
