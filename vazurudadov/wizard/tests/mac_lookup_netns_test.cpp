// The printer's MAC from the neighbour table of a network namespace of the test's own: entries made
// with `ip neigh` on a veth pair without addresses, and the IP Helper thinned by
// PRINTSUITE_IPHLPAPI_MISSING. Run through tests/netns/in-netns.sh with PRINTSUITE_NETNS_TEST=1;
// anywhere else every case skips.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "base/debug.h"
#include "base/text.h"
#include "iphlp/iphlpapi.h"
#include "netns_guard.h"
#include "wizard/mac_lookup.h"

namespace {

// Checks LookUpMacAddress against a real neighbour table. SetUp creates a veth pair with permanent
// entries, each test binds the neighbour functions and looks one address up, and the result is
// judged by the record's MAC and by the debug text. Which IP Helper functions exist is set through
// the environment, and that setting has to be applied before the functions are bound.
class MacLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so no ip command touches the network of the machine
        // itself.
        if (!netns_test::inPrivateNamespace()) GTEST_SKIP() << "needs a private network namespace (tests/netns/in-netns.sh)";
        ASSERT_TRUE(netns_test::ip("link add nb0 type veth peer name nb1"));
        ASSERT_TRUE(netns_test::ip("neigh replace 127.77.0.2 lladdr 02:c0:de:12:34:56 dev nb0 nud permanent"));
        // An entry that exists but holds no usable MAC; the table below expects it to be treated
        // like a missing one.
        ASSERT_TRUE(netns_test::ip("neigh replace 127.77.0.5 lladdr 00:00:00:00:00:00 dev nb0 nud permanent"));
        ASSERT_TRUE(netns_test::ip("-6 neigh replace fd00::2 lladdr 02:c0:de:00:00:06 dev nb0 nud permanent"));
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, and the link must not be deleted outside the private
        // namespace.
        if (IsSkipped()) return;
        netns_test::ip("link del nb0");
        ::unsetenv("PRINTSUITE_IPHLPAPI_MISSING");
        // Has to follow the unsetenv, so that the functions hidden by the last case are back for
        // the next test.
        ps::iphlp::applyMissingSetting();
    }
};

TEST_F(MacLookup, TheNeighbourTableDecidesWhereItKnowsTheAddress)
{
    struct Case {
        const char* name;
        bool ipv6;
        std::u16string address, replyMac;
        // Names to hide, separated by commas: single functions or the whole library.
        const char* missing;
        std::u16string expected;
        const char* logged;
    };
    const Case cases[] = {
        {"table entry over the reply's MAC", false, u"127.77.0.2", u"AABBCCDDEEFF", "", u"02C0DE123456",
         "Get Mac Address Success(ipv4)."},
        {"older table without GetIpNetTable2", false, u"127.77.0.2", u"", "GetIpNetTable2", u"02C0DE123456",
         "Get Mac Address Success(ipv4)."},
        {"no table function, no reply MAC", false, u"127.77.0.2", u"", "GetIpNetTable2,GetIpNetTable", u"none",
         "g_pGetIpNetTable2Handle and g_pGetIpNetTableHandle are NULL.can not get mac adress for ipv4."},
        {"no table function, the reply's MAC", false, u"127.77.0.2", u"001122334455", "GetIpNetTable2,GetIpNetTable",
         u"001122334455", "Get Mac Address Begin(ipv4)."},
        {"no library at all", false, u"127.77.0.2", u"", "iphlpapi.dll", u"none",
         "g_pGetIpNetTable2Handle and g_pGetIpNetTableHandle are NULL.can not get mac adress for ipv4."},
        {"address not in the table", false, u"127.77.0.9", u"", "", u"none", "Get Mac Address Begin(ipv4)."},
        {"all-zero entry", false, u"127.77.0.5", u"", "", u"none", "Get Mac Address Begin(ipv4)."},
        {"all-zero entry, the reply's MAC", false, u"127.77.0.5", u"A1B2C3D4E5F6", "", u"A1B2C3D4E5F6",
         "Get Mac Address Begin(ipv4)."},
        {"IPv6 text in other letter case", true, u"FD00::2", u"", "", u"02C0DE000006", "Get Mac Address Success(ipv6)."},
        {"IPv6 without GetIpNetTable2", true, u"fd00::2", u"", "GetIpNetTable2", u"none",
         "g_pGetIpNetTable2Handle is NULL.can not get mac address for ipv6 address."},
    };
    for (const Case& c : cases) {
        ::setenv("PRINTSUITE_IPHLPAPI_MISSING", c.missing, 1);
        ps::iphlp::applyMissingSetting();
        // Without this, text logged by an earlier case could satisfy the search below.
        ps::debug::clear();
        ps::setup::NetPrinterInfo record;
        record.address = c.address;
        record.mac = c.replyMac;
        ps::setup::LookUpMacAddress(c.ipv6, record, ps::setup::BindNeighbourFunctions());
        EXPECT_EQ(ps::to_utf8(record.mac), ps::to_utf8(c.expected)) << c.name;
        EXPECT_NE(ps::debug::contents().find(c.logged), std::string::npos) << c.name << "\n" << ps::debug::contents();
    }
}

TEST_F(MacLookup, AnEmptyTableIsAFailedLookUp)
{
    // Deleting the link takes its neighbour entries along, which leaves the table empty. TearDown
    // deletes it again and ignores that failure.
    netns_test::ip("link del nb0");
    ps::debug::clear();
    ps::setup::NetPrinterInfo record;
    record.address = u"127.77.0.2";
    ps::setup::LookUpMacAddress(false, record, ps::setup::BindNeighbourFunctions());
    EXPECT_EQ(ps::to_utf8(record.mac), "none");
    EXPECT_NE(ps::debug::contents().find("Get Mac Address fail(ipv4)."), std::string::npos);
}

}  // namespace
