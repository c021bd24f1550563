// The select-printer page in a live main window: its rows and ticks, the targets OK hands to the
// installation, the merge of the one-key page's later results, and the USB printer chosen for Wi-Fi.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "setup_fixture.h"
#include "ui/uitest.h"
#include "ui/window.h"
#include "uicontrols/list_ctrl_link.h"
#include "wizard/main_manage.h"
#include "wizard/select_printer_page.h"
#include "smcommon/bitmap_dialog.h"
#include "wizard/setup_app.h"
#include "wizard/services.h"

namespace {

using ps::setup::NetPrinterInfo;
using ps::setup::UsbPrinterInfo;
namespace uit = ps::ui::test;

// These ids have to agree with the page's dialog resource, since the tests find its controls by
// number.
constexpr int IDC_NET_LIST = 1063;
constexpr int IDC_USB_LIST = 1052;
constexpr int IDC_HOST_NAME = 1081;
constexpr int IDC_NET_RADIO = 1108;
constexpr int IDC_WIFI_RADIO = 1109;

// Gives a printer record whose last field and fourth field are fixed. The default model key is one
// that receives a PNETnnn port in these tests; a test that needs a model without a port passes its
// own key.
NetPrinterInfo printer(const char16_t* queue, const char16_t* address, const char16_t* name, const char16_t* key = u"VEXO KRM7300ADN")
{
    return {queue, address, name, u"none", key, 1};
}

// A test fills the printer lists of main, calls show() and then works the real controls. The
// pre-install check is replaced by a hook, so a click on OK fills the targets, asks the hook and
// goes no further while agree is false.
class SelectPrinterPage : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        // The package root has to exist before the resources are staged into it, so the base
        // fixture is set up first.
        setup_test::PackageRoot::SetUp();
        setenv("PRINTSUITE_TOKEN", "admin", 1);
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
        // The hook captures this fixture by pointer and therefore must not outlive the test;
        // TearDown takes it out.
        wizard::preInstallCheckSeam() = [this] {
            ++checks;
            return agree;
        };
    }
    void TearDown() override
    {
        // Cleared while the fixture still exists, so that no later check can call into a destroyed
        // object.
        wizard::preInstallCheckSeam() = nullptr;
        // The window goes before the resource handle is put back and before the base class takes
        // down the package it was opened on.
        main.reset();
        unsetenv("PRINTSUITE_TOKEN");
        // The resource handle is shared by the whole process; the next test has to start from the
        // program's own.
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }
    // The package's default install type ("1": by address), changed before the main window reads it.
    void installType(const char* type)
    {
        const auto path = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        const std::string from = "<DefaultNetInstallType>\n    <Type>1</Type>";
        // The search text includes the line break and indentation of the XML. If the file is laid
        // out differently, find gives npos and replace throws std::out_of_range, so a changed
        // package stops the test instead of leaving the default type in place.
        xml.replace(xml.find(from), from.size(), std::string("<DefaultNetInstallType>\n    <Type>") + type + "</Type>");
        std::ofstream(path, std::ios::binary) << xml;
    }
    void open()
    {
        // The window class has to be registered under this name before Create makes the main
        // window.
        RegisterDialogClassAs(wizard::kMainWindowClass);
        main = std::make_unique<CDlg_MainManage>(u"English");
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE));
        main->ShowWindow(SW_SHOW);
        uit::pump();
    }
    // Needs open() first. The queue is emptied before the page is looked up, and the result is
    // null when the page was not created, which callers can assert on.
    HWND show(int mode)
    {
        main->ShowSelectPrinterPage(mode);
        uit::pump();
        CDialog* page = main->page(CDlg_MainManage::kSelectPrinter);
        return page ? page->m_hWnd : nullptr;
    }
    // The cast relies on the kSelectPrinter slot holding this page type. Before the page exists
    // the result is null.
    CDlg_SelectPrinter* page() const { return static_cast<CDlg_SelectPrinter*>(main->page(CDlg_MainManage::kSelectPrinter)); }
    // Reads the ticks from the control itself, in row order: three rows with the first ticked give
    // {true, false, false}.
    static std::vector<bool> ticks(HWND list)
    {
        std::vector<bool> out;
        const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i) out.push_back(uit::isTicked(list, i));
        return out;
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& t : main->m_netInstallTargets)
            out.push_back(ps::to_utf8(t.queueName + u"|" + t.address + u"|" + t.portName + u"|" + t.modelKey));
        return out;
    }

    std::unique_ptr<CDlg_MainManage> main;
    // Counts the calls of the pre-install check, which shows whether OK got that far.
    int checks = 0;
    // The answer the hook gives; false stands for a refusal and keeps the installation from
    // starting.
    bool agree = false;
};

