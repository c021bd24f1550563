// The command channel: request bytes as hex, the reply loops fed from scripted bytes, the echo request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/endian.h"
#include "hex.h"
#include "setup/usb_exchange.h"

namespace {

using setup_test::hex;
using setup_test::hexText;

const std::string kExit = "1b252d313233343558";
const std::string kEnter = "40504a4c20454e544552204c414e47554147453d41434c0d0a";

TEST(AclWire, AddressAndHostNameRequests)
{
    auto address = ps::setup::buildAclRequest(ps::setup::Command::AddressQuery);
    EXPECT_EQ(hex(address), kExit + kEnter + "00acff0f0000" + std::string(20, '0') + kExit);
    EXPECT_EQ(address.size(), 59u);
    auto name = ps::setup::buildAclRequest(ps::setup::Command::QueryNamed, ps::setup::kHostNameQuery);
    EXPECT_EQ(name.size(), 97u);
    EXPECT_EQ(hex(name).substr(2 * 34, 12), "00acff210026");
}

// Bytes the printer answers with, read in order; a read past the end brings nothing.
struct Script {
    std::vector<BYTE> bytes;
    size_t at = 0;
    int pauses = 0;
    void reply(WORD wire, WORD data, WORD length = 0)
    {
        BYTE header[16] = {};
        ps::put_be16(header + 2, wire);
        ps::put_le16(header + 4, data);
        ps::put_be16(header + 6, length);
        bytes.insert(bytes.end(), header, header + 16);
    }
    void raw(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    ps::setup::ChannelRead reader()
    {
        return [this](BYTE* buffer, DWORD size) {
            size_t n = std::min<size_t>(size, bytes.size() - at);
            std::copy_n(bytes.begin() + at, n, buffer);
            at += n;
        };
    }
    ps::setup::ChannelPause pauser()
    {
        return [this] { ++pauses; };
    }
};

std::string addressPayload(const std::string& v4, const std::string& v6)
{
    std::string payload(240, '\0');
    std::copy(v4.begin(), v4.end(), payload.begin());
    std::copy(v6.begin(), v6.end(), payload.begin() + 48);
    return payload;
}

TEST(AclReplies, UnreadDataAndReadAgainComeBeforeThePayload)
{
    Script s;
    s.reply(0xFFEE, 1);
    s.raw(std::string(10, 'x'));
    s.reply(0xFF80, 1);
    s.reply(0xFF0F, 1);
    s.raw(addressPayload("192.0.2.7", "2001:db8::7"));
    auto addresses = ps::setup::readAddressReply(s.reader(), s.pauser());
    EXPECT_EQ(addresses.ipv4, "192.0.2.7");
    EXPECT_EQ(addresses.ipv6, "2001:db8::7");
    EXPECT_EQ(s.pauses, 3);
    EXPECT_EQ(s.at, s.bytes.size());
}

TEST(AclReplies, EdgeCases)
{
    {  // A 48-byte IPv4 field without NUL: 48 characters, nothing of the IPv6 field.
        Script s;
        s.reply(0xFF0F, 1);
        s.raw(addressPayload(std::string(48, '9'), "::1"));
        auto addresses = ps::setup::readAddressReply(s.reader(), s.pauser());
        EXPECT_EQ(addresses.ipv4, std::string(48, '9'));
        EXPECT_EQ(addresses.ipv6, "::1");
    }
    {  // No data (byte 4 is 0), and silence: empty outputs.
        Script s;
        s.reply(0xFF0F, 0);
        EXPECT_TRUE(ps::setup::readAddressReply(s.reader(), s.pauser()).ipv4.empty());
        Script silent;
        auto none = ps::setup::readAddressReply(silent.reader(), silent.pauser());
        EXPECT_TRUE(none.ipv4.empty() && none.ipv6.empty());
        EXPECT_EQ(silent.pauses, 1);
    }
    {  // A stray named reply announcing 65,535 bytes is drained in pieces before the address reply.
        Script s;
        s.reply(0xFF21, 1, 0xFFFF);
        s.raw(std::string(0xFFFF, 'n'));
        s.reply(0xFF0F, 1);
        s.raw(addressPayload("10.0.0.1", ""));
        EXPECT_EQ(ps::setup::readAddressReply(s.reader(), s.pauser()).ipv4, "10.0.0.1");
    }
    {  // "Read again" for ever: the loop is bounded.
        Script s;
        for (int i = 0; i < 50; ++i) s.reply(0xFF80, 0);
        ps::setup::readAddressReply(s.reader(), s.pauser());
        EXPECT_EQ(s.pauses, ps::setup::kMaxReplies);
    }
}

TEST(AclReplies, HostName)
{
    Script s;
    s.reply(0xFF0F, 1);
    s.raw(addressPayload("1.2.3.4", ""));
    s.reply(0xFF21, 1, 5);
    s.raw("PRN-7");
    EXPECT_EQ(ps::setup::readHostNameReply(s.reader(), s.pauser()), "PRN-7");

    Script empty;
    empty.reply(0xFF21, 1, 0);
    EXPECT_EQ(ps::setup::readHostNameReply(empty.reader(), empty.pauser()), "");

    Script longer;  // any announced length: 259 bytes kept, the rest read off the channel
    longer.reply(0xFF21, 1, 300);
    longer.raw(std::string(300, 'h'));
    EXPECT_EQ(ps::setup::readHostNameReply(longer.reader(), longer.pauser()), std::string(259, 'h'));
    EXPECT_EQ(longer.at, longer.bytes.size());
}

TEST(AclWire, EchoRequestChecksumsToZero)
{
    for (WORD sequence : {WORD{0}, WORD{1}, WORD{0xBEEF}}) {
        auto packet = ps::setup::buildEchoRequest(0x1234, sequence);
        EXPECT_EQ(packet[0], 8);
        EXPECT_EQ(hex(std::vector<BYTE>(packet.begin() + 8, packet.end())), hexText(std::string(32, 'E')));
        EXPECT_EQ(ps::setup::internetChecksum(packet.data(), packet.size()), 0);
    }
    // RFC 1071's worked example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2, checksum 220d.
    const BYTE sample[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    WORD checksum = ps::setup::internetChecksum(sample, sizeof sample);
    BYTE wire[2];
    ps::put_le16(wire, checksum);
    EXPECT_EQ(hex(wire, 2), "220d");
}

}  // namespace
