// The registry between processes: a value written by one is read byte for byte by another, and a
// writer killed in the middle of its writes leaves a hive that loads with every value old or new.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/paths.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "registry/hive.h"
#include "registry/registry.h"

namespace {

// Runs registry calls in child processes and checks from the parent what they left behind. The
// first test has a child write a table of typed values and compares type and bytes through a key
// the parent opened earlier. The second kills an endlessly writing child five times, then parses
// the hive file directly and also queries the values through the API. Both work under a
// ScopedTestRoot.
struct Typed {
    const char16_t* name;
    DWORD type;
    std::vector<uint8_t> data;
};

// The data is raw bytes, low byte first: the Dword is 0x12345678. The strings carry their
// terminators, and MultiSz holds "a" and "b" with a second NUL to end the list.
const std::vector<Typed> kValues = {
    {u"Sz", REG_SZ, {'P', 0, 'o', 0, 'r', 0, 't', 0, 0, 0}},
    {u"ExpandSz", REG_EXPAND_SZ, {'%', 0, 'T', 0, '%', 0, 0, 0}},
    {u"Binary", REG_BINARY, {0, 1, 0xFE, 0xFF}},
    {u"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
    {u"MultiSz", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
    {u"Qword", REG_QWORD, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
};

TEST(RegistryProcesses, ValuesWrittenByOneProcessReadByteForByteInAnother)
{
    ps::fs::ScopedTestRoot root;
    HKEY key;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Shared", &key), ERROR_SUCCESS);
    DWORD size = 0;
    // The query makes the parent read the hive before the child writes, so the later reads fail if
    // the parent keeps using that older state.
    EXPECT_EQ(RegQueryValueExW(key, u"Sz", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);  // hive now cached here
    ASSERT_EQ(ps::fs::childExitCode(ps::fs::spawnChild([] {
                  HKEY k;
                  // Different exit codes show which step failed: 1 for opening the key, 2 for
                  // setting a value.
                  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Shared", &k)) return 1;
                  for (const auto& v : kValues)
                      if (RegSetValueExW(k, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()))) return 2;
                  return 0;
              })),
              0);
    for (const auto& v : kValues) {
        SCOPED_TRACE(ps::to_utf8(v.name));
        DWORD type = 0;
        BYTE data[32];
        // Reset for each value, because the query replaces it with the length of the data.
        size = sizeof data;
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, v.type);
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), v.data);
    }
    RegCloseKey(key);
}

TEST(RegistryProcesses, WriterKilledMidLoopLeavesAHiveWithOldOrNewValues)
{
    ps::fs::ScopedTestRoot root;
    constexpr int kValueCount = 40;
    auto name = [](int i) { return u"Value" + ps::to_utf16(std::to_string(i)); };
    HKEY key;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Loop", &key), ERROR_SUCCESS);
    for (int i = 0; i < kValueCount; ++i) {
        const std::u16string old = u"old";
        // Eight bytes are the three letters and the terminator at two bytes each.
        ASSERT_EQ(RegSetValueExW(key, name(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()), 8), ERROR_SUCCESS);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        pid_t writer = ps::fs::spawnChild([&] {
            HKEY k;
            if (RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Loop", &k)) return 1;
            // The loop has no end of its own; the kill stops it. "Rounds" is written after the
            // forty values, so a number there means that this pass was completed.
            for (DWORD round = 0;; ++round) {
                for (int i = 0; i < kValueCount; ++i) {
                    std::u16string text = u"new " + ps::to_utf16(std::to_string(round));
                    RegSetValueExW(k, name(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * 2));
                }
                RegSetValueExW(k, u"Rounds", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&round), 4);
            }
        });
        // Let it get well into its loop, then kill it wherever it is.
        DWORD rounds = 0, size = 4;
        // The query fails until the first pass has written "Rounds". The size is set again before
        // each retry, since it is both input and output.
        while (RegQueryValueExW(key, u"Rounds", nullptr, nullptr, reinterpret_cast<BYTE*>(&rounds), &size) != ERROR_SUCCESS ||
               rounds < static_cast<DWORD>(attempt + 1))
            size = 4;
        ::kill(writer, SIGKILL);
        // A process ended by a signal is expected as 128 plus the signal number, here 137.
        EXPECT_EQ(ps::fs::childExitCode(writer), 128 + SIGKILL);

        std::string bytes;
        ASSERT_TRUE(ps::fs::readWholeFile(ps::fs::systemDir("registry") / "HKEY_CURRENT_USER.hive", bytes));
        auto hive = ps::registry::parseHive(bytes);
        // The file is parsed directly because reads through the API would accept a damaged hive
        // and hide the breakage.
        ASSERT_TRUE(hive.intact);
        const auto* loop = ps::registry::findKey(hive.root, u"Software\\Loop");
        ASSERT_NE(loop, nullptr);
        for (int i = 0; i < kValueCount; ++i) {
            WCHAR text[32];
            size = sizeof text;
            ASSERT_EQ(RegQueryValueExW(key, name(i).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
            std::u16string value(text);
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix "new ".
            EXPECT_TRUE(value == u"old" || value.rfind(u"new ", 0) == 0) << ps::to_utf8(value);
        }
    }
    // The dead writer's lock went with it, and its temporary file goes with the next write.
    const BYTE b = 1;
    EXPECT_EQ(RegSetValueExW(key, u"After", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
    // No file name in the directory may start with ".HKEY", the form a leftover temporary file
    // would have.
    for (const auto& entry : std::filesystem::directory_iterator(ps::fs::systemDir("registry")))
        EXPECT_EQ(entry.path().filename().string().rfind(".HKEY", 0), std::string::npos) << entry.path();
    RegCloseKey(key);
}

}  // namespace
