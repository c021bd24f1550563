// The monitor's id check against the family ini, and its watched-port list.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/debug.h"
#include "base/handle.h"
#include "fs/test_root.h"
#include "instance.h"
#include "profile/profile.h"
#include "scanner_ids.h"
#include "watched_ports.h"

namespace relaywatch {
namespace {

constexpr const char16_t* kIni = u"C:\\Windows\\TST.ini";

TEST(ScannerIds, VendorThenEveryPidKey)
{
    ps::fs::ScopedTestRoot root;
    // Integer keys are decimal: 1273 is 0x04f9, 4660 is 0x1234.
    WritePrivateProfileStringW(u"LLD", u"vid", u"1273", kIni);
    WritePrivateProfileStringW(u"LLD", u"pid1(model1)", u"4660", kIni);
    WritePrivateProfileStringW(u"LLD", u"Xpidx", u"4661", kIni);
    WritePrivateProfileStringW(u"LLD", u"PID", u"4662", kIni);       // "pid" is looked for in lower case
    WritePrivateProfileStringW(u"LLD", u"model", u"4663", kIni);     // no "pid" in the name
    WritePrivateProfileStringW(u"LLD", u"pid_hex", u"0x1234", kIni); // reads 0
    struct Case {
        WORD vendor, product;
        int listed;
    } cases[] = {
        {1273, 4660, 1}, {1273, 4661, 1}, {1273, 4662, 0}, {1273, 4663, 0},
        {1273, 0, 1},    // "0x1234" reads as 0
        {1274, 4660, 0}, // another vendor
    };
    for (const auto& c : cases) {
        ps::debug::clear();
        EXPECT_EQ(ScannerIdsListed(DEVICE_DESCRIPTOR{c.vendor, c.product, 0, 0}, kIni), c.listed) << c.product;
        bool vendorRefused = ps::debug::contents().find("vid is not support!") != std::string::npos;
        EXPECT_EQ(vendorRefused, c.vendor != 1273);
    }
    // Without a family ini nothing but vendor 0 passes the vendor test, and no product is listed.
    EXPECT_EQ(ScannerIdsListed(DEVICE_DESCRIPTOR{0, 0, 0, 0}, u"C:\\Windows\\none.ini"), 0);
}

TEST(WatchedPortList, HoldsAPortOnce)
{
    WatchedPorts ports;
    EXPECT_EQ(ports.Add(3), 1);
    EXPECT_EQ(ports.Add(3), 0);
    EXPECT_EQ(ports.Add(0), 1);
    ports.Remove(3);
    EXPECT_FALSE(ports.Contains(3));
    EXPECT_TRUE(ports.Contains(0));
    EXPECT_EQ(ports.Add(3), 1);
    ports.Remove(126);  // not there: nothing happens
    ports.Clear();
    EXPECT_FALSE(ports.Contains(0));
}

TEST(WatchedPortList, ConcurrentAddsGiveOneWinnerPerPort)
{
    WatchedPorts ports;
    std::vector<int> wins(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int port = 0; port < 127; ++port) wins[static_cast<size_t>(t)] += ports.Add(port);
        });
    for (auto& thread : threads) thread.join();
    int total = 0;
    for (int w : wins) total += w;
    EXPECT_EQ(total, 127);
}

}  // namespace
}  // namespace relaywatch

namespace relaywatch {
namespace {

TEST(MonitorInstance, OnePerFilePrefix)
{
    ps::fs::ScopedTestRoot root;
    WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TST", kIni);
    WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"ABC", u"C:\\Windows\\ABC.ini");
    ps::debug::clear();
    HANDLE first = nullptr, second = nullptr, other = nullptr;
    ASSERT_TRUE(ClaimInstance(kIni, &first));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(ps::debug::contents().find("mutex name: Local\\TST_SCANMONITOR"), std::string::npos);
    EXPECT_FALSE(ClaimInstance(kIni, &second));
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(ps::debug::contents().find(", the last error is 183"), std::string::npos) << ps::debug::contents();
    EXPECT_TRUE(ClaimInstance(u"C:\\Windows\\ABC.ini", &other));
    CloseHandle(other);
    CloseHandle(first);
}

}  // namespace
}  // namespace relaywatch
