// Word-delta LZ coder.
#include "word_lz.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {
namespace {

// Codes a band plane line by line as little-endian 16-bit words, where a line is described by its
// difference from the line above. WordLzCoder::code writes a count word for the line, lets a fresh
// LineCoder append the tokens, then goes back and fills in the count. LineCoder skips unchanged
// words, and in each changed run tries a copy from earlier in the same line before falling back to
// literals. The pending skip is held in skip_ and travels in the next token written. Output keeps
// counting past its capacity and raises a flag, which code() checks before it returns a length.
constexpr int kWindowWords = 128;
constexpr int kGoodEnough = 10;
constexpr int kChains = 512;

// The eight accepted nibbles have their set bits in one run that touches an end of the nibble, or
// have none. Their index fits 3 bits, so two of them make the 6-bit byte code.
int nibbleIndex(int nibble)
{
    switch (nibble) {
    case 0x0: return 0;
    case 0x1: return 1;
    case 0x3: return 2;
    case 0x7: return 3;
    case 0x8: return 4;
    case 0xC: return 5;
    case 0xE: return 6;
    case 0xF: return 7;
    default: return -1;
    }
}

class Output {
public:
    Output(uint8_t* out, uint32_t capacity) : out_(out), capacity_(capacity) {}
    size_t words() const { return words_; }
    uint32_t bytes() const { return static_cast<uint32_t>(words_ * 2); }
    bool overflow() const { return overflow_; }
    size_t put(uint16_t word)
    {
        // The position advances even when set() drops the word, so word counts and the fill loops
        // still work after an overflow.
        size_t at = words_++;
        set(at, word);
        return at;
    }
    void set(size_t at, uint16_t word)
    {
        if (at * 2 + 2 > capacity_) {
            overflow_ = true;
            return;
        }
        out_[at * 2] = static_cast<uint8_t>(word);
        out_[at * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }

private:
    uint8_t* out_;
    uint32_t capacity_;
    size_t words_ = 0;
    bool overflow_ = false;
};

// Codes one line's words against the reference words.
class LineCoder {
public:
    LineCoder(Output& out, const uint8_t* line, const uint8_t* reference, size_t words)
        : out_(out), line_(line), ref_(reference), words_(words), next_(words, -1), heads_(kChains, -1)
    {
    }

    // Chains are built over the whole line before any token is written. Words after end_ get no
    // token; the line's count word shows where its tokens stop.
    void code()
    {
        // The last word to code: the second word of the last 32-bit unit that differs.
        long last = -1;
        for (long unit = static_cast<long>(words_ / 2) - 1; unit >= 0; --unit)
            if (std::memcmp(line_ + unit * 4, ref_ + unit * 4, 4) != 0) {
                last = unit * 2 + 1;
                break;
            }
        // A line equal to its reference writes nothing, so its count stays 0.
        if (last < 0) return;
        end_ = static_cast<size_t>(last);
        // Walking backwards and pushing at the head leaves each chain in ascending order, which
        // longestMatch needs for its window pruning.
        for (long p = last; p >= 0; --p) {
            int h = hash(static_cast<size_t>(p));
            next_[p] = heads_[h];
            heads_[h] = static_cast<int>(p);
        }
        size_t p = 0;
        while (p <= end_) {
            if (word(p) == refWord(p)) {
                // Skips left over at the end of the line are dropped. This happens when the second
                // word of the last differing unit is itself unchanged.
                ++skip_;
                ++p;
                continue;
            }
            // The run end bounds where a search may start, not how far a copy reaches: a match may
            // run on over unchanged words up to end_, leaving p beyond runEnd.
            size_t runEnd = p;
            while (runEnd <= end_ && word(runEnd) != refWord(runEnd)) ++runEnd;
            literalStart_ = p;
            literalCount_ = 0;
            while (p < runEnd) {
                size_t distance = 0;
                size_t length = longestMatch(p, distance);
                if (!length) {
                    ++literalCount_;
                    ++p;
                    continue;
                }
                // Pending literals come before the match in the line, so they go out first and
                // take the skip with them.
                writeLiterals();
                p += writeMatch(length, distance);
                literalStart_ = p;
            }
            writeLiterals();
        }
    }

private:
    uint16_t word(size_t p) const { return static_cast<uint16_t>(line_[2 * p] | (line_[2 * p + 1] << 8)); }
    uint16_t refWord(size_t p) const { return static_cast<uint16_t>(ref_[2 * p] | (ref_[2 * p + 1] << 8)); }
    // The sum of two bytes is at most 510, so it indexes the 512 chains without a modulo.
    int hash(size_t p) const { return line_[2 * p] + line_[2 * p + 1]; }

