// The Wi-Fi tool's start and result against fakewifitool in the sample package: the fields the tool
// receives, the password kept out of the debug output, the result record, and the failures (no
// program, no result, no end within the time limit on the virtual clock).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "process/process.h"
#include "setup/wifi_result.h"
#include "setup_fixture.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "wizard/wifi_tool.h"

namespace {

using ps::setup::WifiResult;
using ps::setup::WifiToolCall;
using ps::setup::WifiToolProcess;

// A call with each setting filled in, so that a case changes only the fields it is about.
WifiToolCall settingsCall()
{
    WifiToolCall call;
    call.model = u"VEXO KRM7300DW";
    call.language = u"English";
    call.mode = 1;
    call.usbPort = u"USB002";
    call.ssid = u"home";
    call.encryption = 3;
    call.password = u"pw";
    return call;
}

TEST(WifiToolArguments, FieldsFollowTheUsbPrinterAndTheSettings)
{
    // Model, language and mode are always passed. The port follows, or EMPTY without a USB
    // printer, and that ends the list. Network name, encryption and password are added only with a
    // port, a network name and a chosen encryption.
    struct Case {
        const char* name;
        std::u16string port, ssid;
        // -1 means nothing chosen and drops the network fields. 0 is a real choice, and the
        // password is then passed too.
        int encryption;
        // The leading blank belongs to the result, which is put right behind the quoted program
        // path.
        std::u16string expected;
    };
    const Case cases[] = {
        {"no USB printer", u"", u"home", 3, uR"( "VEXO KRM7300DW" "English" "1" "EMPTY")"},
        {"USB printer and settings", u"USB002", u"home", 3, uR"( "VEXO KRM7300DW" "English" "1" "USB002" "home" "3" "pw")"},
        {"USB printer, no network name", u"USB002", u"", 3, uR"( "VEXO KRM7300DW" "English" "1" "USB002")"},
        {"USB printer, no encryption chosen", u"USB002", u"home", -1, uR"( "VEXO KRM7300DW" "English" "1" "USB002")"},
        {"open network", u"USB002", u"home", 0, uR"( "VEXO KRM7300DW" "English" "1" "USB002" "home" "0" "pw")"},
    };
    for (const Case& c : cases) {
        WifiToolCall call = settingsCall();
        call.usbPort = c.port;
        call.ssid = c.ssid;
        call.encryption = c.encryption;
        EXPECT_EQ(ps::to_utf8(ps::setup::wifiToolArguments(call, false)), ps::to_utf8(c.expected)) << c.name;
    }
    // With true the password is left out and the other fields stay the same; this is the form that
    // goes to the debug output.
    EXPECT_EQ(ps::to_utf8(ps::setup::wifiToolArguments(settingsCall(), true)),
              R"( "VEXO KRM7300DW" "English" "1" "USB002" "home" "3")");
}

// Puts the fake tool where the package keeps the real one. The test steers it with
// FAKEWIFITOOL_SCRIPT and reads from its log what arrived.
class WifiTool : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        PackageRoot::SetUp();
        const auto folder = host(u"D:\\pkg\\Setup\\x64");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FAKEWIFITOOL_PATH, folder / "WifiTool.exe");
        // Some cases also take the existence of this file as the sign that the tool has started.
        log_ = root.host() / "wifitool.log";
        ::setenv("FAKEWIFITOOL_LOG", log_.c_str(), 1);
        ps::debug::clear();
    }
    void TearDown() override
    {
        // Closed before the base class takes down the package folder that the program was started
        // from.
        tool_.close();
        ::unsetenv("FAKEWIFITOOL_LOG");
        ::unsetenv("FAKEWIFITOOL_SCRIPT");
        ps::clock::useReal();
        PackageRoot::TearDown();
    }
    // The tool gets this through its environment, so it has to be set before the start.
    void script(const char* text) { ::setenv("FAKEWIFITOOL_SCRIPT", text, 1); }

    // The entries of the tool's log: "cmdline" and "arg" values, read by their byte counts.
    std::vector<std::pair<std::string, std::string>> logEntries() const
    {
        std::ifstream in(log_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::pair<std::string, std::string>> out;
        size_t at = 0;
        while (at < text.size()) {
            // An entry is a name, a blank, a byte count, a colon, the value and a line break. For
            // "arg 4:home" the blank is at 3, the colon at 5 and the value at 6 to 9, so the next
            // entry begins at 5 + 1 + 4 + 1 = 11.
            size_t blank = text.find_first_of(" \n", at);
            std::string name = text.substr(at, blank - at);
            // A name with no value after it is passed over.
            if (text[blank] == '\n') {
                at = blank + 1;
                continue;
            }
            size_t colon = text.find(':', blank);
            // Reading by the count instead of up to a separator keeps blanks, quotes and line
            // breaks inside a value intact.
            size_t length = std::stoul(text.substr(blank + 1, colon - blank - 1));
            out.emplace_back(name, text.substr(colon + 1, length));
            at = colon + 1 + length + 1;
        }
        return out;
    }
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> args;
        for (const auto& [name, value] : logEntries())
            if (name == "arg") args.push_back(value);
        return args;
    }

    // Starts the tool in mode 0 and waits for its end.
    void runToEnd(const WifiToolCall& call)
    {
        // CallWifiExe hands on the mode of the call as it is, whereas RunWifiTool puts in 1.
        ASSERT_TRUE(ps::setup::CallWifiExe(call, tool_)) << GetLastError();
        // The log is read only after the process has ended, so its entries are complete.
        ASSERT_EQ(WaitForSingleObject(tool_.process, 10'000), WAIT_OBJECT_0);
    }

    std::filesystem::path log_;
    WifiToolProcess tool_;
};

TEST_F(WifiTool, StartsThePackageProgramWithThePartsCommandLineForPlainValues)
{
    int running = 0;
    WifiToolCall call = settingsCall();
    call.toolRunning = &running;
    runToEnd(call);
    // The flag is set by the start and still 1 after the tool has ended, so this path does not
    // clear it.
    EXPECT_EQ(running, 1);
    auto entries = logEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].first, "cmdline");
    // Only the end is compared, because the path in front depends on where the package root lies.
    EXPECT_TRUE(entries[0].second.ends_with(R"(WifiTool.exe" "VEXO KRM7300DW" "English" "1" "USB002" "home" "3" "pw")"))
        << entries[0].second;
    EXPECT_EQ(arguments(), (std::vector<std::string>{"VEXO KRM7300DW", "English", "1", "USB002", "home", "3", "pw"}));
}

