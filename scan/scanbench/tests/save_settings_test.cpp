// The save-settings record and the output path.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "scanbench/save_settings.h"

namespace scanbench {
namespace {

// Checks the settings record in both directions: raw bytes are read into the structure, and named
// fields are written into raw bytes. Reading starts from a fixture file, whole or cut short, or
// from a buffer filled in memory. The path cases write the fields, read the record back and only
// then build the output path, so a mismatch between writer and reader shows there too.
std::vector<uint8_t> fixture(const char* name)
{
    std::ifstream in(std::string(SCANBENCH_TEST_DATA) + "/" + name, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size check in the first test
    // reports.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each number in the fixture has its own value, so two fields read from each other's place would
// fail. The negative height shows that the field is signed.
TEST(SaveSettings, FullFixtureReadsFieldByField)
{
    auto bytes = fixture("settings_full.dat");
    ASSERT_EQ(bytes.size(), kSaveSettingsSize);
    ImgSaveSettings s = readSaveSettings(bytes);
    EXPECT_EQ(std::u16string(s.szSaveFolder), u"C:\\Scans");
    EXPECT_EQ(std::u16string(s.szFileName), u"page-001");
    EXPECT_EQ(std::u16string(s.szExtension), u"pdf");
    EXPECT_EQ(s.bOpenFile, 1);
    EXPECT_EQ(s.bOpenFolder, 2);
    EXPECT_EQ(s.bSendMail, 3);
    EXPECT_EQ(std::u16string(s.szMailProgram), u"C:\\Mail\\mail.exe");
    EXPECT_EQ(s.bInterleavePages, 4);
    EXPECT_EQ(s.nReserved2096, 5);
    EXPECT_EQ(s.bMergeScan, 6);
    EXPECT_EQ(s.bInterleaveEnable, 7);
    EXPECT_EQ(s.bIDCardScan, 8);
    EXPECT_EQ(s.nIDCardLayout, 9);
    EXPECT_EQ(s.bSkipBlankPage, 10);
    EXPECT_EQ(s.bAutoCrop, 11);
    EXPECT_EQ(s.nClipWidth, 12);
    EXPECT_EQ(s.nClipHeight, -13);
}

TEST(SaveSettings, ShortFileLeavesTheRestZero)
{
    auto bytes = fixture("settings_full.dat");
    // The cut falls before bMergeScan at 2100 and bInterleaveEnable at 2104, which hold 6 and 7 in
    // the full file and must now read as 0.
    bytes.resize(2000);
    ImgSaveSettings s = readSaveSettings(bytes);
    EXPECT_EQ(std::u16string(s.szFileName), u"page-001");
    EXPECT_EQ(s.bOpenFile, 1);
    EXPECT_EQ(s.bMergeScan, 0);
    EXPECT_EQ(s.bInterleaveEnable, 0);
    EXPECT_EQ(s.bIDCardScan, 0);
    EXPECT_EQ(s.nClipHeight, 0);
}

TEST(SaveSettings, TextWithoutItsZeroIsCutAtItsField)
{
    std::vector<uint8_t> bytes(kSaveSettingsSize, 'A');   // every text 'AA' pairs, no zero anywhere
    ImgSaveSettings s = readSaveSettings(bytes);
    // The reader ends the text itself after 259 characters; without that the string would run on
    // into the next field.
    EXPECT_EQ(std::u16string(s.szSaveFolder).size(), 259u);
    EXPECT_LE(outputPath(s).size(), 259u);
}

TEST(SaveSettings, OutputPath)
{
    // A backslash is added only when the folder is not empty and lacks one. The dot is added even
    // when name and extension are both empty.
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
        const char16_t* path;
    } cases[] = {
        {u"C:\\Scans", u"doc", u"pdf", u"C:\\Scans\\doc.pdf"},
        {u"C:\\Scans\\", u"doc", u"jpg", u"C:\\Scans\\doc.jpg"},   // no second backslash
        {u"", u"doc", u"tif", u"doc.tif"},
        {u"C:\\Scans", u"", u"", u"C:\\Scans\\."},
    };
    for (const auto& c : cases) {
        // A new zeroed record for each case keeps longer texts of the case before from showing
        // through.
        std::vector<uint8_t> file(kSaveSettingsSize);
        ASSERT_TRUE(writeSaveSettingsField(file, *findSaveSettingsField("szSaveFolder"), c.folder));
        ASSERT_TRUE(writeSaveSettingsField(file, *findSaveSettingsField("szFileName"), c.name));
        ASSERT_TRUE(writeSaveSettingsField(file, *findSaveSettingsField("szExtension"), c.extension));
        EXPECT_EQ(outputPath(readSaveSettings(file)), c.path);
    }
}

TEST(SaveSettings, NumbersAreWrittenAtTheirFieldsWidth)
{
    std::vector<uint8_t> file(kSaveSettingsSize);
    ASSERT_TRUE(writeSaveSettingsField(file, *findSaveSettingsField("bInterleaveEnable"), u"1"));
    // Written second on purpose of the check: bMergeScan sits just before bInterleaveEnable, so a
    // write wider than its four bytes would wipe the 1 at 2104.
    ASSERT_TRUE(writeSaveSettingsField(file, *findSaveSettingsField("bMergeScan"), u"1"));
    EXPECT_EQ(file[2104], 1);
    EXPECT_EQ(file[2105], 0);
    EXPECT_EQ(file[2100], 1);
    // Text that is not a number is refused, and an unknown field name gives null, so the lookups
    // above may be dereferenced only for names that exist.
    EXPECT_FALSE(writeSaveSettingsField(file, *findSaveSettingsField("bMergeScan"), u"yes"));
    EXPECT_EQ(findSaveSettingsField("bNoSuchField"), nullptr);
}

}  // namespace
}  // namespace scanbench