TEST_F(SelectPrinterPage, ThreeWiredPrintersGiveThreeRowsAndOkFollowsTheTicks)
{
    open();
    main->m_NetIPInfo = {printer(u"Q1", u"127.77.0.2", u"PRN-1"), printer(u"Q2", u"127.77.0.3", u""),
                         printer(u"Q3", u"127.77.0.4", u"PRN-3")};
    HWND dialog = show(1);
    ASSERT_NE(dialog, nullptr);
    HWND list = uit::control(dialog, IDC_NET_LIST);
    // The first row is ticked without any action by the user; the other tests build on this and
    // untick it where it is not wanted.
    EXPECT_EQ(ticks(list), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(uit::cell(list, 1, 0), u"Q2");
    EXPECT_EQ(uit::cell(list, 1, 1), u"127.77.0.3");
    EXPECT_EQ(uit::cell(list, 2, 2), u"PRN-3");
    EXPECT_EQ(uit::text(uit::control(dialog, IDC_NET_RADIO)), u"Wired network printers");
    // Mode 1: the network choice, the Wi-Fi choice disabled.
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_NET_RADIO)), BST_CHECKED);
    EXPECT_FALSE(::IsWindowEnabled(uit::control(dialog, IDC_WIFI_RADIO)));
    EXPECT_TRUE(::IsWindowEnabled(uit::control(dialog, IDOK)));
    // A printer name shows the host-name box; the package installs by address, so it stays unticked.
    EXPECT_TRUE(::IsWindowVisible(uit::control(dialog, IDC_HOST_NAME)));
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_HOST_NAME)), BST_UNCHECKED);
    auto* links = static_cast<CListCtrlLink*>(CWnd::FromHandlePermanent(list));
    // FromHandlePermanent finds just those wrappers attached to a window for its lifetime and
    // gives null otherwise, so the cast is not made on a temporary CWnd.
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->GetLinkItem(0, 1)->GetLink().str(), u"http://127.77.0.2");

    // This was the single ticked row. With no row left OK is disabled, and ticking any other row,
    // here the third, enables it again.
    ASSERT_TRUE(uit::tick(list, 0, false));
    uit::pump();
    EXPECT_FALSE(::IsWindowEnabled(uit::control(dialog, IDOK)));
    ASSERT_TRUE(uit::tick(list, 2, true));
    uit::pump();
    EXPECT_TRUE(::IsWindowEnabled(uit::control(dialog, IDOK)));
}

TEST_F(SelectPrinterPage, TickedRowsInSnmpModeGetConsecutivePortsAndOnlyTheLastChoiceIsInstalled)
{
    open();
    main->m_NetIPInfo = {printer(u"Q1", u"127.77.0.2", u"PRN-1"), printer(u"Q2", u"127.77.0.3", u""),
                         printer(u"Q3", u"127.77.0.4", u"PRN-3", u"VEXO KRM7300DW")};
    HWND dialog = show(1);
    HWND list = uit::control(dialog, IDC_NET_LIST);
    // Adds to the default tick on row 0, so two targets are expected.
    ASSERT_TRUE(uit::tick(list, 1, true));
    uit::click(uit::control(dialog, IDOK));
    uit::pump();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(main->m_nInstallMethod, 2);
    // Ports are numbered in row order, starting at PNET001.
    EXPECT_EQ(targets(), (std::vector<std::string>{"Q1|127.77.0.2|PNET001|VEXO KRM7300ADN", "Q2|127.77.0.3|PNET002|VEXO KRM7300ADN"}));
    EXPECT_EQ(std::u16string(main->m_szModel), u"VEXO KRM7300ADN");
    // Refused: the page is there again for another choice.
    EXPECT_TRUE(::IsWindowVisible(dialog));

    // Now only the third row; its model's own discovery mode ("2") gives no port.
    ASSERT_TRUE(uit::tick(list, 0, false));
    ASSERT_TRUE(uit::tick(list, 1, false));
    ASSERT_TRUE(uit::tick(list, 2, true));
    uit::click(uit::control(dialog, IDOK));
    uit::pump();
    // The list is built anew on each OK: the two targets of the refused attempt are gone, and the
    // port field is empty.
    EXPECT_EQ(targets(), (std::vector<std::string>{"Q3|127.77.0.4||VEXO KRM7300DW"}));

}

TEST_F(SelectPrinterPage, HostNameBoxAndIpv6Rows)
{
    // Has to come before open(), because the main window reads the configuration as it is created.
    installType("0");
    open();
    main->m_NetIPInfo = {printer(u"Q1", u"127.77.0.2", u"PRN-1"), printer(u"Q2", u"127.77.0.3", u"")};
    HWND dialog = show(1);
    HWND list = uit::control(dialog, IDC_NET_LIST);
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_HOST_NAME)), BST_CHECKED);
    ASSERT_TRUE(uit::tick(list, 1, true));
    uit::click(uit::control(dialog, IDOK));
    uit::pump();
    // By host name where the row has one, else by address.
    EXPECT_EQ(targets(), (std::vector<std::string>{"Q1|PRN-1|PNET001|VEXO KRM7300ADN", "Q2|127.77.0.3|PNET002|VEXO KRM7300ADN"}));

    main->m_NetIPInfo = {printer(u"Q6", u"fd00::2", u"PRN-6")};
    main->ShowWindow(SW_SHOW);
    ::ShowWindow(dialog, SW_HIDE);
    dialog = show(1);
    list = uit::control(dialog, IDC_NET_LIST);
    EXPECT_EQ(uit::cell(list, 0, 1), u"fd00::2");
    // The IPv6 address is shown as text but carries no link, unlike the IPv4 rows with their http
    // address.
    EXPECT_TRUE(static_cast<CListCtrlLink*>(CWnd::FromHandlePermanent(list))->GetLinkItem(0, 1)->GetLink().str().empty());
    EXPECT_TRUE(::IsWindowVisible(uit::control(dialog, IDC_HOST_NAME)));
    // The package still asks for installation by host name, yet with an IPv6 row as the whole list
    // the box starts unticked.
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_HOST_NAME)), BST_UNCHECKED);
}

