// Host name resolution as Windows Sockets 2.2 offers it to the port lookup (the first IPv4 address of a
// name), with a resolver tests replace. WSAStartup and WSACleanup are no-ops here.
//
// The Windows call itself (gethostbyname) is not declared under its own name: the host C library
// exports one with a different record, and one process cannot hold both.
#pragma once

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

}  // namespace ps::net
