// Folder search: the platform's wildcard rules and the order and contents of the entries.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "fs/find.h"
#include "fs/test_root.h"

namespace {

// Checks the wildcard matcher alone on pairs of pattern and name, then runs whole searches over a
// small folder. The searches cover the order and spelling of the names, the data in an entry, and
// the error that tells an empty result from a missing folder. A search follows one path: the first
// call already delivers an entry, further calls deliver the rest until ERROR_NO_MORE_FILES, and
// the handle is then closed.
TEST(Wildcard, MatchesAsThePlatformDoes)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    };
    // A final ".*" also accepts a name without a dot, so "*.*" matches "noext" and "name.*"
    // matches "name", but "*.ini" needs its dot and rejects "ini". In the last two rows the
    // letters must come in pattern order: a, c, b does not satisfy "*a*b*c*".
    const Case cases[] = {
        {u"*", u"anything.txt", true},
        {u"*.*", u"noext", true},
        {u"*.*", u"a.b.c", true},
        {u"*.txt", u"README.TXT", true},
        {u"*.txt", u"notes.txt.bak", false},
        {u"a?c", u"ABC", true},
        {u"a?c", u"ac", false},
        {u"XYZ*.ini", u"xyzcfg.ini", true},
        {u"name.*", u"name", true},
        {u"*.ini", u"ini", false},
        {u"*a*b*c*", u"xxaxxbxxcxx", true},
        {u"*a*b*c*", u"xxaxxcxxbxx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ps::fs::matchesWildcard(c.pattern, c.name), c.matches)
            << ps::to_utf8(c.pattern) << " vs " << ps::to_utf8(c.name);
}

class FindFiles : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;

    void SetUp() override
    {
        auto dir = root.host() / "c/Drivers";
        std::filesystem::create_directories(dir / "Sub");
        // The mixed case gives the order test something to sort, and the five bytes in each file
        // are the size checked later.
        for (const char* name : {"b.INI", "a.ini", "C.ini", "readme"}) std::ofstream(dir / name) << "12345";
    }

    // Collects the names of one search. A search that cannot start gives an empty list, so callers
    // that care about the reason must call FindFirstFileW themselves.
    static std::vector<std::u16string> names(const char16_t* pattern)
    {
        std::vector<std::u16string> out;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) return out;
        // The first entry is already in data when the loop starts, hence the test at the end. Each
        // name is copied out because the next call reuses the structure.
        do out.emplace_back(data.cFileName);
        while (FindNextFileW(h, &data));
        // Read before FindClose, which could change the last error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return out;
    }
};

TEST_F(FindFiles, ListsDotsFirstThenNamesInCaseInsensitiveOrder)
{
    using V = std::vector<std::u16string>;
    // A plain byte order would put "C.ini" and "Sub" before "a.ini". The dot entries go through
    // the pattern too, so they are absent from the "*.INI" list.
    EXPECT_EQ(names(u"C:\\DRIVERS\\*"), (V{u".", u"..", u"a.ini", u"b.INI", u"C.ini", u"readme", u"Sub"}));
    EXPECT_EQ(names(u"C:\\drivers\\*.*"), (V{u".", u"..", u"a.ini", u"b.INI", u"C.ini", u"readme", u"Sub"}));
    EXPECT_EQ(names(u"c:/drivers/*.INI"), (V{u"a.ini", u"b.INI", u"C.ini"}));
    EXPECT_EQ(names(u"C:\\drivers\\README"), (V{u"readme"}));
}

TEST_F(FindFiles, ReportsSizesAndFolders)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"C:\\Drivers\\s*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Only "Sub" starts with an s in either case; 0x10 is the directory attribute, with no other
    // bit set.
    EXPECT_EQ(data.dwFileAttributes, 0x10u);
    FindClose(h);
    h = FindFirstFileW(u"C:\\Drivers\\a.ini", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // File times count from 1601, so the high half of a present-day time is not zero.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
}

TEST_F(FindFiles, NoMatchMissingFolderAndDriveRoot)
{
    WIN32_FIND_DATAW data;
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(u"C:\\Drivers\\*.dll", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(u"C:\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    auto inRoot = names(u"C:\\*");
    // A drive root has no parent, so its list carries no "." entry.
    EXPECT_EQ(std::count(inRoot.begin(), inRoot.end(), u"."), 0);
    SetLastError(0);
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
