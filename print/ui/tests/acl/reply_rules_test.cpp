// Reply rules against a scripted printer: what each operation accepts and what it stores.
#include "acl_fixture.h"
#include "driverui/acl_protocol.h"

namespace acltest {
namespace {

// Pins down how the operations judge a reply and which settings they change. Most tests script the
// fake printer's answer for a command code, put a recognisable value in the settings, run the
// operation, then check both the result and what was stored. The two are checked separately
// because they can disagree: GetLevel can succeed without storing, and QueryAutoPowerOff can fail
// and still store. The parser test needs no printer and calls parseAutoPowerOff directly.
class ReplyRules : public AclFixture {};

TEST_F(ReplyRules, AutoPowerOffRowWithoutValueKeepsItsDefault)
{
    // "EnableShut=1\rShuttime=\rShutcondition=1\r"
    script("ff21 payload=456e61626c6553687574" "3d310d5368757474696d653d0d53687574636f6e646974696f6e3d310d");
    ASSERT_TRUE(driverui::QueryAutoPowerOff(handle_, settings_));
    EXPECT_EQ(settings_.autoOffEnabled, 1);
    // Shuttime is present but empty, so its default of 4 stands while the rows on either side are
    // taken.
    EXPECT_EQ(settings_.autoOffTime, 4);
    EXPECT_EQ(settings_.autoOffCondition, 1);
}

// Values are assigned by position, not by name: "a", "b" and "c" fill the same three places as the
// real names. A place without a usable number holds 0, 4 or 0 respectively.
TEST(AutoPowerOffParser, ValuesFollowTheirEqualsSigns)
{
    struct Case {
        std::string_view payload;
        std::array<BYTE, 3> values;
    } cases[] = {
        {"", {0, 4, 0}},
        {"EnableShut=1\rShuttime=8\rShutcondition=1\r", {1, 8, 1}},
        {"EnableShut=1\rShuttime=8\rShutcondition=1", {1, 8, 1}},  // the last value runs to the end
        {"a=1\rb=2\rc=3\rd=9\r", {1, 2, 3}},                       // a fourth "=" is ignored
        {"==5\r", {0, 5, 0}},                                       // every "=" counts, valued or not
        {"x=0000000000000012\r", {1, 4, 0}},                        // at most 15 characters: "000000000000001"
        {"x=abc\r", {0, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.payload));
        EXPECT_EQ(driverui::acl::parseAutoPowerOff(c.payload), c.values);
    }
}

// The stored level is the reply value plus 7, so fffa (-6) gives 1. In the wrapping cases 7ffa is
// 32762, the sum 32769 does not fit in 16 signed bits, and the result is -32767.
TEST_F(ReplyRules, LevelValueIsCentredOnSevenAndNeedsItsStatus)
{
    struct Case {
        const char* script;
        LONG level;
    } cases[] = {
        {"fe12 value=fffa status=0001", 1},
        {"fe12 value=0006 status=0001", 13},
        {"fe12 value=0000 status=0002", 42},  // not valid: the stored level stays
        // The sum wraps in 16 bits, as the printer's signed value does: no reply gives a level that a
        // 16-bit number cannot carry back.
        {"fe12 data=0006 value=7ffa status=0001", -32767},
        {"fe12 value=7ff9 status=0001", -32768},
        {"fe12 value=8000 status=0001", -32761},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        script(c.script);
        // Setting 42 again for each case prevents a level left by the previous one from passing as
        // a result, and shows when nothing was stored.
        settings_.deviceLevel = 42;
        // The call succeeds even for status 0002; the status decides whether the level is stored,
        // not what is returned.
        EXPECT_TRUE(driverui::GetLevel(handle_, settings_));
        EXPECT_EQ(settings_.deviceLevel, c.level);
    }
    script("fe11 value=0002");
    EXPECT_FALSE(driverui::SetLevel(handle_, 5));
}

// The payload is hex, so its bytes run from 0x01 to 0x13. With data 0003, byte 0 and bytes 7 to 12
// are taken, while bytes 1 to 6 keep the 0xEE filler, a value the payload does not contain.
TEST_F(ReplyRules, TrayReplyTakesByteZeroAndTheGroupsItNames)
{
    script("ff9c data=0003 payload=01020304050607080910111213");
    settings_.readTray.fill(0xEE);
    ASSERT_TRUE(driverui::GetTrayBlock(handle_, settings_));
    std::array<BYTE, 13> expected{0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x08, 0x09, 0x10, 0x11, 0x12, 0x13};
    EXPECT_EQ(settings_.readTray, expected);
}

// Each reply names a neighbouring command instead of the one sent. The values stored beforehand
// must survive, and the block is checked near both ends to catch a partial copy.
TEST_F(ReplyRules, WrongEchoAnswersFalseAndStoresNothing)
{
    script("ff83 echo=ff84");
    settings_ = {};
    settings_.sleepTime = 7;
    EXPECT_FALSE(driverui::GetSleepTime(handle_, settings_));
    EXPECT_EQ(settings_.sleepTime, 7);
    script("ffad echo=ffac");
    settings_.readBlock.fill(5);
    EXPECT_FALSE(driverui::GetDeviceBlock(handle_, settings_));
    EXPECT_EQ(settings_.readBlock[0], 5);
    EXPECT_EQ(settings_.readBlock[26], 5);
    script("ff9c echo=ff9d");
    settings_.readTray.fill(5);
    EXPECT_FALSE(driverui::GetTrayBlock(handle_, settings_));
    EXPECT_EQ(settings_.readTray[0], 5);
    script("fe12 echo=fe11");
    settings_.deviceLevel = 3;
    EXPECT_FALSE(driverui::GetLevel(handle_, settings_));
    EXPECT_EQ(settings_.deviceLevel, 3);
}

TEST_F(ReplyRules, SetsNeedTheEchoAndAcceptance)
{
    script("ff82 data=0000\nff86 echo=ff87\nff20 data=0002\nff84 data=0000");
    EXPECT_FALSE(driverui::SetSleepTime(handle_, 5));
    EXPECT_FALSE(driverui::SetSilentPrint(handle_, 1));
    EXPECT_FALSE(driverui::SetNamedValue(handle_, "OID_PLATFORM_AUTO_SHUTDOWN_TIME", 8));
    EXPECT_FALSE(driverui::SendDeviceAction(handle_, 1));
    // The script has no line for this command, so the fake answers normally. That ties the four
    // failures above to their scripted replies and not to a broken connection.
    EXPECT_TRUE(driverui::SetTonerSave(handle_, 1));
}

// Here the return value and the stored values part ways: the wrong echo gives FALSE, but the time
// becomes 2 from the payload instead of the default 4.
TEST_F(ReplyRules, MismatchedQueryEchoStillParsesThePayload)
{
    script("ff21 echo=ff20 payload=453d300d533d320d433d310d");  // "E=0\rS=2\rC=1\r"
    EXPECT_FALSE(driverui::QueryAutoPowerOff(handle_, settings_));
    EXPECT_EQ(settings_.autoOffTime, 2);
    EXPECT_EQ(settings_.autoOffCondition, 1);
}

TEST_F(ReplyRules, EarlyCloseAndShortPayloadAreFailures)
{
    script("ff83 close");
    settings_.sleepTime = 9;
    EXPECT_FALSE(driverui::GetSleepTime(handle_, settings_));
    EXPECT_EQ(settings_.sleepTime, 9);
    // Announces 28 bytes and sends 3, then hangs up.
    script("ffad payload=010203 length=28");
    // The filler differs from the payload's first byte, 01, so copying the three bytes that did
    // arrive would be noticed.
    settings_.readBlock.fill(5);
    EXPECT_FALSE(driverui::GetDeviceBlock(handle_, settings_));
    EXPECT_EQ(settings_.readBlock[0], 5);
}

}  // namespace
}  // namespace acltest
