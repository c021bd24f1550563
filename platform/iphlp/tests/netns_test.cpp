// The IP Helper over a network namespace of the test's own: neighbour entries made with `ip neigh`,
// address changes made with `ip addr`, and the network that 127.77.0.1 on lo stands for. Run through
// tests/netns/in-netns.sh with PRINTSUITE_NETNS_TEST=1; anywhere else every case skips, since the
// cases change the namespace's interfaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/files.h"
#include "iphlp/iphlpapi.h"
#include "iphlp/sensapi.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "netns_guard.h"

namespace {

using netns_test::inPrivateNamespace;

// A failed assertion returns from this helper alone: the test is marked as failed, but the calling
// SetUp or test body carries on with its next line.
void ip(const std::string& arguments) { ASSERT_TRUE(netns_test::ip(arguments)) << "ip " << arguments; }

class Namespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from this SetUp alone, so a derived SetUp has to ask IsSkipped() before
        // it touches any interface.
        if (!inPrivateNamespace()) GTEST_SKIP() << "needs a private network namespace (tests/netns/in-netns.sh)";
    }
};

// A veth pair that carries no address, holding the neighbour entries (lo keeps none).
class Neighbours : public Namespace {
protected:
    void SetUp() override
    {
        Namespace::SetUp();
        // Without this return the commands below would run against the interfaces of a namespace
        // that is not the test's own.
        if (IsSkipped()) return;
        // The link comes first, since the neighbour entries name it as their device and the kernel
        // gives it its index on creation.
        ip("link add nb0 type veth peer name nb1");
        ip("neigh replace 127.77.0.2 lladdr 02:c0:de:12:34:56 dev nb0 nud permanent");
        ip("neigh replace 127.77.0.3 lladdr 00:11:22:33:44:55 dev nb0 nud permanent");
        ip("-6 neigh replace fd00::2 lladdr 02:c0:de:00:00:06 dev nb0 nud permanent");
        index_ = ::if_nametoindex("nb0");
    }
    void TearDown() override
    {
        // Deleting one end of a veth pair takes away the peer and the entries on it. The result is
        // ignored because TearDown also runs after a SetUp that failed before the link was made.
        if (!IsSkipped()) std::system("ip link del nb0 >/dev/null 2>&1");
    }
    unsigned index_ = 0;
};

// A family other than the two handled leaves the buffer zeroed and gives an empty text, which
// matches no address the tests look for.
std::string textOf(const SOCKADDR_INET& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.si_family == WIN_AF_INET)
        ::inet_ntop(AF_INET, &address.Ipv4.sin_addr, text, sizeof text);
    else if (address.si_family == WIN_AF_INET6)
        ::inet_ntop(AF_INET6, &address.Ipv6.sin6_addr, text, sizeof text);
    return text;
}

// The texts are copies, so they stay usable after the table has been given to FreeMibTable.
std::vector<std::string> addressesOf(const MIB_IPNET_TABLE2* table)
{
    std::vector<std::string> out;
    for (ULONG i = 0; i < table->NumEntries; ++i) out.push_back(textOf(table->Table[i].Address));
    return out;
}

TEST_F(Neighbours, Table2ListsAnIPv4EntryWithItsPhysicalAddress)
{
    PMIB_IPNET_TABLE2 table = nullptr;
    ASSERT_EQ(GetIpNetTable2(WIN_AF_INET, &table), ERROR_SUCCESS);
    ASSERT_NE(table, nullptr);
    const MIB_IPNET_ROW2* found = nullptr;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        EXPECT_EQ(table->Table[i].Address.si_family, WIN_AF_INET);
        // The pointer leads into the table, so the table is freed only after the last check on the
        // row.
        if (textOf(table->Table[i].Address) == "127.77.0.2") found = &table->Table[i];
    }
    ASSERT_NE(found, nullptr);
    const BYTE expected[6] = {0x02, 0xC0, 0xDE, 0x12, 0x34, 0x56};
    EXPECT_EQ(found->PhysicalAddressLength, 6u);
    EXPECT_EQ(std::memcmp(found->PhysicalAddress, expected, 6), 0);
    EXPECT_EQ(found->State, NlnsPermanent);
    EXPECT_EQ(found->InterfaceIndex, index_);
    EXPECT_EQ(found->InterfaceLuid.Info.NetLuidIndex, index_);
    // A veth interface is expected to count as Ethernet, and its LUID to carry the same index that
    // if_nametoindex gave.
    EXPECT_EQ(found->InterfaceLuid.Info.IfType, MIB_IF_TYPE_ETHERNET);
    FreeMibTable(table);
}

