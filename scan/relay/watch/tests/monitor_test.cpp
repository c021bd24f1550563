// The poll pass and the watchers in process, against fake scanners: which ports get watched, what an
// event does, and how a port is freed and watched again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/debug.h"
#include "device/device_table.h"
#include "device/endpoint.h"
#include "device/usbscan.h"
#include "fs/test_root.h"
#include "monitor.h"
#include "relaywatch_dlg.h"
#include "ui/menu.h"
#include "ui/messages.h"
#include "ui/window.h"
#include "profile/profile.h"

namespace relaywatch {
namespace {

namespace usbscan = ps::device::usbscan;

constexpr const char16_t* kIni = u"C:\\Windows\\TST.ini";

// A scanner of the family's vendor on a usbscan port, served from a thread of the test. It sends
// `greeting` on its interrupt pipe when a connection opens (or hangs up at once), and press() sends one
// interrupt transfer on the open connection.
class FakePort {
public:
    FakePort(unsigned port, WORD productId, std::vector<BYTE> greeting = {}, bool hangUp = false)
        : port_(port), listener_(ps::device::endpointOf(usbscan::devicePath(port)))
    {
        EXPECT_TRUE(usbscan::plug(port, {0xF0E0, productId, 0x100, *usbscan::parsePipes("0x81,0x01,0x83i")}));
        thread_ = std::thread([this, greeting = std::move(greeting), hangUp] {
            for (int fd; (fd = listener_.accept()) >= 0;) {
                {
                    std::lock_guard lock(mutex_);
                    fd_ = fd;
                    if (!greeting.empty()) usbscan::writeFrame(fd, 0x83, greeting.data(), greeting.size());
                }
                opened_.notify_all();
                if (!hangUp)
                    while (auto frame = usbscan::readFrame(fd))
                        if (frame->tag != usbscan::kTagControl) usbscan::writeAck(fd, 0);
                std::lock_guard lock(mutex_);
                fd_ = -1;
                ::close(fd);
            }
        });
    }
    ~FakePort()
    {
        listener_.shutDown();
        {
            std::lock_guard lock(mutex_);
            if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        }
        thread_.join();
        usbscan::unplug(port_);
    }
    // The button, once a host has the device open.
    void press(std::vector<BYTE> bytes)
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return fd_ >= 0; });
        usbscan::writeFrame(fd_, 0x83, bytes.data(), bytes.size());
    }

private:
    unsigned port_;
    ps::device::EndpointListener listener_;
    std::mutex mutex_;
    std::condition_variable opened_;
    int fd_ = -1;
    std::thread thread_;
};

class Monitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maker's vendor id (0xF0E0) and the listed product 0x1234, in decimal.
        WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TST", kIni);
        WritePrivateProfileStringW(u"LLD", u"vid", u"61664", kIni);
        WritePrivateProfileStringW(u"LLD", u"pid1(model1)", u"4660", kIni);
        SetFamilyIni(kIni);
        Watched().Clear();
        ps::debug::clear();
    }

    // Waits (a few seconds at most) for what the watcher threads do.
    static bool eventually(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
    static bool logged(const std::string& text) { return ps::debug::contents().find(text) != std::string::npos; }

    ps::fs::ScopedTestRoot root;
};

TEST_F(Monitor, WatcherHandlesOneEvent)
{
    struct Case {
        std::vector<BYTE> event;  // empty: the device hangs up
        const char* data;         // the logged bytes
        bool launched;
    } cases[] = {
        {{0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}, "56 02 01 00 02 00 00 ", true},
        {{0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01}, "56 02 01 00 02 00 00 01 ", true},
        {{0x56, 0x02, 0x01, 0x00, 0x02, 0x00}, "56 02 01 00 02 00 ", false},        // 6 bytes
        {{0x55, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}, "55 02 01 00 02 00 00 ", false},  // not a push event
        {{0x56, 2, 1, 0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7}, "56 02 01 00 02 00 00 01 02 03 04 05 ", false},  // cut to 12
        {{}, "", false},  // the wait fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        FakePort fake(3, 0x1234, c.event, c.event.empty());
        ps::debug::clear();
        // No manager is staged: a launch shows as "ScanRelay not found" and "LaunchAPP FALSE".
        MonitorThread(reinterpret_cast<LPVOID>(3));
        EXPECT_TRUE(logged("MonitorThread(3)<-----\r\n"));
        EXPECT_TRUE(logged(std::string("get interrupt data: ") + c.data + "\n")) << ps::debug::contents();
        EXPECT_EQ(logged("LaunchAPP FALSE"), c.launched);
        EXPECT_TRUE(logged("MonitorThread(3)----->\r\n"));
        EXPECT_FALSE(Watched().Contains(3));
    }
    // A port some watcher holds already, and a port that does not open.
    FakePort fake(3, 0x1234);
    ASSERT_EQ(Watched().Add(3), 1);
    MonitorThread(reinterpret_cast<LPVOID>(3));
    EXPECT_TRUE(logged("add Scanner Device fail!\n"));
    EXPECT_TRUE(Watched().Contains(3));
    MonitorThread(reinterpret_cast<LPVOID>(9));
    EXPECT_TRUE(logged("Open Scanner Device fail!\n"));
}