    // The longest match for position p among the earlier positions of its chain within the window,
    // oldest first; the first of 10 words or more ends the search.
    size_t longestMatch(size_t p, size_t& distance)
    {
        // Heads that fall out of the window can be dropped for good because p only grows within a
        // line. The limit of 128 words also keeps distance - 1 within its 7 bits.
        int h = hash(p);
        while (heads_[h] >= 0 && static_cast<long>(p) - heads_[h] > kWindowWords) heads_[h] = next_[heads_[h]];
        size_t best = 0;
        // Chains also hold positions still to come, hence the stop at p. The match itself may run
        // past p: a repeated word is found at distance 1 with a length beyond 1, so a copy has to
        // be replayed front to back.
        for (int q = heads_[h]; q >= 0 && static_cast<size_t>(q) < p; q = next_[q]) {
            size_t length = 0;
            while (p + length <= end_ && word(q + length) == word(p + length)) ++length;
            // With equal lengths the older, more distant position wins.
            if (length > best) {
                best = length;
                distance = p - static_cast<size_t>(q);
                if (best >= kGoodEnough) break;
            }
        }
        return best;
    }

    void writeLiterals()
    {
        size_t n = literalCount_;
        size_t at = literalStart_;
        // Returning here leaves lastSingle_ intact, so two copies with no literals between them
        // can still be paired.
        if (!n) return;
        // The one-word literal has a 2-bit skip field and two 6-bit byte codes. Bytes FF 00 with
        // skip 0 give codes 63 and 0, so the token is 0x8FC0. The first word without codes sends
        // itself and the rest of the run to the block form below.
        if (skip_ < 4) {
            while (n) {
                int hi = LzByteCode(line_[2 * at]), lo = LzByteCode(line_[2 * at + 1]);
                if (hi < 0 || lo < 0) break;
                out_.put(static_cast<uint16_t>(0x8000 | (skip_ << 12) | (hi << 6) | lo));
                skip_ = 0;
                ++at;
                --n;
            }
        }
        while (n) {
            size_t count = n;
            // Cutting to 254 keeps the count in its 8-bit field, so a block never carries both a
            // count word and a skip word. The remaining words follow in another block with skip 0.
            if (count > 255 && skip_ >= 63) count = 254;
            uint16_t skipField = static_cast<uint16_t>(std::min<size_t>(skip_, 63));
            uint16_t countField = static_cast<uint16_t>(std::min<size_t>(count - 1, 255));
            out_.put(static_cast<uint16_t>((skipField << 8) | countField));
            if (countField == 255) out_.put(static_cast<uint16_t>(count - 1));
            if (skipField == 63) out_.put(static_cast<uint16_t>(skip_));
            for (size_t i = 0; i < count; ++i, ++at)  // stored with the two bytes swapped
                out_.put(static_cast<uint16_t>((line_[2 * at] << 8) | line_[2 * at + 1]));
            n -= count;
            skip_ = 0;
        }
        literalCount_ = 0;
        lastSingle_ = -1;
    }

