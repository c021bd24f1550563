// Port records byte for byte, and the unique port and printer names over the spooler's lists.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "hex.h"
#include "setup/tcpip_ports.h"
#include "setup_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace {

using setup_test::hex;

// A wide text as the record holds it: UTF-16LE, NUL-padded to its field.
std::string wideField(std::string_view text, size_t chars)
{
    std::string out;
    for (char c : text) out += setup_test::hexText(std::string(1, c)) + "00";
    return out + std::string((chars - text.size()) * 4, '0');
}
std::string le32(uint32_t v) { return setup_test::hex(reinterpret_cast<const BYTE*>(&v), 4); }

TEST(PortRecords, PortDataIsTheGoldenBytes)
{
    auto bytes = ps::setup::portDataBytes(ps::setup::makePortData(u"IPP_192.0.2.20_1", u"192.0.2.20", true));
    std::string golden = wideField("IPP_192.0.2.20_1", 64) + le32(1) + le32(1) + le32(964) + le32(0) +
                         wideField("192.0.2.20", 49) + wideField("public", 33) + le32(0) + wideField("", 33) +
                         wideField("192.0.2.20", 16) + std::string(540 * 2, '0') + "0000" /* padding at 950 */ +
                         le32(9100) + le32(1) + le32(1);
    EXPECT_EQ(hex(bytes), golden);
    auto quiet = ps::setup::portDataBytes(ps::setup::makePortData(u"P", u"2001:db8::20", false));
    EXPECT_EQ(hex(quiet).substr(956 * 2, 8), le32(0));
    // The IP field keeps 15 characters of a longer address.
    EXPECT_EQ(hex(quiet).substr(378 * 2, 32 * 2), wideField("2001:db8::20", 16));
}

TEST(PortRecords, ExtendedRecordFlagsOnlyAddresses)
{
    struct Case {
        const char16_t* address;
        uint32_t flag;
    } cases[] = {{u"192.0.2.20", 1}, {u"2001:db8::20", 1}, {u"PRN-7.example", 0}, {u"192.0.2.300", 0}, {u"", 0}};
    for (const auto& c : cases) {
        auto bytes = ps::setup::portConfigExBytes(ps::setup::makePortConfigEx(u"IPP_x_1", c.address));
        EXPECT_EQ(hex(bytes).substr(392 * 2, 8), le32(c.flag)) << ps::to_utf8(c.address);
        EXPECT_EQ(hex(bytes).substr(128 * 2, 16), le32(1) + le32(424));
    }
}

class PortNames : public setup_test::PackageRoot {
protected:
    void tcpPort(const char16_t* name)
    {
        ps::spool::PortRecord port(name, ps::spool::PortKind::Tcp);
        port.ipAddress = u"127.0.0.1";
        ASSERT_TRUE(ps::spool::addPort(port));
    }
};

TEST_F(PortNames, PortNumbersFollowTheLargestTakenOne)
{
    EXPECT_EQ(ps::setup::MakeUniquePortName(u"IP_192.0.2.20_"), u"IP_192.0.2.20_001");
    tcpPort(u"IP_192.0.2.20_001");
    tcpPort(u"IP_192.0.2.20_005");
    tcpPort(u"IP_192.0.2.21_009");
    EXPECT_EQ(ps::setup::MakeUniquePortName(u"IP_192.0.2.20_"), u"IP_192.0.2.20_006");
}

TEST_F(PortNames, PrinterNamesTakeTheNextFourDigitNumber)
{
    EXPECT_EQ(ps::setup::MakeUniquePrinterName(u"VEXO KRM7300DW", 0), u"VEXO KRM7300DW 0001");
    EXPECT_EQ(ps::setup::MakeUniquePrinterName(u"VEXO KRM7300DW", 4), u"VEXO KRM7300DW 0005");
}

}  // namespace