TEST_F(Monitor, PassesWatchSupportedPortsAgainAfterEachEvent)
{
    auto port0 = std::make_unique<FakePort>(0, 0x1234);
    FakePort port3(3, 0x1234);
    FakePort port5(5, 0x4321);  // a product the family does not list
    PollPorts();
    EXPECT_TRUE(logged("port(5) - OpenScanDev() succeed\r\n"));
    EXPECT_TRUE(logged("not support this printer!\n"));
    ASSERT_TRUE(eventually([] { return Watched().Contains(0) && Watched().Contains(3); }));
    EXPECT_FALSE(Watched().Contains(5));

    // An event on port 3 frees it; port 0's watcher is untouched; the next pass watches port 3 again
    // and opens no watched port.
    ps::debug::clear();
    port3.press({0x55});
    ASSERT_TRUE(eventually([] { return !Watched().Contains(3); }));
    EXPECT_TRUE(Watched().Contains(0));
    ps::debug::clear();
    PollPorts();
    EXPECT_TRUE(logged("port(3) - OpenScanDev() succeed\r\n"));
    EXPECT_FALSE(logged("port(0) - OpenScanDev() succeed\r\n"));
    ASSERT_TRUE(eventually([] { return Watched().Contains(3); }));

    // An unplugged scanner's watcher ends; its port is not opened until the device is back.
    port0.reset();
    ASSERT_TRUE(eventually([] { return !Watched().Contains(0); }));
    ps::debug::clear();
    PollPorts();
    EXPECT_FALSE(logged("port(0)"));
    port0 = std::make_unique<FakePort>(0, 0x1234);
    PollPorts();
    EXPECT_TRUE(logged("port(0) - OpenScanDev() succeed\r\n"));
    ASSERT_TRUE(eventually([] { return Watched().Contains(0); }));

    port0.reset();
    port3.press({0x55});
    EXPECT_TRUE(eventually([] { return !Watched().Contains(0) && !Watched().Contains(3); }));
}

TEST_F(Monitor, TheHiddenWindowPausesThePassesWhileTheSystemSleeps)
{
    CRelayWatchDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_RELAYWATCH_DIALOG));
    EXPECT_FALSE(::IsWindowVisible(dialog.m_hWnd));
    // The system menu ends with a separator and the about item, string 101.
    HMENU menu = ::GetSystemMenu(dialog.m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    int items = ::GetMenuItemCount(menu);
    ASSERT_GE(items, 2);
    EXPECT_EQ(::GetMenuItemID(menu, items - 1), IDM_ABOUTBOX);
    WCHAR text[64] = {};
    ::GetMenuStringW(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"&About RelayWatch...");

    FakePort port3(3, 0x1234);
    struct Step {
        WPARAM event;
        int paused;
    } steps[] = {{PBT_APMSUSPEND, 1}, {10, 1}, {PBT_APMRESUMEAUTOMATIC, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(::SendMessageW(dialog.m_hWnd, WM_POWERBROADCAST, step.event, 0), TRUE);
        EXPECT_EQ(g_paused.load(), step.paused) << step.event;
        if (step.event != PBT_APMSUSPEND) continue;
        ps::debug::clear();
        MonitorPass();  // suspended: no port is opened
        EXPECT_FALSE(logged("port(3)"));
    }
    MonitorPass();
    EXPECT_TRUE(logged("port(3) - OpenScanDev() succeed\r\n"));
    ASSERT_TRUE(eventually([] { return Watched().Contains(3); }));
    port3.press({0x55});
    EXPECT_TRUE(eventually([] { return !Watched().Contains(3); }));
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace relaywatch
