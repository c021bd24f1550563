// Printers that announce more than the buffers hold: the operation fails and nothing is stored.
#include "acl_fixture.h"

namespace acltest {
namespace {

class HostileReply : public AclFixture {};

TEST_F(HostileReply, HugeAnnouncedPayloadFailsWithNothingStored)
{
    script("ffad length=65535\nff9c length=65535\nff21 length=65535");
    settings_.readBlock.fill(5);
    settings_.readTray.fill(5);
    settings_.autoOffEnabled = 9;
    settings_.autoOffTime = 9;
    EXPECT_FALSE(driverui::GetDeviceBlock(handle_, settings_));
    EXPECT_FALSE(driverui::GetTrayBlock(handle_, settings_));
    long value = 77;
    EXPECT_FALSE(driverui::GetNamedValue(handle_, "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->", value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(driverui::QueryAutoPowerOff(handle_, settings_));
    EXPECT_EQ(settings_.readBlock[0], 5);
    EXPECT_EQ(settings_.readTray[12], 5);
    // The auto power-off values fall back to their defaults, as for any failed read.
    EXPECT_EQ(settings_.autoOffEnabled, 0);
    EXPECT_EQ(settings_.autoOffTime, 4);
}

TEST_F(HostileReply, OversizedPayloadThatReallyFollowsIsNotTaken)
{
    std::string payload(2 * 29, 'a');
    script(("ffad payload=" + payload).c_str());
    settings_.readBlock.fill(5);
    EXPECT_FALSE(driverui::GetDeviceBlock(handle_, settings_));
    EXPECT_EQ(settings_.readBlock[0], 5);
}

}  // namespace
}  // namespace acltest
