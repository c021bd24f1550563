// Tiny GIFs for the tests, written by giflib: frames with or without a control extension, with local
// colour tables, optionally a comment between the control extension and the image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace testgif {

struct FrameSpec {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint32_t> palette;  // 0xRRGGBB, padded to a power of two
    std::vector<uint8_t> indices;   // width × height
    std::optional<int> delay;       // none: no control extension
    int disposal = 0;
    int transparent = -1;
    bool commentAfterControl = false;
};

std::vector<uint8_t> write(int width, int height, const std::vector<uint32_t>& globalPalette,
                           const std::vector<FrameSpec>& frames, int backgroundIndex = 0);

// A frame of one colour.
FrameSpec solid(int left, int top, int width, int height, uint32_t rgb, std::optional<int> delay, int disposal = 0);

}  // namespace testgif
