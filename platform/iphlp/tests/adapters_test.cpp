// GetAdaptersInfo: the adapter file, its malformed forms, the two-call buffer protocol and the host list;
// GetIpAddrTable and GetAdaptersAddresses over the host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/errors.h"
#include "iphlp/iphlpapi.h"

namespace {

// Exercises the adapter and address queries through their two calls, one for the size and one for
// the data. The AdapterFile tests write a list and point PRINTSUITE_ADAPTERS at it, so they can
// expect exact rows. The others read the host's interfaces, which vary, and look for loopback or
// compare with if_nameindex. The variable is process-wide, so TearDown clears it before another
// test runs.
class AdapterFile : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time off each other's file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("adapters-" + std::to_string(::getpid()) + ".txt");
    void write(const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is written before
        // a query opens the file. Binary mode keeps line ends as given.
        std::ofstream(file, std::ios::binary) << text;
        setenv("PRINTSUITE_ADAPTERS", file.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("PRINTSUITE_ADAPTERS");
        std::filesystem::remove(file);
    }
};

TEST_F(AdapterFile, TwoCallProtocolListsTheFileInOrder)
{
    // Three rows are expected from this text: the comment and the blank line count for nothing,
    // octets may be split by dashes or colons, hex digits come in either case, and one line ends
    // in "\r\n".
    write("# test adapters\n24 00:00:00:00:00:00 lo\n\n6 00-1a-2B-3c-4D-5e VMware Virtual Ethernet Adapter\r\n71 a0:b1:c2:d3:e4:f5 Wireless\n");
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO));
    // One byte short must fail like no buffer at all and put the full size back in small.
    ULONG small = size - 1;
    std::vector<IP_ADAPTER_INFO> rows(3);
    EXPECT_EQ(GetAdaptersInfo(rows.data(), &small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(small, size);
    ASSERT_EQ(GetAdaptersInfo(rows.data(), &size), ERROR_SUCCESS);

    const IP_ADAPTER_INFO* a = rows.data();
    EXPECT_EQ(a->Type, MIB_IF_TYPE_LOOPBACK);
    a = a->Next;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Type, MIB_IF_TYPE_ETHERNET);
    EXPECT_STREQ(a->Description, "VMware Virtual Ethernet Adapter");
    ASSERT_EQ(a->AddressLength, 6u);
    EXPECT_EQ(a->Address[0], 0x00);
    EXPECT_EQ(a->Address[5], 0x5E);
    a = a->Next;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Type, IF_TYPE_IEEE80211);
    EXPECT_EQ(a->Address[0], 0xA0);
    // The rows are linked through Next, and the third must end the chain.
    EXPECT_EQ(a->Next, nullptr);
}

TEST_F(AdapterFile, MalformedLinesMissingFileAndEmptyListFail)
{
    // In turn: no address, a type that is no number, five octets, a digit outside hex, seven
    // octets, and two octets run together.
    for (const char* bad : {"6\n", "x 00:11:22:33:44:55 eth\n", "6 00:11:22:33:44 eth\n", "6 00:11:22:33:44:5g eth\n",
                            "6 00:11:22:33:44:55:66 eth\n", "6 0011:22:33:44:55 eth\n"}) {
        write(bad);
        ULONG size = 0;
        EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_INVALID_DATA) << bad;
    }
    // A well-formed file that lists nothing is told apart from a malformed one and from a missing
    // one.
    write("# nothing\n");
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
    setenv("PRINTSUITE_ADAPTERS", (file.string() + ".missing").c_str(), 1);
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(HostAdapters, LoopbackIsListedWithItsOwnType)
{
    // A value inherited from the environment would send the query to a file instead of the host.
    unsetenv("PRINTSUITE_ADAPTERS");
    ULONG size = 0;
    ULONG rc = GetAdaptersInfo(nullptr, &size);
    if (rc == ERROR_NO_DATA) GTEST_SKIP() << "no interfaces visible";
    ASSERT_EQ(rc, ERROR_BUFFER_OVERFLOW);
    std::vector<BYTE> buffer(size);
    auto* rows = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    ASSERT_EQ(GetAdaptersInfo(rows, &size), ERROR_SUCCESS);
    bool loopback = false;
    for (const IP_ADAPTER_INFO* a = rows; a; a = a->Next)
        if (std::string(a->Description) == "lo") loopback = a->Type == MIB_IF_TYPE_LOOPBACK;
    EXPECT_TRUE(loopback);
}

}  // namespace

