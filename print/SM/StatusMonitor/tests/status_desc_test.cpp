// GetStatusDesc: the description of each status class and value, shown with string numbers.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "statusmonitor/status_decoder.h"

namespace {

// Stands in for the string table: the id in braces shows which strings were asked for and in what
// order they were joined.
std::u16string ids(UINT id) { return u"{" + ps::to_utf16(std::to_string(id)) + u"}"; }

TEST(StatusDescription, ClassesAndValuesGiveTheirStrings)
{
    struct Case {
        uint16_t statusClass, statusValue;
        uint8_t cartridgeIndex, cartridgeValue;
        uint16_t fatal;
        uint8_t tonerStatus[4];  // Y, M, C, K
        const char16_t* text;
    };
    // Class 1 appends the fatal code padded to three digits, so 7 gives (007) and 1234 stays
    // whole. In class 4, cartridge index 0 goes by cartridgeValue, while 1, 3 and 4 look up the
    // cyan, yellow and black status. Class 64 joins two strings with "--", and the separator
    // remains even when value 2 finds neither.
    const Case cases[] = {
        {1, 0, 0, 0, 7, {}, u"{1027}(007)"},
        {1, 0, 0, 0, 1234, {}, u"{1027}(1234)"},
        {2, 0x4000, 0, 0, 0, {}, u"{1053}"},
        {2, 1, 0, 0, 0, {}, u""},
        {4, 4, 0, 3, 0, {}, u"{3018}"},
        {4, 4, 1, 0, 0, {0, 0, 2, 0}, u"{3006}"},   // cyan status 2
        {4, 4, 4, 0, 0, {0, 0, 0, 6}, u"{3013}"},   // black status 6
        {4, 4, 3, 0, 0, {1, 0, 0, 0}, u"{3008}"},   // yellow status 1
        {4, 4, 9, 1, 0, {}, u""},
        {8, 128, 0, 0, 0, {}, u"{1304}"},
        {16, 13, 0, 0, 0, {}, u"{1327}"},
        {16, 65, 0, 0, 0, {}, u"{1370}"},
        {32, 6, 0, 0, 0, {}, u"{1333}"},
        {64, 1, 0, 0, 0, {}, u"{1335}--{1348}"},
        {64, 2, 0, 0, 0, {}, u"--"},
        {126, 9, 0, 0, 0, {}, u"{1025}"},
        {128, 3, 0, 0, 0, {}, u"{2106}"},
        {128, 2, 0, 0, 0, {}, u""},
        {256, 20, 0, 0, 0, {}, u"{20019}"},
        {256, 21, 0, 0, 0, {}, u""},
        {240, 129, 0, 0, 0, {}, u""},
        {0, 0, 0, 0, 0, {}, u""},
    };
    for (const Case& c : cases) {
        _ITEMDATA row{};
        row.statusClass = c.statusClass;
        row.statusValue = c.statusValue;
        row.cartridgeIndex = c.cartridgeIndex;
        row.cartridgeValue = c.cartridgeValue;
        row.fatalError = c.fatal;
        // Copied unchanged, so the row keeps its toner status in the same Y, M, C, K order as the
        // cases.
        std::copy(std::begin(c.tonerStatus), std::end(c.tonerStatus), row.tonerStatus);
        GetStatusDesc(row, ids);
        EXPECT_EQ(FieldText(row.description), c.text) << c.statusClass << "/" << c.statusValue;
    }
}

TEST(StatusDescription, LongTextIsCutTo255Characters)
{
    _ITEMDATA row{};
    row.statusClass = 64;
    row.statusValue = 1;
    // Class 64 with value 1 joins two strings, here 200 + 2 + 200 = 402 characters, well past the
    // limit of 255.
    GetStatusDesc(row, [](UINT) { return std::u16string(200, u'x'); });
    EXPECT_EQ(FieldText(row.description).size(), 255u);
}

}  // namespace
