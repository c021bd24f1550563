// For test programs that change a network namespace: true only inside one that tests/netns/in-netns.sh
// made for them (PRINTSUITE_NETNS_TEST=1, and nothing but the loopback interface, as a host's
// namespace never is), so no case ever touches the host's interfaces.
#pragma once

#include <net/if.h>

#include <cstdlib>
#include <string>

namespace netns_test {

inline bool inPrivateNamespace()
{
    const char* asked = std::getenv("PRINTSUITE_NETNS_TEST");
    if (!asked || std::string(asked) != "1") return false;
    struct if_nameindex* names = ::if_nameindex();
    if (!names) return false;
    bool onlyLoopback = names[0].if_name && std::string(names[0].if_name) == "lo" && !names[1].if_name;
    ::if_freenameindex(names);
    return onlyLoopback;
}

// Runs `ip ARGUMENTS` quietly; true when it succeeded.
inline bool ip(const std::string& arguments)
{
    std::string command = "ip " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace netns_test
