// The device pages' rules that need no printer: which port monitors count as network, the adjustments'
// tenths, and what a progress dialog that gave up takes from the reading worker.
#include <gtest/gtest.h>

#include "driverui/device_page.h"

namespace {

TEST(IsNetworkMonitor, NetworkMonitorsByNameAndTheUsbMonitorNot)
{
    struct Case {
        const char16_t* monitor;
        bool network;
    };
    for (const Case& c : {Case{u"TCPMON.DLL", true}, Case{u"WSD Port Monitor", true}, Case{u"Tavrin TCP MON", true},
                          Case{u"Vizovod Evuze Rezuror", false}, Case{u"Local Port", false}, Case{u"tcpmon.dll", false},
                          Case{u"", false}})
        EXPECT_EQ(driverui::IsNetworkMonitor(c.monitor), c.network) ;
}

TEST(AdjustmentTenths, TimesTenAwayFromZeroAndTruncated)
{
    // The edits' values as NumEdit reads them (the text's number plus 0.00001).
    struct Case {
        float value;
        SHORT tenths;
    };
    for (const Case& c : {Case{5.00001f, 50}, Case{-0.19999f, -2}, Case{-0.29999f, -3}, Case{0.10001f, 1},
                          Case{0.00001f, 0}, Case{-4.99999f, -50}})
        EXPECT_EQ(driverui::AdjustmentTenths(c.value), c.tenths) << c.value;
}

TEST(TakeFinishedReads, OnlyFinishedReadsReachThePage)
{
    // A worker that finished the auto power-off read and nothing else when the dialog gave up: the page
    // keeps its own values for the rest.
    driverui::DeviceReading reading;
    reading.settings.autoOffEnabled = 1;
    reading.settings.autoOffTime = 8;
    reading.settings.sleepTime = 99;
    reading.settings.deviceLevel = 12;
    reading.finished = driverui::DeviceReading::AutoPowerOff;
    driverui::DeviceSettings page;
    page.sleepTime = 30;
    driverui::TakeFinishedReads(reading, page);
    EXPECT_EQ(page.autoOffEnabled, 1);
    EXPECT_EQ(page.autoOffTime, 8);
    EXPECT_EQ(page.sleepTime, 30);
    EXPECT_EQ(page.deviceLevel, 0);
}

}  // namespace
