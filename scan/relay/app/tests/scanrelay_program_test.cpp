// ScanRelay as a real process, staged by relayctl beside the real scanner library and a fake scanner: a
// button press through RelayWatch, the Still Image path, registration, the settings window and the error
// window.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "sync/mutex.h"
#include "sync/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kFolder = u"C:\\Windows\\twain_32\\VEXO\\model1\\";
// The family's ids (the maker's vendor 0xF0E0 and the listed product 0x0D01, in decimal) and its settings
// folder below the application data.
constexpr const char* kStage = " --ini LLD/vid=61664 --ini 'LLD/pid1(model1)=3329' --ini 'TWAIN/Setting Folder=\\VEXO\\'"
                               " --ini 'TWAIN/Setting Path=\\VEXO\\TST\\' stage";

class ScanRelayProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = root.host() / "debug.log";
        ::setenv("PRINTSUITE_DEBUG_OUT", sink.c_str(), 1);
        ::unsetenv("PRINTSUITE_DISKFREE");
        ::unsetenv("PRINTSUITE_UI_SCRIPT");
        ::unsetenv("PRINTSUITE_CREATE_FAULT");
        ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + kStage), 0);
        // Without a monitor beside it the manager starts none, so nothing outlives a test that does not
        // start its own.
        fs::remove(host(std::u16string(kFolder) + u"TSTRelayWatch.exe"));
        WCHAR pictures[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, 0, pictures), S_OK);
        kPictures = pictures;
        userName = fs::path(host(kPictures)).parent_path().filename().string();
    }
    void TearDown() override
    {
        if (monitor) {
            TerminateProcess(monitor, 0);
            WaitForSingleObject(monitor, INFINITE);
            CloseHandle(monitor);
        }
        fake.reset();
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
        ::unsetenv("PRINTSUITE_DISKFREE");
        ::unsetenv("PRINTSUITE_UI_SCRIPT");
        ::unsetenv("PRINTSUITE_CREATE_FAULT");
    }

    fs::path host(const std::u16string& path) const { return ps::fs::toHostPath(path).value_or(fs::path()); }
    int shell(const std::string& command) const
    {
        return WEXITSTATUS(std::system(("PRINTSUITE_ROOT=" + root.host().string() + " " + command + " >/dev/null").c_str()));
    }
    void plug(const fs::path& page) { plug(std::vector<fs::path>{page}); }
    // The fake with its pages in the order it sends them and, when given, its script.
    void plug(const std::vector<fs::path>& pages, const std::string& steps = "")
    {
        std::vector<std::string> arguments = {FAKESCANNER_PATH, "--platform", "default", "--usb", "3", "--vid", "0xF0E0",
                                              "--pid", "0x0D01", "--log", (root.host() / "usb.log").string()};
        for (const auto& page : pages) arguments.insert(arguments.end(), {"--page", page.string()});
        if (!steps.empty()) {
            std::ofstream(root.host() / "fake.txt") << steps;
            arguments.insert(arguments.end(), {"--script", (root.host() / "fake.txt").string()});
        }
        fake = std::make_unique<ps::fs::ReadyProgram>();
        ASSERT_TRUE(fake->start(arguments));
    }
    // A colour page of w x h pixels: red on the left half, blue on the right.
    fs::path page(int w, int h)
    {
        fs::path file = root.host() / "page.ppm";
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.put(x < w / 2 ? '\xff' : '\0').put('\0').put(x < w / 2 ? '\0' : '\xff');
        return file;
    }
    // Starts the manager with its arguments; its process handle.
    HANDLE start(const std::u16string& arguments)
    {
        std::u16string line = u"\"" + std::u16string(kFolder) + u"TSTScanRelay.exe\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
        CloseHandle(info.hThread);
        return info.hProcess;
    }
    // Waits for a started manager; its exit code.
    DWORD finish(HANDLE process, DWORD timeout = 60'000)
    {
        EXPECT_EQ(WaitForSingleObject(process, timeout), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }
    // Runs the manager with its arguments and waits for it; its exit code.
    DWORD run(const std::u16string& arguments) { return finish(start(arguments)); }
    void script(const std::string& steps)
    {
        fs::path file = root.host() / "steps.txt";
        std::ofstream(file) << steps;
        ::setenv("PRINTSUITE_UI_SCRIPT", file.c_str(), 1);
    }
    std::string log() const
    {
        std::ifstream in(sink);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<fs::path> saved() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(host(kPictures)))
            if (entry.path().filename().string().rfind("img-", 0) == 0) files.push_back(entry.path());
        return files;
    }
    static std::string identify(const fs::path& file, const char* format)
    {
        std::string command = std::string("identify -format '") + format + "' '" + file.string() + "' 2>/dev/null";
        FILE* in = popen(command.c_str(), "r");
        char text[256] = {};
        if (in) {
            size_t n = std::fread(text, 1, sizeof text - 1, in);
            text[n] = '\0';
            pclose(in);
        }
        return text;
    }
    static bool eventually(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    ps::fs::ScopedTestRoot root;
    fs::path sink;
    std::u16string kPictures;  // the user's Pictures folder
    std::string userName;
    std::unique_ptr<ps::fs::ReadyProgram> fake;
    HANDLE monitor = nullptr;
};

TEST_F(ScanRelayProgram, AButtonPressThroughTheMonitorEndsAsAFileInPictures)
{
    // 75 dpi colour business card (265 x 162 pixels) from the flatbed, saved as PNG.
    plug(page(300, 200));
    ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + kStage), 0);
    std::u16string line = u"\"" + std::u16string(kFolder) + u"TSTRelayWatch.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    CloseHandle(info.hThread);
    monitor = info.hProcess;
    ASSERT_TRUE(eventually([&] { return log().find("MonitorThread(3)") != std::string::npos; })) << log();
    ASSERT_EQ(shell(std::string(FAKESCANNER_PATH) + " press 3 56000206050000"), 0);
    ASSERT_TRUE(eventually([&] { return log().find("Exit application") != std::string::npos; })) << log();
    auto files = saved();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    EXPECT_EQ(files[0].filename().string().size(), std::string("img-YYMMDDhhmmss-000.png").size());
    EXPECT_EQ(identify(files[0], "%w %h %[pixel:p{10,80}] %[pixel:p{250,80}]"), "265 162 srgb(255,0,0) srgb(0,0,255)");
    std::string text = log();
    EXPECT_NE(text.find("-PUSH_PARAM \\\\.\\Usbscan3 026500"), std::string::npos);
    EXPECT_NE(text.find("ShellExecute: open \"C:\\Users\\" + userName + "\\Pictures\\\": recorded"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(".png\": recorded"), std::string::npos);  // the image itself is not opened
}

