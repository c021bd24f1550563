// libjpeg behind two calls: compress rows handed out one at a time, and decompress a whole JPEG into a
// raster. libjpeg's errors never end the process: they come back as a failed call with nothing left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/types.h"

namespace imgwriter {

struct JpegSettings {
    int width = 0;
    int height = 0;
    int components = 1;  // 1 gray, 3 RGB
    int quality = 90;    // libjpeg's scale, forced to baseline-compatible tables
    int density = 0;     // dots per inch, written with density unit 1
};

// Returns row `row` (from the top) of `width x components` bytes, or null to abandon the file.
using JpegRowSource = std::function<const uint8_t*(int row)>;
// Takes the next piece of the coded file; false abandons it.
using JpegByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// Codes `settings.height` rows. False when a row or the sink fails or libjpeg reports an error.
bool compressJpeg(const JpegSettings& settings, const JpegRowSource& rows, const JpegByteSink& sink);

struct Raster {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 gray, 3 RGB
    int dpi = 0;
    std::vector<uint8_t> pixels;  // rows top-down, width x components bytes each, no padding
    size_t stride() const { return static_cast<size_t>(width) * components; }
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * stride(); }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride(); }
};

// Decodes a whole JPEG into RGB (3) or, for a gray JPEG, gray (1) pixels. False on any libjpeg error.
bool decompressJpeg(std::span<const uint8_t> file, Raster& out);

}  // namespace imgwriter
