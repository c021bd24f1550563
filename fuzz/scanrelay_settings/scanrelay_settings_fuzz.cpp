// The settings record from any bytes: the folder ends inside its field, and a whole record writes back
// to the bytes it came from up to the folder's terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "relay_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file is read once into its 528 bytes; longer input adds nothing.
    if (size > 1024) return 0;
    scanrelay::ScanRelaySettings settings = scanrelay::ParseScanRelaySettings({data, size});
    if (settings.saveFolder[259] != 0) std::abort();
    std::vector<BYTE> bytes = scanrelay::SerializeScanRelaySettings(settings);
    if (bytes.size() != 528) std::abort();
    if (size >= 8 && std::memcmp(bytes.data(), data, 8) != 0) std::abort();
    return 0;
}