TEST_F(Neighbours, FamiliesSelectTheirEntries)
{
    PMIB_IPNET_TABLE2 table = nullptr;
    ASSERT_EQ(GetIpNetTable2(WIN_AF_INET6, &table), ERROR_SUCCESS);
    auto v6 = addressesOf(table);
    FreeMibTable(table);
    EXPECT_NE(std::find(v6.begin(), v6.end(), "fd00::2"), v6.end());
    EXPECT_EQ(std::find(v6.begin(), v6.end(), "127.77.0.2"), v6.end());

    // The unspecified family has to return the entries of both families in one table. The pointer
    // can be reused here because the first table is already freed.
    ASSERT_EQ(GetIpNetTable2(WIN_AF_UNSPEC, &table), ERROR_SUCCESS);
    auto both = addressesOf(table);
    FreeMibTable(table);
    EXPECT_NE(std::find(both.begin(), both.end(), "fd00::2"), both.end());
    EXPECT_NE(std::find(both.begin(), both.end(), "127.77.0.3"), both.end());
}

TEST_F(Neighbours, OlderTableFollowsTheTwoCallProtocolInAddressOrder)
{
    ULONG size = 0;
    ASSERT_EQ(GetIpNetTable(nullptr, &size, TRUE), ERROR_INSUFFICIENT_BUFFER);
    // The fixture made two IPv4 entries, so at least two rows are needed. Sizes are counted from
    // the offset of the row array, so a row declared inside the structure is not counted twice.
    ASSERT_GE(size, offsetof(MIB_IPNETTABLE, table) + 2 * sizeof(MIB_IPNETROW));
    ASSERT_EQ((size - offsetof(MIB_IPNETTABLE, table)) % sizeof(MIB_IPNETROW), 0u);
    std::vector<BYTE> buffer(size);
    // A buffer one byte short has to be refused, with the full size written back for the next
    // attempt.
    ULONG small = size - 1;
    EXPECT_EQ(GetIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &small, TRUE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, size);
    ASSERT_EQ(GetIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, TRUE), ERROR_SUCCESS);
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
    std::vector<std::string> seen;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPNETROW& row = table->table[i];
        in_addr a{row.dwAddr};
        // The address is already in network byte order, so it goes into in_addr unswapped.
        // inet_ntoa reuses a static buffer, and push_back copies the text before the next call
        // overwrites it.
        seen.push_back(::inet_ntoa(a));
        if (seen.back() == "127.77.0.3") {
            const BYTE expected[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
            EXPECT_EQ(row.dwPhysAddrLen, 6u);
            EXPECT_EQ(std::memcmp(row.bPhysAddr, expected, 6), 0);
            EXPECT_EQ(row.dwType, MIB_IPNET_TYPE_STATIC);
            EXPECT_EQ(row.dwIndex, index_);
        }
    }
    auto two = std::find(seen.begin(), seen.end(), "127.77.0.2");
    auto three = std::find(seen.begin(), seen.end(), "127.77.0.3");
    ASSERT_NE(two, seen.end());
    ASSERT_NE(three, seen.end());
    EXPECT_LT(two, three);
}

TEST_F(Namespace, AnEmptyNeighbourTableIsReportedAsSuch)
{
    // Starting from a pointer that is not null proves that the failing call itself clears it.
    PMIB_IPNET_TABLE2 table = reinterpret_cast<PMIB_IPNET_TABLE2>(0x1);
    EXPECT_EQ(GetIpNetTable2(WIN_AF_INET, &table), ERROR_NOT_FOUND);
    EXPECT_EQ(table, nullptr);
    ULONG size = 0;
    // With no rows the older call answers ERROR_NO_DATA at once, instead of asking for a larger
    // buffer.
    EXPECT_EQ(GetIpNetTable(nullptr, &size, FALSE), ERROR_NO_DATA);
}

