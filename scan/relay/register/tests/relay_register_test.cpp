// RelayRegister as a real process: the shortcuts of the attached model read back with Debian's lnkinfo,
// the still-image service around the search, the program started with the model's name, and the
// search without any device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "machine/services.h"
#include "process/process.h"
#include "registry/machine_defaults.h"
#include "registry/registry.h"
#include "profile/profile.h"
#include "sync/wait.h"

namespace {

namespace fs = std::filesystem;

// The tests stage the tool, a scan application and an uninstaller under a test root, write a
// family ini and run the tool as a child process. They judge it from outside, by its exit code,
// the debug log, the links on disk and the state of the still-image service. SetUp prepares the
// ini, the files and the environment before the child starts, since the child has no other source
// for them. A test that needs a scanner calls plug before registerTool.
constexpr const char16_t* kIni = u"C:\\Windows\\TST.ini";
constexpr const char16_t* kTool = u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTReg64.exe";
constexpr const char16_t* kApp = u"C:\\Windows\\Program files\\VEXO\\TST\\ScanRelay\\TSTApp.exe";
constexpr const char16_t* kUninstaller = u"C:\\Windows\\system32\\VEXO\\TST\\UnSetupData\\Uninstall.exe";
// Ends in a backslash, so link names are appended directly. The last folder is the model name from
// [Supported Devices], so a change to that ini value in SetUp must be made here too.
constexpr const char16_t* kStartMenu = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO\\KRM7300 Series\\";

// A file that does not exist yet reads as an empty string, which lets a caller poll for the log
// before anything has been written to it.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the command's standard output until the pipe closes. The exit status is dropped, so
// callers judge the text alone.
std::string run(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

class RelayRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        ps::registry::writeMachineDefaults();  // "Common Programs", as "winroot init" writes it
        // The tool inherits this variable and passes it on to the program it starts, so the lines
        // of both end up in the one file that the tests search.
        sink = root.host() / "debug.log";
        ::setenv("PRINTSUITE_DEBUG_OUT", sink.c_str(), 1);
        // The service's stop and start wait on the clock: a virtual one, which the tool inherits, so those
        // waits take no time.
        ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
        // The prefix recurs in the staged paths: TST gives TSTApp.exe and the VEXO\TST folders.
        // Changing it means changing the path constants as well.
        WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TST", kIni);
        WritePrivateProfileStringW(u"LLD", u"vid", u"61664", kIni);  // 0xF0E0, the fake's vendor
        WritePrivateProfileStringW(u"ScanRelay", u"push1", u"model1", kIni);
        // The key is the product id in the form 0x%04x and must equal the --pid given to plug. The
        // value is the name expected in the links and their arguments.
        WritePrivateProfileStringW(u"Supported Devices", u"0x1234", u"KRM7300 Series", kIni);
        stage(RELAYREGISTER_PATH, kTool);
        // The recorder takes the place of the push-scan manager and logs its own command line,
        // which is how a test sees the arguments it was started with.
        stage(SCANRELAY_RECORDER_PATH, u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe");
        stage(RELAYREGISTER_PATH, kApp);  // any file stands for the scan application and the uninstaller
        stage(RELAYREGISTER_PATH, kUninstaller);
    }
    void TearDown() override
    {
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
        // The virtual clock and the environment variable belong to the whole test process, so both
        // are put back before the next test.
        ps::clock::useReal();
    }

    // The search starts at index 3 to skip "C:\". For C:\Windows\TST\a.exe it creates C:\Windows,
    // then C:\Windows\TST, and stops, as no backslash follows the file name. Folders that already
    // exist make CreateDirectoryW fail, which is harmless here.
    void stage(const char* from, const std::u16string& to)
    {
        // Every folder of the path, then the file.
        for (size_t at = to.find(u'\\', 3); at != std::u16string::npos; at = to.find(u'\\', at + 1))
            CreateDirectoryW(to.substr(0, at).c_str(), nullptr);
        auto host = ps::fs::toHostPath(to);
        ASSERT_TRUE(host);
        fs::copy_file(from, *host, fs::copy_options::overwrite_existing);
    }
    fs::path host(const std::u16string& path) { return ps::fs::toHostPath(path).value_or(fs::path()); }
    void plug(unsigned port, const char* pid)
    {
        ASSERT_TRUE(fake.start({FAKESCANNER_PATH, "--platform", "raw", "--usb", std::to_string(port), "--pid", pid}));
    }
    // The tool with its arguments; its exit code.
    DWORD registerTool(const std::u16string& arguments)
    {
        // No application name is passed to CreateProcessW, so the quoted path at the front both
        // selects the program and becomes its first argument. With two more arguments the tool
        // logs a count of 3.
        std::u16string line = std::u16string(u"\"") + kTool + u"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
        // Without this wait the exit code could still be STILL_ACTIVE, and the log and links would
        // be read half made.
        WaitForSingleObject(info.hProcess, INFINITE);
        // The value 99 remains if no exit code can be read, so the callers' comparison with 0
        // fails.
        DWORD code = 99;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }
    // The quotes keep paths with spaces whole for the shell, and 2>&1 brings lnkinfo's own errors
    // into the text that a failed check prints.
    std::string lnkinfo(const std::u16string& link) { return run("lnkinfo '" + host(link).string() + "' 2>&1"); }
    DWORD stiState()
    {
        // The tool's clock ran on from ours while it waited for the service; catch up with it.
        Sleep(60'000);
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceW(manager, u"stisvc", SERVICE_QUERY_STATUS);
        // Zeroed so that a failed query yields state 0, which is not SERVICE_RUNNING.
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return status.dwCurrentState;
    }

    // Members are destroyed in reverse order, so the fake scanner goes before the root it was
    // started under.
    ps::fs::ScopedTestRoot root;
    fs::path sink;
    ps::fs::ReadyProgram fake;
};

TEST_F(RelayRegister, MakesTheModelsShortcuts)
{
    plug(2, "0x1234");
    // An uninstall link already there stays as it is.
    CreateDirectoryW(u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO", nullptr);
    CreateDirectoryW(u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO\\KRM7300 Series", nullptr);
    // The content is plain text, not a link, so reading "kept" back at the end proves that the
    // file was not rewritten.
    std::ofstream(host(std::u16string(kStartMenu) + u"Uninstall.lnk"), std::ios::binary) << "kept";

    EXPECT_EQ(registerTool(u"TST \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\""), 0u);
    std::string log = read(sink);
    EXPECT_NE(log.find("the args is 3"), std::string::npos) << log;
    EXPECT_NE(log.find("found the device!"), std::string::npos) << log;
    EXPECT_NE(log.find("start menu is exist!"), std::string::npos) << log;
    EXPECT_NE(log.find("to register wia event2!"), std::string::npos) << log;
    // The service was stopped for the search and runs again.
    size_t stopped = log.find("Service has been stoped!"), found = log.find("found the device!");
    size_t started = log.find("Service started successfully.\n");
    // A missing line gives npos, the largest value. That fails the first two checks for the stop
    // and the find, but would pass "found < started", so the start line needs its own check
    // against npos.
    EXPECT_LT(stopped, found);
    EXPECT_LT(found, started);
    EXPECT_NE(started, std::string::npos);
    EXPECT_EQ(stiState(), SERVICE_RUNNING);

    WCHAR desktop[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    // The desktop is shared by all models, so this link carries the model in its file name. The
    // start menu links do not, because their folder is already named after it.
    std::string info = lnkinfo(std::u16string(desktop) + u"\\VEXO Scan Application KRM7300 Series.lnk");
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Windows\\Program files\\VEXO\\TST\\ScanRelay\\TSTApp.exe"), std::string::npos) << info;
    EXPECT_NE(info.find("Command line arguments\t\t: \"KRM7300 Series\""), std::string::npos) << info;
    EXPECT_NE(info.find("Working directory\t\t: C:\\Windows\\Program files\\VEXO\\TST\\ScanRelay\\"), std::string::npos) << info;

    info = lnkinfo(std::u16string(kStartMenu) + u"VEXO Scan Application.lnk");
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Windows\\Program files\\VEXO\\TST\\ScanRelay\\TSTApp.exe"), std::string::npos) << info;
    EXPECT_NE(info.find("Command line arguments\t\t: \"KRM7300 Series\""), std::string::npos) << info;
    info = lnkinfo(std::u16string(kStartMenu) + u"VEXO Ruzu Vuze Dovurez.lnk");
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe"), std::string::npos) << info;
    EXPECT_EQ(read(host(std::u16string(kStartMenu) + u"Uninstall.lnk")), "kept");

    // Without an uninstall link, one is made.
    fs::remove(host(std::u16string(kStartMenu) + u"Uninstall.lnk"));
    // The scanner is still plugged in, so the second run differs from the first in the missing
    // uninstall link and the links already made.
    EXPECT_EQ(registerTool(u"TST \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\""), 0u);
    info = lnkinfo(std::u16string(kStartMenu) + u"Uninstall.lnk");
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Windows\\system32\\VEXO\\TST\\UnSetupData\\Uninstall.exe"), std::string::npos) << info;
}

TEST_F(RelayRegister, StartsTheProgramWithTheModelsName)
{
    plug(2, "0x1234");
    // The extra fourth argument, whatever its text, selects starting the program instead of making
    // shortcuts. The log then says event3 rather than event2.
    EXPECT_EQ(registerTool(u"TST \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\" unused"), 0u);
    // The double spaces are part of the expected text, and the closing newline makes sure that
    // nothing follows the model name.
    std::string expected = "-uninstall  -CreateShortcut  -Scanner  \"KRM7300 Series\"\n";
    std::string log;
    // registerTool waits for the tool, not for the program it starts, so the recorder's line may
    // come later. The loop allows 1000 tries of 5 ms, about five seconds, in real time.
    for (int i = 0; i < 1000 && (log = read(sink)).find("ScanRelay recorder: ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(log.find("ScanRelay recorder: \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\" " + expected),
              std::string::npos) << log;
    EXPECT_NE(log.find("to register wia event3!"), std::string::npos);
}

TEST_F(RelayRegister, WithoutAnyDeviceSearchesThirtyPassesAndMakesNothing)
{
    EXPECT_EQ(registerTool(u"TST \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\""), 0u);
    std::string log = read(sink);
    // Port 126 in pass 30 is the end of the search. Together with the absent pass 31 this pins the
    // limit to kSearchPasses.
    EXPECT_NE(log.find("port(126) - OpenScanDev() failed, the times =30\r\n"), std::string::npos);
    EXPECT_EQ(log.find("the times =31"), std::string::npos);
    EXPECT_EQ(log.find("found the device!"), std::string::npos);
    EXPECT_FALSE(fs::exists(host(kStartMenu)));
    // The service has to be running again even when the search found nothing.
    EXPECT_EQ(stiState(), SERVICE_RUNNING);
    // Fewer arguments: only who runs it.
    EXPECT_EQ(registerTool(u""), 0u);
    EXPECT_NE(read(sink).find("other user!"), std::string::npos);
}

TEST_F(RelayRegister, TheLinksAreNamedInTheInstallLanguage)
{
    // The product key the family ini names holds "German"; Danish is not among the tool's languages.
    WritePrivateProfileStringW(u"TWAIN", u"Registry", u"SOFTWARE\\VEXO\\TST", kIni);
    HKEY key = nullptr;
    // The ini value holds the path below HKEY_LOCAL_MACHINE, so the key is created there under
    // exactly the same path.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VEXO\\TST", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string german = u"German";
    RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(german.data()),
                   static_cast<DWORD>(german.size() * sizeof(char16_t)));
    RegCloseKey(key);
    plug(2, "0x1234");
    EXPECT_EQ(registerTool(u"TST \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\""), 0u);
    // 1031 is 0x0407, the Windows language identifier for German (Germany).
    EXPECT_NE(read(sink).find("SetUILanguage()lanid is 1031"), std::string::npos) << read(sink);
    // The link names are translated, while the folder keeps its name because that comes from the
    // ini and not from the tool's texts.
    EXPECT_TRUE(fs::exists(host(std::u16string(kStartMenu) + u"VEXO Scananwendung.lnk"))) << read(sink);
    EXPECT_TRUE(fs::exists(host(std::u16string(kStartMenu) + u"Deinstallieren.lnk")));
}

}  // namespace
