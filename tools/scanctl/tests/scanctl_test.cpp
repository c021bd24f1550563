// scanctl as a person runs it: staging, the exports bound by name, calls in one process, and the USB
// probe against a fake scanner.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs/test_child.h"

namespace fs = std::filesystem;

namespace {

// Runs the scanctl program through a shell and checks its printed lines, the files it leaves and
// its debug output. Each test has a temporary directory whose "root" becomes the sandbox through
// PRINTSUITE_ROOT. Runs within one test share that sandbox, so libraries and ini keys from one run
// are still there for the next. Tests that need a device start a fake scanner on the same root.
class Scanctl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs this writable string and not a literal.
        // `root` is only named in SetUp, not created.
        std::string pattern = (fs::temp_directory_path() / "scanctl-test-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        root = dir / "root";
    }
    void TearDown() override
    {
        // The fake uses a root inside `dir`, so it is stopped before the directory is deleted.
        stopFake();
        fs::remove_all(dir);
    }

    std::string environment() const
    {
        // Shell assignments put in front of the command; the closing space separates them from the
        // program's path.
        return "PRINTSUITE_ROOT=" + root.string() + " PRINTSUITE_DEBUG_OUT=" + (dir / "debug.txt").string() + " ";
    }

    // Runs scanctl; its standard output (and errors) in `out`, the exit code as result.
    int scanctl(const std::string& args, std::string* out = nullptr)
    {
        std::string command = environment() + SCANCTL_PATH + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        int status = ::pclose(pipe);
        if (out) *out = text;
        // pclose gives a wait status, not an exit code. -1 means the shell did not exit normally,
        // which no real exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string debugOutput() const
    {
        std::ifstream in(dir / "debug.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Starts fakescanner (with an argument vector) and waits for its "ready".
    void startFake(std::vector<std::string> args)
    {
        args.insert(args.begin(), FAKESCANNER_PATH);
        std::string rootSetting = "PRINTSUITE_ROOT=" + root.string();
        // This is the fake's whole environment, ended by a null pointer. It points into
        // rootSetting, which therefore has to live until start() returns.
        char* env[] = {rootSetting.data(), nullptr};
        ASSERT_TRUE(fake.start(std::move(args), env));
    }
    void stopFake() { fake.stop(); }

    fs::path dir, root;
    ps::fs::ReadyProgram fake;
};

TEST_F(Scanctl, ExportsAreBoundByNameFromTheStagedModelFolder)
{
    std::string out;
    ASSERT_EQ(scanctl("exports", &out), 0) << out;
    // One line for each export. Errors are merged into the same text, so a stray message would
    // also upset the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 38);
    EXPECT_NE(out.find("ScanLink_Open\n"), std::string::npos);
    EXPECT_NE(out.find("ScanLink_IsScanCustom\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "c/Windows/twain_32/VEXO/model1/TSTlldx64.dll.so"));
    EXPECT_TRUE(fs::exists(root / "c/Windows/twain_32/VEXO/model1/TSTimgTunerx64.dll.so"));
}

TEST_F(Scanctl, CallsInOneProcess)
{
    // Outputs are numbered by the arguments that yield one: in "null buf:4 4 p:9" the four-byte
    // buffer prints as out1=00000000 and p:9 as out2=9, while null and the plain 4 print nothing.
    // Keep the case with --ini last, because its keys stay in the ini file for later runs.
    struct Case {
        std::string args;
        std::string expect;
    } cases[] = {
        {"call ScanLink_Close null", "ScanLink_Close result=0\n"},
        {"call ScanLink_StartScan null -- ScanLink_GetCancelCause null -- ScanLink_GetADFStatus_N null 1",
         "ScanLink_StartScan result=0\nScanLink_GetCancelCause result=0\nScanLink_GetADFStatus_N result=0\n"},
        {"call ScanLink_ReadScanData null buf:4 4 p:9", "ScanLink_ReadScanData result=0 out1=00000000 out2=9\n"},
        {"call ScanLink_LocateMFP str:anything", "ScanLink_LocateMFP result=12\n"},
        {"call ScanLink_CheckConnect 0", "ScanLink_CheckConnect result=0\n"},
        {"call ScanLink_BroadcastMFP null null", "ScanLink_BroadcastMFP result=4\n"},
        {"call ScanLink_IsScanCustom 7", "ScanLink_IsScanCustom result=7\n"},
        {"call ScanLink_GetImagePara p:0 p:0", "ScanLink_GetImagePara result=- out1=-1 out2=72\n"},
        {"--ini TWAIN/DefaultGamma=17 --ini TWAIN/DefaultThreshold=99 call ScanLink_Open null p:0 -- ScanLink_GetImagePara p:0 p:0",
         "ScanLink_Open result=12 out1=0\nScanLink_GetImagePara result=- out1=17 out2=99\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        scanctl(c.args, &out);
        EXPECT_EQ(out, c.expect) << c.args;
    }
}

TEST_F(Scanctl, PlatformLWinsOverKAndOnlyExactTrueCounts)
{
    std::string out;
    scanctl("--ini \"TWAIN/IsPlatformL(model1)=TRUE\" --ini \"TWAIN/IsPlatformK(model1)=TRUE\" call ScanLink_Open null p:0", &out);
    std::string log = debugOutput();
    EXPECT_NE(log.find("ScanLink_Open: g_bIsPlatformL = TRUE"), std::string::npos) << log;
    EXPECT_EQ(log.find("g_bIsPlatformK = TRUE"), std::string::npos);
    // Without this the second search could match lines of the first run. The next command
    // overwrites the same two ini keys with lower-case values.
    fs::remove(dir / "debug.txt");
    scanctl("--ini \"TWAIN/IsPlatformL(model1)=true\" --ini \"TWAIN/IsPlatformK(model1)=true\" call ScanLink_Open null p:0", &out);
    log = debugOutput();
    EXPECT_EQ(log.find("g_bIsPlatformL = TRUE"), std::string::npos);
    EXPECT_EQ(log.find("g_bIsPlatformK = TRUE"), std::string::npos);
}

TEST_F(Scanctl, TheSystemFolderFindsItsPushFolder)
{
    std::string out;
    // A model m2 installed under twain_32\VEXO, then the library in the system folder.
    ASSERT_EQ(scanctl("--model m2 exports", &out), 0) << out;
    fs::remove(dir / "debug.txt");
    // m1 was never staged, so of the two push entries only m2 has a folder under VEXO, and the log
    // must name it although it comes second.
    scanctl("--system32 --ini ScanRelay/Push1=m1 --ini ScanRelay/Push2=m2 call ScanLink_Open null p:0", &out);
    std::string log = debugOutput();
    EXPECT_NE(log.find("iniPath = C:\\Windows\\TST.ini, g_twainFolder = m2"), std::string::npos) << log;
}

TEST_F(Scanctl, CheckConnectAgainstAFakeScanner)
{
    // The fake's ids 0x1111 and 0x2222 are 4369 and 8738 in decimal. The second case misses the
    // vendor by one. The third expects a match with vid 1 and the product listed under the model
    // that push1 names. In the last, pid3 would match, but pid2 is 0 and the expected result is
    // still 12.
    struct Case {
        std::string ini;
        std::string expect;
    } cases[] = {
        {"--ini LLD/vid=4369 --ini \"LLD/pid1(model1)=8738\"", "result=0\n"},
        {"--ini LLD/vid=4370 --ini \"LLD/pid1(model1)=8738\"", "result=12\n"},
        {"--ini LLD/vid=1 --ini ScanRelay/push1=other --ini \"LLD/pid1(other)=8738\"", "result=0\n"},
        {"--ini LLD/vid=4369 --ini \"LLD/pid1(model1)=5\" --ini \"LLD/pid2(model1)=0\" --ini \"LLD/pid3(model1)=8738\"",
         "result=12\n"},
    };
    // This run lays out the sandbox before the fake starts on the same root.
    ASSERT_EQ(scanctl("exports"), 0);
    startFake({"--platform", "raw", "--usb", "5", "--vid", "0x1111", "--pid", "0x2222"});
    for (const auto& c : cases) {
        // Each case starts from a fresh configuration file.
        fs::remove(root / "c/Windows/TST.ini");
        std::string out;
        scanctl(c.ini + " checkconnect 1", &out);
        EXPECT_EQ(out, c.expect) << c.ini;
    }
}

}  // namespace
