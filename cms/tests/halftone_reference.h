// The plain screening, a row of thresholds laid out pixel after pixel and a level counted per pixel:
// what the screening's fast paths must match byte for byte, and the baseline they are timed against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "band_job.h"
#include "choose_screen.h"

namespace cms::test {

// The level of ink v at page position (x, y): how many of the position's thresholds it reaches, a
// threshold of 0 counting as 1 so that no ink never prints.
inline unsigned referenceLevel(const tables::Screen& s, std::size_t x, std::size_t y, std::uint8_t v)
{
    const unsigned levels = (1u << s.bits) - 1;
    const std::uint8_t* t = s.thresholds + levels * ((y % s.size) * s.size + x % s.size);
    unsigned n = 0;
    for (unsigned k = 0; k < levels; ++k) n += v >= std::max<std::uint8_t>(t[k], 1);
    return n;
}

namespace reference {

// The thresholds a screen gives one row of the band, pixel after pixel, from page column pageX.
inline void unrollRow(const tables::Screen& s, std::uint32_t pageY, std::uint32_t pageX, std::size_t width,
                      std::uint8_t* line)
{
    const std::size_t levels = (1u << s.bits) - 1;
    const std::uint8_t* row = s.thresholds + levels * (pageY % s.size) * s.size;
    std::size_t column = pageX % s.size;
    for (std::size_t done = 0; done < width;) {
        std::size_t run = std::min<std::size_t>(s.size - column, width - done);
        std::memcpy(line + levels * done, row + levels * column, levels * run);
        done += run;
        column = 0;
    }
}

template <int Bits>
void packRow(const std::uint8_t* ink, const std::uint8_t* thresholds, std::size_t width, std::uint8_t* out)
{
    constexpr int kLevels = (1 << Bits) - 1;
    constexpr std::size_t kPerByte = 8 / Bits;
    for (std::size_t x = 0; x < width; x += kPerByte) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < kPerByte; ++k) {
            const std::uint8_t* t = thresholds + kLevels * (x + k);
            unsigned n = 0;
            for (int level = 0; level < kLevels; ++level) n += ink[x + k] >= std::max<std::uint8_t>(t[level], 1);
            byte = (byte << Bits) | n;
        }
        out[x / kPerByte] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace reference

// Screens work planes (plane p at work[p], rows workRow bytes apart) into dst as HalftoneBand does,
// without releasing them. Per row and plane: the tag-independent screen's thresholds, with those of
// the pixels whose tag picks the other screen patched in, then a level per pixel. The width must be a
// whole number of output bytes.
inline void referenceHalftoneBand(const BandJob& job, const std::uint8_t* const work[4], std::size_t workRow,
                                  std::uint8_t* dst, std::size_t lineBytes)
{
    const bool colour = job.planes == 4;
    const int resolution = job.dpi1200 ? 1200 : 600;
    const int bits = job.bitsExponent == 0 ? 1 : 2;
    for (int p = 0; p < job.planes; ++p) {
        tables::Screen byTag[256];
        for (int tag = 0; tag < 256; ++tag)
            byTag[tag] = ChooseScreen(colour, colour ? p : 3, resolution, bits, std::uint8_t(tag));
        const tables::Screen &base = byTag[0], &other = byTag[2];
        const std::size_t levels = (1u << bits) - 1;
        std::vector<std::uint8_t> line(levels * job.width), otherLine(levels * job.width);
        for (std::size_t r = 0; r < job.height; ++r) {
            const std::uint32_t pageY = job.y + std::uint32_t(r);
            reference::unrollRow(base, pageY, job.x, job.width, line.data());
            bool unrolled = false;
            for (std::size_t x = 0; job.fourBytePixels && x < job.width; ++x) {
                if (byTag[job.tagAt(r, x)].thresholds == base.thresholds) continue;
                if (!unrolled) reference::unrollRow(other, pageY, job.x, job.width, otherLine.data());
                unrolled = true;
                std::memcpy(&line[levels * x], &otherLine[levels * x], levels);
            }
            std::uint8_t* out = dst + (std::size_t(p) * job.height + r) * lineBytes;
            if (bits == 1)
                reference::packRow<1>(work[p] + r * workRow, line.data(), job.width, out);
            else
                reference::packRow<2>(work[p] + r * workRow, line.data(), job.width, out);
        }
    }
}

}  // namespace cms::test
