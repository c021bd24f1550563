// Device nodes through the setup API: device sets chosen by class and enumerator, the node of an
// interface, instance ids and the two properties the table keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "device/device_table.h"
#include "device/newdev.h"
#include "device/setupapi.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "registry/registry.h"

namespace {

// Drives the setup functions against a small device table built for each test. The fixture adds
// four nodes, and the helpers turn a set into instance ids or find one device in it. Tests take a
// set, enumerate a record from it and pass that record on to property, removal or uninstall calls.
// Results are then checked in the table, the registry-backed nodes or the file system as well as
// through the set, which tells a real change from one seen by the set alone.
constexpr GUID kImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// Uses EXPECT, since a fatal assertion cannot be used in a function that returns a value. On
// failure the zeroed buffer gives an empty id.
std::u16string instanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    WCHAR id[256] = {};
    DWORD needed = 0;
    EXPECT_TRUE(SetupDiGetDeviceInstanceIdW(set, &device, id, 256, &needed));
    return id;
}

// Lists the ids in the order of the set, so comparisons with it also check that order.
std::vector<std::u16string> setIds(const GUID* cls, const char16_t* enumerator, DWORD flags)
{
    std::vector<std::u16string> ids;
    HDEVINFO set = SetupDiGetClassDevsW(cls, enumerator, nullptr, flags);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA device{};
    // Set once: the enumeration checks the size but does not change it.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) ids.push_back(instanceId(set, device));
    // The loop stops at any failure, so this makes sure it was the end of the set and not an error
    // halfway.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    return ids;
}

