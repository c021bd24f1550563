// The USB search table on device nodes of the device table: functions, both classes, "#dot4#"; the
// protocol switch, the SoC family and the fax functions against fake printers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "fake_printer.h"
#include "fs/paths.h"
#include "setup/soc_probe.h"
#include "setup/usb_search.h"
#include "setup_fixture.h"

namespace {

// Builds the device table by hand and reduces a search to rows of the form model@port, so a test
// can compare the whole result at once.
class UsbSearch : public setup_test::PackageRoot {
protected:
    // The instance ID ties the interface to its node, and the port number becomes the USBnnn name:
    // 2 is USB002.
    void device(const char16_t* id, const GUID& cls, const char16_t* path, DWORD port)
    {
        ASSERT_TRUE(ps::device::addNode({id, GUID_DEVCLASS_PRINTER, {}, 0, 0}));
        ASSERT_TRUE(ps::device::addInterface(cls, path, port, id));
    }
    static std::vector<std::string> search()
    {
        std::vector<ps::setup::UsbPrinterInfo> found;
        // False leaves out the questions to the printers themselves, so these tests need no fake
        // printer behind the interfaces.
        ps::setup::SearchUSBPrint(found, false);
        std::vector<std::string> rows;
        for (const auto& f : found) rows.push_back(ps::to_utf8(f.model + u"@" + f.port));
        return rows;
    }
};

// Four interfaces, of which one may remain. MI_01 is added before MI_00, so being first in the
// table is not enough; the third has "#dot4#" in its path, and the fourth has IDs the package does
// not list.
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
    // Only the classic class was filled, and IPP over USB needs an interface of the other one.
    EXPECT_FALSE(ps::setup::IsSupportIPPOverUSB());
}

TEST_F(UsbSearch, APrinterInBothClassesIsReportedOnce)
{
    device(u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1", GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{28d78fad}", 1);
    // The node exists already, so only a second interface is added to it, with the same instance
    // ID and port number. The search then meets the printer in both classes and must give one row.
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{f2f40381}", 1,
                                         u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1"));
    EXPECT_TRUE(ps::setup::IsSupportIPPOverUSB());
    EXPECT_EQ(search(), std::vector<std::string>{"VEXO KRM7300DW@USB001"});
}

// The short name is an underscore and the model word: "Tavrin V5200 Series" loses the words around
// it, and a single word is kept whole. In the pairs the type comes first, so B with "1" is of type
// one and A with "3" is not.
TEST(UsbTables, HardwareIdsModelListsAndShortNames)
{
    EXPECT_EQ(ps::setup::GetModelShortName(u"Tavrin V5200 Series"), u"_V5200");
    EXPECT_EQ(ps::setup::GetModelShortName(u"KRM7300DW"), u"_KRM7300DW");
    std::vector<std::pair<std::u16string, std::u16string>> models = {{u"3", u"A"}, {u"1", u"B"}};
    EXPECT_EQ(ps::setup::IsTypeOneModel(models, u"B"), 1);
    EXPECT_EQ(ps::setup::IsTypeOneModel(models, u"A"), 0);
}

// The printer table matches the vendor and product IDs whatever the function, so MI_02 and MI_03
// both count as printers, while the fax table wants MI_02 itself. Letter case is ignored in both,
// as the lower-case row shows.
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

