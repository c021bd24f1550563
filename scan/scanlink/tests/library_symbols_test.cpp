// The built library lets out exactly the 38 exports and DllMain: no C++ name, not even the typeinfo of
// standard templates (checked with binutils' nm, as a loader would see the dynamic symbols).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "scanlink/scanlink.h"

namespace {

TEST(LibrarySymbols, OnlyTheExportsAndDllMainLeaveTheLibrary)
{
    std::string command = std::string("nm -D --defined-only ") + SCANLINK_LIBRARY;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream words(line);
        std::string address, kind, name;
        if (words >> address >> kind >> name) names.insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    std::set<std::string> expected(std::begin(kScanLinkExportNames), std::end(kScanLinkExportNames));
    expected.insert("DllMain");
    EXPECT_EQ(names, expected);
}

}  // namespace
