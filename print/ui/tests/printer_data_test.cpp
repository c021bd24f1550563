// Per-user printer data names, the short user name, OEM text and the queue information's failure path.
#include <gtest/gtest.h>

#include <cstring>

#include "base/debug.h"
#include "base/errors.h"
#include "driverui/printer_data.h"

namespace driverui {
namespace {

// Checks the names under which printer data is stored, the conversion of wide text into a bounded
// byte buffer, and what callers see when a queue cannot be read. The tests are independent of each
// other and pass a null printer handle where a failure is wanted.
TEST(PrinterData, ValueNamesOfThePairsAndThePerUserCut)
{
    // Longer than the 31 characters kept, so the cut shows; of the five pairs, PrivateDevmode
    // alone carries the user name.
    const std::u16string user40(40, u'u');
    struct Case {
        PrinterDataPair pair;
        std::u16string size, data;
    };
    const Case cases[] = {
        {PrinterDataPair::Printer, u"PrinterDataSize", u"PrinterData"},
        {PrinterDataPair::Device, u"DeviceDataSize", u"DeviceData"},
        {PrinterDataPair::PrivateDevmode, u"PrivateDevmodeDataSize" + user40.substr(0, 31),
         u"PrivateDevmodeData" + user40.substr(0, 31)},
        {PrinterDataPair::CustomPaper, u"CustomPaperSize", u"CustomPaperData"},
        {PrinterDataPair::Font, u"FontDataSize", u"FontData"},
    };
    for (const Case& c : cases) {
        auto [size, data] = PrinterDataValueNames(c.pair, user40);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_LE(GetShortUserName().size(), 31u);
}

TEST(PrinterData, WideToOemCutsWholeCharactersAndTerminates)
{
    char out[6];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(WideToOem(out, sizeof out, u"Gr\u00fc\u00dfe"), 4u);  // 7 bytes in UTF-8; the \u00df would be split
    EXPECT_STREQ(out, "Gr\xc3\xbc");
    EXPECT_EQ(WideToOem(out, sizeof out, u"A4"), 2u);
    EXPECT_STREQ(out, "A4");
    EXPECT_EQ(WideToOem(out, 0, u"A4"), 0u);
}

TEST(PrinterData, UnreadableQueueGivesNullAndADebugLine)
{
    ps::debug::clear();
    EXPECT_EQ(GetPrinterInfo(nullptr, 2), nullptr);
    EXPECT_NE(ps::debug::contents().find("Registry_GetHL fail, level:2, error code is "), std::string::npos);
    // Cleared first, so a nonzero code afterwards must come from the failed write.
    SetLastError(0);
    BYTE record[8] = {};
    EXPECT_FALSE(WriteDriverPrinterData(nullptr, record, sizeof record, PrinterDataPair::PrivateDevmode));
    EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
}  // namespace driverui
