// Screens 8-bit ink into packed pixels: level = how many of the position's thresholds the ink reaches.
#include "halftone_band.h"

#include <algorithm>
#include <cassert>

#include "choose_screen.h"
#include "cms_log.h"

namespace cms {

namespace {

// A screen walked along one row: the thresholds of the row and the column within the cell.
struct RowCursor {
    const std::uint8_t* row;
    std::uint32_t column;
    std::uint32_t size;

    RowCursor(const tables::Screen& s, std::uint32_t y, std::uint32_t x)
        : row(s.thresholds + std::size_t(levelsOf(s)) * (y % s.size) * s.size), column(x % s.size), size(s.size)
    {
    }
    static int levelsOf(const tables::Screen& s) { return (1 << s.bits) - 1; }
    void advance()
    {
        if (++column == size) column = 0;
    }
};

// A threshold of 0 counts as 1, so no ink never prints.
template <int Levels>
inline unsigned level(const std::uint8_t* thresholds, std::uint8_t v)
{
    unsigned n = 0;
    for (int k = 0; k < Levels; ++k) n += v >= std::max<std::uint8_t>(thresholds[k], 1);
    return n;
}

template <int Bits>
void screenPlane(const BandJob& job, const std::uint8_t* work, std::size_t workRow, const tables::Screen (&byTag)[256],
                 bool tagDependent, std::uint8_t* out, std::size_t lineBytes)
{
    constexpr int kLevels = (1 << Bits) - 1;
    constexpr int kPerByte = 8 / Bits;
    const tables::Screen& plain = byTag[0];
    for (std::size_t r = 0; r < job.height; ++r) {
        const std::uint8_t* ink = work + r * workRow;
        std::uint8_t* line = out + r * lineBytes;
        std::uint32_t pageY = job.y + std::uint32_t(r);
        if (!tagDependent) {
            RowCursor cur(plain, pageY, job.x);
            for (std::size_t x = 0; x < job.width; x += kPerByte) {
                unsigned byte = 0;
                for (int k = 0; k < kPerByte; ++k) {
                    byte = (byte << Bits) | level<kLevels>(cur.row + kLevels * cur.column, ink[x + k]);
                    cur.advance();
                }
                line[x / kPerByte] = static_cast<std::uint8_t>(byte);
            }
            continue;
        }
        // The screen table gives a plane at most two screens, the dots of tag 0 and the dispersed
        // screen of glyphs: keep a cursor in each.
        const tables::Screen& dots = byTag[0];
        const tables::Screen& dispersed = byTag[2];
        RowCursor a(dots, pageY, job.x), b(dispersed, pageY, job.x);
        for (std::size_t x = 0; x < job.width; x += kPerByte) {
            unsigned byte = 0;
            for (int k = 0; k < kPerByte; ++k) {
                const tables::Screen& s = byTag[job.tagAt(r, x + k)];
                const std::uint8_t* t = (s.thresholds == dots.thresholds) ? a.row + kLevels * a.column
                                                                          : b.row + kLevels * b.column;
                byte = (byte << Bits) | level<kLevels>(t, ink[x + k]);
                a.advance();
                b.advance();
            }
            line[x / kPerByte] = static_cast<std::uint8_t>(byte);
        }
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
        if (bits == 1)
            screenPlane<1>(job, planes.plane(p), planes.rowBytes(), byTag, tagDependent, out, lineBytes);
        else
            screenPlane<2>(job, planes.plane(p), planes.rowBytes(), byTag, tagDependent, out, lineBytes);
        planes.release(p);
    }
}

}  // namespace cms
