// Debug channels: the line each class writes, and which switches let it through.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/debug_channel.h"

using ps::debug::Channel;
using ps::debug::MessageClass;

namespace {

// Checks what two constant channels write to the debug sink and when they stay silent. The
// switches and the sink are shared by the whole process, so the fixture resets both before each
// test and puts the default switches back afterwards. Two channels are used so that a switch
// naming one can be seen to leave the other alone.
constexpr Channel kWin("win");
constexpr Channel kRender("render");

struct DebugChannelTest : ::testing::Test {
    void SetUp() override
    {
        ps::debug::setChannelSwitches("");
        ps::debug::clear();
    }
    void TearDown() override { ps::debug::setChannelSwitches(""); }
};

}  // namespace

TEST_F(DebugChannelTest, MessagesCarryTheirClassAndChannelAndEndTheirLine)
{
    // This message gets its missing newline, while the "odd\n" one below is not given a second.
    kWin.err("CreateWindowExW: no class \"X\"");
    kWin.warn("odd\n");
    kWin.fixme("DefWindowProcW: message 0x0401 of class \"Edit\" is not handled");
    kWin.trace("not by default");
    // Print output goes out raw, with neither a class and channel prefix nor an added newline.
    kRender.print("[Success] ");
    EXPECT_EQ(ps::debug::contents(),
              "err:win:CreateWindowExW: no class \"X\"\n"
              "warn:win:odd\n"
              "fixme:win:DefWindowProcW: message 0x0401 of class \"Edit\" is not handled\n"
              "[Success] ");
}

TEST_F(DebugChannelTest, SwitchesApplyInOrderOverTheDefaults)
{
    struct Case {
        const char* switches;
        MessageClass messageClass;
        bool win;     // whether the class is on for "win"
        bool render;  // and for "render"
    };
    const Case cases[] = {
        {"", MessageClass::Fixme, true, true},
        {"", MessageClass::Trace, false, false},
        {"", MessageClass::Print, true, true},
        {"-win", MessageClass::Err, false, true},
        {"-win", MessageClass::Print, false, true},
        {"trace+win", MessageClass::Trace, true, false},
        {"+all", MessageClass::Trace, true, true},
        {"-all,+render", MessageClass::Fixme, false, true},
        {"fixme-all", MessageClass::Fixme, false, false},
        {"fixme-all", MessageClass::Warn, true, true},
        {"fixme-all,fixme+win", MessageClass::Fixme, true, false},
        {"print-render", MessageClass::Print, true, false},
        // Items that are not understood change nothing.
        {"bogus-win,win,-,+", MessageClass::Fixme, true, true},
    };
    for (const Case& c : cases) {
        ps::debug::setChannelSwitches(c.switches);
        EXPECT_EQ(kWin.on(c.messageClass), c.win) << '"' << c.switches << '"';
        EXPECT_EQ(kRender.on(c.messageClass), c.render) << '"' << c.switches << '"';
    }
}

TEST_F(DebugChannelTest, ASwitchedOffChannelWritesNothing)
{
    ps::debug::setChannelSwitches("-win");
    kWin.fixme("quiet");
    kWin.print("quiet");
    kRender.print("heard\n");
    EXPECT_EQ(ps::debug::contents(), "heard\n");
}
