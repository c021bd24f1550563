// Fuzzes the hive-file reader: any bytes load without harm, and a hive that loads whole is written
// back in a form that loads to the same hive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "registry/hive.h"

namespace {

void walk(const ps::registry::Key& key)
{
    for (const auto& [_, v] : key.values) ps::registry::formatValue(v);
    for (const auto& [name, sub] : key.subkeys) {
        if (ps::registry::findKey(key, name) != sub.get()) std::abort();
        walk(*sub);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A hive holds a few hundred keys at most; bigger inputs add nothing but time.
    if (size > 256 * 1024) return 0;
    auto hive = ps::registry::parseHive(std::string_view(reinterpret_cast<const char*>(data), size));
    walk(hive.root);
    if (!hive.intact) return 0;
    std::string once = ps::registry::serializeHive(hive);
    auto again = ps::registry::parseHive(once);
    if (!again.intact || ps::registry::serializeHive(again) != once) std::abort();
    return 0;
}
