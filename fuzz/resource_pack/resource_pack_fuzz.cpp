// Reads arbitrary bytes as a resource pack: a pack that reads must write back to the same entries,
// and every dialog in it must read as a template or be refused, never read past its bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "module/resource_pack.h"
#include "ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Packs are read whole; a megabyte covers every layout the reader checks.
    if (size > (1u << 20)) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto entries = ps::module::readPack(bytes);
    if (!entries) return 0;
    auto again = ps::module::readPack(ps::module::writePack(*entries));
    if (!again || again->size() != entries->size()) std::abort();
    for (size_t i = 0; i < entries->size(); ++i) {
        const auto& a = (*entries)[i];
        const auto& b = (*again)[i];
        if (!(a.type == b.type) || !(a.name == b.name) || a.language != b.language || a.data != b.data) std::abort();
        if (a.type.name.empty() && a.type.ordinal == 5) ps::ui::parseDialogTemplate(a.data);
    }
    return 0;
}
