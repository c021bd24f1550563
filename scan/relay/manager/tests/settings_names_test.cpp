// The settings file's bytes and defaults, and the names of saved pages.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/debug.h"
#include "clock/time.h"
#include "file_names.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "relay_settings.h"
#include "transfer_callback.h"

namespace scanrelay {
namespace {

// Pins down the byte layout and defaults of the settings record, and the names given to saved
// pages. The settings tests turn a record into bytes and back, then read one with and without a
// file on disk. The page tests share a fixture whose clock stands still until a test advances it,
// so the time stamp in each name is known. The naming state passes from call to call within a
// test, and assigning a fresh one starts the numbering anew.
TEST(RelaySettingsFile, BytesAreLittleEndianAndTheFolderStaysInItsField)
{
    ScanRelaySettings s{};
    s.autoOpenImage = 1;
    s.openFolder = 0x01020304;
    std::u16string folder = u"C:\\Scans\\é";
    folder.copy(s.saveFolder, folder.size());
    std::vector<BYTE> bytes = SerializeScanRelaySettings(s);
    // Two 4-byte integers and 260 two-byte units: 4 + 4 + 520 = 528.
    ASSERT_EQ(bytes.size(), 528u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 12),
              (std::vector<BYTE>{1, 0, 0, 0, 4, 3, 2, 1, 'C', 0, ':', 0}));
    // é is unit 9 of the path, so its low byte sits at 8 + 18 = 26; unit 10 is the zero that ends
    // the text.
    EXPECT_EQ(bytes[8 + 2 * 9], 0xE9);
    EXPECT_EQ(bytes[8 + 2 * 10], 0);
    ScanRelaySettings back = ParseScanRelaySettings(bytes);
    EXPECT_EQ(back.autoOpenImage, 1);
    EXPECT_EQ(back.openFolder, 0x01020304);
    EXPECT_EQ(std::u16string(back.saveFolder), folder);

    // A short file reads as far as it goes; a folder without terminator is cut at 259 units.
    std::vector<BYTE> full(528, 'A');
    // 528 bytes of 'A' leave no zero in the 260 units, so the parser has to give up the last one
    // for the terminator.
    EXPECT_EQ(std::u16string(ParseScanRelaySettings(full).saveFolder).size(), 259u);
    // Five bytes hold the first integer and just the low byte of the second; the lacking bytes
    // count as zero, which gives 1 and an empty folder.
    ScanRelaySettings shortFile = ParseScanRelaySettings(std::vector<BYTE>{1, 0, 0, 0, 1});
    EXPECT_EQ(shortFile.autoOpenImage, 1);
    EXPECT_EQ(shortFile.openFolder, 1);
    EXPECT_EQ(shortFile.saveFolder[0], 0);
}

TEST(RelaySettingsFile, MissingFileGivesDefaultsWithThePicturesFolder)
{
    ps::fs::ScopedTestRoot root;
    const char16_t* path = u"C:\\Users\\Public\\scanrelay_settings.dat";
    ScanRelaySettings s = UpdateScanRelaySettings(path);
    EXPECT_EQ(s.autoOpenImage, 0);
    EXPECT_EQ(s.openFolder, 1);
    std::u16string folder = s.saveFolder;
    EXPECT_EQ(folder.substr(0, 9), u"C:\\Users\\");
    EXPECT_EQ(folder.substr(folder.size() - 9), u"\\Pictures");
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);  // created
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);           // not written

    // Both numbers are the opposite of the defaults 0 and 1, so a read that fell back to the
    // defaults would show.
    ScanRelaySettings chosen{1, 0, {}};
    std::u16string(u"D:\\Mine").copy(chosen.saveFolder, 7);
    std::vector<BYTE> bytes = SerializeScanRelaySettings(chosen);
    auto host = ps::fs::toHostPath(path);
    ASSERT_TRUE(host);
    std::ofstream(*host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 528);
    ScanRelaySettings read = UpdateScanRelaySettings(path);
    EXPECT_EQ(read.autoOpenImage, 1);
    EXPECT_EQ(read.openFolder, 0);
    EXPECT_EQ(std::u16string(read.saveFolder), u"D:\\Mine");
}

class PageNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 3 March 2026, 14:05:09 local time.
        SYSTEMTIME local{2026, 3, 2, 3, 14, 5, 9, 0};
        FILETIME ft{};
        SystemTimeToFileTime(&local, &ft);
        // The names show local time while the clock is set in UTC; converting here keeps the
        // expected 260303140509 right whatever the machine's time zone.
        ps::clock::useVirtual(ps::clock::localToUtc(ps::clock::toFileTime(ft)), ps::clock::Mode::Manual);
        CreateDirectoryW(u"C:\\Scans", nullptr);
    }
    void TearDown() override { ps::clock::useReal(); }

    std::u16string next(PageFileType type, RelayFlags flags = {}, int source = 0, int front = 0, bool first = false)
    {
        std::u16string name;
        EXPECT_EQ(GetFilePathForScanRelay(name, {u"C:\\Scans", type, source, front, first}, flags, state), 1);
        return name;
    }

    ps::fs::ScopedTestRoot root_;
    FileNameState state;
};