TEST_F(WifiTool, ANameWithAQuoteAndABackslashAndABlankPasswordArriveExactly)
{
    WifiToolCall call = settingsCall();
    // These values test the quoting. Under the Windows rules a backslash before a quote escapes
    // it, so the last backslash of a value must be doubled or it would swallow the closing quote
    // and join two fields. Quotes inside a value need a backslash of their own.
    call.ssid = u"a\"b\\";
    call.password = u" two  blanks \\\"";
    call.model = u"model\\";
    runToEnd(call);
    EXPECT_EQ(arguments(),
              (std::vector<std::string>{"model\\", "English", "1", "USB002", "a\"b\\", "3", " two  blanks \\\""}));
}

TEST_F(WifiTool, NoUsbPrinterGivesFourFieldsEndingInEmpty)
{
    WifiToolCall call = settingsCall();
    // Network name, encryption and password are still set in the call, yet none may be passed
    // without a port.
    call.usbPort.clear();
    call.mode = 0;
    runToEnd(call);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"VEXO KRM7300DW", "English", "0", "EMPTY"}));
}

TEST_F(WifiTool, ThePasswordNeverReachesTheDebugOutput)
{
    WifiToolCall call = settingsCall();
    call.password = u"Zq7-secret pass";
    runToEnd(call);
    const std::string debug = ps::debug::contents();
    // Only the first part is searched for, so a password cut off at the blank would be noticed
    // too.
    EXPECT_EQ(debug.find("Zq7-secret"), std::string::npos);
    EXPECT_NE(debug.find("开始调用WIFI CallWifiExe"), std::string::npos);
    EXPECT_NE(debug.find(R"(Start WifiConfig Command Line Arguments: "VEXO KRM7300DW" "English" "1" "USB002" "home" "3")"),
              std::string::npos);
    EXPECT_NE(debug.find("调用进程CallWifiExe"), std::string::npos);
    EXPECT_EQ(arguments().back(), "Zq7-secret pass");  // the tool itself gets it
}

