// The package configuration readers: the sample package's paths against xmllint's XPath on the same
// file, and the readers' rules on small documents.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "base/debug.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "uicontrols/heading_text.h"

using namespace ps::setup;

namespace {

// Loads configuration XML and checks what the Cfg readers return for it. The sample package is
// read with our readers and with xmllint, run as a child process, and the two results are compared
// text by text. The edge cases each load a small document of their own and run a check on it. The
// readers take no document argument but work on the configuration loaded last, so a load has to
// come before any read.
const std::string kSample = SETUP_PKG_DIR "/mf/Setup/SetupCFG.xml";

std::string readHost(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error. Binary mode hands the
    // bytes to the parser unchanged.
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// The texts xmllint selects with the same XPath: its text nodes, one a line, with CDATA sections
// unwrapped and the markup escapes undone.
std::vector<std::string> xmllintTexts(const std::string& xpath)
{
    // Single quotes keep the shell away from the XPath, so neither it nor the sample's path may
    // contain one. With stderr dropped, a missing xmllint looks the same as an empty selection.
    std::string command = "xmllint --xpath '" + xpath + "/text()' '" + kSample + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
    std::vector<std::string> texts;
    // One text per line feed: "a\nb\n" gives "a" and "b". A text with a line break inside would
    // come out as two, so the compared paths must hold single-line texts.
    for (size_t from = 0, end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = out.substr(from, end - from);
        // 9 is the length of the opening mark and 12 that of both marks: "<![CDATA[x]]>" has 13
        // characters and leaves the one in the middle. In the other branch "&amp;" is undone last,
        // so "&amp;lt;" ends as "&lt;" and not as "<".
        if (line.starts_with("<![CDATA[") && line.ends_with("]]>")) line = line.substr(9, line.size() - 12);
        else
            for (auto [escape, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
                for (size_t at; (at = line.find(escape)) != std::string::npos;) line.replace(at, std::strlen(escape), plain);
        texts.push_back(line);
    }
    return texts;
}

}  // namespace

struct LoadedSample : ::testing::Test {
    // Loads from bytes, without a sandbox root or a program path; a test that needs the program
    // path has to set it itself.
    void SetUp() override { ASSERT_TRUE(loadSetupCfgBytes(readHost(kSample))); }
    void TearDown() override { unloadSetupCfg(); }
};

// Thirty element paths of the sample package, each read with CfgGetText and CfgGetFileList and
// compared with what xmllint selects (xmllint knows no relative-to-document paths, so those get "/").
TEST_F(LoadedSample, TextAndFileListAgreeWithXmllint)
{
    const std::u16string_view paths[] = {
        cfg::kFolderDir, cfg::kUisName, cfg::kUisExe, cfg::kIconName, cfg::kAppExe, cfg::kPushExe, cfg::kWifiExe,
        cfg::kOemFolder, cfg::kHelpFile, cfg::kInfInPackage, cfg::kNormalDll, cfg::kSetupDll, cfg::kTwainSourceFile,
        cfg::kProgramSourceFile, cfg::kCopyFilesSource, cfg::kIconFile, cfg::kModelInfo, cfg::kPrinterQueue,
        cfg::kFaxQueue, cfg::kHardwareInfo, cfg::kDepFiles, cfg::kProcessor, cfg::kDrvPackageVer, cfg::kUsbInfo,
        cfg::kDeviceFlag, cfg::kWpaMode, cfg::kHeadingLine, cfg::kWelcomeName, cfg::kScanAppName, cfg::kStopProcessFiles,
    };
    static_assert(std::size(paths) == 30);
    for (std::u16string_view path : paths) {
        std::string xpath = ps::to_utf8(path);
        if (xpath[0] != '/') xpath = "/" + xpath;
        std::vector<std::string> expected = xmllintTexts(xpath);
        // Stops the test here because front() below needs at least one text.
        ASSERT_FALSE(expected.empty()) << xpath << ": xmllint selects nothing (is libxml2-utils installed?)";

        // CfgGetText also returns true when nothing matches, so its result proves little; the
        // start value shows whether the text was really written.
        std::u16string text = u"untouched";
        ASSERT_TRUE(CfgGetText(path, text)) << xpath;
        EXPECT_EQ(ps::to_utf8(text), expected.front()) << xpath;

        std::vector<CfgRecord> list;
        ASSERT_TRUE(CfgGetFileList(path, u"ID", list)) << xpath;
        // A fatal check, because the loop below indexes the expected texts by the length of the
        // list.
        ASSERT_EQ(list.size(), expected.size()) << xpath;
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(ps::to_utf8(list[i].text), expected[i]) << xpath << " #" << i;
    }
}

TEST_F(LoadedSample, SwitchesAndSetupLibraryPath)
{
    setProgramPath(u"D:\\pkg\\Setup\\setup.exe");
    // Has to follow setProgramPath: the folder found from the program's path is the start of the
    // library path expected below.
    InitModuleDir();
    EXPECT_EQ(GetSetupDllPath(u"Arabic"), u"D:\\pkg\\Setup\\Res\\x64\\SetupArabic.dll");
    EXPECT_EQ(IsPrinterType1700(), 1);
    EXPECT_EQ(GetWPAMode(), 14);  // "0"
    EXPECT_EQ(IsSupport5G(), 1);
    // The program path outlives the test and the fixture's TearDown only unloads the
    // configuration, so it is cleared here.
    setProgramPath(u"");
}

// The readers' rules, each on a document made for it.
TEST(CfgReaders, EdgeCases)
{
    struct Case {
        const char* name;
        const char* xml;
        std::function<void()> check;
    };
    // Each document is loaded right before its check runs, so the lambdas capture nothing and read
    // the loaded configuration.
    const Case cases[] = {
        {"no match", "<R><A>x</A></R>",
         [] {
             // The readers differ when nothing matches: CfgGetText succeeds and empties the text,
             // CfgGetTextByKey fails and leaves it alone, and CfgGetList fails but empties the
             // list.
             std::u16string text = u"old";
             EXPECT_TRUE(CfgGetText(u"/R/B", text));
             EXPECT_EQ(text, u"");
             text = u"old";
             EXPECT_FALSE(CfgGetTextByKey(u"/R/B", u"k", text));
             EXPECT_EQ(text, u"old");
             // Three records to begin with, so that the emptying can be seen.
             std::vector<CfgRecord> list(3);
             EXPECT_FALSE(CfgGetList(u"/R/B", u"", list));
             EXPECT_TRUE(list.empty());
         }},
        {"two equal attributes", "<R><A a=\"k\" b=\"k\">first</A><A c=\"k\">second</A></R>",
         [] {
             std::vector<CfgRecord> list;
             ASSERT_TRUE(CfgGetRecord(u"/R/A", u"k", list));
             // One record per matching attribute, not per element: the first A has two attributes
             // equal to "k" and the second has one, which makes 3.
             ASSERT_EQ(list.size(), 3u);
             EXPECT_EQ(std::u16string(list[0].attribute), u"k");
             EXPECT_EQ(std::u16string(list[1].text), u"first");
             EXPECT_EQ(std::u16string(list[2].text), u"second");
             std::u16string text;
             ASSERT_TRUE(CfgGetTextByKey(u"/R/A", u"k", text));
             EXPECT_EQ(text, u"first");
             EXPECT_FALSE(CfgGetTextByKey(u"/R/A", u"K", text));  // exact compare
         }},
        {"sibling walk across names", "<R><G><X ID=\"1\">a</X><Y ID=\"2\">b</Y><Z>c</Z></G><H>d</H></R>",
         [] {
             std::vector<CfgRecord> list;
             // The list starts at the matched Y and goes on through the siblings after it,
             // whatever their names: Y and Z. X stands before the match and H outside G, so both
             // are left out.
             ASSERT_TRUE(CfgGetList(u"R/G/Y", u"ID", list));  // no leading "/"
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(std::u16string(list[0].attribute), u"2");
             EXPECT_EQ(std::u16string(list[0].text), u"b");
             // Z has no ID attribute; its record is kept with an empty one.
             EXPECT_EQ(std::u16string(list[1].attribute), u"");
             EXPECT_EQ(std::u16string(list[1].text), u"c");
         }},
        {"systembit twice", "<R><P>a\\%Systembit%\\b\\%Systembit%.dll</P></R>",
         [] { EXPECT_EQ(replaceSystembit(cfgText(u"/R/P")), u"a\\x64\\b\\x64.dll"); }},
        {"WPAMode 0", "<SERTUP_INFO><CALLWIFI><WPAMode>0</WPAMode></CALLWIFI></SERTUP_INFO>",
         [] { EXPECT_EQ(GetWPAMode(), 14); }},
        {"WPAMode absent", "<SERTUP_INFO/>", [] { EXPECT_EQ(GetWPAMode(), 14); }},
        {"WPAMode 12", "<SERTUP_INFO><CALLWIFI><WPAMode>12</WPAMode></CALLWIFI></SERTUP_INFO>",
         [] { EXPECT_EQ(GetWPAMode(), 12); }},
        {"1700 with a blank", "<SERTUP_INFO><PRINTERTYPE><TYPE>1700 </TYPE></PRINTERTYPE></SERTUP_INFO>",
         [] { EXPECT_EQ(IsPrinterType1700(), 0); }},
        {"CDATA and cut", "<R><C><![CDATA[<raw>]]></C><L>%L%</L></R>",
         [] {
             EXPECT_EQ(cfgText(u"/R/C"), u"<raw>");
             // The 1500 characters put in for %L% are cut to kCfgTextMax, both in a single text
             // and in a list record.
             EXPECT_EQ(cfgText(u"/R/L").size(), kCfgTextMax);
             std::vector<CfgRecord> list;
             ASSERT_TRUE(CfgGetFileList(u"/R/L", u"", list));
             EXPECT_EQ(ps::wlen(list[0].text), kCfgTextMax);
         }},
        {"malformed XPath", "<R><A>x</A></R>",
         [] {
             std::u16string text = u"old";
             // An XPath that does not parse is treated like one that matches nothing: true, with
             // an empty text.
             EXPECT_TRUE(CfgGetText(u"/R/[", text));
             EXPECT_EQ(text, u"");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = c.xml;
        // Fills in the long text before loading, so the table above stays readable.
        if (auto at = xml.find("%L%"); at != std::string::npos) xml.replace(at, 3, std::string(1500, 'L'));
        ASSERT_TRUE(loadSetupCfgBytes(xml));
        c.check();
    }
    unloadSetupCfg();
    // Having no document differs from having no match: the call fails and the old text stays,
    // whereas "no match" above gives true and an empty text.
    std::u16string text = u"old";
    EXPECT_FALSE(CfgGetText(u"/R", text));  // no document
    EXPECT_EQ(text, u"old");
}

TEST(LoadSetupCfg, FileBesideTheProgram)
{
    ps::fs::ScopedTestRoot root;
    // Nothing has been put on drive D of the new root yet, so the load must report failure.
    EXPECT_FALSE(loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
    std::filesystem::create_directories(root.host() / "d" / "pkg" / "setup");
    std::FILE* f = std::fopen((root.host() / "d" / "pkg" / "setup" / "setupcfg.xml").c_str(), "wb");
    std::fputs("<SERTUP_INFO><Headingline><Content>Series</Content></Headingline></SERTUP_INFO>", f);
    // Closed before the load, since the buffered text may not be in the file until then.
    std::fclose(f);
    EXPECT_TRUE(loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));  // names are looked up case-insensitively
    ::ReadHeadingText();
    EXPECT_EQ(headingText(), u"Series");
    EXPECT_FALSE(loadSetupCfgBytes("<SERTUP_INFO><open></SERTUP_INFO>"));
    // The unclosed tag makes the load fail, and the document loaded before is gone as well: the
    // heading is empty and no longer "Series".
    EXPECT_EQ(cfgText(cfg::kHeadingLine), u"");
}
