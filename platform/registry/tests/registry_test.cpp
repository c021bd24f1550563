// The registry: exact bytes for every type, sorted enumeration, the size-query rules, depth-first
// deletes, and the hive file a person can read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "registry/hive.h"
#include "registry/registry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the registry calls against hives kept under a test root, checking both the returned
// statuses and data and the hive text left on disk. The Registry fixture opens one key below
// HKEY_CURRENT_USER for its tests, and hiveText reads a hive file back for comparison. everyType
// supplies the values of the round trip, with string data turned into bytes by wideBytes, and
// deleteTree removes a key recursively through the same public calls. The last test uses no
// fixture and hands text straight to the hive parser.
Bytes wideBytes(std::u16string_view s)
{
    Bytes out;
    for (char16_t c : s) {
        // Low byte first, the order of UTF-16LE: the unit 0xD800 becomes 00 D8.
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

class Registry : public ::testing::Test {
protected:
    // As a member, the root exists before SetUp creates the key and goes away only after TearDown
    // has closed it.
    ps::fs::ScopedTestRoot root;
    HKEY key = nullptr;

    // A failed assertion here makes the test body be skipped, so tests can use key without
    // checking it.
    void SetUp() override { ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS); }
    void TearDown() override { RegCloseKey(key); }

    std::string hiveText(const char* name) const
    {
        // Binary mode keeps the line ends as stored. A file that can't be opened reads as an empty
        // string, which then fails the text searches.
        std::ifstream in(ps::fs::systemDir("registry") / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Removes a key and everything below it, children first, as the uninstaller does.
LSTATUS deleteTree(HKEY parent, const char16_t* name)
{
    HKEY key;
    // ERROR_SUCCESS is 0, so any other status is returned as the failure.
    if (LSTATUS e = RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key)) return e;
    WCHAR child[256];
    // The index stays 0 because each successful recursive call removes the first child and the
    // next one moves into its place; a rising index would skip keys. A child that can't be deleted
    // ends the function, so the loop can't spin on it.
    while (RegEnumKeyW(key, 0, child, 256) == ERROR_SUCCESS)
        if (LSTATUS e = deleteTree(key, child)) return e;
    RegCloseKey(key);
    // By now no subkeys are left, which RegDeleteKeyW requires: it refuses a key that still has
    // some.
    return RegDeleteKeyW(parent, name);
}

struct TypedValue {
    const char16_t* name;
    DWORD type;
    Bytes data;
};

// Strings with nulls inside or at the end are built with an explicit length, as the pointer form
// would stop at the first null: the six units of "Multi" give 12 bytes. Several entries hold data
// that doesn't fit their type, such as three bytes of REG_SZ or two of REG_DWORD, and must still
// come back unchanged.
std::vector<TypedValue> everyType()
{
    return {
        {u"", REG_SZ, wideBytes(std::u16string(u"default", 8))},
        {u"Text", REG_SZ, wideBytes(std::u16string(u"C:\\Program Files\\\"quoted\" 100%\r\n", 33))},
        {u"Unterminated", REG_SZ, wideBytes(u"abc")},
        {u"OddLength", REG_SZ, {0x41, 0x00, 0x42}},
        {u"Lone surrogate", REG_SZ, wideBytes(std::u16string(u"x\xD800y\0", 4))},
        {u"Expand", REG_EXPAND_SZ, wideBytes(std::u16string(u"%SystemRoot%\\System32\0", 22))},
        {u"Binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x00}},
        {u"Empty binary", REG_BINARY, {}},
        {u"Dword", REG_DWORD, {0x8C, 0x23, 0x00, 0x00}},
        {u"Short dword", REG_DWORD, {0x01, 0x02}},
        {u"Multi", REG_MULTI_SZ, wideBytes(std::u16string(u"a\0bc\0\0", 6))},
        {u"Empty multi", REG_MULTI_SZ, wideBytes(std::u16string(u"\0\0", 2))},
        {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
        {u"Vendor type", 0x12345, {0xAA}},
    };
}

TEST_F(Registry, EveryTypeKeepsItsExactBytes)
{
    // All values are written before the first is read, so one that overwrote or disturbed another
    // would show up below.
    for (const auto& v : everyType())
        ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS);
    for (const auto& v : everyType()) {
        SCOPED_TRACE(ps::to_utf8(v.name));
        // size is the capacity on the way in and the byte count on the way out, so it must be set
        // again for each value. 128 is enough for the longest entry, "Text", with 33 units or 66
        // bytes.
        DWORD type = 0, size = 128;
        BYTE data[128];
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, v.type);
        EXPECT_EQ(Bytes(data, data + size), v.data);
    }
    // The hive stays readable where the bytes allow it.
    std::string text = hiveText("HKEY_CURRENT_USER.hive");
    EXPECT_NE(text.find("[Software\\Vendor]\n"), std::string::npos);
    // The bytes 8C 23 00 00 are little-endian, so the number reads 0000238c.
    EXPECT_NE(text.find("\"Dword\"=dword:0000238c\n"), std::string::npos);
    // A literal percent sign is written as %0025, its UTF-16 unit in four hex digits, and the
    // stored terminator isn't shown.
    EXPECT_NE(text.find("\"Expand\"=expand_sz:\"%0025SystemRoot%0025\\System32\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Multi\"=multi_sz:\"a\",\"bc\"\n"), std::string::npos);
    // The value with the empty name, the key's default, is written as @.
    EXPECT_NE(text.find("@=sz:\"default\"\n"), std::string::npos);
}

TEST_F(Registry, SizeQueryAndShortBufferGiveTheNeededSize)
{
    const BYTE text[] = {'H', 0, 'i', 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, u"Greeting", 0, REG_SZ, text, 6), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no data buffer the call succeeds and reports the size, even though size came in as 0.
    // The name differs in case from the one stored.
    EXPECT_EQ(RegQueryValueExW(key, u"GREETING", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);
    BYTE small[4];
    size = sizeof small;
    // Four bytes can't take the six stored, and size still comes back as the full need so that the
    // caller can retry.
    EXPECT_EQ(RegQueryValueExW(key, u"Greeting", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    WCHAR name[4];
    DWORD nameSize = 4;
    // This size counts characters: "Greeting" needs nine with its terminator, and the buffer has
    // four.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(Registry, SubkeysEnumerateInCaseInsensitiveOrderThenNoMoreItems)
{
    // Created out of order, so sorted output can't come from insertion order. The slash, colons
    // and brackets must stay part of a single name.
    for (const char16_t* name : {u"beta", u"Alpha", u"Wow6432Node", u"Standard TCP/IP Port", u"urn:uuid:4c4c4544-0042",
                                 u"gamma[1]"}) {
        HKEY sub;
        DWORD how = 0;
        ASSERT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &sub, &how), ERROR_SUCCESS);
        EXPECT_EQ(how, REG_CREATED_NEW_KEY);
        RegCloseKey(sub);
    }
    std::vector<std::u16string> names;
    WCHAR name[256];
    DWORD index = 0;
    // Declared outside the loop so that the status that ended it can be checked.
    LSTATUS e;
    while ((e = RegEnumKeyW(key, index++, name, 256)) == ERROR_SUCCESS) names.emplace_back(name);
    EXPECT_EQ(e, ERROR_NO_MORE_ITEMS);
    // Comparing plain code units would put the capitals first, with "Standard TCP/IP Port" ahead
    // of "beta".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma[1]", u"Standard TCP/IP Port",
                                                  u"urn:uuid:4c4c4544-0042", u"Wow6432Node"}));
    DWORD subKeys = 0, longest = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 6u);
    // The length of "urn:uuid:4c4c4544-0042" in characters, without a terminator.
    EXPECT_EQ(longest, 22u);

    HKEY again;
    DWORD how = 0;
    ASSERT_EQ(RegCreateKeyExW(key, u"ALPHA", 0, nullptr, 0, KEY_READ, nullptr, &again, &how), ERROR_SUCCESS);
    EXPECT_EQ(how, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);
}

TEST_F(Registry, KeyWithSubkeysIsDeletedOnlyDepthFirst)
{
    HKEY leaf;
    // One call creates all three levels; leaf is the handle of the deepest and stays open while
    // the tree is deleted.
    ASSERT_EQ(RegCreateKeyW(key, u"Printers\\Queue A\\PrinterDriverData", &leaf), ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(leaf, u"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key, u"Printers"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteTree(key, u"PRINTERS"), ERROR_SUCCESS);
    HKEY gone;
    EXPECT_EQ(RegOpenKeyExW(key, u"Printers", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    // A handle to a deleted key reports it.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(leaf, u"Flag", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(leaf);
    EXPECT_EQ(RegDeleteKeyW(key, u"Printers"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ClassesRootIsTheMachineClassesKey)
{
    HKEY ext;
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".prn", &ext), ERROR_SUCCESS);
    RegCloseKey(ext);
    // Reaches the key through the machine path in other letter case, which shows that both roots
    // lead to the same place.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\CLASSES\\.PRN", 0, KEY_READ, &ext), ERROR_SUCCESS);
    RegCloseKey(ext);
    // The user's own classes must not have received the key. Nothing is opened here, so there is
    // nothing to close.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.prn", 0, KEY_READ, &ext), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValueNamesKeepTheirCaseAndDeleteCaseInsensitively)
{
    const BYTE b = 1;
    ASSERT_EQ(RegSetValueExW(key, u"PortName", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
    // Sets the same value again under another spelling; the first spelling is the one that must
    // survive.
    ASSERT_EQ(RegSetValueExW(key, u"PORTNAME", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
    WCHAR name[32];
    DWORD nameSize = 32;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // nameSize comes back as the length without the terminator, so it can build the string
    // directly.
    EXPECT_EQ(std::u16string(name, nameSize), u"PortName");
    EXPECT_EQ(RegDeleteValueW(key, u"portname"), ERROR_SUCCESS);
    // A second deletion finds nothing, which proves that the two spellings never made two values.
    EXPECT_EQ(RegDeleteValueW(key, u"portname"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, BadPathsAndHandlesAreRefused)
{
    HKEY out;
    EXPECT_EQ(RegOpenKeyExW(key, u"\\Leading", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
    // A single key name may have at most 255 characters, so 256 is just over the limit.
    EXPECT_EQ(RegCreateKeyW(key, std::u16string(256, u'k').c_str(), &out), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4321), u"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4321)), ERROR_INVALID_HANDLE);
    // An empty name refers to the root key itself, which can't be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, DamagedHiveIsReadAsFarAsItGoesAndNeverOverwritten)
{
    const BYTE b = 7;
    ASSERT_EQ(RegSetValueExW(key, u"Kept", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
    // The broken line goes after the good ones, so "Kept" has been parsed by the time the parser
    // meets it.
    std::string damaged = hiveText("HKEY_CURRENT_USER.hive") + "\"Broken\"=dword:xyz\n";
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before the next registry call.
    std::ofstream(ps::fs::systemDir("registry") / "HKEY_CURRENT_USER.hive", std::ios::binary) << damaged;
    DWORD size = 1;
    BYTE got = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Kept", nullptr, nullptr, &got, &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 7);
    // Saving from a partly read hive would lose the lines that weren't understood, so the write is
    // refused and the file must stay identical.
    EXPECT_EQ(RegSetValueExW(key, u"New", 0, REG_BINARY, &b, 1), ERROR_INVALID_DATA);
    EXPECT_EQ(hiveText("HKEY_CURRENT_USER.hive"), damaged);
}

TEST(HiveFile, ParsesWhatItWritesAndRejectsMalformedLines)
{
    // Each text breaks one rule: "dword:123" has too few digits, "hex:0,1" lacks two digits per
    // byte, and the doubled backslash leaves an empty key name.
    const char* bad[] = {
        "Not a hive\n",
        "PrintSuite Registry Hive 1\n[Unclosed\n",
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=sz:\"unterminated\n",
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=dword:123\n",
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=hex(zz):01\n",
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=hex:0,1\n",
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=sz:\"%00G1\"\n",
        "PrintSuite Registry Hive 1\n[A\\\\B]\n",
        "PrintSuite Registry Hive 1\n[A%005CB]\n",  // a separator inside a name, escaped
        "PrintSuite Registry Hive 1\n[A]\n\"x\"=multi_sz:\"\"\n",
    };
    for (const char* text : bad) EXPECT_FALSE(ps::registry::parseHive(text).intact) << text;
    // Also accepts CRLF line ends and a comment line. The type in brackets is hexadecimal, so b is
    // 11, and two bytes are accepted for it.
    auto hive = ps::registry::parseHive("PrintSuite Registry Hive 1\r\n[A]\r\n\"x\"=hex(b):01,02\r\n; note\r\n");
    EXPECT_TRUE(hive.intact);
    EXPECT_EQ(ps::registry::findKey(hive.root, u"a")->values.at(u"X").type, 11u);
}

}  // namespace