TEST_F(SelectPrinterPage, RefreshDropsVanishedPrintersAndKeepsTheOtherTicks)
{
    open();
    main->m_NetIPInfo = {printer(u"Q1", u"127.77.0.2", u"PRN-1"), printer(u"Q2", u"127.77.0.3", u"PRN-2"),
                         printer(u"Q3", u"127.77.0.4", u"")};
    HWND dialog = show(1);
    HWND list = uit::control(dialog, IDC_NET_LIST);
    // Leaves Q2 and Q3 ticked, one row with a printer name and one without.
    ASSERT_TRUE(uit::tick(list, 0, false));
    ASSERT_TRUE(uit::tick(list, 1, true));
    ASSERT_TRUE(uit::tick(list, 2, true));
    // Q1 is gone, Q4 arrived (without a printer name, as SNMP finds it).
    main->m_NetIPInfo = {printer(u"Q2", u"127.77.0.3", u"PRN-2"), printer(u"Q3", u"127.77.0.4", u""),
                         printer(u"Q4", u"127.77.0.5", u"")};
    page()->RefreshLists();
    uit::pump();
    ASSERT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(uit::cell(list, 0, 0), u"Q2");
    // Q4 has the same empty name as the ticked Q3. Matching rows by name alone would tick it too.
    EXPECT_EQ(uit::cell(list, 2, 0), u"Q4");
    // The ticked row without a name is known again by its address, not by the empty name.
    EXPECT_EQ(ticks(list), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(::IsWindowEnabled(uit::control(dialog, IDOK)));
}

TEST_F(SelectPrinterPage, WirelessModeOffersOneUsbPrinterAtATime)
{
    open();
    main->m_WifiIPInfo = {printer(u"W1", u"127.77.0.7", u"PRN-7")};
    // Both entries have the same model, so the port is what tells the two rows apart.
    main->usbPrintWifi_Vec = {{u"VEXO KRM7300DW", u"USB001", {}, {}, {}}, {u"VEXO KRM7300DW", u"USB002", {}, {}, {}}};
    HWND dialog = show(2);
    HWND usb = uit::control(dialog, IDC_USB_LIST);
    EXPECT_EQ(uit::text(uit::control(dialog, IDC_NET_RADIO)), u"Wireless network printers");
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_WIFI_RADIO)), BST_CHECKED);
    EXPECT_FALSE(::IsWindowEnabled(uit::control(dialog, IDC_NET_LIST)));
    EXPECT_FALSE(::IsWindowEnabled(uit::control(dialog, IDC_HOST_NAME)));
    EXPECT_EQ(ticks(usb), (std::vector<bool>{true, false}));
    // Ticking the second row has to clear the first, as the next check shows, although the row was
    // never unticked by the test.
    ASSERT_TRUE(uit::tick(usb, 1, true));
    uit::pump();
    EXPECT_EQ(ticks(usb), (std::vector<bool>{false, true}));

    // The PC's key cannot be used: the printer goes to the input page.
    main->m_bPcWifiReady = 0;
    uit::click(uit::control(dialog, IDOK));
    uit::pump();
    // A fatal check, because the next line reads element 0.
    ASSERT_EQ(main->m_wifiConfigPrinters.size(), 1u);
    EXPECT_EQ(main->m_wifiConfigPrinters[0].port, u"USB002");
    EXPECT_FALSE(::IsWindowVisible(dialog));
}

TEST_F(SelectPrinterPage, WirelessModeWithoutUsbPrintersChoosesTheNetwork)
{
    open();
    main->m_WifiIPInfo = {printer(u"W1", u"127.77.0.7", u"PRN-7"), printer(u"W2", u"127.77.0.8", u"PRN-8")};
    HWND dialog = show(2);
    // usbPrintWifi_Vec is left empty, so the page falls back to the network choice. The Wi-Fi
    // button stays enabled, in contrast to mode 1.
    EXPECT_EQ(uit::checkState(uit::control(dialog, IDC_NET_RADIO)), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(uit::control(dialog, IDC_WIFI_RADIO)));
    EXPECT_TRUE(::IsWindowEnabled(uit::control(dialog, IDC_NET_LIST)));
    EXPECT_FALSE(::IsWindowEnabled(uit::control(dialog, IDC_USB_LIST)));
    // Back: the one-key page again.
    uit::click(uit::control(dialog, IDCANCEL));
    uit::pump();
    EXPECT_EQ(main->m_nCurPage, 8);
}

}  // namespace
