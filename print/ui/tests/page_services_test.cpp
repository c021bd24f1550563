// Page states per thread, resource strings with their fallback, and the queue's printer name.
#include <gtest/gtest.h>

#include <thread>

#include "driverui/page_services.h"
#include "record_fixture.h"

namespace driverui {
namespace {

// Tests three page services: states kept per thread and cell, strings read from a resource
// library, and a printer's name read from its queue. CountingState keeps its number of live
// objects in a static, so the first test can tell when PageStateOf makes a state and when one is
// destroyed. The counter is a plain int that two threads change; starting and joining the thread
// is what orders their access.
struct CountingState : PageState {
    CountingState() { ++alive; }
    ~CountingState() override { --alive; }
    int value = 7;
    static inline int alive = 0;
};

TEST(PageStates, MadeOnFirstUsePerThreadAndReleasedAtSheetEnd)
{
    CountingState* general = PageStateOf<CountingState>(PageCell::General);
    ASSERT_NE(general, nullptr);
    general->value = 1;
    EXPECT_EQ(PageStateOf<CountingState>(PageCell::General), general);
    CountingState* device = PageStateOf<CountingState>(PageCell::DeviceDialogs);
    std::thread([] {
        CountingState* other = PageStateOf<CountingState>(PageCell::General);
        EXPECT_EQ(other->value, 7);  // another thread's sheet starts from the defaults
    }).join();
    // Two, not three: the other thread's state ended with its thread, before join returned.
    EXPECT_EQ(CountingState::alive, 2);
    ReleasePageStates();
    EXPECT_EQ(CountingState::alive, 1);  // the device dialogs' state stays
    EXPECT_EQ(PageStateOf<CountingState>(PageCell::DeviceDialogs), device);
    // ReleasePageStates keeps this cell, so it is emptied by hand; otherwise the state would
    // outlive the test on this thread.
    PageStateRow()[static_cast<int>(PageCell::DeviceDialogs)].reset();
}

TEST(LoadResString, MissingStringsShowTheirIdWhenTheTextFits)
{
    testing::FakeResources library({{146, u"No watermark"}});
    WCHAR buffer[512];
    EXPECT_EQ(LoadResString(&library, 146, buffer, 512), 12);
    EXPECT_EQ(std::u16string(buffer), u"No watermark");
    // Size 5 holds four characters and the terminator, which the result does not count.
    EXPECT_EQ(LoadResString(&library, 146, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"No w");
    EXPECT_EQ(LoadResString(&library, 9999, buffer, 512), 16);
    EXPECT_EQ(std::u16string(buffer), u"id:9999 missing!");
    // The fallback "id:146 missing!" needs 16 places with its terminator, so 10 gives an empty
    // string.
    EXPECT_EQ(LoadResString(nullptr, 146, buffer, 10), 0);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST(GetPrinterName, UnreadableQueueLeavesTheNameAlone)
{
    WCHAR name[MAX_PATH] = u"unchanged";
    GetPrinterName(nullptr, name);
    EXPECT_EQ(std::u16string(name), u"unchanged");
}

}  // namespace
}  // namespace driverui
