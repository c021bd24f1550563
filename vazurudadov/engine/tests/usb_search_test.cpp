// The USB search table on device nodes of the device table: functions, both classes, "#dot4#".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "setup/usb_search.h"
#include "setup_fixture.h"

namespace {

class UsbSearch : public setup_test::PackageRoot {
protected:
    void device(const char16_t* id, const GUID& cls, const char16_t* path, DWORD port)
    {
        ASSERT_TRUE(ps::device::addNode({id, GUID_DEVCLASS_PRINTER, {}, 0, 0}));
        ASSERT_TRUE(ps::device::addInterface(cls, path, port, id));
    }
    static std::vector<std::string> search()
    {
        std::vector<ps::setup::UsbPrinterInfo> found;
        ps::setup::SearchUSBPrint(found, false);
        std::vector<std::string> rows;
        for (const auto& f : found) rows.push_back(ps::to_utf8(f.model + u"@" + f.port));
        return rows;
    }
};

TEST_F(UsbSearch, ClassicPassTakesOnlyTheFirstFunctionAndNoDot4)
{
    device(u"USB\\VID_3E1A&PID_6B2F&MI_01\\7&2", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_01#7&2#{28d78fad}", 2);
    device(u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{28d78fad}", 1);
    device(u"USB\\VID_3E1A&PID_7A3C\\5&3", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_7a3c#dot4#5&3#{28d78fad}", 3);
    device(u"USB\\VID_1234&PID_0001\\9", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_1234&pid_0001#9#{28d78fad}", 4);
    EXPECT_EQ(search(), std::vector<std::string>{"VEXO KRM7300DW@USB001"});
    std::u16string port;
    ps::setup::SearchUSB28dPort(port);
    EXPECT_EQ(port, u"USB001");
    EXPECT_FALSE(ps::setup::IsSupportIPPOverUSB());
}

TEST_F(UsbSearch, APrinterInBothClassesIsReportedOnce)
{
    device(u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{28d78fad}", 1);
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{f2f40381}", 1,
                                         u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1"));
    EXPECT_TRUE(ps::setup::IsSupportIPPOverUSB());
    EXPECT_EQ(search(), std::vector<std::string>{"VEXO KRM7300DW@USB001"});
}

TEST(UsbTables, HardwareIdsModelListsAndShortNames)
{
    EXPECT_EQ(ps::setup::GetModelShortName(u"Tavrin V5200 Series"), u"_V5200");
    EXPECT_EQ(ps::setup::GetModelShortName(u"KRM7300DW"), u"_KRM7300DW");
    std::vector<std::pair<std::u16string, std::u16string>> models = {{u"3", u"A"}, {u"1", u"B"}};
    EXPECT_EQ(ps::setup::IsTypeOneModel(models, u"B"), 1);
    EXPECT_EQ(ps::setup::IsTypeOneModel(models, u"A"), 0);
}

TEST_F(UsbSearch, HardwareIdTable)
{
    struct Case {
        const char16_t* id;
        bool printer, fax;
    } cases[] = {
        {u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1", true, false},
        {u"usb\\vid_3e1a&pid_6b2f&mi_02\\7&1", true, true},  // the fax entry names its function
        {u"USB\\VID_3E1A&PID_6B2F&MI_03\\7&1", true, false},
        {u"USB\\VID_3E1A&PID_6B20\\1", false, false},
    };
    for (const auto& c : cases) {
        std::u16string name;
        EXPECT_EQ(ps::setup::CheckPrintHardIdGetName(c.id, name), c.printer) << ps::to_utf8(c.id);
        EXPECT_EQ(ps::setup::CheckFaxHardIdGetName(c.id, name), c.fax) << ps::to_utf8(c.id);
    }
}

}  // namespace
