// Address checks: IPv6 text against inet_pton, formatting against inet_ntop, the maker's MAC
// prefixes and the found-list rule.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "setup/net_address.h"

namespace {

// Checks the address code against the system's inet_pton and inet_ntop where these can act as a
// reference, and against written-out tables where they can't. ptonSays reduces inet_pton to a yes
// or no, while parsed uses it to get the 16 bytes that the formatter takes. For the reachability
// rule, ScriptedProbe answers the questions about the machine and counts the pings, so a case
// checks the network use as well as the verdict. The rule may change the list it is given, so its
// size is checked after the call too.
bool ptonSays(const std::string& text)
{
    in6_addr address{};
    // inet_pton gives 1 for a valid text, 0 for an invalid one and -1 for an unsupported family,
    // so comparing with 1 keeps an error from counting as a yes.
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

TEST(AddressChecks, Ipv6TextAgreesWithInetPtonSaveTheListedDifferences)
{
    const std::vector<std::string> corpus = {
        "2001:db8::1", "fe80::1", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8",
        "1::8", "1:2::7:8", "1:2:3:4:5:6::8", "::ffff:192.168.1.10", "::192.168.1.10", "64:ff9b::192.0.2.33",
        "1:2:3:4:5:6:1.2.3.4", "1::5:6:1.2.3.4", "ABCD:ef01::", "2001:DB8:0:0:8:800:200C:417A", "1:2:3:4:5:6:7",
        "1:2:3:4:5:6:7:8:9", "1:::2", "12345::1", "g::1", "192.168.1.10", "1.2.3.4", "", ":", ":1", "1:",
        "1::2::3", "::ffff:256.1.1.1", "::ffff:1.2.3", "::ffff:1.2.3.4.5", "1:2:3:4:5:6:7:1.2.3.4", "fe80::1%12",
        "fe80::1/64", " ::1", "::1 ", "[::1]", "::ffff:01.2.3.4", "1:2:3:4:5:6:7:8::", "::", "0::0",
        "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::ffff:0.0.0.0", "1::2:3:4:5:6:7",
    };
    // A floor on the corpus size, so that entries can't be dropped unnoticed; the list above holds
    // 45.
    ASSERT_GE(corpus.size(), 40u);
    // The differences from inet_pton, all from the accepted forms: "::" alone is no address; a
    // leading "::" takes at most six groups (a trailing one seven); an IPv4 octet may have a leading
    // zero. Zone ids are refused by both. Any other difference is a fault.
    const std::set<std::string> differs = {"::", "::2:3:4:5:6:7:8", "::ffff:01.2.3.4"};
    for (const auto& text : corpus) {
        bool ours = ps::setup::IsIPv6AddressText(ps::to_utf16(text));
        // A listed text must really differ: for "::" inet_pton says yes, so ours has to say no. If
        // the checker ever comes to agree on one of them, EXPECT_NE fails and the set above has to
        // be brought up to date.
        if (differs.count(text)) EXPECT_NE(ours, ptonSays(text)) << text;
        else EXPECT_EQ(ours, ptonSays(text)) << text;
    }
}

// The result of inet_pton isn't looked at here, so callers must pass a valid IPv6 text.
std::array<BYTE, 16> parsed(const char* text)
{
    std::array<BYTE, 16> bytes{};
    inet_pton(AF_INET6, text, bytes.data());
    return bytes;
}

TEST(AddressChecks, FormattingGivesTheExamplesAndAgreesWithInetNtop)
{
    EXPECT_EQ(ps::setup::FormatIPv6Address(parsed("fe80:0:0:0:0:0:0:0")), "fe80::");
    EXPECT_EQ(ps::setup::FormatIPv6Address(parsed("0:0:0:0:0:0:0:1")), "::1");
    // Two zero runs of equal length, groups 3-4 and 6-7: the first is shortened and the second is
    // written out.
    EXPECT_EQ(ps::setup::FormatIPv6Address(parsed("2001:db8:0:0:1:0:0:1")), "2001:db8::1:0:0:1");
    // inet_ntop leaves a lone zero group as "0", so this form needs a literal here and can't join
    // the loop below.
    EXPECT_EQ(ps::setup::FormatIPv6Address(parsed("1:0:2:3:4:5:6:7")), "1::2:3:4:5:6:7");  // a single zero group counts
    // Some of these don't come back as typed. "abcd:ef::1:0:0:0:2" has one zero group before the 1
    // and three after it; the longer run is shortened, which gives "abcd:ef:0:1::2".
    for (const char* text : {"2001:db8::7", "::", "1:2:3:4:5:6:7:8", "ff02::116", "0:0:1::", "abcd:ef::1:0:0:0:2"}) {
        char expected[INET6_ADDRSTRLEN];
        auto bytes = parsed(text);
        inet_ntop(AF_INET6, bytes.data(), expected, sizeof expected);
        EXPECT_EQ(ps::setup::FormatIPv6Address(bytes), expected) << text;
    }
}

TEST(AddressChecks, MakerMacPrefixes)
{
    // The accepted texts are bare hex digits with the prefix wholly in upper or wholly in lower
    // case. The mixed "02C0de" is refused although its digits are the same, so a plain case-blind
    // compare would break the third row. "02C0D" is shorter than a prefix.
    struct Case {
        const char16_t* mac;
        bool maker;
    } cases[] = {{u"02C0DE112233", true}, {u"02c0df112233", true}, {u"02C0de112233", false},
                 {u"02-C0-DE-11-22-33", false}, {u"02C0D", false}, {u"", false}, {u"AABBCC112233", false}};
    for (const auto& c : cases) EXPECT_EQ(ps::setup::IsMakerMacAddress(c.mac), c.maker) << ps::to_utf8(c.mac);
}

// The machine as a case sets it.
struct ScriptedProbe : ps::setup::ReachabilityProbe {
    // The defaults serve the rows that give {} as probe: with the flags set, no ping is expected.
    ScriptedProbe(bool flags = true, std::string local = {}, bool answers = false)
        : flags(flags), local(std::move(local)), pingAnswers(answers)
    {
    }
    bool flags = true;
    std::string local;
    bool pingAnswers = false;
    // Tells a refusal made without network traffic from one made after an unanswered ping.
    int pings = 0;
    bool firstAdapterFlags() override { return flags; }
    std::string localAddress() override { return local; }
    bool ping(std::u16string_view) override
    {
        ++pings;
        return pingAnswers;
    }
};

ps::setup::NetPrinterInfo printer(const char16_t* address, const char16_t* name)
{
    ps::setup::NetPrinterInfo info;
    info.address = address;
    info.printerName = name;
    return info;
}

TEST(AddressChecks, ReachabilityRuleTable)
{
    struct Case {
        const char* what;
        ps::setup::NetPrinterInfo candidate;
        std::vector<ps::setup::NetPrinterInfo> listed;
        ScriptedProbe probe;
        bool accepted;
        // The call doesn't add an accepted candidate: "new address" leaves one entry. The list
        // shrinks only where an IPv4 address ousts the IPv6 entry of the same name, from 1 to 0.
        size_t listedAfter;
        int pings;
    } cases[] = {
        {"new address", printer(u"192.0.2.7", u"A"), {printer(u"192.0.2.8", u"B")}, {}, true, 1, 0},
        {"listed address", printer(u"192.0.2.7", u"A"), {printer(u"192.0.2.7", u"A")}, {}, false, 1, 0},
        {"IPv4 replaces IPv6 of the name", printer(u"192.0.2.7", u"A"), {printer(u"fe80::7", u"A")}, {}, true, 0, 0},
        {"IPv6 after IPv4 of the name", printer(u"fe80::7", u"A"), {printer(u"192.0.2.7", u"A")}, {}, false, 1, 0},
        {"link-local target, routable host, no answer", printer(u"169.254.3.3", u"A"), {}, ScriptedProbe(false, "192.0.2.1", false),
         false, 0, 1},
        {"link-local target answers", printer(u"169.254.3.3", u"A"), {}, ScriptedProbe(false, "192.0.2.1", true), true, 0, 1},
        {"link-local host, no answer", printer(u"192.0.2.7", u"A"), {}, ScriptedProbe(false, "169.254.1.1", false), false, 0, 1},
        {"adapter flags set: no ping at all", printer(u"169.254.3.3", u"A"), {}, ScriptedProbe(true, "169.254.1.1", false), true, 0, 0},
    };
    for (auto& c : cases) {
        // The rule gets a copy to edit, so the row keeps its list as written.
        auto listed = c.listed;
        EXPECT_EQ(ps::setup::CheckIPReachable(c.candidate, listed, c.probe), c.accepted) << c.what;
        EXPECT_EQ(listed.size(), c.listedAfter) << c.what;
        EXPECT_EQ(c.probe.pings, c.pings) << c.what;
    }
    std::vector<ps::setup::NetPrinterInfo> listed = {printer(u"192.0.2.7", u"A")};
    ScriptedProbe probe;
    ps::setup::CheckIPReachable(printer(u"192.0.2.7", u"A"), listed, probe);
    // Meeting a listed address again is refused, as the table shows, but it leaves a mark on the
    // entry already there.
    EXPECT_EQ(listed[0].seen, 1u);
}

}  // namespace
