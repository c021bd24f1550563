// Network discovery: the two request packets byte for byte, the reply rules (the model name, the
// platform-L text, "x-ip-addr=") and the local address list. The searches themselves run against the
// fake responders in a private network namespace (tests/netns/scanlink_discovery.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/time.h"
#include "discovery.h"
#include "fs/test_root.h"
#include "switches.h"

namespace {

namespace d = scanlink::discovery;

std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Discovery, TheRequestPackets)
{
    // SLPv2 AttrRqst: version 2, function 6, length 56, R flag, XID 0x31CC, "en", no PRList, the URL,
    // scope "DEFAULT", no tags, no SPI.
    const auto slp = hex("02060000382000000000" "31cc" "0002" "656e" "0000" "0017"
                         "736572766963653a7072696e7465723a7261772d746370" "0007" "44454641554c54" "0000" "0000");
    EXPECT_EQ(std::vector<uint8_t>(d::kSlpAttrRequest.begin(), d::kSlpAttrRequest.end()), slp);
    // DNS: two questions, SRV class IN, for "_host-config._udp.local" and "_network-scan._tcp.local".
    const auto mdns = hex("000000000002000000000000"
                          "0c5f686f73742d636f6e666967045f756470056c6f63616c00" "00210001"
                          "0d5f6e6574776f726b2d7363616e045f746370056c6f63616c00" "00210001");
    EXPECT_EQ(std::vector<uint8_t>(d::kMdnsQuery.begin(), d::kMdnsQuery.end()), mdns);
}

TEST(Discovery, TheModelNameRule)
{
    struct Case {
        std::string reply, wanted;
        bool matches;
    } cases[] = {
        {"(device-id=MFG:Maker;MDL:modela;CMD:PCL;)", "ModelA ModelB", true},
        {"MDL:MODELB;", "ModelA ModelB", true},
        {"MDL:ModelC;", "ModelA ModelB", false},
        {"MDL:;", "ModelA ModelB", false},
        {"MDL:ModelA", "ModelA ModelB", false},
        {"no model here", "ModelA ModelB", false},
        {std::string("MDL:Mod\0elA;", 12), std::string("Mod\0elA", 7), true},
    };
    for (const auto& c : cases) EXPECT_EQ(d::modelMatches(c.reply, c.wanted), c.matches) << c.reply;
    EXPECT_EQ(d::modelName("x MDL:abc;MDL:def;"), "abc");
    EXPECT_EQ(d::modelName("MDL:" + std::string(2000, 'x') + ";")->size(), 1023u);
}

TEST(Discovery, ThePlatformLRule)
{
    const std::string head(70, '\x01');
    struct Case {
        std::string reply;
        bool matches;
    } cases[] = {
        {head + std::string("prefix model1 suffix\0", 21), true},
        {head + "MODEL1", false},                            // letter case counts
        {head + std::string("mod\0el1", 7), false},         // the text ends at its first NUL
        {std::string(60, '\x01') + "model1", false},         // the text starts at byte 70
        {std::string(50, 'm'), false},                        // a reply of 70 bytes or fewer
        {head + std::string(10240 - 70, 'A'), false},         // no NUL: the received bytes bound it
    };
    for (const auto& c : cases) EXPECT_EQ(d::platformLMatches(c.reply, "model1"), c.matches) << c.reply.size();
}

TEST(Discovery, TheAddressOfAnIpv6Reply)
{
    EXPECT_EQ(d::xIpAddress("(x-ip-addr=192.0.2.7),(MDL:M;)"), "192.0.2.7");
    EXPECT_EQ(d::xIpAddress("(x-ip-addr=host.example),(MDL:M;)"), std::nullopt);
    EXPECT_EQ(d::xIpAddress("(x-ip-addr=2001:db8::7)"), std::nullopt);
    EXPECT_EQ(d::xIpAddress("(x-ip-addr=" + std::string(40, '1') + ")"), std::nullopt);  // no ")" within 32
    EXPECT_EQ(d::xIpAddress("(x-ip-addr=192.0.2.7"), std::nullopt);
    EXPECT_EQ(d::xIpAddress("(MDL:M;)"), std::nullopt);
}

TEST(Discovery, LocalAddressesLeaveOutTheFirstLoopbackAddress)
{
    const auto addresses = d::localAddresses();
    EXPECT_LE(addresses.size(), 8u);
    for (const auto& a : addresses) EXPECT_NE(a, "127.0.0.1");
}

TEST(Discovery, EachAddressCostsItsSendsAndItsListening)
{
    // The default destinations are not loopback: every send is refused and nothing leaves the machine,
    // and the listening runs out on the virtual clock.
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    const size_t addresses = d::localAddresses().size();
    std::vector<d::NetDeviceRecord> found;
    const ULONGLONG start = GetTickCount64();
    d::SearchNetMFP(u"ModelA", found);
    const ULONGLONG spent = GetTickCount64() - start;
    ps::clock::useReal();
    EXPECT_TRUE(found.empty());
    // 3,000 ms of sends, 5,000 ms of listening and 1 ms before the socket closes, per IPv4 address and
    // once more for the IPv6 group.
    EXPECT_EQ(spent, (addresses + 1) * 8001u);
}

}  // namespace
