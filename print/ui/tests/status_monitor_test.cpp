// The status monitor at document start: a running monitor gets message 1044 and the printer's name;
// without one, the monitor program is started in its own folder with the printer name as its
// parameter text.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/text.h"
#include "ddi/docevent.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

// Checks what a STARTDOC document event does about the status monitor, with a fake monitor program
// that writes what it sees to a log file. The fixture puts the log's path in the environment,
// creates the queue and looks up DrvDocumentEvent in the driver library. A test starts the fake
// itself or leaves that to the driver, sends the event through startDoc() and reads the log, its
// channel back from the other process. environ is declared for startMonitor(), which hands it to
// the child with the log path in it.
extern char** environ;

namespace driverui {
namespace {

namespace fs = std::filesystem;

class StatusMonitorHandOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_ = root_.host() / "monitor.log";
        // A process gets its environment when it is started, so this must be set before a monitor
        // is launched.
        setenv("FAKE_STATUSMONITOR_LOG", log_.c_str(), 1);
        ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300ADN Series", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        ASSERT_TRUE(ps::spool::addQueue(u"Test Queue", u"VEXO KRM7300ADN Series", u"FILE:"));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Test Queue"), &printer_, nullptr));
        module_ = dlopen(DRIVERUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        event_ = reinterpret_cast<PFN_DrvDocumentEvent>(dlsym(module_, "DrvDocumentEvent"));
        ASSERT_NE(event_, nullptr);
    }
    void TearDown() override
    {
        // The monitor ends on WM_CLOSE; its own lifetime ends it otherwise.
        if (HWND monitor = FindWindowW(u"KRM7300StatusMonitor", nullptr)) PostMessageW(monitor, WM_CLOSE, 0, 0);
        // Collects the child started by startMonitor() and blocks until it has ended. The test for
        // a positive id matters, since waitpid with -1 would wait for any child.
        if (child_ > 0) waitpid(child_, nullptr, 0);
        if (printer_) ClosePrinter(printer_);
        if (module_) dlclose(module_);
        unsetenv("FAKE_STATUSMONITOR_LOG");
    }

    // Reads the file from the start at each call. A log that does not exist yet gives an empty
    // string, so polling can begin before the monitor has written.
    std::string logText() const
    {
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool waitForLog(const std::string& text, int ms = 20000) const
    {
        // Time is counted in sleeps of 20 ms, so the default allows 1000 tries; the time spent
        // reading comes on top.
        for (int waited = 0; waited < ms; waited += 20) {
            if (logText().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The arguments are taken by value because argv needs writable strings that stay in place
    // until the spawn. Waiting for "ready" keeps the event from being sent before the monitor is
    // up.
    void startMonitor(std::vector<std::string> args = {})
    {
        std::vector<char*> argv{const_cast<char*>(FAKE_STATUSMONITOR)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&child_, FAKE_STATUSMONITOR, nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(waitForLog("ready"));
    }
    int startDoc() { return event_(printer_, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr); }

    ps::fs::ScopedTestRoot root_;
    testing::ScopedSettingsWorld world_;
    fs::path log_;
    HANDLE printer_ = nullptr;
    void* module_ = nullptr;
    PFN_DrvDocumentEvent event_ = nullptr;
    pid_t child_ = -1;
};

TEST_F(StatusMonitorHandOff, RunningMonitorGetsPrintStartAndTheName)
{
    startMonitor();
    EXPECT_EQ(startDoc(), DOCUMENTEVENT_SUCCESS);
    ASSERT_TRUE(waitForLog("copydata"));
    std::string text = logText();
    // 520 bytes are 260 two-byte characters, while "Test Queue" has ten, so a buffer of fixed size
    // is sent and not just the text.
    size_t start = text.find("print-start wparam=0 lparam=0"), copy = text.find("copydata dwdata=0 cbdata=520 name=Test Queue");
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(copy, std::string::npos) << text;
    // The order alone would prove too little: a missing copydata line gives npos, the largest
    // value, and would pass. Hence the two checks before it.
    EXPECT_LT(start, copy);
}

TEST_F(StatusMonitorHandOff, HungMonitorDoesNotHoldUpPrinting)
{
    startMonitor({"--hang"});
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(startDoc(), DOCUMENTEVENT_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
    // Shows that the monitor really was hanging; without that the time limit above would say
    // nothing.
    EXPECT_TRUE(waitForLog("hanging"));
    // A hung monitor does not act on WM_CLOSE, and waitpid in TearDown would then block.
    kill(child_, SIGKILL);
}

TEST_F(StatusMonitorHandOff, WithoutAMonitorTheProgramStartsInItsOwnFolder)
{
    const std::u16string folder = u"C:\\Windows\\System32\\VEXO\\krm7300";
    fs::path program = *ps::fs::toHostPath(folder + u"\\StatusWatch.exe");
    fs::create_directories(program.parent_path());
    // The fake takes the place of the real program at the path where the driver looks for it.
    fs::copy_file(FAKE_STATUSMONITOR, program, fs::copy_options::overwrite_existing);
    WCHAR before[MAX_PATH] = {}, after[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    EXPECT_EQ(startDoc(), DOCUMENTEVENT_SUCCESS);
    GetCurrentDirectoryW(MAX_PATH, after);
    // The start folder must be given to the new process alone; the printing application's own
    // current directory has to stay as it was.
    EXPECT_EQ(std::u16string(before), std::u16string(after));
    ASSERT_TRUE(waitForLog("ready"));
    std::string text = logText();
    // The printer name follows the quoted program path without quotes of its own, space included.
    EXPECT_NE(text.find("StatusWatch.exe\" Test Queue cwd=C:\\Windows\\System32\\VEXO\\krm7300"), std::string::npos) << text;
    // Started by the shell, it is not our child: it closes on WM_CLOSE from TearDown.
}

}  // namespace
}  // namespace driverui
