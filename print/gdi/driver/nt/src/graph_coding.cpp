// Pixel-list and span-column coders: runs of unit steps and repeated edge changes coded as counts.
#include "graph_coding.h"

#include <cstdlib>

#include "base/endian.h"

namespace driver {
namespace {

// Step direction: 1 x+1, 2 x-1, 0 same x; plus 6 when y grows, 3 when it shrinks.
int direction(int dx, int dy) { return (dx > 0 ? 1 : dx < 0 ? 2 : 0) + (dy > 0 ? 6 : dy < 0 ? 3 : 0); }
// Directions 1 to 8 become 0 to 7 in the top three bits. Direction 0, a repeated point, shares 7
// with direction 8; it occurs only in jumps, where the zero distances tell it apart.
uint8_t topBits(int d) { return static_cast<uint8_t>(((d - 1) & 7) << 5); }

// These are the low five bits of a step byte; 1 to 27 there are the run count itself, so a run
// never looks like a jump of kind 0.
enum : uint8_t {
    kCountByte = 0x1C,   // run count follows as a byte (28..255)
    kCountWord = 0x1D,   // run count follows as a u16
    kJumpNibbles = 0x00, // jump, |dx| << 4 | |dy| follows
    kJumpBytes = 0x1E,   // jump, byte |dx| and byte |dy| follow
    kJumpWord = 0x1F,    // jump, u16 |dx| and byte |dy| follow
};

// A one-byte change holds two nibbles from -7 to 7, so its high nibble is never 8 and 0x80 to 0x8F
// are free for these codes.
enum : uint8_t {
    kChangeBytes = 0x80,   // signed byte dl and dr follow
    kRepeatFirst = 0x81,   // 0x81..0x8D: 1..13 repeats of the last change
    kRepeatLast = 0x8D,
    kRepeatCount = 0x8E,   // repeat count follows as a byte
    kChangeWords = 0x8F,   // i16 dl and dr follow
};

}  // namespace

// Codes in place over the points and returns the byte count, or 0 for an empty list or a jump with
// |dy| above 255, after which the points may already be overwritten. Of the first point only x is
// stored, so the caller has to keep its y.
size_t codePixelList(PixelPoint* points, size_t count)
{
    if (!count)
        return 0;
    auto* out = reinterpret_cast<uint8_t*>(points);
    PixelPoint prev = points[0];
    ps::put_le16(out, static_cast<uint16_t>(prev.x));
    size_t at = 2, code = 0;
    int lastDir = -1;
    uint32_t run = 0;
    for (size_t i = 1; i < count; ++i) {
        const PixelPoint p = points[i];   // read before anything is written over it
        const int dx = static_cast<int16_t>(p.x - prev.x);
        const int dy = static_cast<int16_t>(p.y - prev.y);
        const int d = direction(dx, dy);
        prev = p;
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && d != 0) {
            // A run of 65535 steps is full; the next step opens a new one in the same direction.
            if (d == lastDir && run < 0xFFFF) {
                ++run;
                if (run <= 27) {
                    out[code] = static_cast<uint8_t>(topBits(d) | run);
                } else if (run == 28) {
                    // The run's code byte is the last one written, so its count can grow behind
                    // it: 30 steps in x+1 end as 0x1C 0x1E, 300 as 0x1D and the word 300.
                    out[code] = topBits(d) | kCountByte;
                    out[at++] = 28;
                } else if (run <= 255) {
                    out[code + 1] = static_cast<uint8_t>(run);
                } else if (run == 256) {
                    out[code] = topBits(d) | kCountWord;
                    ps::put_le16(out + code + 1, 256);
                    at = code + 3;
                } else {
                    ps::put_le16(out + code + 1, static_cast<uint16_t>(run));
                }
            } else {
                code = at;
                out[at++] = static_cast<uint8_t>(topBits(d) | 1);
                lastDir = d;
                run = 1;
            }
            continue;
        }
        const unsigned ax = std::abs(dx), ay = std::abs(dy);
        if (ay > 255)
            return 0;
        // For dx 5 and dy -3 the direction is 4 and the bytes are 0x60 0x53.
        if (ax < 16 && ay < 16) {
            out[at++] = topBits(d) | kJumpNibbles;
            out[at++] = static_cast<uint8_t>(ax << 4 | ay);
        } else if (ax < 256) {
            out[at++] = topBits(d) | kJumpBytes;
            out[at++] = static_cast<uint8_t>(ax);
            out[at++] = static_cast<uint8_t>(ay);
        } else {
            out[at++] = topBits(d) | kJumpWord;
            ps::put_le16(out + at, static_cast<uint16_t>(ax));
            at += 2;
            out[at++] = static_cast<uint8_t>(ay);
        }
        // A jump ends the run, so the next unit step must start a new code byte.
        lastDir = -1;
        run = 0;
    }
    return at;
}

