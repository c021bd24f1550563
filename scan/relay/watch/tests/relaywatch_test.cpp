// RelayWatch as a real process beside fake scanners: the button of a watched scanner starts the
// manager (a recorder here) with the event in character form, each press once per pass, and one
// monitor runs per File Prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "profile/profile.h"
#include "sync/wait.h"

namespace {

namespace fs = std::filesystem;

// Runs the real monitor program against fake scanner processes and judges it from outside, by log
// files. The fixture builds two families' inis and stages the programs in one folder of a private
// root; the tests plug fakes, start monitors and poll the logs until an expected state shows. The
// shared debug sink tells what the monitors and the recorder wrote, while a log per port counts
// opened and closed connections. Since the processes run on their own, a state has to be waited
// for before the next step builds on it.
constexpr const char* kRecorded =
    "ScanRelay recorder: \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\" -PUSH_PARAM \\\\.\\Usbscan3 210200 \n";

class RelayWatchProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = root.host() / "debug.log";
        ::setenv("PRINTSUITE_DEBUG_OUT", sink.c_str(), 1);
        for (const char16_t* ini : {u"C:\\Windows\\TST.ini", u"C:\\Windows\\ABC.ini"}) {
            // "C:\Windows\" is 11 characters long, so index 11 is the first letter of the ini's
            // name.
            WritePrivateProfileStringW(u"TWAIN", u"File Prefix", ini[11] == u'T' ? u"TST" : u"ABC", ini);
            WritePrivateProfileStringW(u"ScanRelay", u"Push1", u"model1", ini);
            // The maker's vendor id 0xF0E0 and the listed product 0x1234, in decimal.
            WritePrivateProfileStringW(u"LLD", u"vid", u"61664", ini);
            WritePrivateProfileStringW(u"LLD", u"pid1(model1)", u"4660", ini);
        }
        for (const char16_t* folder : {u"C:\\Windows\\twain_32", u"C:\\Windows\\twain_32\\VEXO", u"C:\\Windows\\twain_32\\VEXO\\model1"})
            CreateDirectoryW(folder, nullptr);
        stage(SCANRELAY_RECORDER_PATH, u"TSTScanRelay.exe");
        // One program is staged under two names; the test below expects the copy named TST to use
        // TST.ini.
        stage(RELAYWATCH_PATH, u"TSTRelayWatch.exe");
        stage(RELAYWATCH_PATH, u"ABCRelayWatch.exe");
    }
    void TearDown() override
    {
        // The monitors are stopped and waited for first, so none is still polling when the fakes
        // go away.
        for (HANDLE process : monitors) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
        for (auto& fake : fakes) fake.reset();
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
    }

    void stage(const char* host, const char16_t* name)
    {
        auto target = ps::fs::toHostPath(std::u16string(u"C:\\Windows\\twain_32\\VEXO\\model1\\") + name);
        ASSERT_TRUE(target);
        fs::copy_file(host, *target, fs::copy_options::overwrite_existing);
    }
    HANDLE startMonitor(const char16_t* name)
    {
        // CreateProcessW may write into its command line, so it gets a modifiable string and not a
        // literal.
        std::u16string line = std::u16string(u"\"C:\\Windows\\twain_32\\VEXO\\model1\\") + name + u"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
        CloseHandle(info.hThread);
        // The caller owns the process handle: it goes into monitors for TearDown or is closed by
        // the test.
        return info.hProcess;
    }
    void plug(unsigned port, const char* pid)
    {
        // The port is the array index, so it must stay below 8. Plugging a port again replaces its
        // earlier fake.
        auto& fake = fakes[port];
        fake = std::make_unique<ps::fs::ReadyProgram>();
        ASSERT_TRUE(fake->start({FAKESCANNER_PATH, "--platform", "raw", "--usb", std::to_string(port), "--pid", pid, "--log",
                                 logOf(port).string()}));
    }
    fs::path logOf(unsigned port) const { return root.host() / ("usb" + std::to_string(port) + ".log"); }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // The search resumes one character after the last hit, so overlapping matches would count
        // too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // A watcher holds the port: the fake's last connection is open, after the id check's one (at least
    // `opens` connections so far).
    bool watched(unsigned port, size_t opens) const
    {
        std::string log = read(logOf(port));
        // With the id check's connection opened and closed and the watcher's still open, the log
        // has two OPEN and one CLOSE, so watched(port, 2) holds. Between the two connections the
        // counts are equal and it does not.
        return count(log, "OPEN") >= opens && count(log, "OPEN") == count(log, "CLOSE") + 1;
    }
    size_t opens(unsigned port) const { return count(read(logOf(port)), "OPEN"); }
    // Waits (several seconds at most: a pass is 3 s) for what the monitor does.
    static bool eventually(const std::function<bool()>& done)
    {
        // 2000 rounds of 5 ms make about 10 s, room for several passes, plus the time done()
        // itself takes.
        for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
    int press(unsigned port, const char* hex)
    {
        // The press command runs as its own process and is given the test's root, the one the
        // fakes' files live in.
        std::string command = "PRINTSUITE_ROOT=" + root.host().string() + " " + FAKESCANNER_PATH + " press " +
                              std::to_string(port) + " " + hex;
        return WEXITSTATUS(std::system(command.c_str()));
    }

    ps::fs::ScopedTestRoot root;
    fs::path sink;
    std::unique_ptr<ps::fs::ReadyProgram> fakes[8];
    std::vector<HANDLE> monitors;
};

