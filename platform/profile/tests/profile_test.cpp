// Private profile files: lookups, lists, defaults and truncation, edits that keep the file, encodings,
// read-only files and the Windows-path rules.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "profile/profile.h"

namespace stdfs = std::filesystem;

namespace {

// Exercises the profile calls in one process against real files under a temporary root, and checks
// results, last-error codes and the exact bytes left on disk. The fixture writes the sample below
// afresh for each test, so tests may edit or delete it freely. Reads go through the public calls
// with Windows paths, while setup and byte checks reach the same files through host paths. The
// sample repeats a key and a section in another case, so lookups must show which one wins, and it
// ends its lines in CR LF so that rewrites can be compared byte for byte.
const char kSample[] =
    "; written by the installer\r\n"
    "[Printer]\r\n"
    "  Model = XYZ 7300  \r\n"
    "model=second key of the same name\r\n"
    "Quoted = \"  spaced value  \"\r\n"
    "Single='x'\r\n"
    "Count=12abc\r\n"
    "Neg=-3\r\n"
    "Bad=x\r\n"
    "Empty=\r\n"
    "\r\n"
    "[printer]\r\n"
    "Model=second section of the same name\r\n"
    "[VEXO]\r\n"
    "XYZ7300&_1\r\n"
    "; a comment inside\r\n"
    "XYZ7400&_2\r\n"
    "key = value\r\n";

class Profile : public ::testing::Test {
protected:
    // Host paths are built from this root, with drive C: as its folder "c".
    ps::fs::ScopedTestRoot root;
    // Names the same file as host("Settings/sample.ini"); the two spellings must be changed
    // together.
    const char16_t* file = u"C:\\Settings\\sample.ini";

    // The folder has to come first: an ofstream creates no directories, and profile writes refuse
    // a missing parent folder.
    void SetUp() override
    {
        stdfs::create_directories(host("Settings"));
        put("Settings/sample.ini", kSample);
    }
    stdfs::path host(const char* rel) const { return root.host() / "c" / rel; }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next profile call. Binary mode keeps CR LF and byte order marks as given. A failed open
    // is not reported here and would show up only in later checks.
    void put(const char* rel, const std::string& bytes) const { std::ofstream(host(rel), std::ios::binary) << bytes; }
    std::string contents(const char* rel) const
    {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Returns just the units the call counted, so a list keeps its inner NULs but the closing
    // terminator is not part of the result. The buffer starts as '#', so a count larger than what
    // was written shows up as stray marks.
    std::u16string get(const char16_t* section, const char16_t* key, const char16_t* def = u"?", DWORD size = 256) const
    {
        std::u16string buffer(size, u'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, file);
        return buffer.substr(0, n);
    }
};

TEST_F(Profile, LooksUpValuesAsThePlatformDoes)
{
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        DWORD size;
        const char16_t* expected;
    };
    // The size column drives the cuts: size 4 leaves room for 3 units, so "XYZ 7300" gives "XYZ",
    // and size 5 cuts "longer default" to "long", which shows that defaults are cut like values.
    const Case cases[] = {
        {u"PRINTER", u"model", u"?", 256, u"XYZ 7300"},                // case-insensitive, trimmed, first wins
        {u" Printer ", u" MODEL ", u"?", 256, u"XYZ 7300"},            // blanks around names
        {u"Printer", u"Quoted", u"?", 256, u"  spaced value  "},       // one pair of quotes stripped
        {u"Printer", u"Single", u"?", 256, u"x"},
        {u"Printer", u"Empty", u"?", 256, u""},
        {u"Printer", u"Missing", u"fallback  ", 256, u"fallback"},     // default without trailing blanks
        {u"Nowhere", u"Model", u"fallback", 256, u"fallback"},
        {u"Printer", u"Missing", nullptr, 256, u""},                   // a null default is ""
        {u"Printer", u"Model", u"?", 4, u"XYZ"},                       // cut to size - 1
        {u"Printer", u"Missing", u"longer default", 5, u"long"},
        {u"VEXO", u"key", u"?", 256, u"value"},
        {u"VEXO", u"XYZ7300&_1", u"?", 256, u""},                      // a line without "=" is a key with no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ps::to_utf8(c.section) + "/" + ps::to_utf8(c.key) + " size " + std::to_string(c.size));
        EXPECT_EQ(get(c.section, c.key, c.def, c.size), c.expected);
    }
}

TEST_F(Profile, MissingFileGivesTheDefaultAndFileNotFound)
{
    WCHAR buffer[32];
    // Cleared first so that an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"dflt", buffer, 32, u"C:\\Settings\\none.ini"), 4u);
    EXPECT_EQ(ps::wview(buffer), u"dflt");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 42, u"C:\\Settings\\none.ini"), 42u);
}

