// Builds a valid page message for the renderer, and the job record it is printed with, from
// arbitrary bytes: the fuzzer's bytes choose the page geometry, the colour settings and every meta
// command, the page builder writes them as the graphics driver would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace bandpaths {

// Pages stay small enough that each input renders on every path many times a second.
inline constexpr uint32_t kMaxPagePixels = 96 * 1024;

struct GrammarPage {
    std::vector<uint8_t> job;   // "GDIC" job record
    std::vector<uint8_t> page;  // page head, page information and the five blocks
    uint16_t bandHeight = 0;    // the BandHeight setting the page was cut with
    uint8_t paths = 0;          // which colour path, CompressMode and group count a quick run takes
};

// Nothing when the bytes are too few to choose a page.
std::optional<GrammarPage> buildGrammarPage(const uint8_t* data, size_t size);

}  // namespace bandpaths
