// Several processes on one profile file: no write is lost, no reader sees a torn file, and a write
// by another process shows on the very next read.
#include <gtest/gtest.h>


#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "profile/profile.h"

namespace {

constexpr int kWriters = 4;
constexpr int kKeysPerWriter = 200;
constexpr const char16_t* kFile = u"C:\\Users\\Public\\StatusWatch.dat";

// Runs `body` in a child process; its result is the child's exit code.
std::u16string section(int writer) { return u"Printer " + ps::to_utf16(std::to_string(writer)); }
std::u16string key(int i) { return u"Key" + ps::to_utf16(std::to_string(i)); }

// Each writer adds its keys in order, so any committed state holds, per writer, keys 0..n-1 with
// their exact values, in order: a gap, a stray line or a wrong value is a torn or lost write. One
// section is read in one call, so it comes from one state of the file. Returns the counts, or
// nothing on a broken section.
std::optional<std::vector<int>> keyCounts()
{
    std::vector<int> counts;
    std::vector<WCHAR> buffer(64 * 1024);
    for (int w = 0; w < kWriters; ++w) {
        DWORD n = GetPrivateProfileSectionW(section(w).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), kFile);
        std::u16string_view lines(buffer.data(), n);
        int count = 0;
        while (!lines.empty()) {
            size_t end = lines.find(u'\0');
            std::u16string expected = key(count) + u"=value " + ps::to_utf16(std::to_string(w * 1000 + count));
            if (lines.substr(0, end) != expected) return std::nullopt;
            lines.remove_prefix(end + 1);
            ++count;
        }
        counts.push_back(count);
    }
    return counts;
}

TEST(ProfileProcesses, FourWritersLoseNoKeyAndTwoReadersNeverSeeATornFile)
{
    ps::fs::ScopedTestRoot root;
    std::vector<pid_t> writers, readers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(ps::fs::spawnChild([w] {
            for (int i = 0; i < kKeysPerWriter; ++i) {
                std::u16string value = u"value " + ps::to_utf16(std::to_string(w * 1000 + i));
                if (!WritePrivateProfileStringW(section(w).c_str(), key(i).c_str(), value.c_str(), kFile)) return 1;
            }
            return 0;
        }));
    for (int r = 0; r < 2; ++r)
        readers.push_back(ps::fs::spawnChild([] {
            std::vector<int> last(kWriters, 0);
            // Reads until every key is there; a count that goes backwards is a lost commit.
            for (int round = 0; round < 100000; ++round) {
                auto counts = keyCounts();
                if (!counts) return 1;
                for (int w = 0; w < kWriters; ++w)
                    if ((*counts)[w] < last[w]) return 2;
                last = *counts;
                if (std::count(last.begin(), last.end(), kKeysPerWriter) == kWriters) return 0;
            }
            return 3;
        }));
    for (pid_t pid : writers) EXPECT_EQ(ps::fs::childExitCode(pid), 0);
    for (pid_t pid : readers) EXPECT_EQ(ps::fs::childExitCode(pid), 0);
    EXPECT_EQ(keyCounts(), std::vector<int>(kWriters, kKeysPerWriter));
}

TEST(ProfileProcesses, WriteByAnotherProcessShowsOnTheNextRead)
{
    ps::fs::ScopedTestRoot root;
    ASSERT_TRUE(WritePrivateProfileStringW(u"Debug", u"DbgMode", u"1", kFile));
    for (int round = 2; round < 6; ++round) {
        EXPECT_EQ(GetPrivateProfileIntW(u"Debug", u"DbgMode", 0, kFile), static_cast<UINT>(round - 1));  // now cached
        std::u16string value = ps::to_utf16(std::to_string(round));
        // Same length as before and within the same clock tick: only the file's identity tells.
        ASSERT_EQ(ps::fs::childExitCode(ps::fs::spawnChild([&] { return WritePrivateProfileStringW(u"Debug", u"DbgMode", value.c_str(), kFile) ? 0 : 1; })), 0);
        EXPECT_EQ(GetPrivateProfileIntW(u"Debug", u"DbgMode", 0, kFile), static_cast<UINT>(round));
    }
}

}  // namespace