TEST_F(ScanRelayProgram, EachSaveTypeWritesAFileTheOutsideToolsRead)
{
    // 75 dpi business cards (265 x 162) from the flatbed: a grey JPEG through ImgWriter's BmpToJpg at
    // quality 90, a colour TIFF through libtiff, a colour one-page PDF and an OFD document.
    plug(page(300, 200));
    struct Case {
        const char16_t* characters;
        const char* extension;
        std::string command;  // {} stands for the file
        const char* expected;
    } cases[] = {
        {u"016100", ".jpg", "identify -format '%m %Q %[colorspace] %wx%h' {}", "JPEG 90 Gray 265x162"},  // grey: BmpToJpg
        {u"026000", ".tif", "tiffinfo {} | grep -c 'LZW\\|RGB color\\|Page 1\\|Width: 265 Image Length: 162'", "4\n"},
        {u"026200", ".pdf", "qpdf --check {} 2>&1 | grep -c ERROR; pdfimages -list {} | tail -1 | awk '{print $4, $5, $6, $9}'",
         "0\n265 162 rgb jpeg\n"},
        // A single OFD page takes the document road: a temporary JPEG zipped by the staged zip library.
        {u"026400", ".ofd", "unzip -t {} | tail -1", "No errors detected in compressed data of {}.\n"},
    };
    for (const auto& c : cases) {
        for (const auto& f : saved()) fs::remove(f);
        EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3 " + std::u16string(c.characters)), 0u);
        auto files = saved();
        ASSERT_EQ(files.size(), 1u) << ps::to_utf8(c.characters) << "\n" << log();
        EXPECT_EQ(files[0].extension(), c.extension);
        std::string command = c.command;
        for (size_t at; (at = command.find("{}")) != std::string::npos;) command.replace(at, 2, "'" + files[0].string() + "'");
        FILE* in = popen(command.c_str(), "r");
        char text[256] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, in);
        text[n] = '\0';
        pclose(in);
        std::string expected = c.expected;
        if (size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, files[0].string());
        EXPECT_EQ(text, expected) << ps::to_utf8(c.characters);
    }
    EXPECT_NE(log().find("save PDF!!!!!!!!!!!!!!!!!!!!1"), std::string::npos);
}