namespace {

// The search's device-facing steps against fake printers on the IPP-over-USB class.
class UsbDevices : public setup_test::PackageRoot {
protected:
    // The servers hold references to the printers and so are dropped before them; the base class
    // cleans up last.
    void TearDown() override
    {
        servers_.clear();
        printers_.clear();
        setup_test::PackageRoot::TearDown();
    }
    // Adds a fake printer with its own interface and server, and returns the printer so the test
    // can set its state. The printers are held by pointer, so a returned reference stays valid
    // when later calls make the vector grow.
    fakeprinter::FakePrinter& serve(DWORD port, bool ipp, const std::u16string& instanceId)
    {
        printers_.push_back(std::make_unique<fakeprinter::FakePrinter>(fakeprinter::FakePrinter::Options{}));
        std::u16string path = fakeprinter::registerInterface(port, ipp, false, instanceId);
        EXPECT_FALSE(path.empty());
        servers_.push_back(std::make_unique<fakeprinter::FakePrinterServer>(*printers_.back(), ps::device::endpointOf(path)));
        return *printers_.back();
    }
    // Rewrites the loaded configuration's text and loads it again.
    void editConfig(const std::string& from, const std::string& to)
    {
        auto file = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        auto at = xml.find(from);
        // Without this check an edit whose text is not in the file would change nothing, and the
        // test would go on with the old configuration.
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
        // The stream is a temporary that closes at the end of the statement, so the new text is on
        // disk before it is loaded below.
        std::ofstream(file, std::ios::trunc) << xml;
        ps::setup::unloadSetupCfg();
        ASSERT_TRUE(ps::setup::loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
    }

    std::vector<std::unique_ptr<fakeprinter::FakePrinter>> printers_;
    std::vector<std::unique_ptr<fakeprinter::FakePrinterServer>> servers_;
};

// Three printers of the IPP class: the first reports protocol 4 and is switched, the second is
// already at 2 and only gets the add-child request, and the third has foreign IDs and must not be
// touched.
TEST_F(UsbDevices, ProtocolFourIsSwitchedToTwoAndEveryPrinterGetsAddChild)
{
    auto& ipp = serve(1, true, u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1");
    auto& classic = serve(2, true, u"USB\\VID_3E1A&PID_7A3C&MI_00\\7&2");
    auto& foreign = serve(3, true, u"USB\\VID_1234&PID_0001&MI_00\\7&3");
    for (auto [printer, protocol] : {std::pair{&ipp, 4u}, {&classic, 2u}, {&foreign, 4u}}) {
        auto state = printer->state();
        state.protocol = protocol;
        printer->setState(state);
    }
    ps::setup::JudgeCurrentPrinterCode();
    EXPECT_EQ(ipp.state().protocol, 2u);
    EXPECT_EQ(ipp.state().addChildRequests, 1);
    EXPECT_EQ(classic.state().protocol, 2u);
    EXPECT_EQ(classic.state().addChildRequests, 1);
    EXPECT_EQ(foreign.state().protocol, 4u);  // not the package's
    EXPECT_EQ(foreign.state().addChildRequests, 0);
    // The requests as the printer saw them: get (4 bytes out), set 2, add child.
    // The device's data connection, opened for the requests, carried nothing.
    ASSERT_TRUE(ipp.waitForConversations(4));
    std::vector<std::string> control;
    for (const auto& line : ipp.conversations())
        if (line.starts_with("ctl ")) control.push_back(line);
        else EXPECT_EQ(line, "");
    EXPECT_EQ(control, (std::vector<std::string>{"ctl 440022000000000004000000", "ctl 48002200040000000200000000000000",
                                                            "ctl 5c0022000000000000000000"}));
}

// With the second argument true, the search also asks each printer it finds for its addresses and
// host name and fills them into the entry.
TEST_F(UsbDevices, AddressesAndTheSocFamilyWhenAsked)
{
    // Both texts are changed before the search because it works from the loaded configuration.
    editConfig("<CallInfo>USB</CallInfo>", "<CallInfo>Tavrin V5200-V5500-V5550-V5600-VS5000 Series</CallInfo>");
    editConfig("<Soc>M5</Soc>", "<Soc>1</Soc>");
    auto& printer = serve(1, true, u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1");
    auto state = printer.state();
    state.ipv4 = "192.0.2.7";
    state.ipv6 = "2001:db8::7";
    state.hostName = "PRN-7";
    state.newSoc = true;
    printer.setState(state);
    // The flag is global and may still be set by an earlier test; starting at 0 makes the 1 below
    // come from this search.
    ps::setup::g_bNewSocPrinter = 0;
    std::vector<ps::setup::UsbPrinterInfo> found;
    ASSERT_TRUE(ps::setup::SearchUSBPrint(found, true));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].port, u"USB001");
    EXPECT_EQ(found[0].ipv4, u"192.0.2.7");
    EXPECT_EQ(found[0].ipv6, u"2001:db8::7");
    EXPECT_EQ(found[0].hostName, u"PRN-7");
    EXPECT_EQ(ps::setup::g_bNewSocPrinter.load(), 1);  // the probe's answer
}

TEST_F(UsbDevices, HyphenatedIdEntriesNameTheNewerFamily)
{
    // The searched text is repeated at the end of the replacement, so the new entry goes in front
    // of the old one instead of taking its place. The ampersand stays written as &amp; because the
    // edit works on the raw XML.
    editConfig("<USB_Info ID=\"VID_3E1A&amp;PID_6B2F\">", "<USB_Info ID=\"V5200-SOC\">PID_9C01</USB_Info><USB_Info ID=\"VID_3E1A&amp;PID_6B2F\">");
    // The product ID is found although the device ID writes it in lower case.
    EXPECT_TRUE(ps::setup::JudgeSocByHardId(u"USB\\VID_3E1A&pid_9c01\\7&1"));
    EXPECT_FALSE(ps::setup::JudgeSocByHardId(u"USB\\VID_3E1A&PID_6B2F\\7&1"));  // that entry's ID has no "-"
}

// One device has a fax function and a printer function. The search must list only the fax one, and
// the restart must leave the printer's node alone.
TEST_F(UsbDevices, FaxFunctionsAreFoundAndRestarted)
{
    auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32");
    ASSERT_TRUE(system32);
    std::filesystem::create_directories(*system32);
    // The restart depends on this tool, so a copy is put where Windows keeps it.
    std::filesystem::copy_file(PNPUTIL_PATH, *system32 / "pnputil.exe");
    const char16_t* fax = u"USB\\VID_3E1A&PID_6B2F&MI_02\\7&2";
    ASSERT_TRUE(ps::device::addNode({fax, GUID_DEVCLASS_PRINTER, {}, 0, 0}));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_02#7&2#{28d78fad}", 5, fax));
    ASSERT_TRUE(ps::device::addNode({u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1", GUID_DEVCLASS_PRINTER, {}, 0, 0}));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, u"\\\\?\\usb#vid_3e1a&pid_6b2f&mi_00#7&1#{28d78fad}", 1,
                                         u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1"));
    std::vector<ps::setup::UsbPrinterInfo> found;
    ASSERT_TRUE(ps::setup::SearchUSBFaxPrint(found));
    ASSERT_EQ(found.size(), 1u);
    // The model comes from the fax entry of the table, so it differs from the name the printer
    // function gets.
    EXPECT_EQ(found[0].model, u"VEXO KRM7300DW Fax");
    EXPECT_EQ(found[0].port, u"USB005");
    ps::setup::RestartFaxDevice();
    EXPECT_EQ(ps::device::findNode(fax)->restarts, 1u);
    EXPECT_EQ(ps::device::findNode(u"USB\\VID_3E1A&PID_6B2F&MI_00\\7&1")->restarts, 0u);
}

}  // namespace
