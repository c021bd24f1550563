// Row delta coder.
#include "row_delta.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {
namespace {

// Bounded output cursor used both for the coded plane and for one row's commands. Bytes beyond the
// capacity are dropped but still counted, so size() is the number of valid bytes only while
// overflow() is false.
class Writer {
public:
    Writer(uint8_t* out, uint32_t capacity) : out_(out), capacity_(capacity) {}
    void put(uint8_t b)
    {
        if (size_ < capacity_) out_[size_] = b;
        else overflow_ = true;
        ++size_;
    }
    void put(const uint8_t* bytes, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) put(bytes[i]);
    }
    // A value of 255 or more: a 255 byte per whole 255, then the remainder below 255.
    void extension(uint32_t v)
    {
        // An exact multiple still ends in a remainder byte: 255 gives 255, 0 and 600 gives 255,
        // 255, 90.
        for (; v >= 255; v -= 255) put(255);
        put(static_cast<uint8_t>(v));
    }
    uint32_t size() const { return size_; }
    bool overflow() const { return overflow_; }

private:
    uint8_t* out_;
    uint32_t capacity_;
    uint32_t size_ = 0;
    bool overflow_ = false;
};

// Top bit clear, offset in bits 3 to 6, count in the low three. Offset 20 with 9 bytes gives 0x7F,
// extensions 5 and 2, then the bytes.
void literal(Writer& w, uint32_t offset, const uint8_t* bytes, uint32_t n)
{
    w.put(static_cast<uint8_t>((offset < 15 ? offset << 3 : 0x78) | (n < 7 ? n : 7)));
    if (offset >= 15) w.extension(offset - 15);
    if (n >= 7) w.extension(n - 7);
    w.put(bytes, n);
}

// Top bit set, offset in bits 5 and 6, count in the low five; a field at its maximum announces an
// extension.
void repeat(Writer& w, uint32_t offset, uint32_t count, uint8_t value)
{
    w.put(static_cast<uint8_t>(0x80 | (offset < 3 ? offset << 5 : 0x60) | (count < 31 ? count : 31)));
    if (offset >= 3) w.extension(offset - 3);
    if (count >= 31) w.extension(count - 31);
    w.put(value);
}

// The commands that turn `previous` into `row` (both of length n).
void rowCommands(Writer& w, const uint8_t* row, const uint8_t* previous, uint32_t n)
{
    uint32_t offset = 0, pending = 0, repeats = 0, start = 0;
    bool inRun = false;
    auto flush = [&] {
        // Three repeats or fewer join the literal. With more, the literal already holds the
        // value's first occurrence, so five equal bytes become a literal of one and a repeat of
        // four.
        if (repeats > 3) {
            if (pending > 0) {
                literal(w, offset, row + start, pending);
                offset = 0;
            }
            repeat(w, offset, repeats, row[start + pending]);
        } else {
            literal(w, offset, row + start, pending + repeats);
        }
        offset = pending = repeats = 0;
        inRun = false;
    };
    for (uint32_t i = 0; i < n; ++i) {
        if (row[i] == previous[i]) {
            if (inRun) {
                flush();
                // The current byte matches too, so it is the first one skipped after the flushed
                // run.
                offset = 1;
            } else {
                ++offset;
            }
        } else if (!inRun) {
            inRun = true;
            start = i;
            pending = 1;
            repeats = 0;
        } else if (row[i] == row[i - 1]) {
            ++repeats;
        } else if (repeats > 3) {
            flush();
            inRun = true;
            start = i;
            pending = 1;
        } else {
            // Takes the short repeat and the new byte into the literal: for A B B C, pending goes
            // from 2 to 4.
            pending += repeats + 1;
            repeats = 0;
        }
    }
    // Matching bytes at the row's end get no command.
    if (inRun) flush();
}

}  // namespace

std::optional<uint32_t> RowDeltaCoder::code(const PlaneRows& plane, std::span<uint8_t> out) const
{
    if (!plane.rows || !out.data() || !plane.rowBytes || !plane.lines || plane.rowBytes > UINT32_MAX - 4)
        return std::nullopt;
    // Both buffers keep four zero bytes after the copied data, and raw rows include them.
    const uint32_t lineBytes = plane.rowBytes, L = lineBytes + 4;
    std::vector<uint8_t> previous(L, 0), row(L, 0), commands;
    Writer w(out.data(), static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX)));
    for (uint32_t y = 0; y < plane.lines; ++y) {
        std::memcpy(row.data(), plane.rows + static_cast<size_t>(y) * lineBytes, lineBytes);
        bool white = std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0; });
        if (white) {
            w.put(kRowWhite);
        } else if (y == 0) {
            w.put(kRowRaw);
            w.put(row.data(), L);
        } else if (row == previous) {
            w.put(kRowRepeat);
        } else {
            commands.assign(static_cast<size_t>(L) * 2 + 16, 0);
            Writer c(commands.data(), static_cast<uint32_t>(commands.size()));
            rowCommands(c, row.data(), previous.data(), L);
            uint32_t n = c.size();
            // The count has 14 bits, low six in the tag byte: 300 is sent as 0x2C with the tag,
            // then 4.
            if (n < 16384 && !c.overflow()) {
                w.put(static_cast<uint8_t>((n & 0x3F) | kRowDelta));
                w.put(static_cast<uint8_t>(n >> 6));
                w.put(commands.data(), n);
            } else {
                // Commands too long for the row's count field: the row goes out raw.
                w.put(kRowRaw);
                w.put(row.data(), L);
            }
        }
        // Needed after white and raw rows too, since the next row is compared with this one.
        std::swap(previous, row);
    }
    if (w.overflow()) return std::nullopt;
    return w.size();
}

}  // namespace render
