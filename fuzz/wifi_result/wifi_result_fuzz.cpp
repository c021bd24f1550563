// Feeds arbitrary tool output to the Wi-Fi result decoder and checks that the record it gives encodes
// back to bytes that decode the same.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "setup/wifi_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes exactly one record; shorter output is refused before decoding.
    if (size != ps::setup::kWifiResultSize) return 0;
    std::array<uint8_t, ps::setup::kWifiResultSize> bytes;
    std::memcpy(bytes.data(), data, size);
    ps::setup::WifiResult r = ps::setup::decodeWifiResult(bytes);
    if (r.ipv4.size() >= ps::setup::kWifiResultIpv4Size || r.ipv6.size() >= ps::setup::kWifiResultIpv6Size) std::abort();
    ps::setup::WifiResult again = ps::setup::decodeWifiResult(ps::setup::encodeWifiResult(r));
    if (again.status != r.status || again.ipv4 != r.ipv4 || again.ipv6 != r.ipv6) std::abort();
    return 0;
}
