// Parses arbitrary bytes as an adapter list file; every adapter it accepts has a 6-byte address.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "iphlp/iphlpapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A machine has a handful of adapters; 16 KB of lines is far more than any list.
    if (size > 16 * 1024) return 0;
    auto list = ps::iphlp::parseAdapterList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    for (const auto& adapter : *list)
        if (adapter.address.size() != 6) std::abort();
    return 0;
}
