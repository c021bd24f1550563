// Start-menu and desktop links read back with Debian's lnkinfo, and the uninstaller's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "base/text.h"
#include "fs/special_folders.h"
#include "setup/common.h"
#include "setup/shortcuts.h"
#include "setup_fixture.h"

using namespace ps::setup;
using setup_test::PackageRoot;

namespace {

// lnkinfo's fields of a link file ("Local path", "Description", ...), empty when it cannot read it.
std::map<std::string, std::string> lnkinfo(const std::filesystem::path& file)
{
    std::map<std::string, std::string> fields;
    // A link that was never made gives an empty map, which is what the tests for absent links look
    // for.
    if (!std::filesystem::exists(file)) return fields;
    // The quotes are needed because the Start Menu paths contain blanks.
    std::string command = "lnkinfo '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[512];
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first colon followed by a blank. The colon in "C:\Windows" is followed by
        // a backslash, so drive letters do not split a line, and a later ": " stays in the value.
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == '\t' || name.back() == ' ')) name.pop_back();
        while (!name.empty() && (name.front() == '\t' || name.front() == ' ')) name.erase(0, 1);
        // The name has lost its padding by now, so a line such as "  Local path  : C:\x" is stored
        // under "Local path". If a name occurs twice, the later value wins.
        fields[name] = line.substr(colon + 2);
    }
    return fields;
}

std::string u8(std::u16string_view text) { return ps::to_utf8(text); }

// Has no backslash at the end. Resource texts are appended to it directly, so they must bring
// their own separator, as the literal link names below do.
constexpr char16_t kGroup[] = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO Printers\\VEXO KRM7300DW";

}  // namespace