TEST_F(Profile, ListsKeysAndSectionsWithTheDoubleNulRule)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, which a plain literal would end at. The second
    // [printer] header adds no entry of its own.
    EXPECT_EQ(get(nullptr, nullptr), u"Printer\0VEXO\0"s);
    EXPECT_EQ(get(u"printer", nullptr), u"Model\0Quoted\0Single\0Count\0Neg\0Bad\0Empty\0"s);
    WCHAR small[8];
    // Size 8 leaves 6 units for text, which is "Model" and its NUL; two more NULs then fill the
    // buffer.
    EXPECT_EQ(GetPrivateProfileStringW(u"Printer", nullptr, u"", small, 8, file), 6u);  // size - 2
    EXPECT_EQ(std::u16string(small, 8), u"Model\0Q\0"s.substr(0, 6) + u"\0\0"s);
    EXPECT_EQ(get(u"Nowhere", nullptr), u"");

    WCHAR section[64];
    DWORD n = GetPrivateProfileSectionW(u"vexo", section, 64, file);
    // Lines come back as written, blanks around "=" included, while the comment between them is
    // dropped.
    EXPECT_EQ(std::u16string(section, n), u"XYZ7300&_1\0XYZ7400&_2\0key = value\0"s);
    EXPECT_EQ(section[n], 0);
    // Size 12 leaves 10 units, exactly "XYZ7300&_1" without its own NUL; the two closing NULs take
    // the rest.
    EXPECT_EQ(GetPrivateProfileSectionW(u"vexo", section, 12, file), 10u);
    EXPECT_EQ(std::u16string(section, 12), u"XYZ7300&_1\0\0"s);
}

TEST_F(Profile, ReadsIntegersFromTheLeadingDigits)
{
    // A key that is present but has no leading digits gives 0; the default 7 is returned only for
    // the missing key. "-3" wraps to 4294967293 as an unsigned result.
    const std::pair<const char16_t*, UINT> cases[] = {
        {u"Count", 12u}, {u"Neg", static_cast<UINT>(-3)}, {u"Bad", 0u}, {u"Empty", 0u}, {u"Missing", 7u},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(GetPrivateProfileIntW(u"Printer", key, 7, file), expected) << ps::to_utf8(key);
}

TEST_F(Profile, WritesReplaceInPlaceAndKeepEverythingElse)
{
    // The replaced line keeps the file's spelling "Model", not the caller's "model", and loses its
    // indentation and the blanks around "=".
    ASSERT_TRUE(WritePrivateProfileStringW(u"PRINTER", u"model", u"XYZ 9000", file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Added", u"1", file));
    // A null value removes the key; a null key as well, as in the next call, removes the whole
    // section with its comment.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Neg", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"VEXO", nullptr, nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"New Section", u"k", u"v", file));
    EXPECT_EQ(contents("Settings/sample.ini"),
              "; written by the installer\r\n"
              "[Printer]\r\n"
              "Model=XYZ 9000\r\n"
              "model=second key of the same name\r\n"
              "Quoted = \"  spaced value  \"\r\n"
              "Single='x'\r\n"
              "Count=12abc\r\n"
              "Bad=x\r\n"
              "Empty=\r\n"
              "Added=1\r\n"
              "\r\n"
              "[printer]\r\n"
              "Model=second section of the same name\r\n"
              "\r\n"
              "[New Section]\r\n"
              "k=v\r\n");
}

TEST_F(Profile, LineBreaksInWrittenTextBecomeBlanks)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"Job", u"JobOwner", u"alice\r\n[Printer]\r\nModel=evil", file));
    // CR and LF each become one blank, hence two blanks for each CR LF pair.
    EXPECT_EQ(get(u"Job", u"JobOwner"), u"alice  [Printer]  Model=evil");
    EXPECT_EQ(get(u"Printer", u"Model"), u"XYZ 7300");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Job\n", u"Two\rLines", u"x", file));
    EXPECT_EQ(get(u"Job", u"Two Lines"), u"x");
    // Such keys would not read back as keys of that name: "a=b" would split at its "=", and the
    // others would look like a section header or a comment. They are refused before the file is
    // opened.
    for (const char16_t* key : {u"a=b", u"[Printer]", u";note"}) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(u"Job", key, u"x", file));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(Profile, FilesKeepTheirEncodingAndLineEnds)
{
    // The length is passed because the bytes hold NULs: 2 for the byte order mark and 16 for eight
    // UTF-16 units, low byte first.
    const std::string utf16 = std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\n\0", 18);
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"u8bom.ini", "\xEF\xBB\xBF[S]\nk=\xC3\xA9\n", "\xEF\xBB\xBF[S]\nk=\xC3\xA9\nn=\xE2\x82\xAC\n"},
        {"u16.ini", utf16, utf16 + std::string("n\0=\0\xAC\x20\n\0", 8)},
        {"lf.ini", "[S]\nk=\xC3\xA9", "[S]\nk=\xC3\xA9\nn=\xE2\x82\xAC\n"},
        {"new.ini", "", "[S]\r\nn=\xE2\x82\xAC\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rel = std::string("Settings/") + c.name;
        // An entry with no bytes before stands for a file that does not exist yet, so it is
        // neither created nor read here; the write must create it, with CR LF line ends.
        if (!c.before.empty()) put(rel.c_str(), c.before);
        std::u16string name = u"C:\\Settings\\" + ps::to_utf16(c.name);
        WCHAR buffer[8];
        if (!c.before.empty()) {
            EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 8, name.c_str()), 1u);
            EXPECT_EQ(buffer[0], u'\u00E9');
        }
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u20AC", name.c_str()));
        EXPECT_EQ(contents(rel.c_str()), c.after);
    }
}