TEST_F(RelayWatchProgram, AButtonPressStartsTheManagerOncePerPass)
{
    plug(0, "0x1234");
    plug(3, "0x1234");
    // 0x4321 is 17185, which the ini does not list, so this port is opened for the id check and
    // then refused.
    plug(5, "0x4321");
    monitors.push_back(startMonitor(u"TSTRelayWatch.exe"));
    ASSERT_TRUE(eventually([&] { return watched(0, 2) && watched(3, 2); })) << read(sink);
    std::string log = read(sink);
    EXPECT_NE(log.find("ini path: C:\\Windows\\TST.ini"), std::string::npos) << log;
    EXPECT_TRUE(eventually([&] { return read(sink).find("port(5) - OpenScanDev() succeed\r\n") != std::string::npos; }));
    EXPECT_TRUE(eventually([&] { return read(sink).find("not support this printer!\n") != std::string::npos; }));

    // A second monitor of the family ends at once; another family's runs beside it.
    HANDLE second = startMonitor(u"TSTRelayWatch.exe");
    EXPECT_EQ(WaitForSingleObject(second, 20'000), WAIT_OBJECT_0);
    CloseHandle(second);
    monitors.push_back(startMonitor(u"ABCRelayWatch.exe"));
    ASSERT_TRUE(eventually([&] { return read(sink).find("mutex name: Local\\ABC_SCANMONITOR") != std::string::npos; }));
    // A zero timeout only asks for the state: WAIT_TIMEOUT means the process is still running.
    EXPECT_EQ(WaitForSingleObject(monitors.back(), 0), WAIT_TIMEOUT);
    // It would watch the same scanners: it goes before the button is pressed.
    TerminateProcess(monitors.back(), 0);
    WaitForSingleObject(monitors.back(), INFINITE);
    CloseHandle(monitors.back());
    // The handle is closed already, so it must leave the list before TearDown walks it.
    monitors.pop_back();
    // The stopped monitor may have had connections of its own, so the counts have to settle again
    // before the press.
    ASSERT_TRUE(eventually([&] { return watched(0, 2) && watched(3, 2); }));

    // Opens are counted from here because the number so far depends on how often the monitors
    // connected.
    size_t before = opens(3);
    ASSERT_EQ(press(3, "56020100020000"), 0);
    ASSERT_TRUE(eventually([&] { return count(read(sink), "ScanRelay recorder: ") == 1; })) << read(sink);
    log = read(sink);
    EXPECT_NE(log.find(kRecorded), std::string::npos) << log;
    EXPECT_NE(log.find("get interrupt data: 56 02 01 00 02 00 00 \n"), std::string::npos);

    // The next pass watches port 3 again; a second press starts a second run. Port 0 kept its watcher.
    ASSERT_TRUE(eventually([&] { return watched(3, before + 2); })) << read(logOf(3));
    ASSERT_EQ(press(3, "56020100020000"), 0);
    ASSERT_TRUE(eventually([&] { return count(read(sink), kRecorded) == 2; })) << read(sink);
    EXPECT_TRUE(watched(0, 2));
}

// The output of a tool run inside the test's root, and its exit code.
int tool(const std::string& command, std::string* out = nullptr)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    // -1 marks a command that could not be run; otherwise the result is the tool's own exit code.
    if (!pipe) return -1;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    int status = ::pclose(pipe);
    if (out) *out = text;
    return WEXITSTATUS(status);
}

TEST_F(RelayWatchProgram, ItsWindowStaysHiddenAndOpensTheAboutBoxFromTheSystemMenu)
{
    monitors.push_back(startMonitor(u"TSTRelayWatch.exe"));
    std::string list;
    ASSERT_TRUE(eventually([&] {
        tool(std::string(UISNAP_PATH) + " --list", &list);
        return list.find("class=\"#32770\" title=\"RelayWatch\" visible=0") != std::string::npos;
    })) << list;
    // 274 is WM_SYSCOMMAND and 16 is IDM_ABOUTBOX. The message is posted because the handler stays
    // in DoModal until the box closes, and a sent one would wait that long.
    ASSERT_EQ(tool(std::string(WINMSG_PATH) + " post '#32770' 274 16 --title RelayWatch"), 0);
    ASSERT_TRUE(eventually([&] {
        tool(std::string(UISNAP_PATH) + " --list", &list);
        return list.find("title=\"About RelayWatch\" visible=1") != std::string::npos;
    })) << list;
    auto png = root.host() / "about.png";
    EXPECT_EQ(tool(std::string(UISNAP_PATH) + " --window '#32770' 'About RelayWatch' --out " + png.string()), 0);
    EXPECT_GT(fs::file_size(png), 100u);
}

}  // namespace
