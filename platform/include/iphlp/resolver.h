// Host name resolution as Windows Sockets 2.2 offers it to the port lookup (the first IPv4 address of a
// name), with a resolver tests replace. WSAStartup and WSACleanup are no-ops here.
//
// The Windows call itself (gethostbyname) is not declared under its own name: the host C library
// exports one with a different record, and one process cannot hold both.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/types.h"

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[257];
    char szSystemStatus[129];
};

extern "C" {
// Always 0 with wVersion = the asked version (at most 2.2); nothing is started.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
}

namespace ps::net {

// The first IPv4 address of a host name in dotted form; a dotted literal answers itself and
// "localhost" 127.0.0.1 without asking anyone. nullopt when the name does not resolve.
std::optional<std::string> resolveIpv4(const std::string& name);

// Test hook: a resolver for every other name (nullptr returns to the host's resolver).
using Resolver = std::function<std::optional<std::string>(const std::string& name)>;
void setResolver(Resolver resolver);

// The reverse lookup gethostbyaddr makes, for an IPv4 address in network order: the host name. Only
// loopback addresses ("localhost") and the test hook answer; no packet is sent.
std::optional<std::string> reverseLookupIpv4(uint32_t networkOrderAddress);
// Test hook: answers reverse lookups for every other address (nullptr: nobody answers).
using ReverseResolver = std::function<std::optional<std::string>(const std::string& dottedAddress)>;
void setReverseResolver(ReverseResolver resolver);

// inet_addr and inet_ntoa with the platform's rules: the classic dotted forms ("1.2.3.4", "1.2.3",
// "0x7f.1", octal parts) to an address in network order, INADDR_NONE (0xFFFFFFFF) for anything else;
// and the dotted text of an address.
inline constexpr uint32_t kInaddrNone = 0xFFFFFFFF;
uint32_t inetAddr(const char* text);
std::string inetNtoa(uint32_t networkOrderAddress);

}  // namespace ps::net
