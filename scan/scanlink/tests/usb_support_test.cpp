// The support test, the device claim between processes, and platform-K pipe opening.
#include <gtest/gtest.h>

#include <signal.h>

#include "base/debug.h"
#include "exports.h"
#include "fs/test_child.h"
#include "switches.h"
#include "sync/mutex.h"
#include "test_support.h"
#include "usb_stream.h"
#include "usb_support.h"

namespace {

using scanlink::test::FakeUsbDevice;
using scanlink::test::StagedRoot;

TEST(UsbSupport, CheckConnectFollowsTheConfiguredIds)
{
    struct Key {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    struct Case {
        std::vector<Key> keys;
        int32_t expect;
    } cases[] = {
        {{{u"LLD", u"vid", u"4369"}, {u"LLD", u"pid1(model1)", u"8738"}}, 0},
        {{{u"LLD", u"vid", u"4370"}, {u"LLD", u"pid1(model1)", u"8738"}}, 12},
        // A push folder's list accepts the product id whatever the vendor.
        {{{u"LLD", u"vid", u"1"}, {u"ScanRelay", u"push1", u"other"}, {u"LLD", u"pid1(other)", u"8738"}}, 0},
        // The list ends at the first 0.
        {{{u"LLD", u"vid", u"4369"}, {u"LLD", u"pid1(model1)", u"5"}, {u"LLD", u"pid2(model1)", u"0"},
          {u"LLD", u"pid3(model1)", u"8738"}},
         12},
        {{}, 12},
    };
    for (const auto& c : cases) {
        StagedRoot root;
        for (const auto& k : c.keys) root.set(k.section, k.key, k.value);
        FakeUsbDevice device(5, 0x1111, 0x2222, nullptr);
        EXPECT_EQ(ScanLink_CheckConnect(1), c.expect);
    }
}

TEST(UsbSupport, BuiltInListsNeedTheirPlatformSwitch)
{
    StagedRoot root;
    EXPECT_FALSE(isSupportScanner(scanlink::ids::kVendor, scanlink::ids::kPlatformC));
    int code = ps::fs::childExitCode(ps::fs::spawnChild([] {
        g_bIsPlatformL = true;
        bool plainL = isSupportScanner(scanlink::ids::kVendor, 0x0A01) && !g_bIsPlatformL_RGB;
        bool rgb = isSupportScanner(scanlink::ids::kVendor, 0x0A04) && g_bIsPlatformL_RGB;
        g_bIsPlatformL = false;
        g_bIsPlatformK = true;
        bool quillo = isSupportScanner(scanlink::ids::kVendor, 0x0B12) && g_bQuillo;
        bool otherVendor = isSupportScanner(0x1234, scanlink::ids::kPlatformK);
        g_bIsPlatformC = true;
        bool c = isSupportScanner(scanlink::ids::kVendor, scanlink::ids::kPlatformC);
        bool notC = isSupportScanner(scanlink::ids::kVendor, scanlink::ids::kPlatformK);
        return plainL && rgb && quillo && !otherVendor && c && !notC ? 0 : 1;
    }));
    EXPECT_EQ(code, 0);
}

// A second process's claim of port 5: 3 while another holds it, 0 once it is free.
int claimFromChild()
{
    return ps::fs::childExitCode(ps::fs::spawnChild([] {
        CUSBStream stream;
        WCHAR path[260];
        return FindUsbScanner(&stream, path, "\\\\.\\Usbscan5");
    }));
}

// What the sandbox tool sees of a named mutex ("exists" or "absent").
std::string probe(const std::string& name)
{
    std::string command = std::string(WINROOT_PATH) + " mutex probe '" + name + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
    return text;
}

TEST(UsbSupport, TheDeviceClaimHoldsAgainstOtherProcesses)
{
    StagedRoot root;
    FakeUsbDevice device(5, 0x1111, 0x2222, nullptr);
    {
        CUSBStream stream;
        WCHAR path[260];
        ASSERT_EQ(FindUsbScanner(&stream, path, "\\\\.\\Usbscan5"), 0);
        EXPECT_EQ(std::u16string(path), u"\\\\.\\Usbscan5");
        HANDLE probe = OpenMutexA(READ_CONTROL, FALSE, "Global\\TST_signUsbscan5");
        EXPECT_NE(probe, nullptr);
        CloseHandle(probe);
        EXPECT_EQ(claimFromChild(), 3);
    }
    EXPECT_EQ(claimFromChild(), 0);

    // A holder killed outright leaves the port free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ps::fs::spawnChild([&] {
        CUSBStream stream;
        WCHAR path[260];
        int result = FindUsbScanner(&stream, path, "\\\\.\\Usbscan5");
        char c = static_cast<char>(result);
        (void)::write(ready[1], &c, 1);
        ::pause();
        return 0;
    });
    char c = -1;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(claimFromChild(), 3);
    EXPECT_EQ(probe("Global\\TST_signUsbscan5"), "exists\n");
    ::kill(holder, SIGKILL);
    ps::fs::childExitCode(holder);
    EXPECT_EQ(probe("Global\\TST_signUsbscan5"), "absent\n");
    EXPECT_EQ(claimFromChild(), 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The other side of a race: a second process that claims port 5 between this process's check and
// its create, and keeps the claim until it is killed.
pid_t g_racer = 0;

void claimFromAnotherProcess(const char*)
{
    int ready[2];
    if (::pipe(ready) != 0) return;
    g_racer = ps::fs::spawnChild([&] {
        scanlink::setClaimRaceHook(nullptr);
        CUSBStream stream;
        WCHAR path[260];
        char c = static_cast<char>(FindUsbScanner(&stream, path, "\\\\.\\Usbscan5"));
        (void)::write(ready[1], &c, 1);
        ::pause();
        return 0;
    });
    char c = -1;
    (void)::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(UsbSupport, BothFindingThePortFreeStillGivesItToOne)
{
    StagedRoot root;
    FakeUsbDevice device(5, 0x1111, 0x2222, nullptr);
    scanlink::setClaimRaceHook(claimFromAnotherProcess);
    CUSBStream stream;
    WCHAR path[260];
    int result = FindUsbScanner(&stream, path, "\\\\.\\Usbscan5");
    scanlink::setClaimRaceHook(nullptr);
    ASSERT_GT(g_racer, 0);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(stream.m_hMutex, nullptr);
    EXPECT_EQ(probe("Global\\TST_signUsbscan5"), "exists\n");
    ::kill(g_racer, SIGKILL);
    ps::fs::childExitCode(g_racer);
    EXPECT_EQ(claimFromChild(), 0);
}

TEST(UsbSupport, TheClaimOfAnUnnamedPortTakesTheFirstSupportedOne)
{
    StagedRoot root;
    root.set(u"LLD", u"vid", u"4369");
    root.set(u"LLD", u"pid1(model1)", u"8738");
    FakeUsbDevice other(2, 0x1111, 0x3333, nullptr);
    FakeUsbDevice supported(4, 0x1111, 0x2222, nullptr);
    CUSBStream stream;
    WCHAR path[260];
    ASSERT_EQ(FindUsbScanner(&stream, path, nullptr), 0);
    EXPECT_EQ(std::u16string(path), u"\\\\.\\Usbscan4");
    // Claimed already, by this process as by any other.
    CUSBStream again;
    EXPECT_EQ(FindUsbScanner(&again, path, nullptr), 3);
}

TEST(UsbSupport, ThePerPortLockIsBusyForASecondHolder)
{
    StagedRoot root;
    CUSBStream first, second;
    std::snprintf(first.m_szPortName, sizeof first.m_szPortName, "\\\\.\\Usbscan3");
    std::snprintf(second.m_szPortName, sizeof second.m_szPortName, "\\\\.\\Usbscan3");
    EXPECT_EQ(first.LockScanner(), 0);
    EXPECT_EQ(second.LockScanner(), 3);
    EXPECT_EQ(first.UnlockScanner(), 0);
    EXPECT_EQ(second.LockScanner(), 0);
}

TEST(UsbSupport, PlatformKWithoutEndpoint82FailsAndLeavesNothingOpen)
{
    StagedRoot root;
    std::atomic<int> ended{0};
    FakeUsbDevice device(
        7, static_cast<WORD>(scanlink::ids::kVendor), static_cast<WORD>(scanlink::ids::kPlatformK),
        [&](int fd) {
            while (ps::device::usbscan::readFrame(fd)) {}
            ++ended;
        },
        "0x81,0x01,0x02,0x83i");
    // In this process (a child may not start the device's reader thread under the thread sanitizer);
    // the switch goes back off afterwards.
    g_bIsPlatformK = true;
    {
        CUSBStream stream;
        EXPECT_EQ(stream.Open("\\\\.\\Usbscan7"), -1);
        EXPECT_TRUE(!stream.m_hPipe1 && !stream.m_hPipe2 && !stream.m_hPipe3 && !stream.m_hPipe4);
    }
    g_bIsPlatformK = false;
    // Every connection the open made has been closed again. The device counts a connection on its own
    // thread, possibly after the open has already given up.
    for (int i = 0; i < 1000 && (device.connections == 0 || ended < device.connections); ++i) ::usleep(2000);
    EXPECT_GT(device.connections, 0);
    EXPECT_EQ(ended.load(), device.connections.load());
}

}  // namespace
