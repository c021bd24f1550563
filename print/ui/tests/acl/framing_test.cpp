// What each operation puts on the wire, compared as hex with what the fake printer received.
#include <functional>

#include "acl_fixture.h"

namespace acltest {
namespace {

using driverui::DeviceSettings;

// Checks the exact bytes that the device operations send, and that values written can be read
// back. The first test is table-driven: a row runs one operation through the fixture's queue
// handle, and the fake printer's hex log must equal prologue, expected request and exit. The log
// grows during a test, so the loop counts conversations before each row and waits for one more.
// The later tests rely on the fake printer keeping its state between conversations.
struct FramingCase {
    const char* name;
    std::function<void(HANDLE, DeviceSettings&)> run;
    std::string request;  // header, body and payload between the prologue and the closing exit
};

class Framing : public AclFixture {};

// Simple arguments travel big-endian right after the command code: a sleep time of 60 appears as
// 003c. SetLevel sends the level minus 7 as a signed 16-bit number further along, so level 1 gives
// fffa (-6) and level 13 gives 0006.
TEST_F(Framing, EachOperationSendsOneConversationWithItsHeaderBodyAndPayload)
{
    const std::string queryPayload =
        "EnableShut=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->\r"
        "Shuttime=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->\r"
        "Shutcondition=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->\r";
    auto hexOf = [](const std::string& text) { return fakeprinter::toHex(reinterpret_cast<const BYTE*>(text.data()), text.size()); };
    char length[8];
    // The header carries the payload length as four hex digits. The three lines add up to 63 + 58
    // + 68 = 189 characters, which prints as 00bd; the string's terminator is not counted.
    std::snprintf(length, sizeof length, "%04zx", queryPayload.size());

    const FramingCase cases[] = {
        {"GetSleepTime", [](HANDLE h, DeviceSettings& s) { driverui::GetSleepTime(h, s); }, "00acff83000000000000000000000000"},
        {"SetSleepTime", [](HANDLE h, DeviceSettings&) { driverui::SetSleepTime(h, 60); }, "00acff82003c00000000000000000000"},
        {"GetSilentPrint", [](HANDLE h, DeviceSettings& s) { driverui::GetSilentPrint(h, s); }, "00acff87000000000000000000000000"},
        {"SetTonerSave", [](HANDLE h, DeviceSettings&) { driverui::SetTonerSave(h, 1); }, "00acff98000100000000000000000000"},
        {"SetLevel1", [](HANDLE h, DeviceSettings&) { driverui::SetLevel(h, 1); }, "00acfe1100060000fffa000000000000"},
        {"SetLevel13", [](HANDLE h, DeviceSettings&) { driverui::SetLevel(h, 13); }, "00acfe11000600000006000000000000"},
        {"GetLevel", [](HANDLE h, DeviceSettings& s) { driverui::GetLevel(h, s); }, "00acfe12000600000000000000000000"},
        {"SendDeviceAction", [](HANDLE h, DeviceSettings&) { driverui::SendDeviceAction(h, 3); }, "00acff84000300000000000000000000"},
        {"SendConfirmedCommand", [](HANDLE h, DeviceSettings&) { driverui::SendConfirmedCommand(h); },
         "00acffaa000600000000000000000000" "0000000000000000000000000001"},
        {"QueryAutoPowerOff", [](HANDLE h, DeviceSettings& s) { driverui::QueryAutoPowerOff(h, s); },
         "00acff21" + std::string(length) + "00000000000000000000" + hexOf(queryPayload)},
        {"SetNamedValue", [](HANDLE h, DeviceSettings&) { driverui::SetNamedValue(h, "OID_PLATFORM_AUTO_SHUTDOWN_TIME", 8); },
         "00acff20002100000000000000000000" + hexOf("OID_PLATFORM_AUTO_SHUTDOWN_TIME=8")},
        // The page values: bytes 1 to 19 and 27, with the adjustments little-endian; the rest as 0.
        {"SetDeviceBlockPageValues",
         [](HANDLE h, DeviceSettings& s) {
             // The filler makes a byte that should not travel visible. It is expected back at
             // bytes 17 to 19 alone, while byte 0 and bytes 20 to 26 must arrive as 0.
             s.sendBlock.fill(0x77);
             // Eight 16-bit values start at byte 1, low byte first: i = 4 fills bytes 9 and 10
             // with FE FF, which is -2.
             for (int i = 0; i < 8; ++i) {
                 s.sendBlock[1 + 2 * i] = static_cast<BYTE>(i < 4 ? 50 : 0xFE);  // 5.0 and -0.2 in tenths
                 s.sendBlock[2 + 2 * i] = static_cast<BYTE>(i < 4 ? 0 : 0xFF);
             }
             s.sendByte27 = 2;
             driverui::SetDeviceBlock(h, s, 0x00FF);
         },
         "00acffac00ff00000000000000000000" "00" "3200320032003200feff" "feff" "feff" "feff" "777777" "000000" "00000000" "02"},
        {"SetDeviceBlockDocumentValues",
         [](HANDLE h, DeviceSettings& s) {
             // With selector 0x0009 the first 23 bytes, which are the 46 zero digits, must be
             // blanked. Bytes 23 to 26 keep the filler, and byte 27 is 0.
             s.sendBlock.fill(0x11);
             driverui::SetDeviceBlock(h, s, 0x0009);
         },
         "00acffac000900000000000000000000" + std::string(46, '0') + "11111111" "00"},
        // Only the four list values travel; byte 0 and the 16-bit values go as 0.
        {"SetTrayBlock",
         [](HANDLE h, DeviceSettings& s) {
             // The filler survives at bytes 1, 2, 7 and 8 of the 13-byte body, which are the list
             // values.
             s.sendTray.fill(0x09);
             driverui::SetTrayBlock(h, s);
         },
         "00acff9b00ff00000000000000000000" "00" "0909" "00000000" "0909" "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings keep one row's fillers out of the next row's request.
        settings_ = {};
        size_t before = printer_->conversations().size();
        c.run(handle_, settings_);
        EXPECT_EQ(lastConversation(before + 1), kPrologue + c.request + kExit);
        // The count is checked after lastConversation has waited for the new entry; it catches an
        // operation that talks to the printer twice.
        EXPECT_EQ(printer_->conversations().size(), before + 1);
    }
}

// The total is 9 bytes of universal exit, 25 of the language line, 16 of header and 9 of closing
// exit. The log holds two hex digits per byte, hence the doubling below.
TEST_F(Framing, GetSleepTimeIsExactlyFiftyNineBytes)
{
    ASSERT_TRUE(driverui::GetSleepTime(handle_, settings_));
    EXPECT_EQ(lastConversation(1),
              "1b252d313233343558" "40504a4c20454e544552204c414e47554147453d41434c0d0a" "00acff83" "000000000000000000000000"
              "1b252d313233343558");
    EXPECT_EQ(lastConversation(1).size(), 59u * 2);
    // No script is set, so 15 is the fake printer's own starting value.
    EXPECT_EQ(settings_.sleepTime, 15);
}

// A set changes what the next get returns: the operations agree with the printer's state.
TEST_F(Framing, SetsAreReadBackByTheirGets)
{
    ASSERT_TRUE(driverui::SetSleepTime(handle_, 30));
    ASSERT_TRUE(driverui::SetSilentPrint(handle_, 1));
    ASSERT_TRUE(driverui::SetTonerSave(handle_, 1));
    ASSERT_TRUE(driverui::SetLevel(handle_, 11));
    ASSERT_TRUE(driverui::SetNamedValue(handle_, "OID_PLATFORM_AUTO_SHUTDOWN_TIME", 255));
    settings_.sendBlock[0] = 3;
    ASSERT_TRUE(driverui::SetDeviceBlock(handle_, settings_, 0x0001));
    // Byte 18 is one of the page values. The call below answers FALSE, yet the printer has taken
    // the value: the read-back at the end finds 4 there.
    settings_.sendBlock[18] = 4;
    EXPECT_FALSE(driverui::SetDeviceBlock(handle_, settings_, 0x0004));  // answered, never reported
    settings_.sendTray[7] = 27;
    driverui::SetTrayBlock(handle_, settings_);

    // The gets start after the last set, so a set that disturbed another one's value would show up
    // here.
    ASSERT_TRUE(driverui::GetSleepTime(handle_, settings_));
    ASSERT_TRUE(driverui::GetSilentPrint(handle_, settings_));
    ASSERT_TRUE(driverui::GetTonerSave(handle_, settings_));
    ASSERT_TRUE(driverui::GetLevel(handle_, settings_));
    ASSERT_TRUE(driverui::QueryAutoPowerOff(handle_, settings_));
    ASSERT_TRUE(driverui::GetDeviceBlock(handle_, settings_));
    ASSERT_TRUE(driverui::GetTrayBlock(handle_, settings_));
    long time = 0;
    // The same shutdown time is read by two routes, this single-value query and QueryAutoPowerOff
    // above, and both must give 255.
    ASSERT_TRUE(driverui::GetNamedValue(handle_, "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->", time));
    EXPECT_EQ(settings_.sleepTime, 30);
    EXPECT_EQ(settings_.silentPrint, 1);
    EXPECT_EQ(settings_.tonerSave, 1);
    EXPECT_EQ(settings_.deviceLevel, 11);
    EXPECT_EQ(settings_.autoOffEnabled, 1);
    EXPECT_EQ(settings_.autoOffTime, 255);
    EXPECT_EQ(time, 255);
    EXPECT_EQ(settings_.readBlock[0], 3);
    EXPECT_EQ(settings_.readBlock[18], 4);
    EXPECT_EQ(settings_.readTray[7], 27);
}

// The selector is refused before the device is touched. Zero opens is a stronger check than an
// empty log, and it also shows that opening the queue in SetUp does not open the device.
TEST_F(Framing, UnknownSelectorSendsNothing)
{
    EXPECT_FALSE(driverui::SetDeviceBlock(handle_, settings_, 0x0002));
    EXPECT_EQ(printer_->opens(), 0);
}

}  // namespace
}  // namespace acltest