TEST_F(Profile, ReadOnlyFileRefusesWritesUntilMadeNormalAndDeleted)
{
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"Printer", u"Model", u"changed", file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(contents("Settings/sample.ini"), kSample);
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileW(file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Status", u"3", file));
    // Only the new key is there: a write starts from what is on disk, not from the cached copy of
    // the deleted file.
    EXPECT_EQ(contents("Settings/sample.ini"), "[Printer]\r\nStatus=3\r\n");
}

TEST_F(Profile, WritesCreateNoFolderAndDeletesCreateNoFile)
{
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\Missing\\x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(stdfs::exists(host("Missing")));
    // Removing a key from an absent file changes nothing, so the call succeeds without reaching
    // the step that writes the file.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"C:\\Settings\\absent.ini"));
    EXPECT_FALSE(stdfs::exists(host("Settings/absent.ini")));
}

TEST_F(Profile, UpperCasedDriverPathReadsTheMixedCaseFile)
{
    // The write needs its parent folder, and the test does not create it, so it relies on the root
    // already having one.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Debug", u"DbgMode", u"2", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\XyzCfg.ini"));
    // The path differs in case from the one written, so both the folders and the file name must be
    // matched without regard to case.
    EXPECT_EQ(GetPrivateProfileIntW(u"DEBUG", u"DBGMODE", 0, u"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3\\XYZCFG.INI"), 2u);
    EXPECT_TRUE(stdfs::exists(host("Windows/System32/spool/drivers/x64/3/XyzCfg.ini")));
}

TEST_F(Profile, BareFileNameLivesInTheWindowsFolder)
{
    ASSERT_TRUE(WritePrivateProfileStringA("Ports", "LPT1:", "", "Device.ini"));
    EXPECT_TRUE(stdfs::exists(host("Windows/Device.ini")));
}

TEST_F(Profile, NarrowFormsConvertAndNeverSplitACharacter)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "Name", "caf\xC3\xA9", "C:\\Settings\\a.ini"));
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "", buffer, 16, "C:\\Settings\\a.ini"), 5u);
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
    // Size 5 leaves 4 bytes, which would end between the two bytes of the last character, so the
    // cut moves back to 3.
    EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "", buffer, 5, "C:\\Settings\\a.ini"), 3u);
    EXPECT_STREQ(buffer, "caf");
    EXPECT_EQ(GetPrivateProfileIntA("Printer", "Count", 0, "C:\\Settings\\sample.ini"), 12u);
    // Counts are in UTF-8 bytes: "Name=" is 5, the value 5 and the item's NUL 1.
    EXPECT_EQ(GetPrivateProfileSectionA("S", buffer, 16, "C:\\Settings\\a.ini"), 11u);
}

}  // namespace