// Each test starts with three printer nodes and one image node, which differ in what they carry:
// hardware ids, flags, or no flags at all.
class DeviceNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one node with hardware ids; its flags are present and 0.
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", GUID_DEVCLASS_PRINTER,
                                         {u"USBPRINT\\VEXOKRM7300DW", u"VEXOKRM7300DW"}, 0x0, 0}));
        // Flags 0x24 have two bits set, so clearing one can be seen to leave the other.
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002", GUID_DEVCLASS_PRINTER, {}, 0x24, 0}));
        // Differs from the other printers by one more letter, to catch a match that ignores where
        // a part of the id ends.
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DWX\\1", GUID_DEVCLASS_PRINTER, {}, 0x0, 0}));
        // No flags at all, for the case where reading them must fail.
        ASSERT_TRUE(ps::device::addNode({u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", kImageClass, {}, std::nullopt, 0}));
    }
    // Built before SetUp runs and destroyed after the test, so the nodes go into a root of their
    // own.
    ps::fs::ScopedTestRoot root_;
};

// With DIGCF_ALLCLASSES the class pointer does not filter and the enumerator decides. With flags 0
// both must fit, so the printer class with "USB" gives nothing although a USB node exists.
TEST_F(DeviceNodes, EnumeratorAndClassChooseTheSet)
{
    struct Case {
        const GUID* cls;
        const char16_t* enumerator;
        DWORD flags;
        std::vector<std::u16string> ids;
    } cases[] = {
        // A leading part of the id ending at a backslash selects, letter case ignored; "...DW" is no
        // prefix of "...DWX".
        {&GUID_DEVCLASS_PRINTER, u"usbprint\\vexokrm7300dw", DIGCF_ALLCLASSES,
         {u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002"}},
        {&GUID_DEVCLASS_PRINTER, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002", DIGCF_ALLCLASSES,
         {u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002"}},
        {&GUID_DEVCLASS_PRINTER, u"USBPRINT\\VEXO", DIGCF_ALLCLASSES, {}},
        {nullptr, u"USB", DIGCF_ALLCLASSES, {u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2"}},
        {&GUID_DEVCLASS_PRINTER, u"USB", 0, {}},
        {&kImageClass, nullptr, 0, {u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2"}},
    };
    // The ids are compared as whole lists, so an extra node fails a case just as a missing one
    // does.
    for (const auto& c : cases)
        EXPECT_EQ(setIds(c.cls, c.enumerator, c.flags), c.ids) << (c.enumerator ? "enumerator" : "no enumerator");
}

TEST_F(DeviceNodes, PropertiesAreReadAndWrittenInTheTable)
{
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, u"USBPRINT\\VEXOKRM7300DW", nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Index 1 is the second matching node, the one that ends in USB002.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &device));
    DWORD flags = 0, type = 0, needed = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type,
                                                  reinterpret_cast<BYTE*>(&flags), sizeof flags, &needed));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(flags, 0x24u);
    // 0x24 without the reinstall bit 0x20 leaves 0x4.
    flags &= ~CONFIGFLAG_REINSTALL;
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, reinterpret_cast<BYTE*>(&flags), sizeof flags));
    // Read from the table and not through the set, so the write is shown to have reached the node.
    EXPECT_EQ(ps::device::findNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002")->configFlags, 0x4u);

    // The hardware ids: the size first, then the list with its closing empty string.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    // A null buffer of size 0 asks for the size: the call fails but fills in type and needed.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The length is given because the text contains nulls, at which a plain construction would
    // stop: 22 + 1 + 13 + 1 + 1 = 38.
    std::u16string expected(u"USBPRINT\\VEXOKRM7300DW\0VEXOKRM7300DW\0\0", 38);
    ASSERT_EQ(needed, expected.size() * 2);
    // Filled with a character the list does not contain, so a unit left unwritten would show.
    std::u16string ids(needed / 2, u'?');
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type,
                                                  reinterpret_cast<BYTE*>(ids.data()), needed, nullptr));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(ids, expected);
    // The property is refused before any size is worked out, so even a size query fails with this
    // error.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, 0x2 /* SPDRP_COMPATIBLEIDS */, &type, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_REG_PROPERTY);
    SetupDiDestroyDeviceInfoList(set);

    // A node without configuration flags says so.
    set = SetupDiGetClassDevsW(&kImageClass, nullptr, nullptr, 0);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    // Buffer and size are right here, so the error can only come from the missing flags.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE*>(&flags),
                                                   sizeof flags, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceNodes, AnInterfaceSetGivesEachInterfacesNode)
{
    // The last argument ties the interface to a node; the second interface goes without one.
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#a#{x}", 1, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#b#{x}", 2));
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_EQ(instanceId(set, device), u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001");
    // Index 1 exists but leads to no node, while index 2 is past the end. The two errors differ,
    // so a caller can skip the first and stop at the second.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 2, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceNodes, NodesAreRemovedAndBadIdsRefused)
{
    // Written in other letter case than it was added with: ids are matched without regard to case.
    EXPECT_TRUE(ps::device::removeNode(u"usbprint\\vexokrm7300dw\\7&1&0&USB001"));
    // The same node again, now in its original spelling, is gone.
    EXPECT_FALSE(ps::device::removeNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    // Four nodes from the fixture less the one removed.
    EXPECT_EQ(ps::device::deviceNodes().size(), 3u);
    // An id may not be empty, nor begin or end with a backslash, nor contain an empty part.
    for (const char16_t* bad : {u"", u"\\USB", u"USB\\\\1", u"USB\\"}) {
        EXPECT_FALSE(ps::device::addNode({bad, GUID_DEVCLASS_PRINTER, {}, 0, 0}));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(ps::device::countRestart(u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2"));
    // The node was added with a count of 0, so one restart makes 1.
    EXPECT_EQ(ps::device::findNode(u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2")->restarts, 1u);
    // Lower-case digits are accepted.
    EXPECT_EQ(ps::device::parseGuid(u"{4d36e979-e325-11ce-bfc1-08002be10318}").has_value(), true);
    // One digit short and with a character after the brace, so the length is still 38 and the form
    // itself has to be checked.
    EXPECT_FALSE(ps::device::parseGuid(u"{4D36E979-E325-11CE-BFC1-08002BE1031}x"));
}

// The set's device whose instance id is `id`, found by walking the set past removed nodes.
bool findDevice(HDEVINFO set, std::u16string_view id, SP_DEVINFO_DATA& device)
{
    device = {};
    device.cbSize = sizeof device;
    // Errors other than ERROR_NO_MORE_ITEMS are passed over, so set must be an open device set:
    // nothing but a match or the end of the set leaves the loop.
    for (DWORD i = 0;; ++i) {
        if (SetupDiEnumDeviceInfo(set, i, &device)) {
            if (instanceId(set, device) == id) return true;
        } else if (GetLastError() == ERROR_NO_MORE_ITEMS) {
            return false;
        }
    }
}

TEST_F(DeviceNodes, RemovalTakesTheNodeWithItsInterfacesAndABusyNodeAsksForARestart)
{
    // The final true marks the node busy, which is what later asks for the restart.
    ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300ADN\\5&1", GUID_DEVCLASS_PRINTER, {}, 0x0, 0, true}));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#a#{x}", 1, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#b#{x}", 2, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002"));
    // Every node of every class, without an enumerator.
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_LIST_DETAIL_DATA_W detail{};
    detail.cbSize = sizeof detail;
    ASSERT_TRUE(SetupDiGetDeviceInfoListDetailW(set, &detail));
    EXPECT_EQ(detail.RemoteMachineHandle, nullptr);
    EXPECT_EQ(detail.RemoteMachineName[0], 0);
    // Any size other than the structure's own is refused.
    detail.cbSize = 8;
    EXPECT_FALSE(SetupDiGetDeviceInfoListDetailW(set, &detail));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

    struct Case {
        const char16_t* id;
        DWORD flags;
    } cases[] = {{u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", 0}, {u"USBPRINT\\VEXOKRM7300ADN\\5&1", DI_NEEDREBOOT}};
    // Both removals use the same set, so the second also shows that earlier removals do not shift
    // the indexes.
    for (const auto& c : cases) {
        SP_DEVINFO_DATA device{};
        ASSERT_TRUE(findDevice(set, c.id, device));
        ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &device));
        SP_DEVINSTALL_PARAMS_W params{};
        params.cbSize = sizeof params;
        // Read after the node is gone: the flags come from the set, not from the table.
        ASSERT_TRUE(SetupDiGetDeviceInstallParamsW(set, &device, &params));
        EXPECT_EQ(params.Flags, c.flags);
        EXPECT_FALSE(ps::device::findNode(c.id));
        // Removed once: the second call finds no node.
        EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &device));
        EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    }
    SP_DEVINFO_DATA other{};
    // This device is still there, so the refusal below is due to the function code and not to the
    // device.
    ASSERT_TRUE(findDevice(set, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002", other));
    EXPECT_FALSE(SetupDiCallClassInstaller(0x1 /* DIF_SELECTDEVICE */, set, &other));
    EXPECT_EQ(GetLastError(), ERROR_DI_DO_DEFAULT);
    SetupDiDestroyDeviceInfoList(set);
    // The removed node's interface went with it; the other node's stays.
    EXPECT_EQ(ps::device::presentInterfaces(GUID_DEVINTERFACE_USBPRINT), std::vector<std::u16string>{u"\\\\?\\usb#b#{x}"});
}

TEST_F(DeviceNodes, UninstallingADeviceRemovesThePublishedCopyOfItsInf)
{
    // Returns nothing, as ASSERT needs. A failed assertion leaves just the lambda, not the test.
    auto write = [](const char16_t* path, const char* text) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        CloseHandle(file);
    };
    // The directory may already be part of the test root, so finding it there is fine.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\inf", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\pkg", nullptr));
    // The package INF and oem3.inf have the same text, which is how the copy is found; oem4.inf
    // differs and must stay.
    write(u"C:\\pkg\\krm.inf", "[Version]\n; the package\n");
    write(u"C:\\Windows\\inf\\oem3.inf", "[Version]\n; the package\n");
    write(u"C:\\Windows\\inf\\oem3.PNF", "compiled");
    write(u"C:\\Windows\\inf\\oem4.inf", "[Version]\n; another package\n");
    HKEY key = nullptr;
    // Opened, not created: adding the node in SetUp has already made its key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", 0,
                            KEY_WRITE, &key),
              ERROR_SUCCESS);
    const std::u16string inf = u"C:\\pkg\\krm.inf";
    // Points the node at the package's INF outside the published directory, so the copy has to be
    // found by content.
    RegSetValueExW(key, u"InfPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(inf.c_str()),
                   static_cast<DWORD>((inf.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);

    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device{};
    ASSERT_TRUE(findDevice(set, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", device));
    // Starts as TRUE, so a FALSE afterwards was written by the call.
    BOOL reboot = TRUE;
    // Refused for its flags before anything is removed, so the next call still finds the device.
    EXPECT_FALSE(DiUninstallDevice(nullptr, set, &device, 1, &reboot));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    ASSERT_TRUE(DiUninstallDevice(nullptr, set, &device, 0, &reboot));
    EXPECT_FALSE(reboot);
    SetupDiDestroyDeviceInfoList(set);
    EXPECT_FALSE(ps::device::findNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    EXPECT_FALSE(PathFileExistsW(u"C:\\Windows\\inf\\oem3.inf"));
    // The compiled companion goes with its INF although the node names neither of them.
    EXPECT_FALSE(PathFileExistsW(u"C:\\Windows\\inf\\oem3.PNF"));
    EXPECT_TRUE(PathFileExistsW(u"C:\\Windows\\inf\\oem4.inf"));
    // The package's own file is just the pattern for the comparison and is not deleted.
    EXPECT_TRUE(PathFileExistsW(u"C:\\pkg\\krm.inf"));
}

}  // namespace
