// The manager's start as a real process: the recorder staged under the manager's name writes the exact
// command line it was given to the shared debug sink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/debug.h"
#include "base/handle.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "launch.h"
#include "profile/profile.h"
#include "sync/wait.h"

namespace relaywatch {
namespace {

// Starts the manager through LaunchAPP and checks what the new process received, or that none was
// started. The fixture points the debug sink at a file and writes the File Prefix; a test then
// stages the recorder in a folder, launches with raw event bytes and reads the file back. Staging
// has to come before the launch, and the launch is waited for before the file is read.
constexpr const char16_t* kIni = u"C:\\Windows\\TST.ini";

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs running side by side out of each other's
        // file.
        sinkFile = std::filesystem::path(::testing::TempDir()) / ("relay_launch_" + std::to_string(::getpid()) + ".log");
        std::filesystem::remove(sinkFile);
        ::setenv("PRINTSUITE_DEBUG_OUT", sinkFile.c_str(), 1);
        WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TST", kIni);
        ps::debug::clear();
    }
    void TearDown() override
    {
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
        std::filesystem::remove(sinkFile);
    }
    // The recorder as "<folder>\TSTScanRelay.exe" under the VEXO tree.
    void stageRecorder(const std::u16string& folder)
    {
        std::u16string windowsFolder = u"C:\\Windows\\twain_32\\VEXO\\" + folder;
        // CreateDirectoryW makes one level at a time, so the parents are created from the top
        // down.
        for (const char16_t* part : {u"C:\\Windows\\twain_32", u"C:\\Windows\\twain_32\\VEXO"})
            CreateDirectoryW(part, nullptr);
        CreateDirectoryW(windowsFolder.c_str(), nullptr);
        auto host = ps::fs::toHostPath(windowsFolder + u"\\TSTScanRelay.exe");
        ASSERT_TRUE(host);
        std::filesystem::copy_file(SCANRELAY_RECORDER_PATH, *host, std::filesystem::copy_options::overwrite_existing);
    }
    std::string recorded() const
    {
        // A file that was never created reads as an empty string, which the test without a manager
        // relies on.
        std::ifstream in(sinkFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int launch(const std::vector<BYTE>& event)
    {
        HANDLE process = nullptr;
        int started = LaunchAPP(event.data(), event.size(), u"\\\\.\\Usbscan3", kIni, &process);
        if (process) {
            // The recorder must have ended before its output is compared, or the file could still
            // be empty.
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
        return started;
    }

    ps::fs::ScopedTestRoot root;
    std::filesystem::path sinkFile;
};

TEST_F(Launch, TheManagerGetsTheEventInCharacterForm)
{
    WritePrivateProfileStringW(u"ScanRelay", u"Push1", u"model1", kIni);
    stageRecorder(u"model1");
    ASSERT_EQ(launch({0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}), 1) << ps::debug::contents();
    // The leading 0x56 is left out and the other six bytes give one digit each: 02 01 00 02 00 00
    // becomes 210200.
    EXPECT_EQ(recorded(), "ScanRelay recorder: \"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\" -PUSH_PARAM "
                          "\\\\.\\Usbscan3 210200 \n");
}

TEST_F(Launch, NoManagerStartsNothing)
{
    EXPECT_EQ(launch({0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}), 0);
    EXPECT_EQ(recorded(), "");
}

TEST_F(Launch, AManagerThatCannotStartIsLogged)
{
    stageRecorder(u"TST");
    auto host = ps::fs::toHostPath(u"C:\\Windows\\twain_32\\VEXO\\TST\\TSTScanRelay.exe");
    // Without its execute bits the file is still there to be found, but the process cannot be
    // created, which tells this case from a missing manager.
    std::filesystem::permissions(*host, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(launch({0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}), 0);
    EXPECT_NE(ps::debug::contents().find("CreateProcess failed \n"), std::string::npos) << ps::debug::contents();
}

}  // namespace
}  // namespace relaywatch