class AddressChange : public Namespace {
protected:
    void SetUp() override
    {
        Namespace::SetUp();
        if (IsSkipped()) return;
        // The change event resets itself, so one successful wait uses up its signal and a second
        // wait shows whether another change was reported. The stop event is manual-reset and stays
        // set.
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        overlapped_.hEvent = event_;
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        CloseHandle(event_);
        CloseHandle(stop_);
        // This also clears up after a test that failed between adding and removing the address;
        // when the address is already gone the command fails and its output is discarded.
        std::system("ip addr del 127.77.0.9/32 dev lo >/dev/null 2>&1");
    }
    // Each call asks for one change, reported through the event in overlapped_. That structure is
    // a member so that it outlives the request; the returned handle is not used.
    DWORD ask()
    {
        HANDLE unused = nullptr;
        return NotifyAddrChange(&unused, &overlapped_);
    }
    // The monitor's wait: the change event or the stop event, alertable, with a bound for the test.
    DWORD waitForEither(DWORD ms)
    {
        // The order fixes the results: WAIT_OBJECT_0 means the change event and WAIT_OBJECT_0 + 1
        // the stop event.
        const HANDLE both[2] = {event_, stop_};
        return WaitForMultipleObjectsEx(2, both, FALSE, ms, TRUE);
    }
    HANDLE event_ = nullptr;
    HANDLE stop_ = nullptr;
    OVERLAPPED overlapped_{};
};

TEST_F(AddressChange, AnAddedAndARemovedAddressEachSetTheEventOnce)
{
    ASSERT_EQ(ask(), ERROR_IO_PENDING);
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // A wait of zero shows that asking does not itself set the event.
    EXPECT_EQ(waitForEither(0), WAIT_TIMEOUT);
    ip("addr add 127.77.0.9/32 dev lo");
    EXPECT_EQ(waitForEither(5000), WAIT_OBJECT_0);

    // Without asking again a change goes unreported.
    ip("addr del 127.77.0.9/32 dev lo");
    // This wait is expected to run its full length, so its bound is much shorter than the 5000 ms
    // allowed for a change that must arrive.
    EXPECT_EQ(waitForEither(300), WAIT_TIMEOUT);

    ASSERT_EQ(ask(), ERROR_IO_PENDING);
    ip("addr add 127.77.0.9/32 dev lo");
    EXPECT_EQ(waitForEither(5000), WAIT_OBJECT_0);
    ASSERT_EQ(ask(), ERROR_IO_PENDING);
    ip("addr del 127.77.0.9/32 dev lo");
    EXPECT_EQ(waitForEither(5000), WAIT_OBJECT_0);
}

TEST_F(AddressChange, TheStopEventEndsTheWaitWithItsIndex)
{
    ASSERT_EQ(ask(), ERROR_IO_PENDING);
    SetEvent(stop_);
    // The unbounded wait returns because the stop event is set before it begins.
    EXPECT_EQ(waitForEither(INFINITE), WAIT_OBJECT_0 + 1);
}

TEST_F(AddressChange, AnIPv6AddressCountsToo)
{
    ASSERT_EQ(ask(), ERROR_IO_PENDING);
    ip("-6 addr add fd00::9/128 dev lo");
    EXPECT_EQ(waitForEither(5000), WAIT_OBJECT_0);
    // TearDown removes just the IPv4 address, so this test takes its own IPv6 address away.
    std::system("ip -6 addr del fd00::9/128 dev lo >/dev/null 2>&1");
}

TEST_F(Namespace, TheSearchAddressOnLoopbackIsANetworkAndItsRemovalTakesItAway)
{
    DWORD flags = 0;
    EXPECT_TRUE(IsNetworkAlive(&flags));
    EXPECT_EQ(flags, NETWORK_ALIVE_LAN);
    ip("addr del 127.77.0.1/32 dev lo");
    // The odd last error shows that the call stores ERROR_SUCCESS itself when it finds no network.
    SetLastError(0xDEAD);
    flags = 0;
    EXPECT_FALSE(IsNetworkAlive(&flags));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // 127.0.0.1 and ::1 alone are no network, nor is an address on an interface that is down.
    ip("link add nb0 type veth peer name nb1");
    // The new link is never brought up, so its address must not count.
    ip("addr add 10.9.8.7/24 dev nb0");
    EXPECT_FALSE(IsNetworkAlive(&flags));
    std::system("ip link del nb0 >/dev/null 2>&1");
    // The address goes back on lo, since tests that run later in the same namespace may rely on
    // it.
    ip("addr add 127.77.0.1/32 dev lo");
    EXPECT_TRUE(IsNetworkAlive(&flags));
}

}  // namespace