TEST_F(WifiTool, AMissingProgramIsAFailedStart)
{
    std::filesystem::remove(host(u"D:\\pkg\\Setup\\x64\\WifiTool.exe"));
    EXPECT_FALSE(ps::setup::CallWifiExe(settingsCall(), tool_));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The handle stays null after a failed start, so there is nothing to wait for or close.
    EXPECT_EQ(tool_.process, nullptr);
    WifiResult result;
    // The same failure through RunWifiTool: the caller still gets a filled result, with status 7
    // in place of one from the tool.
    EXPECT_EQ(ps::setup::RunWifiTool(settingsCall(), nullptr, tool_, result), ps::setup::kWifiToolFailed);
    EXPECT_EQ(result.status, 7);
    EXPECT_NE(ps::debug::contents().find("CallWifiExe call failed"), std::string::npos);
}

TEST_F(WifiTool, ResultsAreReadAfterTheToolsEnd)
{
    struct Case {
        const char* script;
        // The return value tells only whether a result was read: status 4 and -3 also give 1. A
        // tool that ends without a result gives 11 and status 7.
        WPARAM post;
        int status;
        const char* ipv4;
        const char* ipv6;
    };
    const Case cases[] = {
        {"status=0,ipv4=127.77.0.2,ipv6=::1", 1, 0, "127.77.0.2", "::1"},
        {"status=4", 1, 4, "", ""},
        {"status=-3,ipv4=10.0.0.1", 1, -3, "10.0.0.1", ""},
        {"silent", 11, 7, "", ""},             // ended without a result: read fails, no hang
    };
    for (const Case& c : cases) {
        script(c.script);
        WifiResult result;
        // The mode is set to 0 on purpose, so that the check for "1" below proves that RunWifiTool
        // replaces it.
        WifiToolCall call = settingsCall();
        call.mode = 0;
        EXPECT_EQ(ps::setup::RunWifiTool(call, nullptr, tool_, result), c.post) << c.script;
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.ipv4, c.ipv4) << c.script;
        EXPECT_EQ(result.ipv6, c.ipv6) << c.script;
        EXPECT_EQ(arguments()[2], "1") << "the tool thread starts the tool in mode 1";
        // The next round starts another process with the same tool_, so this one is closed first.
        tool_.close();
    }
}

TEST_F(WifiTool, WaitsForTheOneKeySearchPassBeforeStarting)
{
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    script("status=0,ipv4=127.77.0.2");
    int asked = 0;
    bool startedEarly = false;
    // Says yes three times and no the fourth time, which makes four questions with three waits
    // between them. Each question also looks for the tool's log, to catch a start while the pass
    // was still running.
    auto passRunning = [&] {
        startedEarly |= std::filesystem::exists(log_);
        return ++asked <= 3;
    };
    const DWORD before = GetTickCount();
    WifiResult result;
    EXPECT_EQ(ps::setup::RunWifiTool(settingsCall(), passRunning, tool_, result), ps::setup::kWifiToolResultRead);
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(startedEarly);
    // One poll interval for each of the three yes answers, measured on the virtual clock.
    EXPECT_GE(GetTickCount() - before, 3 * ps::setup::kSearchPassPollMs);
    EXPECT_EQ(result.ipv4, "127.77.0.2");
}

// Shared by the test and the thread that waits for the tool. The test may read `result` only after
// the thread has ended.
struct ToolThread {
    WifiToolCall call;
    WifiToolProcess* tool;
    WifiResult result;
    // 0 means that the tool call has not returned yet. It is atomic because the test polls it
    // while the thread runs.
    std::atomic<WPARAM> post{0};
};

DWORD runTool(LPVOID parameter)
{
    auto* t = static_cast<ToolThread*>(parameter);
    // Stored only after RunWifiTool has returned, so a value other than 0 means that `result` is
    // filled in.
    t->post = ps::setup::RunWifiTool(t->call, nullptr, *t->tool, t->result);
    return 0;
}

