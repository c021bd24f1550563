// Device nodes through the setup API: device sets chosen by class and enumerator, the node of an
// interface, instance ids and the two properties the table keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "fs/test_root.h"
#include "registry/registry.h"

namespace {

constexpr GUID kImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

std::u16string instanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    WCHAR id[256] = {};
    DWORD needed = 0;
    EXPECT_TRUE(SetupDiGetDeviceInstanceIdW(set, &device, id, 256, &needed));
    return id;
}

std::vector<std::u16string> setIds(const GUID* cls, const char16_t* enumerator, DWORD flags)
{
    std::vector<std::u16string> ids;
    HDEVINFO set = SetupDiGetClassDevsW(cls, enumerator, nullptr, flags);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) ids.push_back(instanceId(set, device));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    return ids;
}

class DeviceNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", GUID_DEVCLASS_PRINTER,
                                         {u"USBPRINT\\VEXOKRM7300DW", u"VEXOKRM7300DW"}, 0x0, 0}));
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002", GUID_DEVCLASS_PRINTER, {}, 0x24, 0}));
        ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DWX\\1", GUID_DEVCLASS_PRINTER, {}, 0x0, 0}));
        ASSERT_TRUE(ps::device::addNode({u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", kImageClass, {}, std::nullopt, 0}));
    }
    ps::fs::ScopedTestRoot root_;
};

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
    for (const auto& c : cases)
        EXPECT_EQ(setIds(c.cls, c.enumerator, c.flags), c.ids) << (c.enumerator ? "enumerator" : "no enumerator");
}

TEST_F(DeviceNodes, PropertiesAreReadAndWrittenInTheTable)
{
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, u"USBPRINT\\VEXOKRM7300DW", nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &device));
    DWORD flags = 0, type = 0, needed = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type,
                                                  reinterpret_cast<BYTE*>(&flags), sizeof flags, &needed));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(flags, 0x24u);
    flags &= ~CONFIGFLAG_REINSTALL;
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, reinterpret_cast<BYTE*>(&flags), sizeof flags));
    EXPECT_EQ(ps::device::findNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002")->configFlags, 0x4u);

    // The hardware ids: the size first, then the list with its closing empty string.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::u16string expected(u"USBPRINT\\VEXOKRM7300DW\0VEXOKRM7300DW\0\0", 38);
    ASSERT_EQ(needed, expected.size() * 2);
    std::u16string ids(needed / 2, u'?');
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type,
                                                  reinterpret_cast<BYTE*>(ids.data()), needed, nullptr));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, 0x2 /* SPDRP_COMPATIBLEIDS */, &type, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_REG_PROPERTY);
    SetupDiDestroyDeviceInfoList(set);

    // A node without configuration flags says so.
    set = SetupDiGetClassDevsW(&kImageClass, nullptr, nullptr, 0);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE*>(&flags),
                                                   sizeof flags, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceNodes, AnInterfaceSetGivesEachInterfacesNode)
{
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#a#{x}", 1, u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#b#{x}", 2));
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_EQ(instanceId(set, device), u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001");
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 2, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceNodes, NodesAreRemovedAndBadIdsRefused)
{
    EXPECT_TRUE(ps::device::removeNode(u"usbprint\\vexokrm7300dw\\7&1&0&USB001"));
    EXPECT_FALSE(ps::device::removeNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    EXPECT_EQ(ps::device::deviceNodes().size(), 3u);
    for (const char16_t* bad : {u"", u"\\USB", u"USB\\\\1", u"USB\\"}) {
        EXPECT_FALSE(ps::device::addNode({bad, GUID_DEVCLASS_PRINTER, {}, 0, 0}));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(ps::device::countRestart(u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2"));
    EXPECT_EQ(ps::device::findNode(u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2")->restarts, 1u);
    EXPECT_EQ(ps::device::parseGuid(u"{4d36e979-e325-11ce-bfc1-08002be10318}").has_value(), true);
    EXPECT_FALSE(ps::device::parseGuid(u"{4D36E979-E325-11CE-BFC1-08002BE1031}x"));
}

}  // namespace