TEST_F(PackageRoot, StartMenuLinksOfTheTable)
{
    CreateStartMenuShortcuts(u"English", u"C:\\Program Files", u"VEXO KRM7300DW");
    std::u16string group = kGroup;
    struct Expected {
        std::u16string file;
        std::string target, arguments, description;
    };
    // The language passed in shows up in the help file's name and in the Wi-Fi tool's arguments.
    // Those arguments begin with a blank, which is part of the exact comparison.
    const Expected links[] = {
        {group + loadResText(209), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\krm7300_English.chm", "", u8(loadResText(210))},
        {group + loadResText(211), "C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe", "-uninstall",
         u8(loadResText(212))},
        {group + loadResText(173), "C:\\Program Files\\VEXO\\krm7300\\Setup\\x64\\WifiTool.exe", " \"USB\" \"English\"", ""},
        {group + u"\\VEXO Push Scan.lnk", "C:\\Program Files\\VEXO\\krm7300\\ScanRelay.exe", "", u8(loadResText(241))},
        {group + u"\\VEXO Scan.lnk", "C:\\Program Files\\VEXO\\krm7300\\ScanBench.exe", "\"VEXO KRM7300DW\"", "VEXO Scan"},
    };
    for (const Expected& e : links) {
        auto fields = lnkinfo(host(e.file));
        // Ends the test at a missing link, instead of reporting three wrong fields for it.
        ASSERT_FALSE(fields.empty()) << u8(e.file);
        EXPECT_EQ(fields["Local path"], e.target) << u8(e.file);
        // Indexing the map gives an empty string for a field lnkinfo did not print, so an expected
        // "" also covers a link without arguments.
        EXPECT_EQ(fields["Command line arguments"], e.arguments) << u8(e.file);
        EXPECT_EQ(fields["Description"], e.description) << u8(e.file);
    }
    EXPECT_TRUE(u8(loadResText(173)).find("无线") != std::string::npos);  // the program's own (Chinese) texts

    // The model of type 1 gets no Wi-Fi link.
    CreateStartMenuShortcuts(u"English", u"C:\\Program Files", u"VEXO KRM7300ADN");
    std::u16string other = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO Printers\\VEXO KRM7300ADN";
    EXPECT_TRUE(lnkinfo(host(other + loadResText(173))).empty());
    // The help link must be there, so the missing Wi-Fi link above cannot simply mean that no
    // links were made for this model.
    EXPECT_FALSE(lnkinfo(host(other + loadResText(209))).empty());
}

TEST_F(PackageRoot, WindowsOnDriveDMovesTheGroup)
{
    ps::fs::overrideWindowsDirectory(u"D:\\Windows");
    std::u16string group = startMenuGroupFolder(u"VEXO KRM7300DW");
    // Undone at once because the fixture's TearDown does not reset the Windows folder, and a later
    // test would inherit drive D.
    ps::fs::overrideWindowsDirectory(std::nullopt);
    EXPECT_EQ(group, u"D:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO Printers\\VEXO KRM7300DW");
    // Asking for the group folder also creates it; nothing else in this test does.
    EXPECT_TRUE(std::filesystem::is_directory(host(group)));
}

TEST_F(PackageRoot, NoPushScanManagerNoScanLinks)
{
    // SetUp has already staged the "mf" package; this call deletes that copy, puts the "printer"
    // one in its place and loads its configuration.
    usePackage("printer");
    CreateStartMenuShortcuts(u"English", u"C:\\Program Files", u"VEXO KRM7300ADN");
    // An empty OEMFolder: the group is the first Dir text.
    std::filesystem::path group = host(u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VEXO\\VEXO KRM7300ADN");
    size_t links = 0;
    // Adds 1 for each ".lnk" file directly in the group. The iterator throws if the folder is
    // missing, so a wrong group name fails the test too.
    for (auto& entry : std::filesystem::directory_iterator(group)) links += entry.path().extension() == ".lnk";
    EXPECT_EQ(links, 2u);  // help and uninstall
}

TEST_F(PackageRoot, EmptyWifiToolKeepsTheLaterLinks)
{
    // The sample is changed in memory only; the package's own file stays as it is for the other
    // tests.
    std::ifstream in(std::filesystem::path(SETUP_PKG_DIR) / "mf" / "Setup" / "SetupCFG.xml");
    std::string xml{std::istreambuf_iterator<char>(in), {}};
    const std::string wifiTool = "<wifiexe>Setup\\%Systembit%\\WifiTool.exe</wifiexe>";
    // If the sample no longer contains this element, find returns npos and replace throws, so the
    // test cannot go on with an unchanged document.
    xml.replace(xml.find(wifiTool), wifiTool.size(), "<wifiexe></wifiexe>");
    // A second entry of type 4 for the model as well.
    xml.replace(xml.find("</MODEL>"), 8, "<Model_Info type=\"4\">VEXO KRM7300DW</Model_Info></MODEL>");
    // Replaces the configuration that SetUp loaded, so it has to come before the links are made.
    ASSERT_TRUE(loadSetupCfgBytes(xml));
    CreateStartMenuShortcuts(u"Simplified_Chinese", u"C:\\Program Files", u"VEXO KRM7300DW");
    std::u16string group = kGroup;
    EXPECT_TRUE(lnkinfo(host(group + loadResText(173))).empty());
    // The scan links come after the Wi-Fi link, so finding them shows that the empty tool path
    // skipped one link and did not end the work. Their names follow the language passed in.
    EXPECT_EQ(lnkinfo(host(group + u"\\VEXO 推送扫描.lnk"))["Local path"], "C:\\Program Files\\VEXO\\krm7300\\ScanRelay.exe");
    EXPECT_EQ(lnkinfo(host(group + u"\\VEXO 扫描.lnk"))["Description"], "VEXO 扫描");
}

TEST_F(PackageRoot, DesktopLinkPerScanner)
{
    EXPECT_TRUE(CreateScanDesktopShortcut(u"VEXO Scan", u"C:\\Program Files\\VEXO\\krm7300", u"KRM7300DW-1"));
    // The file name is the title, a blank and the scanner's name, which keeps the links of two
    // scanners apart on one desktop.
    auto fields = lnkinfo(host(u"C:\\Users\\" + ps::fs::userName() + u"\\Desktop\\VEXO Scan KRM7300DW-1.lnk"));
    EXPECT_EQ(fields["Local path"], "C:\\Program Files\\VEXO\\krm7300\\ScanBench.exe");
    // The scanner's name is passed in quotes, so a name with blanks would still reach the program
    // as one argument.
    EXPECT_EQ(fields["Command line arguments"], "\"KRM7300DW-1\"");
    EXPECT_EQ(fields["Working directory"], "C:\\Program Files\\VEXO\\krm7300");
}

TEST_F(PackageRoot, UninstallerFilesAndCopyLists)
{
    // The setup.exe copied here is the target of the Start Menu's uninstall link, and the help
    // file is the one for the language passed in.
    CopyUninstallerFiles(u"English");
    for (std::u16string_view file :
         {u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\uninstall.ico",
          u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe",
          u"C:\\Windows\\System32\\krm7300res.dat",                                  // "/Common"
          u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\libeay32.dll.so",          // "/x64", a module
          u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\krm7300cms.dll.so",
          u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\krm7300_English.chm"})
        EXPECT_TRUE(std::filesystem::exists(host(file))) << u8(file);
}
