// The address conversions and the reverse lookup of the name layer: no lookup sends a packet.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "iphlp/resolver.h"

namespace {

TEST(Resolver, ClassicDottedFormsAndTheirText)
{
    struct Case {
        const char* text;
        const char* dotted;  // null: INADDR_NONE
    };
    const Case cases[] = {
        {"192.0.2.5", "192.0.2.5"}, {"1.2.3", "1.2.0.3"},       {"0x7f.1", "127.0.0.1"}, {"010.1.1.1", "8.1.1.1"},
        {"1.2.3.4.5", nullptr},     {"256.1.1.1", nullptr},    {"", nullptr},          {"1.2.3.4 x", nullptr},
        {"host", nullptr},
    };
    for (const Case& c : cases) {
        uint32_t address = ps::net::inetAddr(c.text);
        if (!c.dotted) {
            EXPECT_EQ(address, ps::net::kInaddrNone) << c.text;
            continue;
        }
        EXPECT_EQ(ps::net::inetNtoa(address), c.dotted) << c.text;
    }
}

TEST(Resolver, ReverseLookupsAnswerOnlyForLoopbackAndTheTestHook)
{
    EXPECT_EQ(ps::net::reverseLookupIpv4(ps::net::inetAddr("127.0.0.9")), "localhost");
    // Without a hook an address outside loopback has no name.
    EXPECT_FALSE(ps::net::reverseLookupIpv4(ps::net::inetAddr("192.0.2.1")));
    ps::net::setReverseResolver([](const std::string& a) -> std::optional<std::string> {
        return a == "192.0.2.1" ? std::optional<std::string>("printer") : std::nullopt;
    });
    EXPECT_EQ(ps::net::reverseLookupIpv4(ps::net::inetAddr("192.0.2.1")), "printer");
    // The hook stays installed until replaced, so it is cleared to keep "printer" out of later
    // lookups.
    ps::net::setReverseResolver(nullptr);
}

}  // namespace
