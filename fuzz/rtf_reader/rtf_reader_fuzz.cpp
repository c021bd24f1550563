// Reads arbitrary bytes as RTF: the document reads or is refused, and every run and link it gives
// lies within its text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Licence and privacy texts run to a few hundred KiB; 1 MiB covers them with room to spare.
    if (size > (1u << 20)) return 0;
    auto read = ps::ui::detail::readRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto& doc = read.document;
    if (read.error != ps::ui::detail::RtfError::None && (!doc.text.empty() || read.offset > size)) std::abort();
    size_t covered = 0;
    for (const auto& run : doc.runs) {
        if (run.start != covered || run.length == 0) std::abort();  // runs are in order, without gaps
        covered += run.length;
    }
    if (covered != doc.text.size()) std::abort();
    for (const auto& link : doc.links)
        if (link.start + link.length > doc.text.size()) std::abort();
    return 0;
}
