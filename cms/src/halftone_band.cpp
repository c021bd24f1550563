// Screens 8-bit ink into packed pixels: level = how many of the position's thresholds the ink reaches.
#include "halftone_band.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "choose_screen.h"
#include "cms_log.h"

namespace cms {

namespace {

// Lays out the thresholds a screen gives one row of the band, pixel after pixel, starting at page
// column pageX: the row's cell line repeated, so the packing loop walks it without wrapping.
void unrollRow(const tables::Screen& s, std::uint32_t pageY, std::uint32_t pageX, std::size_t width,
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

// A threshold of 0 counts as 1, so no ink never prints.
template <int Levels>
inline unsigned level(const std::uint8_t* thresholds, std::uint8_t v)
{
    unsigned n = 0;
    for (int k = 0; k < Levels; ++k) n += v >= std::max<std::uint8_t>(thresholds[k], 1);
    return n;
}

template <int Bits>
void packRow(const std::uint8_t* ink, const std::uint8_t* thresholds, std::size_t width, std::uint8_t* out)
{
    constexpr int kLevels = (1 << Bits) - 1;
    constexpr int kPerByte = 8 / Bits;
    for (std::size_t x = 0; x < width; x += kPerByte) {
        unsigned byte = 0;
        for (int k = 0; k < kPerByte; ++k)
            byte = (byte << Bits) | level<kLevels>(thresholds + kLevels * (x + k), ink[x + k]);
        out[x / kPerByte] = static_cast<std::uint8_t>(byte);
    }
}

// One plane: per row, the thresholds of the tag-independent screen, with the pixels whose tag picks
// the plane's other screen patched in from that screen's row.
void screenPlane(const BandJob& job, const std::uint8_t* work, std::size_t workRow, const tables::Screen (&byTag)[256],
                 bool tagDependent, std::uint8_t* out, std::size_t lineBytes)
{
    const tables::Screen& base = byTag[0];
    const tables::Screen& other = byTag[2];
    const std::size_t levels = (1u << base.bits) - 1;
    std::vector<std::uint8_t> line(levels * job.width), otherLine(levels * job.width);
    // Which tags pick the other screen, looked up once rather than per pixel.
    bool picksOther[256];
    for (int tag = 0; tag < 256; ++tag) picksOther[tag] = byTag[tag].thresholds != base.thresholds;
    tagDependent = tagDependent && job.fourBytePixels;  // without tag bytes every pixel has tag 0
    for (std::size_t r = 0; r < job.height; ++r) {
        std::uint32_t pageY = job.y + std::uint32_t(r);
        unrollRow(base, pageY, job.x, job.width, line.data());
        if (tagDependent) {
            bool unrolled = false;
            const std::uint8_t* tags = job.source + r * job.sourceStride + 3;
            for (std::size_t x = 0; x < job.width; ++x) {
                if (!picksOther[tags[4 * x]]) continue;
                if (!unrolled) {
                    unrollRow(other, pageY, job.x, job.width, otherLine.data());
                    unrolled = true;
                }
                std::memcpy(&line[levels * x], &otherLine[levels * x], levels);
            }
        }
        if (base.bits == 1)
            packRow<1>(work + r * workRow, line.data(), job.width, out + r * lineBytes);
        else
            packRow<2>(work + r * workRow, line.data(), job.width, out + r * lineBytes);
    }
}

}  // namespace

void HalftoneBand(const BandJob& job, WorkPlanes& planes, std::uint8_t* dst, std::size_t lineBytes)
{
    const bool colour = job.planes == 4;
    const int resolution = job.dpi1200 ? 1200 : 600;
    if (job.bitsExponent == 3) {
        logLine("cms: 8bit output!\n");
        for (int p = 0; p < job.planes; ++p) planes.release(p);
        return;
    }
    const int bits = job.bitsExponent == 0 ? 1 : 2;
    const std::size_t planeBytes = std::size_t(job.height) * lineBytes;
    for (int p = 0; p < job.planes; ++p) {
        int screenPlaneIndex = colour ? p : 3;
        tables::Screen byTag[256];
        bool tagDependent = false;
        for (int tag = 0; tag < 256; ++tag) {
            byTag[tag] = ChooseScreen(colour, screenPlaneIndex, resolution, bits, std::uint8_t(tag));
            tagDependent |= byTag[tag].thresholds != byTag[0].thresholds;
            assert(byTag[tag].thresholds == byTag[0].thresholds || byTag[tag].thresholds == byTag[2].thresholds);
        }
        std::uint8_t* out = dst + p * planeBytes;
        screenPlane(job, planes.plane(p), planes.rowBytes(), byTag, tagDependent, out, lineBytes);
        planes.release(p);
    }
}

}  // namespace cms
