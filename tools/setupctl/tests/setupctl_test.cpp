// setupctl as a person runs it: the sample package laid out in a fresh root, routines called by name,
// and the start rule for a missing or malformed configuration.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>

namespace fs = std::filesystem;

// The tool against a fresh root of its own, with its debug output in a file.
class Setupctl : public ::testing::Test {
protected:
    // mkdtemp replaces the six X characters inside the string it is given, hence the writable
    // pattern instead of a literal. The root is named here but not created, so a test begins with
    // no root folder and has to lay out what it needs through the tools or by hand.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "setupctl-test-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        root = dir / "root";
    }
    // Root, debug output and settings files written by a test lie under dir, so one removal clears
    // them and tests do not see each other's state.
    void TearDown() override { fs::remove_all(dir); }

    std::string environment() const
    {
        // These are assignments in front of a shell command, and the program name follows
        // directly. A value put in extraEnv therefore has to end with a space, or it would run
        // into the program's path.
        return "PRINTSUITE_ROOT=" + root.string() + " PRINTSUITE_DEBUG_OUT=" + (dir / "debug.txt").string() + " " + extraEnv;
    }

    // Runs one command through the shell and returns its exit status. Standard error is merged
    // into the captured text, so an exact comparison of the output also shows that nothing went to
    // the error stream. Arguments with spaces or backslashes need single quotes because the shell
    // parses them.
    int run(const std::string& program, const std::string& args, std::string* out = nullptr)
    {
        std::string command = environment() + program + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        // Reads to end of file before the close, so a program with more output than the pipe holds
        // can finish writing. Appending by count keeps bytes that are not text.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        int status = ::pclose(pipe);
        if (out) *out = text;
        // The status is the shell's: a program it cannot find gives 127, and -1 is returned when
        // the shell itself did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Both helpers use the same environment, so what setupctl writes under the root can be read
    // back with winroot in the same test.
    int setupctl(const std::string& args, std::string* out = nullptr) { return run(SETUPCTL_PATH, args, out); }
    int winroot(const std::string& args, std::string* out = nullptr) { return run(WINROOT_PATH, args, out); }

    // A file that is not there reads as an empty string. A check that some text is absent would
    // then pass by itself, so it needs a companion check that the file has the expected content.
    std::string debugOutput() const
    {
        std::ifstream in(dir / "debug.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir, root;
    std::string extraEnv;
};

// Each call is a process of its own; what carries over from one to the next is the package on
// disk. That is why the package command comes first and is asserted before the readers run.
TEST_F(Setupctl, ReadersOnTheSamplePackage)
{
    std::string out;
    ASSERT_EQ(setupctl("package 'D:\\pkg'", &out), 0) << out;
    ASSERT_EQ(setupctl("CfgGetList /SERTUP_INFO/USB/USB_Info ID", &out), 0) << out;
    // Records follow the result line, their fields separated by a TAB. The result stays 1 with two
    // records, so it is not their count.
    EXPECT_EQ(out, "result=1\nVID_3E1A&PID_7A3C\tVEXO KRM7300ADN\nVID_3E1A&PID_6B2F\tVEXO KRM7300DW\n");
    ASSERT_EQ(setupctl("CfgGetTextByKey /SERTUP_INFO/PriName/PriModel 'VEXO KRM7300DW'", &out), 0);
    EXPECT_EQ(out, "result=1\ntext=VEXO KRM7300DW\n");
    ASSERT_EQ(setupctl("GetSetupDllPath Simplified_Chinese", &out), 0);
    EXPECT_EQ(out, "result=0\npath=D:\\pkg\\Setup\\Res\\x64\\SetupSimplified_Chinese.dll\n");
    ASSERT_EQ(setupctl("LoadResText 351", &out), 0);
    EXPECT_EQ(out, "result=0\ntext=恭喜，您已经完成 VEXO KRM7300 打印机驱动安装。\n");
    // The same text number as before: the option alone turns the Chinese text into the English
    // one.
    ASSERT_EQ(setupctl("--language English LoadResText 351", &out), 0) << out;
    EXPECT_EQ(out, "result=0\ntext=Congratulations, the VEXO KRM7300 printer driver is installed.\n");
    ASSERT_EQ(setupctl("IsPrinterType1700", &out), 0);
    EXPECT_EQ(out, "result=1\n");
    EXPECT_NE(debugOutput().find("PRINTERTYPE -> 1700"), std::string::npos);

    ASSERT_EQ(setupctl("package --kind printer 'D:\\printer'", &out), 0) << out;
    // Both packages now lie in the same root, and --program selects the second by the path of its
    // setup.exe; the calls above it answered from D:\pkg.
    ASSERT_EQ(setupctl("--program 'D:\\printer\\Setup\\setup.exe' IsPrinterType1700", &out), 0);
    EXPECT_EQ(out, "result=0\n");  // "1700 "
    ASSERT_EQ(setupctl("--program 'D:\\printer\\Setup\\setup.exe' ReadMultiFuncType", &out), 0);
    EXPECT_EQ(out, "result=0\npackageKind=Printer\n");
}

TEST_F(Setupctl, MissingOrMalformedConfigurationEndsWithOneAndNoMessageBox)
{
    std::string out;
    // Nothing has been laid out yet, so this is the case of the missing configuration file.
    EXPECT_EQ(setupctl("CfgGetText /SERTUP_INFO/DrvPackageVer", &out), 1) << out;
    EXPECT_NE(debugOutput().find("XMLload fail"), std::string::npos);
    fs::create_directories(root / "d" / "pkg" / "Setup");
    // The folder d stands for drive D:. The stream is a temporary that closes at the end of this
    // statement, so the file is complete before the tool opens it. The open element has no end
    // tag, which makes the XML malformed.
    std::ofstream(root / "d" / "pkg" / "Setup" / "SetupCFG.xml") << "<SERTUP_INFO><open></SERTUP_INFO>";
    // Clears the first run's messages; otherwise its "XMLload fail" could satisfy the check meant
    // for the malformed file.
    fs::remove(dir / "debug.txt");
    EXPECT_EQ(setupctl("CfgGetText /SERTUP_INFO/DrvPackageVer", &out), 1) << out;
    std::string debug = debugOutput();
    EXPECT_NE(debug.find("XMLload fail"), std::string::npos);
    // This means something because the line above has shown that the debug file exists and holds
    // the load failure.
    EXPECT_EQ(debug.find("MessageBox"), std::string::npos);
}

TEST_F(Setupctl, TablesWithoutAPackage)
{
    // The interface language comes from the environment, so the expected name does not depend on
    // the machine running the test.
    extraEnv = "PRINTSUITE_LOCALE=uilang=0x0413 ";
    std::string out;
    ASSERT_EQ(setupctl("GetUILanguageName", &out), 0) << out;
    EXPECT_EQ(out, "result=0\nname=English\n");
    ASSERT_EQ(setupctl("Is64BitWindows", &out), 0);
    EXPECT_EQ(out, "result=1\n");
    ASSERT_EQ(setupctl("--program 'C:\\a\\b\\setup.exe' InitModuleDir", &out), 0);
    EXPECT_EQ(out, "result=0\npackageFolder=C:\\a\\\n");
}

// Every text setup writes is REG_SZ without its terminator: winroot shows it as hex(1) bytes.
TEST_F(Setupctl, RegistryTextsWithoutTerminator)
{
    std::string out;
    ASSERT_EQ(winroot("init", &out), 0) << out;
    ASSERT_EQ(setupctl("package 'D:\\pkg'", &out), 0) << out;
    for (const char* model : {"'VEXO KRM7300ADN'", "'VEXO KRM7300DW'"})
        ASSERT_EQ(setupctl(std::string("WriteProductKeys ") + model + " English enus '' 1234", &out), 0) << out;
    ASSERT_EQ(setupctl("WriteInstallInfo 'VEXO KRM7300 Series'", &out), 0) << out;
    ASSERT_EQ(setupctl("WriteUpdateToolVersion 'VEXO KRM7300DW'", &out), 0) << out;

    // Every value of the keys written: hex(1), UTF-16LE, never a trailing 00,00 pair.
    for (const char* key : {"'HKLM\\Software\\VEXO KRM7300DW'", "'HKLM\\Software\\VEXO KRM7300ADN\\Printer'",
                            "'HKLM\\SOFTWARE\\Wow6432Node\\VEXO KRM7300DW'",
                            "'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEXO KRM7300 Series'",
                            "'HKCU\\Software\\RevTrack\\VEXO KRM7300DW'"}) {
        // The single quotes keep the shell from treating the backslashes and the spaces in the key
        // names specially.
        ASSERT_EQ(winroot(std::string("reg export ") + key, &out), 0) << key << out;
        size_t values = 0;
        // A value's line has the form "NAME"=DATA, so the closing quote with the equals sign marks
        // where its data begins. For "IP"=hex(1): the match is at 3 and the data starts at 5. The
        // step past the match keeps the search from finding it again.
        for (size_t at = 0; (at = out.find("\"=", at)) != std::string::npos; ++at, ++values) {
            size_t end = out.find('\n', at);
            std::string value = out.substr(at + 2, end - at - 2);
            EXPECT_TRUE(value.starts_with("hex(1):")) << key << ": " << value;
            // The prefix hex(1): has 7 characters and one UTF-16 unit such as 00,00 has 5, so 12
            // is the length of a value with a single unit. The check for a trailing zero unit
            // applies to values longer than that.
            EXPECT_FALSE(value.ends_with("00,00") && value.size() > 12) << key << ": " << value;
        }
        // An export without values would pass the loop above unchecked, so at least one is
        // required for each key.
        EXPECT_GT(values, 0u) << key;
    }
    ASSERT_EQ(winroot("reg get 'HKLM\\Software\\VEXO KRM7300DW' IP", &out), 0);
    // The empty IP argument is stored as a value with no bytes at all; it is not left out of the
    // key.
    EXPECT_EQ(out, "\"IP\"=hex(1):\n");
    ASSERT_EQ(winroot("reg get 'HKLM\\Software\\VEXO KRM7300DW' Language", &out), 0);
    // Seven letters give fourteen bytes, low byte first, and the data ends with the last letter's
    // high byte.
    EXPECT_EQ(out, "\"Language\"=hex(1):45,00,6e,00,67,00,6c,00,69,00,73,00,68,00\n");
    ASSERT_EQ(winroot("reg export 'HKLM\\SOFTWARE\\Wow6432Node\\VEXO KRM7300DW'", &out), 0);
    size_t names = 0;
    for (const char* name : {"\"Language\"", "\"Suffix\"", "\"Printer\"", "\"Scanner\"", "\"Scantool\""})
        names += out.find(name) != std::string::npos;
    EXPECT_EQ(names, 5u);
    // Five expected names found and five equals signs in the export together prove that the key
    // holds no further value.
    EXPECT_EQ(std::count(out.begin(), out.end(), '='), 5) << out;

    // The uninstall command splits into the uninstaller's path and "-uninstall".
    ASSERT_EQ(winroot("reg get 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEXO KRM7300 Series' "
                      "UninstallString",
                      &out),
              0);
    std::string bytes = out.substr(out.find(':') + 1);
    std::string text;
    // One UTF-16 unit takes six characters with its commas, and its first two are the low byte;
    // the high byte is skipped, which suits ASCII text. In "43,00,3a,00" and a newline (12
    // characters) position 0 gives C, position 6 gives the colon, and 12 + 5 exceeds the length.
    for (size_t at = 0; at + 5 <= bytes.size(); at += 6) text += static_cast<char>(std::stoi(bytes.substr(at, 2), nullptr, 16));
    // The decoded command is split by winroot's argv, so the test checks the arguments a program
    // would receive and not just the stored text.
    ASSERT_EQ(winroot("argv '" + text + "'", &out), 0);
    EXPECT_EQ(out, "C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe\n-uninstall\n");
}

TEST_F(Setupctl, ThirtyTwoBitBranchesThroughTheTestHookOnly)
{
    // Version table and style switch through the version setting.
    extraEnv = "PRINTSUITE_WINDOWS_VERSION='5.2;server;r2' ";
    std::string out;
    ASSERT_EQ(setupctl("GetOSVersion", &out), 0);
    EXPECT_EQ(out, "result=0\ncode=12\n");
    ASSERT_EQ(setupctl("GetStyleSwitch", &out), 0);
    EXPECT_EQ(out, "result=0\nstyle=/XPSTYLE\n");
}

// The links as a person makes them, read back with lnkinfo.
TEST_F(Setupctl, StartMenuLinksReadByLnkinfo)
{
    std::string out;
    ASSERT_EQ(winroot("init", &out), 0) << out;
    ASSERT_EQ(setupctl("package 'D:\\pkg'", &out), 0) << out;
    // The folder and the model contain spaces; the quotes keep each a single argument, so the
    // routine gets its three.
    ASSERT_EQ(setupctl("--language English CreateStartMenuShortcuts English 'C:\\Program Files' 'VEXO KRM7300DW'", &out), 0)
        << out;
    fs::path group = root / "c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "VEXO Printers" /
                     "VEXO KRM7300DW";
    // lnkinfo reads the link as an ordinary host file, so it gets the path under the root and not
    // the Windows path.
    ASSERT_EQ(run("lnkinfo", "'" + (group / "Uninstall.lnk").string() + "'", &out), 0) << out;
    EXPECT_NE(out.find("C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe"), std::string::npos) << out;
    EXPECT_NE(out.find("Uninstall the VEXO KRM7300 drivers"), std::string::npos) << out;
    ASSERT_EQ(run("lnkinfo", "'" + (group / "VEXO Scan.lnk").string() + "'", &out), 0) << out;
    // The model appears inside double quotes in the link, which keeps a name with a space together
    // as one argument.
    EXPECT_NE(out.find("\"VEXO KRM7300DW\""), std::string::npos) << out;
}

TEST_F(Setupctl, ServicesAndTheReboot)
{
    std::string out;
    // Puts the service in its disabled state first. The list after the call shows stisvc still
    // disabled, so StartStiService answers 0 and leaves that setting alone.
    ASSERT_EQ(winroot("svc set stisvc disabled", &out), 0) << out;
    ASSERT_EQ(setupctl("StartStiService", &out), 0);
    EXPECT_EQ(out, "result=0\n");
    ASSERT_EQ(winroot("svc list", &out), 0);
    EXPECT_EQ(out, "spooler\trunning\tcheckpoint=0\thint=100\nstisvc\tdisabled\tcheckpoint=0\thint=100\n");
    ASSERT_EQ(setupctl("RebootSystem", &out), 0);
    EXPECT_EQ(out, "result=1\n");
    // The reboot request is looked for in the debug output, where the call and its flags are
    // recorded.
    EXPECT_NE(debugOutput().find("ExitWindowsEx(0x6)"), std::string::npos);
}

// The computer's Wi-Fi network, band and profile key from a WLAN settings file; the key stays out of
// the debug output.
TEST_F(Setupctl, ComputerWifiFromTheWlanSettings)
{
    // One hex ssid ties the network, its radio entry and the connection together. The two profiles
    // differ in their protected element, which decides whether a key can be reported. The
    // temporary stream closes with this statement, before the file is used.
    std::ofstream(dir / "wlan.json") << R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": 1,
        "networks": [{"ssid": "486f6d65", "profile": "Home", "connected": true}],
        "bss": [{"ssid": "486f6d65", "frequency": 5180000}],
        "connection": {"mode": 0, "profile": "Home", "ssid": "486f6d65"}}],
      "profiles": {"Home": "<WLANProfile><protected>false</protected><keyMaterial>pa&amp;ss</keyMaterial></WLANProfile>",
                   "Locked": "<WLANProfile><protected>true</protected><keyMaterial>01000000</keyMaterial></WLANProfile>"}})";
    extraEnv = "PRINTSUITE_WLAN=" + (dir / "wlan.json").string() + " ";
    std::string out;
    ASSERT_EQ(setupctl("CurrentConnect", &out), 0) << out;
    // The radio entry's frequency 5180000 is reported as the band 5.0, not as the channel's exact
    // frequency.
    EXPECT_EQ(out, "result=Home\nname=Home\nfrequency=5.0\nwirelessAdapter=1\n");
    ASSERT_EQ(setupctl("GetWifiProfileXml Home", &out), 0) << out;
    // The settings file holds the key with an XML entity; the text printed has a plain ampersand
    // in its place.
    EXPECT_EQ(out, "result=<WLANProfile><protected>false</protected><keyMaterial>pa&ss</keyMaterial></WLANProfile>\n");
    ASSERT_EQ(setupctl("GetWifiKey Home", &out), 0) << out;
    EXPECT_EQ(out, "result=0\nkey=pa&ss\n");
    ASSERT_EQ(setupctl("GetWifiKey Locked", &out), 0) << out;
    // For a protected profile the result is 1 and the key is empty; the stored keyMaterial text is
    // not passed off as a key.
    EXPECT_EQ(out, "result=1\nkey=\n");
    EXPECT_EQ(debugOutput().find("pa&ss"), std::string::npos);

    // The file named here does not exist. The tool still exits with 0 and reports no adapter, an
    // empty name and frequency 0.0.
    extraEnv = "PRINTSUITE_WLAN=" + (dir / "none.json").string() + " ";
    ASSERT_EQ(setupctl("CurrentConnect", &out), 0) << out;
    EXPECT_EQ(out, "result=\nname=\nfrequency=0.0\nwirelessAdapter=0\n");
}