// Codes each line as the change of both edges from the line before, stride entries back. Returns 0
// for no lines or too small a buffer; room asks for at + n below capacity, so one byte stays
// unused.
size_t codeSpanColumn(const SpanEdges* spans, size_t lines, size_t stride, uint8_t* out, size_t capacity)
{
    if (!lines || capacity <= 4)
        return 0;
    ps::put_le16(out, static_cast<uint16_t>(spans[0].left));
    ps::put_le16(out + 2, static_cast<uint16_t>(spans[0].right));
    size_t at = 4, repeatAt = 0;
    // Starting from a change of 0 lets a second line equal to the first count as a repeat at once.
    int prevDl = 0, prevDr = 0;
    unsigned repeats = 0;
    auto room = [&](size_t n) { return at + n < capacity; };
    for (size_t i = 1; i < lines; ++i) {
        const SpanEdges& a = spans[(i - 1) * stride];
        const SpanEdges& b = spans[i * stride];
        const int dl = static_cast<int16_t>(b.left - a.left);
        const int dr = static_cast<int16_t>(b.right - a.right);
        if (dl == prevDl && dr == prevDr) {
            ++repeats;
            // The count byte ends at 255, so the 256th repeat opens a new marker.
            if (repeats == 1 || repeats > 255) {
                if (!room(1))
                    return 0;
                repeatAt = at;
                out[at++] = kRepeatFirst;
                repeats = 1;
            } else if (repeats <= 13) {
                out[repeatAt] = static_cast<uint8_t>(kRepeatFirst - 1 + repeats);
            } else if (repeats == 14) {
                if (!room(1))
                    return 0;
                // Nothing has been written since the marker, so at 14 it can change its code and
                // gain a count byte right behind it.
                out[repeatAt] = kRepeatCount;
                out[at++] = 14;
            } else {
                out[repeatAt + 1] = static_cast<uint8_t>(repeats);
            }
            continue;
        }
        repeats = 0;
        prevDl = dl;
        prevDr = dr;
        if (dl >= -7 && dl <= 7 && dr >= -7 && dr <= 7) {
            if (!room(1))
                return 0;
            // For dl -2 and dr 3 this is 0xE3.
            out[at++] = static_cast<uint8_t>((dl << 4) | (dr & 0x0F));
        } else if (dl >= -127 && dl <= 127 && dr >= -127 && dr <= 127) {
            if (!room(3))
                return 0;
            out[at++] = kChangeBytes;
            out[at++] = static_cast<uint8_t>(dl);
            out[at++] = static_cast<uint8_t>(dr);
        } else {
            if (!room(5))
                return 0;
            out[at++] = kChangeWords;
            ps::put_le16(out + at, static_cast<uint16_t>(dl));
            ps::put_le16(out + at + 2, static_cast<uint16_t>(dr));
            at += 4;
        }
    }
    return at;
}

}  // namespace driver