TEST_F(WifiTool, AToolThatNeverEndsFailsAfterTheTimeLimitOnTheClock)
{
    // In manual mode time moves only through advance, so the test decides when the limit is
    // reached.
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Manual);
    script("hang");
    ToolThread t;
    t.call = settingsCall();
    t.tool = &tool_;
    HANDLE thread = CreateThread(nullptr, 0, runTool, &t, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    while (!std::filesystem::exists(log_)) ::usleep(10'000);  // the tool runs
    // Short of the limit the thread still waits, however the steps fall.
    for (int i = 0; i < 23; ++i) ps::clock::advance(10'000);
    ::usleep(100'000);
    // 23 steps of 10 seconds make 230 seconds, still within the limit. The short real sleep before
    // this gives a thread that stopped too early the time to show it.
    EXPECT_EQ(t.post.load(), 0u);
    // Moves on by up to 400 more virtual seconds and stops at the first sign of the end. The real
    // sleep in each round lets the other thread wake and see the new time.
    for (int i = 0; i < 40 && t.post.load() == 0; ++i) {
        ps::clock::advance(10'000);
        ::usleep(20'000);
    }
    // The thread works on `t`, which lives on this stack, so it must have ended before the test
    // goes on to read the result.
    EXPECT_EQ(WaitForSingleObject(thread, 5'000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(t.post.load(), ps::setup::kWifiToolFailed);
    EXPECT_EQ(t.result.status, 7);
    EXPECT_NE(ps::debug::contents().find("CallWifiExe timeout"), std::string::npos);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(tool_.process, &code));
    // The time limit ends the wait but not the tool, which is still running and has to be stopped
    // here.
    EXPECT_EQ(code, STILL_ACTIVE);
    TerminateProcess(tool_.process, 1);
    // TerminateProcess does not wait for the end, so this does, before TearDown removes the
    // folder.
    WaitForSingleObject(tool_.process, 5'000);
}

TEST_F(WifiTool, StatusesShowTheirMessagesAndTheFailureTextFollowsThe5GhzSwitch)
{
    // The three tables belong together by position. Only statuses 2, 8 and -1 depend on the
    // switch: they show 388 with 5 GHz and 249 without. So 8 and -1, outside the range 0 to 7, are
    // treated like 2. Status 0 has no message.
    const int statuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
    const UINT with5G[] = {0, 258, 388, 250, 251, 252, 260, 354, 388, 388};
    const UINT without5G[] = {0, 258, 249, 250, 251, 252, 260, 354, 249, 249};
    for (size_t i = 0; i < std::size(statuses); ++i)
        EXPECT_EQ(ps::setup::WifiStatusMessage(statuses[i]), with5G[i]) << statuses[i];
    // The first loop has to run before this, since loading the setting changes what
    // WifiStatusMessage returns from here on.
    ASSERT_TRUE(ps::setup::loadSetupCfgBytes("<SERTUP_INFO><CALLWIFI><WIFISUPPORT>2.4G</WIFISUPPORT></CALLWIFI></SERTUP_INFO>"));
    for (size_t i = 0; i < std::size(statuses); ++i)
        EXPECT_EQ(ps::setup::WifiStatusMessage(statuses[i]), without5G[i]) << statuses[i];
}

TEST(WifiResultRecord, AddressesEndAtTheirNulOrTheirFieldLessOne)
{
    // The array starts zeroed. The status takes bytes 0 to 3 with the lowest first, the IPv4 text
    // starts at 8 with 16 bytes, and the IPv6 text at 24.
    std::array<uint8_t, ps::setup::kWifiResultSize> bytes{};
    bytes[0] = 0xFE;
    bytes[1] = bytes[2] = bytes[3] = 0xFF;  // -2
    bytes[4] = 0x55;                        // not read
    std::memset(bytes.data() + 8, '1', 16);  // no NUL in the IPv4 field
    // Copied without its NUL; the zero that follows it in the array ends the text.
    std::memcpy(bytes.data() + 24, "fe80::1", 7);
    WifiResult r = ps::setup::decodeWifiResult(bytes);
    EXPECT_EQ(r.status, -2);
    // All 16 bytes hold a digit but only 15 are taken, because the last one is kept for the NUL.
    EXPECT_EQ(r.ipv4, std::string(15, '1'));
    EXPECT_EQ(r.ipv6, "fe80::1");
    // Encoding puts a NUL into the last byte of the IPv4 field, byte 23, even when the text fills
    // the 15 before it.
    EXPECT_EQ(ps::setup::encodeWifiResult(r)[8 + 15], 0);
}

}  // namespace
