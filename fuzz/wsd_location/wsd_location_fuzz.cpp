// Fuzzes AddressFromLocation and the address tests: any location text gives an address of at most
// 63 characters, and the tests answer for any text without reading past it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "iphlp/resolver.h"
#include "statusmonitor/addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Registry texts are read into 128 characters; longer inputs teach nothing more.
    if (size > 1024) return 0;
    static const bool quiet = [] {
        // Names resolve to nothing: the fuzzer never asks anyone.
        ps::net::setResolver([](const std::string&) { return std::optional<std::string>(); });
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::u16string location = ps::to_utf16(text);
    std::u16string address = AddressFromLocation(location);
    if (address.size() > 63) std::abort();
    std::string c = text.substr(0, text.find('\0'));
    IsIPAddress(c.c_str());
    IsIPv4Text(c);
    IsUsableAddress(location);
    char host[64];
    MultiLanCom::GetHostIP(c.c_str(), host);
    return 0;
}
