// Discovery: the request bytes, the settings, the SLP reply parser, the SNMP reply tests and the
// model match.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include "hex.h"
#include "setup/discovery.h"
#include "setup/maker_ids.h"

namespace {

using setup_test::hex;
using setup_test::hexText;

// Holds the discovery code to exact bytes: requests are compared as hex, and replies built by hand
// go to the parsers. The helpers slpReply and longFormReply put a fixed header before the part a
// test varies, and leave the length fields in it at zero. Several cases cut a reply short or leave
// out a marker, since the parsers must go by the length they are given. The settings test changes
// the process environment and removes its variable again.
TEST(DiscoveryWire, RequestsAreTheFixedBytes)
{
    // The text stops in the middle of a byte: its last 0 joins the first digit added below. "0"
    // and "2000500" give 02 00 05 00, the end of the object id followed by an SNMP null value.
    const std::string head = "302602010004067075626c6963a019020100020100020100300e300c06082b06010201010";
    EXPECT_EQ(hex(ps::setup::snmpGetRequest(ps::setup::kSysObjectId)), head + "2000500");
    EXPECT_EQ(hex(ps::setup::snmpGetRequest(ps::setup::kSysName)), head + "5000500");
    EXPECT_EQ(hex(ps::setup::snmpGetRequest(ps::setup::kSysDescr)), head + "1000500");
    // The second byte, 0x26, announces 38 bytes, and the tag and length bytes before them make 40.
    EXPECT_EQ(ps::setup::snmpGetRequest(ps::setup::kSysName).size(), 40u);
    // Another community re-encodes the lengths.
    EXPECT_EQ(hex(ps::setup::snmpGetRequest(ps::setup::kSysName, "lab")).substr(0, 20), "302302010004036c6162");

    auto slp = ps::setup::slpAttributeRequest();
    // The header carries the same total as 000038, and 0017 is the 23 characters of the service
    // type. A change to either text has to change these numbers too.
    EXPECT_EQ(slp.size(), 56u);
    EXPECT_EQ(hex(slp), "0206000038200000000031cc0002656e00000017" + hexText("service:printer:raw-tcp") + "0007" +
                            hexText("DEFAULT") + "00000000");
}

TEST(DiscoveryWire, SettingsComeFromTheEnvironment)
{
    auto defaults = ps::setup::netSettings();
    EXPECT_EQ(defaults.bcast4, "255.255.255.255");
    EXPECT_EQ(defaults.group6, "ff02::116");
    ::setenv("PRINTSUITE_NET", "bcast4=127.77.0.2,group6=::1;snmp-port=16161,slp-port=0,community=lab", 1);
    // The variable is read on this second call, so values kept from the first would fail here.
    // Commas and semicolons both separate the entries.
    auto set = ps::setup::netSettings();
    ::unsetenv("PRINTSUITE_NET");
    EXPECT_EQ(set.bcast4, "127.77.0.2");
    EXPECT_EQ(set.group6, "::1");
    EXPECT_EQ(set.snmpPort, 16161);
    EXPECT_EQ(set.slpPort, 427);  // 0 is no port: the default stays
    EXPECT_EQ(set.community, "lab");
}

TEST(DiscoveryReply, EveryPatternCompiles)
{
    // std::regex throws on a malformed pattern, so a bad one shows up here with its text instead
    // of during a search.
    for (auto pattern : ps::setup::discoveryPatterns()) EXPECT_NO_THROW(std::regex(pattern.begin(), pattern.end())) << pattern;
}

std::string slpReply(const std::string& attributes)
{
    // The explicit 16 is needed because the third byte is zero and would end the string. "en"
    // stands in its own literal since its e would otherwise be read as part of the hex escape.
    std::string reply("\x02\x07\x00\x00\x00\x00\x00\x00\x00\x00\x31\xcc\x00\x02" "en", 16);
    return reply + attributes;
}

TEST(DiscoveryReply, ParsesModelNameAndMacAcrossZeroBytes)
{
    std::string reply = slpReply("(printer-name=Office-3 East),(MDL:VEXO KRM7300DW;CMD:ACL),(x-ip-addr=192.0.2.7),"
                                 "(x-mac-addr=02C0DE-11-22-33)");
    ps::setup::NetPrinterInfo info;
    EXPECT_EQ(ps::setup::ParseDiscoveryReply(info, reinterpret_cast<const BYTE*>(reply.data()), reply.size()), 1);
    // The model ends at the semicolon, while the other fields run to the closing bracket.
    EXPECT_EQ(info.model, u"VEXO KRM7300DW");
    EXPECT_EQ(info.printerName, u"Office-3 East");
    EXPECT_EQ(info.mac, u"02C0DE-11-22-33");
    EXPECT_EQ(info.seen, 1u);

    ps::setup::NetPrinterInfo none;
    std::string bare = slpReply("(nothing=here)");
    ps::setup::ParseDiscoveryReply(none, reinterpret_cast<const BYTE*>(bare.data()), bare.size());
    EXPECT_TRUE(none.model.empty() && none.printerName.empty() && none.mac.empty());
}

TEST(DiscoveryReply, FieldExtractionTable)
{
    struct Case {
        std::string reply, marker;
        std::string field;
    } cases[] = {
        {"a(x-mac-addr=02c0de112233)b", "(x-mac-addr=", "02c0de112233"},
        {"(x-mac-addr=02c0de112233", "(x-mac-addr=", ""},                                    // no terminator
        {"(x-mac-addr=" + std::string(32, 'A') + ")", "(x-mac-addr=", ""},                   // past 32 bytes
        {"(x-mac-addr=" + std::string(31, 'A') + ")", "(x-mac-addr=", std::string(31, 'A')}, // the last one that fits
        {std::string("\0\0(k=v)", 7), "(k=", "v"},
        {"(k=v)", "(missing=", ""},
    };
    for (const auto& c : cases) {
        // A leftover value makes the empty results meaningful: a failed extraction has to clear
        // the field.
        std::string field = "stale";
        ps::setup::ExtractReplyField(field, c.marker, reinterpret_cast<const BYTE*>(c.reply.data()), c.reply.size(), ')');
        EXPECT_EQ(field, c.field) << c.reply;
    }
    std::string text;
    ps::setup::ExtractReplyText("(x-ip-addr=2001:db8::7)", "x-ip-addr=", text);
    EXPECT_EQ(text, "2001:db8::7");
}

// A GetResponse for sysObjectID in the long length form, value = the given OID bytes.
std::vector<BYTE> longFormReply(const std::vector<BYTE>& oid)
{
    // The value's object id starts at offset 48, after two-byte lengths that are all zero.
    std::vector<BYTE> r = {0x30, 0x82, 0x00, 0x00, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
                           0xA2, 0x82, 0x00, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                           0x30, 0x82, 0x00, 0x00, 0x30, 0x82, 0x00, 0x00, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02,
                           0x01, 0x01, 0x02, 0x00, 0x06, static_cast<BYTE>(oid.size())};
    r.insert(r.end(), oid.begin(), oid.end());
    return r;
}

TEST(DiscoveryReply, SnmpTestsReadOnlyWhatArrived)
{
    std::vector<BYTE> maker(ps::setup::kMakerObjectId.begin(), ps::setup::kMakerObjectId.end());
    auto reply = longFormReply(maker);
    EXPECT_EQ(ps::setup::IsMakerSnmpReply(reply.data(), reply.size()), 1);
    // The vector still holds the rest, but 40 bytes cover only two of the eight bytes of the
    // requested object id, which begin at 38.
    EXPECT_EQ(ps::setup::IsMakerSnmpReply(reply.data(), 40), 0);  // cut short: stale bytes never count
    auto other = longFormReply({0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x02});
    EXPECT_EQ(ps::setup::IsMakerSnmpReply(other.data(), other.size()), 0);

    // Short form: 30 LL 02 01 00 04 06 "public" A2 LL ...; the OID sits at 28.
    std::vector<BYTE> shortForm = {0x30, 0x29, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA2, 0x1C,
                                   0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x11, 0x30, 0x0F,
                                   0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, 0x06, 0x03, 0x2B, 0x06, 0x01};
    EXPECT_EQ(ps::setup::IsSnmpSysObjectIdReply(shortForm.data(), shortForm.size()), 1);
    // The object id fills bytes 30 to 37, so a length of 37 is one byte short.
    EXPECT_EQ(ps::setup::IsSnmpSysObjectIdReply(shortForm.data(), 37), 0);
    // The reply does answer sysObjectID, but its value is only three bytes long and is not the
    // maker's id.
    EXPECT_EQ(ps::setup::IsMakerSnmpReply(shortForm.data(), shortForm.size()), 0);
}

TEST(DiscoveryReply, ModelMatchSwapsBlankAndDash)
{
    struct Case {
        std::u16string reply, netModel, key;
        std::optional<std::u16string> model;
    } cases[] = {
        {u"vexo krm7300dw", u"VEXO KRM7300DW", u"VEXO KRM7300DW", u"VEXO KRM7300DW"},
        {u"VEXO-KRM7300DW", u"VEXO KRM7300DW", u"VEXO KRM7300DW", u"VEXO-KRM7300DW"},
        // Only the first blank of T swaps; every one of K does.
        {u"VEXO-KRM 7300", u"VEXO KRM 7300", u"VEXO KRM-7300 X", u"VEXO-KRM 7300-X"},
        {u"VEXO-KRM-7300", u"VEXO KRM 7300", u"K", std::nullopt},
        {u"VEXO KRM7300ADN", u"VEXO KRM7300DW", u"K", std::nullopt},
        {u"", u"", u"K", u"K"},  // an empty text matches a reply without model
    };
    // When the reply matches only after the swap, the key comes back with its blanks and dashes
    // exchanged; a plain match returns it unchanged. std::nullopt means no match.
    for (const auto& c : cases) EXPECT_EQ(ps::setup::matchNetModel(c.reply, c.netModel, c.key), c.model);
}

}  // namespace
