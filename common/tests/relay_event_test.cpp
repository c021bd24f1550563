// The push-scan event's character form and the manager's command line, split again as the manager's
// CommandLineToArgvW splits it.
#include <gtest/gtest.h>

#include <vector>

#include "common/relay_event.h"
#include "memory/global_memory.h"
#include "process/command_line.h"

namespace common::relay {
namespace {

using Bytes = std::vector<BYTE>;

TEST(RelayEvent, OnlySevenOrEightBytesWithTheHeaderPass)
{
    struct Case {
        Bytes bytes;
        bool pass;
    } cases[] = {
        {{0x56, 2, 1, 0, 2, 0, 0}, true},
        {{0x56, 2, 1, 0, 2, 0, 0, 1}, true},
        {{0x56, 2, 1, 0, 2, 0}, false},          // 6 bytes
        {{0x55, 2, 1, 0, 2, 0, 0}, false},       // another header
        {{0x56, 2, 1, 0, 2, 0, 0, 1, 0}, false}, // 9 bytes
        {{}, false},
    };
    // The empty vector may hand over a null pointer with length 0, so the length has to be checked
    // before the first byte is read.
    for (const auto& c : cases) EXPECT_EQ(IsPushEvent(c.bytes.data(), c.bytes.size()), c.pass) << c.bytes.size();
}

TEST(RelayEvent, OneCharacterPerByteAfterTheHeader)
{
    Bytes seven{0x56, 2, 1, 0, 2, 0, 0};
    EXPECT_EQ(EventCharacters(seven.data(), seven.size()), u"210200");
    Bytes eight{0x56, 0x00, 0x20, 0x22, 0xCF, 0xFF, 0x09, 1};
    // Each byte becomes its value plus 48: 0x20 gives 80, which is 'P', and 0xFF gives 0x12F. The
    // sum is not cut back to eight bits.
    EXPECT_EQ(EventCharacters(eight.data(), eight.size()), (std::u16string{u'0', u'P', u'R', 0xFF, 0x12F, u'9', u'1'}));
    Bytes long_(30, 1);
    // Long input is capped: 30 bytes would leave 29 characters after the header, but 19 come back.
    EXPECT_EQ(EventCharacters(long_.data(), long_.size()).size(), 19u);
    // The header alone yields no characters.
    EXPECT_EQ(EventCharacters(seven.data(), 1), u"");
}

TEST(RelayEvent, CommandLineSplitsIntoFourArgumentsWhateverTheBytes)
{
    // U+0120 and U+0100 have the low bytes 0x20 and 0x00. Cut to eight bits they would become a
    // space or a terminator and change the number of arguments.
    Bytes event{0x56, 0xF0, 0xD0, 0x00, 0xFF, 0x02, 0x01, 0x01};  // 0xF0 + 48 is U+0120, 0xD0 + 48 is U+0100
    std::u16string line = PushCommandLine(u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe", u"\\\\.\\Usbscan3",
                                          EventCharacters(event.data(), event.size()));
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::u16string(args[0]), u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe");
    EXPECT_EQ(std::u16string(args[1]), u"-PUSH_PARAM");
    EXPECT_EQ(std::u16string(args[2]), u"\\\\.\\Usbscan3");
    EXPECT_EQ(std::u16string(args[3]).size(), 7u);
    // CommandLineToArgvW returns the pointers and their texts in one block, so a single LocalFree
    // releases them all.
    LocalFree(args);

    Bytes press{0x56, 2, 1, 0, 2, 0, 0};
    // The program path is quoted, and the line ends with a space after the event characters.
    EXPECT_EQ(PushCommandLine(u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe", u"\\\\.\\Usbscan3",
                              EventCharacters(press.data(), press.size())),
              u"\"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe\" -PUSH_PARAM \\\\.\\Usbscan3 210200 ");
}

TEST(RelayEvent, CommandLineOverItsBufferIsRefused)
{
    // 499 characters fit with the terminator; 500 do not.
    std::u16string fixed = u"\"\" -PUSH_PARAM D 210200 ";
    // The fixed part has 24 characters, so the path gets 475. One more "p" makes 500, and the
    // result is empty instead of cut short.
    std::u16string path(499 - fixed.size(), u'p');
    EXPECT_EQ(PushCommandLine(path, u"D", u"210200").size(), 499u);
    EXPECT_TRUE(PushCommandLine(path + u"p", u"D", u"210200").empty());
}

}  // namespace
}  // namespace common::relay
