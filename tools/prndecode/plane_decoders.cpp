// Plane decoders.
#include "plane_decoders.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <jbig.h>
}

namespace prn {
// Builds the 20-byte JBIG1 header for a single-resolution image; bytes not set here stay zero.
// Numbers are stored big-endian: a width of 4992 becomes 00 00 13 80.
std::vector<uint8_t> makeBih(uint32_t width, uint32_t lines)
{
    std::vector<uint8_t> bih(20, 0);
    bih[2] = 1;  // one bit plane
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bih[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(4, width);
    put32(8, lines);
    put32(12, lines);  // one stripe per band
    // These flags select the two-line template and typical prediction. They have to match what the
    // encoder used, or the arithmetic decoder goes astray.
    bih[19] = JBG_LRLTWO | JBG_TPBON;
    return bih;
}

namespace {

// A bounds-checked cursor. Reading past the end gives 0 and clears ok, which is never set again,
// so a caller can make several reads and test ok once afterwards.
struct RowReader {
    std::span<const uint8_t> data;
    size_t pos = 0;
    bool ok = true;
    uint8_t byte()
    {
        if (pos >= data.size()) {
            ok = false;
            return 0;
        }
        return data[pos++];
    }
    // Adds up bytes until one is not 255: 255, 255, 3 gives 513, and an extension of exactly 255
    // is written as 255, 0.
    uint32_t extension()
    {
        uint32_t v = 0;
        for (;;) {
            uint8_t b = byte();
            if (!ok) return 0;
            v += b;
            if (b != 255) return v;
            // Stops a long run of 255s well before the 32-bit sum, or the sums callers build on
            // it, could wrap.
            if (v > (1u << 24)) {
                ok = false;
                return 0;
            }
        }
    }
};

// Applies a delta row's commands to `row` (which holds the previous row).
bool applyCommands(std::span<const uint8_t> commands, std::vector<uint8_t>& row)
{
    RowReader r{commands};
    size_t at = 0;
    // Each command skips offset bytes, which keep the value of the previous row, and then writes
    // at the position reached.
    while (r.ok && r.pos < commands.size()) {
        uint8_t first = r.byte();
        if (!(first & 0x80)) {
            // Top bit clear: literal bytes follow. 0x12 means skip 2 and copy the next 2 bytes. A
            // field at its maximum is extended, the offset before the count.
            uint32_t offset = (first >> 3) & 0xF, n = first & 7;
            if (offset == 15) offset += r.extension();
            if (n == 7) n += r.extension();
            at += offset;
            if (!r.ok || at + n > row.size() || r.pos + n > commands.size()) return false;
            std::memcpy(row.data() + at, commands.data() + r.pos, n);
            r.pos += n;
            at += n;
        } else {
            // Top bit set: one byte is repeated. 0xA4 0xFF skips 1 byte and sets the next 4 to
            // 0xFF. The value comes after both extensions, so the order of these reads matters.
            uint32_t offset = (first >> 5) & 3, count = first & 31;
            if (offset == 3) offset += r.extension();
            if (count == 31) count += r.extension();
            uint8_t value = r.byte();
            at += offset;
            if (!r.ok || at + count > row.size()) return false;
            std::memset(row.data() + at, value, count);
            at += count;
        }
    }
    return r.ok;
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeJbigPlane(std::span<const uint8_t> data, uint32_t lineBytes, uint32_t lines)
{
    // The limits keep lineBytes * 8 and the size of the plane in range.
    if (!lineBytes || !lines || lineBytes > (1u << 16) || lines > (1u << 16)) return std::nullopt;
    std::vector<uint8_t> stream = makeBih(lineBytes * 8, lines);
    stream.insert(stream.end(), data.begin(), data.end());
    jbg_dec_state state;
    jbg_dec_init(&state);
    size_t used = 0;
    int result = jbg_dec_in(&state, stream.data(), stream.size(), &used);
    std::optional<std::vector<uint8_t>> plane;
    // The plane is accepted only if the decoder finished the image and its size is the one asked
    // for.
    if (result == JBG_EOK && jbg_dec_getwidth(&state) == lineBytes * 8 && jbg_dec_getheight(&state) == lines) {
        const uint8_t* image = jbg_dec_getimage(&state, 0);
        // The image belongs to the decoder state, so it is copied before jbg_dec_free.
        plane.emplace(image, image + static_cast<size_t>(lineBytes) * lines);
    }
    jbg_dec_free(&state);
    return plane;
}

// Each line starts with a code byte that says how it follows from the line above: blank, the same,
// given in full, or changed by commands. row carries the state from line to line and starts as
// zeros.
std::optional<std::vector<uint8_t>> decodeRowDeltaPlane(std::span<const uint8_t> data, uint32_t lineBytes,
                                                         uint32_t lines)
{
    // Coded rows are four bytes longer than the output rows. The extra bytes take part in full
    // rows and commands but are cut off when the row is appended to plane.
    const size_t L = static_cast<size_t>(lineBytes) + 4;
    std::vector<uint8_t> row(L, 0), plane;
    plane.reserve(static_cast<size_t>(lineBytes) * lines);
    RowReader r{data};
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t code = r.byte();
        if (!r.ok) return std::nullopt;
        if (code == 0x80) {
            std::fill(row.begin(), row.end(), 0);
        } else if (code == 0xC0) {
            // the row above again
        } else if (code == 0xE0) {
            if (r.pos + L > data.size()) return std::nullopt;
            std::memcpy(row.data(), data.data() + r.pos, L);
            r.pos += L;
        } else if ((code & 0xC0) == 0x40) {
            // The command length has 14 bits, the low six in the code byte: 0x45 0x02 gives 5 + 2
            // * 64 = 133.
            uint32_t n = (code & 0x3F) | (static_cast<uint32_t>(r.byte()) << 6);
            if (!r.ok || r.pos + n > data.size()) return std::nullopt;
            // Changes row in place. A failure may leave it half changed, which does no harm
            // because the whole plane is given up.
            if (!applyCommands(data.subspan(r.pos, n), row)) return std::nullopt;
            r.pos += n;
        } else {
            return std::nullopt;
        }
        plane.insert(plane.end(), row.begin(), row.begin() + lineBytes);
    }
    // A white last band carries one white-row code per line of a full band; nothing else may follow.
    if (!std::all_of(data.begin() + static_cast<long>(r.pos), data.end(), [](uint8_t b) { return b == 0x80; }))
        return std::nullopt;
    return plane;
}

// Works on little-endian 16-bit words. Each line is a record of a length word and tokens; it
// starts as a copy of the line above, and tokens then skip words to keep them, copy words from
// further left, or store new ones.
std::optional<std::vector<uint8_t>> decodeWordLzPlane(std::span<const uint8_t> data, uint32_t lineBytes,
                                                       uint32_t lines)
{
    if (!lineBytes || lineBytes % 4 || data.size() % 2) return std::nullopt;
    const size_t wordsPerLine = lineBytes / 2, total = data.size() / 2;
    auto wordAt = [&](size_t i) { return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
    std::vector<uint16_t> reference(wordsPerLine, 0), line(wordsPerLine);
    std::vector<uint8_t> plane;
    plane.reserve(static_cast<size_t>(lineBytes) * lines);
    size_t at = 0;
    for (uint32_t y = 0; y < lines; ++y) {
        if (at >= total) return std::nullopt;
        // The length word does not count itself: a head of 5 means that the next five words belong
        // to this line.
        size_t head = wordAt(at++);
        size_t recordEnd = at + head;
        if (recordEnd > total) return std::nullopt;
        if (y == 0) {  // the start marker opens the first record
            // The marker is part of the record's length, so a head below 2 cannot hold it.
            if (head < 2 || wordAt(at) != 0x3F00 || wordAt(at + 1) != 0xFFFF) return std::nullopt;
            at += 2;
        }
        line = reference;
        // pos is the next word to write. Moving it forward without writing keeps the words of the
        // line above.
        size_t pos = 0;
        auto need = [&](size_t n) { return at + n <= recordEnd; };
        while (at < recordEnd) {
            uint16_t t = wordAt(at);
            // A filler ends the record's tokens; the same word opens a 255-word literal run only when
            // that many words follow within the record.
            if (t == 0x00FE && recordEnd - at - 1 < 255) break;
            ++at;
            switch (t >> 14) {
            case 3: {  // copy
                // 0xC881 means length 3, skip 1, distance 2.
                size_t length = ((t >> 10) & 15) + 1, skip = (t >> 7) & 7, distance = (t & 0x7F) + 1;
                // The largest field values announce extra words, the length's before the skip's.
                // The length word is stored less one, the skip word as it is.
                if (length == 16) {
                    if (!need(1)) return std::nullopt;
                    length = static_cast<size_t>(wordAt(at++)) + 1;
                }
                if (skip == 7) {
                    if (!need(1)) return std::nullopt;
                    skip = wordAt(at++);
                }
                pos += skip;
                if (distance > pos || pos + length > wordsPerLine) return std::nullopt;
                // Has to run word by word from the left, because source and target may overlap:
                // distance 1 with length 5 repeats one word five times.
                for (size_t i = 0; i < length; ++i, ++pos) line[pos] = line[pos - distance];
                break;
            }
            case 1: {  // two single-word copies
                // The second distance counts from the position after the first copy. 0x4001 copies
                // from 1 back, then from 2 back.
                for (size_t distance : {static_cast<size_t>(((t >> 7) & 0x7F) + 1), static_cast<size_t>((t & 0x7F) + 1)}) {
                    if (distance > pos || pos >= wordsPerLine) return std::nullopt;
                    line[pos] = line[pos - distance];
                    ++pos;
                }
                break;
            }
            case 2: {  // two-byte literal
                static constexpr uint8_t kNibbles[8] = {0x0, 0x1, 0x3, 0x7, 0x8, 0xC, 0xE, 0xF};
                pos += (t >> 12) & 3;
                if (pos >= wordsPerLine) return std::nullopt;
                // Each six-bit half makes one byte from two table entries, high nibble first.
                int first = (t >> 6) & 0x3F, second = t & 0x3F;
                uint8_t b0 = static_cast<uint8_t>((kNibbles[first >> 3] << 4) | kNibbles[first & 7]);
                uint8_t b1 = static_cast<uint8_t>((kNibbles[second >> 3] << 4) | kNibbles[second & 7]);
                line[pos++] = static_cast<uint16_t>(b0 | (b1 << 8));
                break;
            }
            default: {  // literal run
                // 0x0203 skips 2 words and stores the next 4. As with copies, the extra word for
                // the count comes before the one for the skip.
                size_t skip = (t >> 8) & 0x3F, count = (t & 0xFF) + 1;
                if (count == 256) {
                    if (!need(1)) return std::nullopt;
                    count = static_cast<size_t>(wordAt(at++)) + 1;
                }
                if (skip == 63) {
                    if (!need(1)) return std::nullopt;
                    skip = wordAt(at++);
                }
                pos += skip;
                if (!need(count) || pos + count > wordsPerLine) return std::nullopt;
                for (size_t i = 0; i < count; ++i) {
                    uint16_t v = wordAt(at++);  // stored with its bytes swapped
                    line[pos++] = static_cast<uint16_t>((v >> 8) | (v << 8));
                }
                break;
            }
            }
        }
        // Jumps over whatever follows a filler, so that the next line starts at its own length
        // word.
        at = recordEnd;
        for (uint16_t w : line) {
            plane.push_back(static_cast<uint8_t>(w));
            plane.push_back(static_cast<uint8_t>(w >> 8));
        }
        reference = line;
    }
    return plane;
}

// A given coding is binding: if its decoder fails, no other is tried. Without one, codings with a
// recognisable mark go first, and a failed attempt falls through to the next.
std::optional<std::vector<uint8_t>> decodePlane(std::span<const uint8_t> data, uint32_t lineBytes, uint32_t lines,
                                                std::optional<PlaneCoding> coding)
{
    auto raw = [&]() -> std::optional<std::vector<uint8_t>> {
        // Raw data has no structure to check, so its exact size is the only test.
        if (data.size() != static_cast<size_t>(lineBytes) * lines) return std::nullopt;
        return std::vector<uint8_t>(data.begin(), data.end());
    };
    if (coding) {
        switch (*coding) {
        case PlaneCoding::Jbig: return decodeJbigPlane(data, lineBytes, lines);
        case PlaneCoding::RowDelta: return decodeRowDeltaPlane(data, lineBytes, lines);
        case PlaneCoding::WordLz: return decodeWordLzPlane(data, lineBytes, lines);
        case PlaneCoding::Raw: return raw();
        }
    }
    // Looks for the start marker words 0x3F00 and 0xFFFF in little-endian order, just after the
    // first length word.
    if (data.size() >= 6 && data[2] == 0x00 && data[3] == 0x3F && data[4] == 0xFF && data[5] == 0xFF)
        if (auto plane = decodeWordLzPlane(data, lineBytes, lines)) return plane;
    // FF 02 is the JBIG1 marker that ends a stripe. Other data can end this way by chance, so a
    // failed decode is not final.
    if (data.size() >= 2 && data[data.size() - 2] == 0xFF && data.back() == 0x02)
        if (auto plane = decodeJbigPlane(data, lineBytes, lines)) return plane;
    // Row delta has no mark of its own, but its codes and lengths must fit the data to the end;
    // raw comes last because it checks least.
    if (auto plane = decodeRowDeltaPlane(data, lineBytes, lines)) return plane;
    return raw();
}

}  // namespace prn