TEST_F(ScanRelayProgram, StillImageLaunchDecodesLikeTheCommandLine)
{
    plug(page(300, 200));
    ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + " sti --device 'STI\\\\0001' --event 56000206050000 --path '\\\\.\\Usbscan3'"), 0);
    EXPECT_EQ(run(u"/StiDevice:STI\\0001 /StiEvent:{00000000-0000-0000-0000-000000000000}"), 0u);
    std::string text = log();
    EXPECT_NE(text.find("CBDATA value 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Exit application"), std::string::npos) << text;
    auto files = saved();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(identify(files[0], "%w %h"), "265 162");

    // Eight bytes without a platform flag: refused before the scanner.
    ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + " sti --device 'STI\\\\0001' --event 5600020605000000 --path '\\\\.\\Usbscan3'"), 0);
    std::ofstream(sink, std::ios::trunc).close();
    run(u"/STIDEVICE:STI\\0001");
    text = log();
    EXPECT_NE(text.find("CBDATA value 8"), std::string::npos) << text;
    EXPECT_NE(text.find("CMD line error"), std::string::npos) << text;
    EXPECT_EQ(text.find("LLDPath:"), std::string::npos);
    EXPECT_EQ(saved().size(), 1u);
}

TEST_F(ScanRelayProgram, RegistrationCallsTheLibraryEntryPoints)
{
    fs::copy_file(VINDLESIM_PATH, host(std::u16string(kFolder) + u"TSTVindle.dll.so"));
    run(u"-ins");
    run(u"-UNI");
    std::string text = log();
    EXPECT_NE(text.find("Vindle: DllRegisterServer"), std::string::npos) << text;
    EXPECT_NE(text.find("Scan Manager:ins out"), std::string::npos);
    EXPECT_NE(text.find("Vindle: DllUnregisterServer"), std::string::npos);
    EXPECT_NE(text.find("Scan Manager:uni out"), std::string::npos);
}

TEST_F(ScanRelayProgram, RestartRegistrationOnlyOnVersionSixZero)
{
    for (const auto& [version, registered] : {std::pair{"6.1.7601", false}, std::pair{"6.0.6002", true}}) {
        ::setenv("PRINTSUITE_WINDOWS_VERSION", version, 1);
        std::ofstream(sink, std::ios::trunc).close();
        run(u"-UNI");
        EXPECT_EQ(log().find("RegisterApplicationRestart: /RESTART 0") != std::string::npos, registered) << version;
    }
    ::unsetenv("PRINTSUITE_WINDOWS_VERSION");
}

TEST_F(ScanRelayProgram, WithoutItsResourceLibraryNothingRuns)
{
    fs::remove(host(std::u16string(kFolder) + u"TSTuipakenus.dll.so"));
    run(u"-PUSH_PARAM \\\\.\\Usbscan3 026500");
    std::string text = log();
    EXPECT_NE(text.find("m_hResourceHandle =0 ;GetLastError:"), std::string::npos) << text;
    EXPECT_EQ(text.find("LLDPath:"), std::string::npos);
}

TEST_F(ScanRelayProgram, ErrorWindowSaysWhyNoFileCame)
{
    // No free space: -54 before the first page, its string in the error window, which the user closes.
    plug(page(300, 200));
    ::setenv("PRINTSUITE_DISKFREE", "0", 1);
    script("wait dialog 8004\n"
           "expect 8007 \"There is not enough free disk space for the scan.\"\n"
           "click 1\n"
           "wait gone 8004\n");
    EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3 026500"), 0u);
    std::string text = log();
    EXPECT_NE(text.find("ShowErrorMsg::ErrorCode:-54"), std::string::npos) << text;
    EXPECT_TRUE(saved().empty());
}

TEST_F(ScanRelayProgram, CancelInTheProgressWindowStopsTheJobQuietly)
{
    // A5-sized colour page at 300 dpi, cancelled as soon as the progress window is up: the job ends with 202 and no
    // file, and no error window is shown.
    plug(page(1240, 1754));
    script("wait dialog 8002\n"
           "click 2\n"
           "wait gone 8002\n");
    EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3 220500"), 0u);
    std::string text = log();
    EXPECT_NE(text.find("CProgressDlg: OnCancle()"), std::string::npos) << text;
    EXPECT_NE(text.find("End Progress Dialog"), std::string::npos);
    EXPECT_EQ(text.find("ShowErrorMsg::ErrorCode"), std::string::npos) << text;
    EXPECT_TRUE(saved().empty());
    EXPECT_NE(text.find("is cancel"), std::string::npos) << text;
}