TEST(AddressTable, TwoCallsAndTheLoopbackAddressInOrder)
{
    ULONG size = 0;
    EXPECT_EQ(GetIpAddrTable(nullptr, nullptr, TRUE), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(GetIpAddrTable(nullptr, &size, TRUE), ERROR_INSUFFICIENT_BUFFER);
    // Holds even for an empty table, since the size asked for always covers one row.
    ASSERT_GE(size, sizeof(MIB_IPADDRTABLE));
    ULONG small = size - 1;
    std::vector<uint8_t> buffer(size);
    auto* table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
    EXPECT_EQ(GetIpAddrTable(table, &small, TRUE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, size);
    ASSERT_EQ(GetIpAddrTable(table, &size, TRUE), 0u);
    bool loopback = false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        // Read byte by byte, an address in network order has 127 first whatever the host's byte
        // order.
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&table->table[i].dwAddr);
        loopback = loopback || (a[0] == 127 && a[1] == 0 && a[2] == 0 && a[3] == 1);
        if (i > 0) {
            // Equal neighbours are allowed, as two interfaces can carry the same address.
            EXPECT_LE(ntohl(table->table[i - 1].dwAddr), ntohl(table->table[i].dwAddr));
        }
    }
    EXPECT_TRUE(loopback);
}

namespace {

// GetAdaptersAddresses agrees with the host's own view of its interfaces (if_nameindex).
TEST(AdapterAddresses, EveryInterfaceOnceLoopbackLastWithItsFlags)
{
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
    // Less than a single entry, so the call must fail however few interfaces the host has.
    ULONG small = sizeof(IP_ADAPTER_ADDRESSES) - 1;
    // Whole entries rather than bytes give the buffer the alignment the structs need. The division
    // rounds down, so the extra entry covers a remainder: room for 2.5 entries becomes 3.
    std::vector<IP_ADAPTER_ADDRESSES> buffer(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, buffer.data(), &small), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    std::vector<std::string> names;
    bool sawLoopback = false;
    for (const IP_ADAPTER_ADDRESSES* a = buffer.data(); a; a = a->Next) {
        EXPECT_EQ(a->Length, sizeof(IP_ADAPTER_ADDRESSES));
        std::string name = a->AdapterName;
        names.push_back(name);
        EXPECT_EQ(std::u16string(a->FriendlyName), std::u16string(name.begin(), name.end()));
        // Once a loopback entry has been seen, any entry of another type after it fails the test.
        if (a->IfType == MIB_IF_TYPE_LOOPBACK) sawLoopback = true;
        else EXPECT_FALSE(sawLoopback) << "loopback comes last";
        // The loopback interface has 127.0.0.1 wherever it is up.
        if (name == "lo" && a->OperStatus == 1) EXPECT_TRUE(a->Flags & IP_ADAPTER_IPV4_ENABLED);
        EXPECT_EQ(a->IfIndex, if_nametoindex(name.c_str()));
    }
    std::vector<std::string> host;
    struct if_nameindex* list = if_nameindex();
    // An entry with index 0 ends the host's list.
    for (struct if_nameindex* i = list; i && i->if_index; ++i) host.push_back(i->if_name);
    if_freenameindex(list);
    // Sorting both sides takes order out of the comparison, while an interface listed twice or
    // left out still shows.
    std::sort(names.begin(), names.end());
    std::sort(host.begin(), host.end());
    EXPECT_EQ(names, host);
    // 99 is no address family the call knows, and it must be refused even though the buffer is
    // large enough.
    EXPECT_EQ(GetAdaptersAddresses(99, 0, nullptr, buffer.data(), &size), ERROR_INVALID_PARAMETER);
}

}  // namespace
