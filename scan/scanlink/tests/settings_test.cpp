// GetIniPath: the configuration file from the library's own name, the model folder from its folder.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "debug_print.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "profile/profile.h"
#include "settings.h"

namespace {

// Checks how the library finds its settings file and model name from its own path. A test sets a
// made-up module path, calls GetIniPath and looks at both results: the path in the buffer and the
// global folder name. The module path is global too, so it is reset at the end. The last test
// covers the debug output's length limit.
std::string folder() { return scanlink::utf8(g_twainFolder); }

// The text before "lldx64.dll" names the file, so a bare "lldx64.dll" gives ".ini". The model name
// is cut to 49 characters. No push entries are written here, so a folder called system32 stays the
// model.
TEST(GetIniPath, FileFromTheNameAndModelFromTheFolder)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        std::u16string module;
        std::u16string ini;
        std::string model;
    } cases[] = {
        {u"C:\\Windows\\twain_32\\VEXO\\model1\\abclldx64.dll", u"C:\\Windows\\abc.ini", "model1"},
        {u"C:\\Windows\\twain_32\\VEXO\\system32\\abclldx64.dll", u"C:\\Windows\\abc.ini", "system32"},
        {u"C:\\Windows\\twain_32\\VEXO\\SYSTEM32\\abclldx64.dll", u"C:\\Windows\\abc.ini", "SYSTEM32"},
        {u"C:\\Models\\a-very-long-model-folder-name-of-more-than-forty-nine-chars\\lldx64.dll", u"C:\\Windows\\.ini",
         "a-very-long-model-folder-name-of-more-than-forty-"},
    };
    for (const auto& c : cases) {
        scanlink::setOwnModulePathForTest(c.module);
        WCHAR path[260];
        GetIniPath(path);
        EXPECT_EQ(std::u16string(path), c.ini);
        EXPECT_EQ(folder(), c.model);
    }
    scanlink::setOwnModulePathForTest({});
}

TEST(GetIniPath, TheSystemFolderTakesTheFirstPushFolderThatExists)
{
    ps::fs::ScopedTestRoot root;
    // CreateDirectoryW makes one level at a time, so the parents come first. Only m2 gets a
    // folder; Push1 names m1, which has none and is passed over.
    CreateDirectoryW(u"C:\\Windows\\twain_32", nullptr);
    CreateDirectoryW(u"C:\\Windows\\twain_32\\VEXO", nullptr);
    CreateDirectoryW(u"C:\\Windows\\twain_32\\VEXO\\m2", nullptr);
    WritePrivateProfileStringW(u"ScanRelay", u"Push1", u"m1", u"C:\\Windows\\TST.ini");
    WritePrivateProfileStringW(u"ScanRelay", u"Push2", u"m2", u"C:\\Windows\\TST.ini");
    scanlink::setOwnModulePathForTest(u"C:\\Windows\\System32\\TSTlldx64.dll");
    WCHAR path[260];
    GetIniPath(path);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\TST.ini");
    EXPECT_EQ(folder(), "m2");
    // No push folder exists: the system folder's name stays.
    WritePrivateProfileStringW(u"ScanRelay", u"Push2", nullptr, u"C:\\Windows\\TST.ini");
    // The null value above deleted Push2, so this call must replace the m2 left in the global.
    GetIniPath(path);
    EXPECT_EQ(folder(), "System32");
    scanlink::setOwnModulePathForTest({});
}

TEST(DebugPrint, MessagesAreCutTo255Units)
{
    ps::debug::clear();
    std::string longText(300, 'x');
    DebugPrintA("%s", longText.c_str());
    EXPECT_EQ(ps::debug::contents(), std::string(255, 'x'));
    ps::debug::clear();
    // In this wide format %s takes a narrow string.
    DebugPrintW(u"%s=%d", "wide", 5);
    EXPECT_EQ(ps::debug::contents(), "wide=5");
}

}  // namespace