TEST_F(ScanRelayProgram, SettingsWindowWritesItsFile)
{
    // "-PUSH_PARAM" with three arguments opens the window; cancelled, it still leaves the defaults.
    script("wait dialog 8000\n"
           "expect 8001 \"C:\\\\Users\\\\" + userName + "\\\\Pictures\"\n"
           "click 2\n"
           "wait gone 8000\n");
    EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3"), 0u);
    std::string text = log();
    EXPECT_NE(text.find("Scan Manager:show window"), std::string::npos) << text;
    fs::path settings = fs::path(host(kPictures)).parent_path() / "AppData" / "Roaming" / "VEXO" / "TST" /
                        "scanrelay_settings.dat";
    ASSERT_TRUE(fs::exists(settings)) << text;
    EXPECT_EQ(fs::file_size(settings), 528u);

    // A folder chosen in the browser and OK: its UTF-16 text from offset 8.
    fs::create_directories(root.host() / "c" / "Scans");
    script("wait dialog 8000\n"
           "answer \"C:\\\\Scans\"\n"
           "click 8002\n"
           "click 8004\n"
           "click 1\n"
           "wait gone 8000\n");
    EXPECT_EQ(run(u""), 0u);
    std::ifstream in(settings, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 528u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, 18), std::string("C\0:\0\\\0S\0c\0a\0n\0s\0\0\0", 18));
}

TEST_F(ScanRelayProgram, ReadOnlySaveFolderEndsTheJobWithItsMessage)
{
    // Pictures on a write-protected medium: the write test fails, the job ends with -55 and the error window
    // names the folder as unwritable; nothing is saved.
    plug(page(300, 200));
    ::setenv("PRINTSUITE_CREATE_FAULT", ("19:" + ps::to_utf8(kPictures)).c_str(), 1);
    script("wait dialog 8004\n"
           "expect 8007 \"Files cannot be written to this folder. Please choose another folder.\"\n"
           "click 1\n"
           "wait gone 8004\n");
    EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3 026500"), 0u);
    std::string text = log();
    EXPECT_NE(text.find("Could not open file (error 19)"), std::string::npos) << text;
    EXPECT_NE(text.find("ShowErrorMsg::ErrorCode:-55"), std::string::npos) << text;
    ::unsetenv("PRINTSUITE_CREATE_FAULT");
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(fs::is_empty(host(kPictures)));
}

TEST_F(ScanRelayProgram, SettingsWindowRefusesFoldersItCannotUse)
{
    // Each refused folder shows its string in the error window and keeps the settings window open; the file
    // keeps the defaults written when the window opened.
    std::string longName(197, 'a');  // "C:\" and 197 characters: 200
    fs::create_directories(root.host() / "c" / longName);
    fs::create_directories(root.host() / "c" / "Medium");
    ::setenv("PRINTSUITE_CREATE_FAULT", "19:C:\\Medium", 1);
    struct Case {
        std::string folder;  // as the script writes it
        const char* message;
    } cases[] = {
        {"", "Please choose a folder for the scanned files."},
        {"\\\\\\\\server\\\\share", "The folder does not exist or cannot be used. Please choose another folder."},
        {"C:\\\\Missing", "The folder does not exist or cannot be used. Please choose another folder."},
        {"C:\\\\" + longName, "The folder path is too long. Please choose a shorter path."},
        {"C:\\\\Medium", "Files cannot be written to this folder. Please choose another folder."},
    };
    std::string steps = "wait dialog 8000\n";
    for (const auto& c : cases)
        steps += "set 8001 \"" + c.folder + "\"\nclick 1\nwait dialog 8004\nexpect 8007 \"" + c.message +
                 "\"\nclick 1\nwait gone 8004\n";
    steps += "click 2\nwait gone 8000\n";
    script(steps);
    EXPECT_EQ(run(u"-PUSH_PARAM \\\\.\\Usbscan3"), 0u) << log();
    ::unsetenv("PRINTSUITE_CREATE_FAULT");
    fs::path settings = fs::path(host(kPictures)).parent_path() / "AppData" / "Roaming" / "VEXO" / "TST" /
                        "scanrelay_settings.dat";
    std::ifstream in(settings, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 528u);
    EXPECT_EQ(ps::to_utf8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 8))), ps::to_utf8(kPictures));
    EXPECT_TRUE(fs::is_empty(root.host() / "c" / "Medium"));
}