    // Writes a copy of `length` words from `distance` words back; returns the words it covers. A long
    // copy after a long skip is cut to 15 words and the rest is searched again from the next position.
    size_t writeMatch(size_t length, size_t distance)
    {
        // The paired form has two 7-bit distances and no skip field, so both copies must be
        // adjacent with skip 0. It overwrites the earlier token in place and adds no word;
        // clearing lastSingle_ stops a third copy from joining.
        if (length == 1 && skip_ == 0 && lastSingle_ >= 0) {
            // Two single-word copies in a row share one token.
            out_.set(static_cast<size_t>(lastSingle_),
                     static_cast<uint16_t>(0x4000 | ((lastSingleDistance_ - 1) << 7) | (distance - 1)));
            lastSingle_ = -1;
            return 1;
        }
        // A length of 15 is stored as 14 and needs no length word, so a copy also carries at most
        // one extension word.
        if (length > 15 && skip_ >= 7) length = 15;
        uint16_t lengthField = static_cast<uint16_t>(length - 1 >= 15 ? 15 : length - 1);
        uint16_t skipField = static_cast<uint16_t>(std::min<size_t>(skip_, 7));
        size_t at = out_.put(static_cast<uint16_t>(0xC000 | (lengthField << 10) | (skipField << 7) | (distance - 1)));
        if (lengthField == 15) out_.put(static_cast<uint16_t>(length - 1));
        if (skipField == 7) out_.put(static_cast<uint16_t>(skip_));
        lastSingle_ = (length == 1 && skip_ == 0) ? static_cast<long>(at) : -1;
        lastSingleDistance_ = distance;
        skip_ = 0;
        return length;
    }

    Output& out_;
    const uint8_t* line_;
    const uint8_t* ref_;
    size_t words_;
    size_t end_ = 0;
    std::vector<int> next_;
    std::vector<int> heads_;
    size_t skip_ = 0;
    size_t literalStart_ = 0, literalCount_ = 0;
    long lastSingle_ = -1;  // output word of the last single-word copy written with skip 0
    size_t lastSingleDistance_ = 0;
};

}  // namespace

// The high nibble supplies the upper three bits: 0x3C has indexes 2 and 5, which gives 8 * 2 + 5 =
// 21.
int LzByteCode(uint8_t byte)
{
    int hi = nibbleIndex(byte >> 4), lo = nibbleIndex(byte & 0xF);
    return hi < 0 || lo < 0 ? -1 : 8 * hi + lo;
}

std::optional<uint32_t> WordLzCoder::code(const PlaneRows& plane, std::span<uint8_t> out) const
{
    const uint32_t lineBytes = plane.rowBytes, lines = plane.lines;
    if (!plane.rows || !out.data() || !lineBytes || lineBytes % 4 || !lines) return std::nullopt;
    const uint8_t* source = plane.rows;
    const std::vector<uint8_t> reference(lineBytes, 0);  // the white line above the first
    const auto capacity = static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX));
    Output o(out.data(), capacity);
    const bool endFlag = endFlag_;
    const size_t words = lineBytes / 2;
    size_t head = 0;
    for (uint32_t y = 0; y < lines; ++y) {
        // An early exit on a line-sized estimate, before the line is searched. Output's overflow
        // flag remains the check on what was really written.
        if (o.bytes() + 4 * ((lineBytes + 3) / 4) + 8 >= capacity) return std::nullopt;
        // Reserves the count word, whose value is known only after the line is coded.
        head = o.put(0);
        if (y == 0) {
            o.put(kLzMarker0);
            o.put(kLzMarker1);
        }
        const uint8_t* line = source + static_cast<size_t>(y) * lineBytes;
        const uint8_t* ref = y == 0 ? reference.data() : line - lineBytes;
        LineCoder(o, line, ref, words).code();
        size_t count = o.words() - head - 1;
        // A count from 1 to 7 is padded to 8. A white first line holds just the two markers, so it
        // gets six fillers; a later unchanged line keeps count 0 and takes a single word.
        while (count >= 1 && count <= 7) {
            o.put(kLzFiller);
            ++count;
        }
        o.set(head, static_cast<uint16_t>(count));
    }
    // Fillers are added to the count of the record at head, so they belong to that record. Sizes
    // here are even and so are the remainders asked for, so at most seven fillers are needed.
    auto fillTo = [&](uint32_t modulus, uint32_t remainder) {
        while (o.bytes() % modulus != remainder) {
            o.put(kLzFiller);
            o.set(head, static_cast<uint16_t>(o.words() - head - 1));
        }
    };
    if (endFlag) {
        // The end record is four words, so starting it at 8 modulo 16 makes it finish on a
        // multiple of 16 and the last fill below adds nothing.
        fillTo(16, 8);
        o.put(0x0002);
        o.put(kLzMarker0);
        o.put(kLzMarker1);
        head = o.put(0x0000);
    }
    fillTo(16, 0);
    if (o.overflow()) return std::nullopt;
    return o.bytes();
}

}  // namespace render
