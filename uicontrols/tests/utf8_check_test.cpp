// The UTF-8 check: the sequences of the Unicode Standard's table, the texts setup shows, and where
// the check stops.
#include "uicontrols/utf8_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<unsigned char> bytes;
    int result;
    int position;
    const char* message;  // null: well-formed
};

class Utf8Check : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Check, GivesOffsetPositionAndText)
{
    const Case& c = GetParam();
    const char* message = "untouched";
    int position = -1;
    int result = IsValidUtf8(c.bytes.data(), static_cast<int>(c.bytes.size()), &message, &position);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(position, c.position);
    if (c.message)
        EXPECT_STREQ(message, c.message);
    else
        EXPECT_EQ(message, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Check,
    ::testing::Values(
        Case{{}, 0, 0, nullptr},
        Case{{'a', 'b'}, 0, 0, nullptr},
        Case{{0xC3, 0xA9}, 0, 0, nullptr},
        Case{{0xF0, 0x9F, 0x98, 0x80, 'x'}, 0, 0, nullptr},
        // A lone lead byte at the end: its "ends early" text, whose wording lacks nothing here ...
        Case{{'a', 'b', 'c', 'd', 'e', 0xC3}, 5, 1, "After a first byte between C2 and DF, expecting a 2nd byte."},
        // ... and the bad second byte's text has no full stop.
        Case{{'a', 0xC3, 'b'}, 1, 2, "After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF"},
        Case{{'a', 0xED, 0xA0, 0x80}, 1, 2, "After a first byte of ED, expecting 2nd byte between 80 and 9F."},
        Case{{'a', 0xF4, 0x90, 0x80, 0x80}, 1, 2, "After a first byte of F4, expecting 2nd byte between 80 and 8F."},
        Case{{'a', 0xC0, 0x80}, 1, 1, "Expecting bytes in the following ranges: 00..7F C2..F4."},
        Case{{'a', 0xFF}, 1, 1, "Expecting bytes in the following ranges: 00..7F C2..F4."},
        Case{{'a', 0xE0, 0xA0, 0x41}, 1, 3, "After a first byte of E0, expecting a 3nd byte between 80 and BF."},
        Case{{'a', 0xEE, 0x80}, 1, 1, "After a first byte between EE and EF, two following bytes."},
        Case{{'a', 0xF1, 0x80, 0x80, 0x41}, 1, 4, "After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF."},
        // The end is tested first: a cut-off sequence ends early even when a present byte is bad.
        Case{{'a', 0xF0, 0x41, 0x41}, 1, 1, "After a first byte of F0, expecting three following bytes."},
        // At offset 0 the answer is 0 as for good data; the message and the position tell them apart.
        Case{{0xC0, 0x80}, 0, 1, "Expecting bytes in the following ranges: 00..7F C2..F4."}));

TEST(Utf8CheckArguments, NullOutputsAndNullDataAreAccepted)
{
    const unsigned char bad[] = {'x', 0x80};
    EXPECT_EQ(IsValidUtf8(bad, 2, nullptr, nullptr), 1);
    const char* message = "untouched";
    int position = 7;
    EXPECT_EQ(IsValidUtf8(nullptr, 5, &message, &position), 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(position, 0);
}

}  // namespace