TEST_F(ScanRelayProgram, ManualDuplexJobMergesFrontsAndTurnedBacksInReadingOrder)
{
    // A model whose pages travel as JPEG files (the library's manual-duplex turn is known only there): two
    // fronts from the feeder, the pause while the user turns the stack (the prompt is up until the button
    // is pressed), then the backs, last sheet first. The PDF reads F1 B1 F2 B2.
    ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + " --ini TWAIN/IsAmbit=TRUE" + kStage), 0);
    fs::remove(host(std::u16string(kFolder) + u"TSTRelayWatch.exe"));
    std::vector<fs::path> pages;
    for (const char* colour : {"f1:red", "f2:blue", "b2:white", "b1:lime"}) {
        std::string name(colour, 2);
        pages.push_back(root.host() / (name + ".jpg"));
        ASSERT_EQ(shell("convert -size 354x216 xc:" + std::string(colour + 3) + " -type TrueColor '" + pages.back().string() + "'"), 0);
    }
    plug(pages, "turn 2\n");
    script("wait dialog 10449\n"
           "wait gone 10449\n");
    HANDLE relay = start(u"-PUSH_PARAM \\\\.\\Usbscan3 026210");
    const std::string prompt = "iStatus == ScanLink_STATUS_startMannalDuplexWait";
    ASSERT_TRUE(eventually([&] { return log().find(prompt) != std::string::npos; })) << log();
    ASSERT_EQ(shell(std::string(FAKESCANNER_PATH) + " press 3 00"), 0);
    EXPECT_EQ(finish(relay), 0u);
    std::string text = log();
    EXPECT_NE(text.find("myScanCallBack: eScnrNotify_endMannalDuplexWait"), std::string::npos) << text;
    EXPECT_EQ(text.find(prompt), text.rfind(prompt));  // the prompt came once
    auto files = saved();
    ASSERT_EQ(files.size(), 1u) << text;
    EXPECT_EQ(files[0].extension(), ".pdf");
    fs::path extracted = root.host() / "extracted";
    fs::create_directories(extracted);
    ASSERT_EQ(shell("pdfimages -j '" + files[0].string() + "' '" + (extracted / "p").string() + "'"), 0);
    std::string colours;
    for (int i = 0; i < 4; ++i) {
        fs::path page = extracted / ("p-00" + std::to_string(i) + ".jpg");
        colours += identify(page, "%[fx:round(mean.r)]%[fx:round(mean.g)]%[fx:round(mean.b)] ");
    }
    EXPECT_EQ(colours, "100 010 001 111 ") << text;  // red, green, blue, white
    EXPECT_FALSE(fs::exists(extracted / "p-004.jpg"));
}

TEST_F(ScanRelayProgram, TwoManagersInTheSameSecondLoseNoPage)
{
    // Two scanners pressed at once: two managers (over the library double) save into one folder within one
    // second of their clocks, so both want "-000"; the one that comes second takes the next number.
    ASSERT_EQ(shell(std::string(RELAYCTL_PATH) + kStage + " --lld sim"), 0);
    fs::remove(host(std::u16string(kFolder) + u"TSTRelayWatch.exe"));
    // Started programs take this process's clock. The waits have no time-out: on the self-advancing clock a
    // time-out would fall due at once.
    ASSERT_TRUE(ps::clock::applySetting("virtual:2026-03-03T14:05:09"));
    HANDLE first = start(u"-PUSH_PARAM \\\\.\\Usbscan3 026500");
    HANDLE second = start(u"-PUSH_PARAM \\\\.\\Usbscan4 026500");
    EXPECT_EQ(finish(first, INFINITE), 0u);
    EXPECT_EQ(finish(second, INFINITE), 0u);
    ps::clock::useReal();
    std::vector<std::string> names;
    for (const auto& file : saved()) {
        names.push_back(file.filename().string());
        EXPECT_EQ(identify(file, "%m %w %h"), "PNG 64 162") << file;  // each page whole, none overwritten
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"img-260303140509-000.png", "img-260303140509-001.png"})) << log();
}

TEST_F(ScanRelayProgram, SecondSettingsWindowDoesNotOpen)
{
    // While a settings window holds the manager's mutex, another manager without a job opens none: it
    // leaves at once and writes no settings file.
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Local\\SKV5900_SCANMANAGER");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(run(u""), 0u);
    fs::path settings = fs::path(host(kPictures)).parent_path() / "AppData" / "Roaming" / "VEXO" / "TST" /
                        "scanrelay_settings.dat";
    EXPECT_NE(log().find("Scan Manager:show window"), std::string::npos) << log();
    EXPECT_FALSE(fs::exists(settings));
    ReleaseMutex(first);
    CloseHandle(first);
    // Once it is gone, the window opens (and, cancelled, leaves the defaults).
    script("wait dialog 8000\n"
           "click 2\n"
           "wait gone 8000\n");
    EXPECT_EQ(run(u""), 0u);
    EXPECT_TRUE(fs::exists(settings));
}

}  // namespace