TEST_F(PageNames, CounterPerTypeWithinOneSecond)
{
    EXPECT_EQ(next(PageFileType::Jpeg), u"C:\\Scans\\img-260303140509-000.jpg");
    // A new second changes the stamp but not the count: the next name goes on with 001 instead of
    // starting again at 000.
    ps::clock::advance(1000);
    EXPECT_EQ(next(PageFileType::Jpeg), u"C:\\Scans\\img-260303140510-001.jpg");
    // Image types count every try; documents only when the name is taken.
    FileNameState fresh;
    state = fresh;
    EXPECT_EQ(next(PageFileType::Png), u"C:\\Scans\\img-260303140510-000.png");
    EXPECT_EQ(next(PageFileType::Png), u"C:\\Scans\\img-260303140510-001.png");
    state = fresh;
    EXPECT_EQ(next(PageFileType::Pdf), u"C:\\Scans\\img-260303140510-000.pdf");
    // The counter is still 0 after a document, yet the next name is 001: the first call left
    // 000.pdf on disk, and the search moves past it.
    EXPECT_EQ(state.counter, 0);
    EXPECT_EQ(next(PageFileType::Pdf), u"C:\\Scans\\img-260303140510-001.pdf");  // 000 is taken
    EXPECT_EQ(GetFileAttributesW(u"C:\\Scans\\img-260303140510-001.pdf") != INVALID_FILE_ATTRIBUTES, true);
    // The write test leaves nothing behind.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Scans\\260303140510temp.dat"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PageNames, DuplexFrontsThenBacksLastSheetFirst)
{
    RelayFlags qt{.qt4410 = true};
    std::vector<std::u16string> names;
    names.push_back(next(PageFileType::Jpeg, qt, 2, 0, true));
    ps::clock::advance(3000);  // later pages keep the first page's base name
    names.push_back(next(PageFileType::Jpeg, qt, 2, 0));
    names.push_back(next(PageFileType::Jpeg, qt, 2, 0));
    // A front count of 3 makes the backs run down through the even numbers 6, 4, 2, so that
    // sorting by name puts each back right after its front.
    for (int i = 0; i < 3; ++i) names.push_back(next(PageFileType::Jpeg, qt, 2, 3));
    std::vector<std::u16string> expected;
    for (int n : {1, 3, 5, 6, 4, 2})
        expected.push_back(u"C:\\Scans\\img-260303140509-00" + std::u16string(1, char16_t(u'0' + n)) + u".jpg");
    EXPECT_EQ(names, expected);
    // A duplex name another job holds falls back to an ordinary name.
    state = {};
    std::u16string first = next(PageFileType::Jpeg, qt, 2, 0, true);
    EXPECT_EQ(first, u"C:\\Scans\\img-260303140512-001.jpg");
    state = {};
    // The same second and a cleared state ask for 001 again; it is taken now, so the ordinary
    // count starts at 000.
    EXPECT_EQ(next(PageFileType::Jpeg, qt, 2, 0, true), u"C:\\Scans\\img-260303140512-000.jpg");
}

TEST_F(PageNames, UnwritableFolderOrNoNumberLeft)
{
    std::u16string name;
    ps::debug::clear();
    EXPECT_EQ(GetFilePathForScanRelay(name, {u"C:\\Missing\\", PageFileType::Jpeg}, {}, state), kStatusNoOutputFile);
    EXPECT_NE(ps::debug::contents().find("Could not open file (error 3)\n"), std::string::npos)
        << ps::debug::contents();
    EXPECT_TRUE(name.empty());
    // 998 is the last number handed out; a counter of 999 already means failure.
    state.counter = 999;
    EXPECT_EQ(GetFilePathForScanRelay(name, {u"C:\\Scans", PageFileType::Jpeg}, {}, state), kStatusNoOutputFile);
    state.counter = 998;
    EXPECT_EQ(GetFilePathForScanRelay(name, {u"C:\\Scans", PageFileType::Jpeg}, {}, state), 1);
    EXPECT_EQ(name, u"C:\\Scans\\img-260303140509-998.jpg");
    EXPECT_EQ(GetFilePathForScanRelay(name, {u"C:\\Scans", static_cast<PageFileType>(11)}, {}, state),
              kStatusNoOutputFile);
}

}  // namespace
}  // namespace scanrelay
