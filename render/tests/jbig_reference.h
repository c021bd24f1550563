// The plane coder as it was first written, bit by bit and state by state: the reference the fast
// coder must match byte for byte on every plane.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jbig_reference {

// T.82 Table 24: probability estimation (Qe), next state after an MPS and an LPS, and whether an
// LPS in that state exchanges the sense of MPS.
inline constexpr uint16_t kQe[113] = {
    0x5a1d, 0x2586, 0x1114, 0x080b, 0x03d8, 0x01da, 0x00e5, 0x006f, 0x0036, 0x001a, 0x000d, 0x0006, 0x0003,
    0x0001, 0x5a7f, 0x3f25, 0x2cf2, 0x207c, 0x17b9, 0x1182, 0x0cef, 0x09a1, 0x072f, 0x055c, 0x0406, 0x0303,
    0x0240, 0x01b1, 0x0144, 0x00f5, 0x00b7, 0x008a, 0x0068, 0x004e, 0x003b, 0x002c, 0x5ae1, 0x484c, 0x3a0d,
    0x2ef1, 0x261f, 0x1f33, 0x19a8, 0x1518, 0x1177, 0x0e74, 0x0bfb, 0x09f8, 0x0861, 0x0706, 0x05cd, 0x04de,
    0x040f, 0x0363, 0x02d4, 0x025c, 0x01f8, 0x01a4, 0x0160, 0x0125, 0x00f6, 0x00cb, 0x00ab, 0x008f, 0x5b12,
    0x4d04, 0x412c, 0x37d8, 0x2fe8, 0x293c, 0x2379, 0x1edf, 0x1aa9, 0x174e, 0x1424, 0x119c, 0x0f6b, 0x0d51,
    0x0bb6, 0x0a40, 0x5832, 0x4d1c, 0x438e, 0x3bdd, 0x34ee, 0x2eae, 0x299a, 0x2516, 0x5570, 0x4ca9, 0x44d9,
    0x3e22, 0x3824, 0x32b4, 0x2e17, 0x56a8, 0x4f46, 0x47e5, 0x41cf, 0x3c3d, 0x375e, 0x5231, 0x4c0f, 0x4639,
    0x415e, 0x5627, 0x50e7, 0x4b85, 0x5597, 0x504f, 0x5a10, 0x5522, 0x59eb};
// Indexed by the current state. State 13, with the smallest Qe, leads back to itself.
inline constexpr uint8_t kNmps[113] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  13,  15,  16,  17,  18,  19,  20,  21,  22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 9,   37,  38,  39,  40,  41,  42,  43,  44,  45, 46,
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,  60,  61,  62,  63,  32,  65,  66,  67,  68, 69,
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 48, 81, 82,  83,  84,  85,  86,  87,  71,  89,  90,  91, 92,
    93, 94, 86, 96, 97, 98, 99, 100, 93, 102, 103, 104, 99, 106, 107, 103, 109, 107, 111, 109, 111};
// State 0 goes to state 1 here as well as in kNmps; the two outcomes differ in that the LPS also
// flips the MPS value.
inline constexpr uint8_t kNlps[113] = {
    1, 14, 16, 18, 20, 23, 25, 28, 30, 33, 35, 9, 10, 12, 15, 36, 38, 39, 40, 42, 43, 45, 46,
    48, 49, 51, 52, 54, 56, 57, 59, 60, 62, 63, 32, 33, 37, 64, 65, 67, 68, 69, 70, 72, 73, 74,
    75, 77, 78, 79, 48, 50, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 61, 65, 80, 81, 82, 83,
    84, 86, 87, 87, 72, 72, 74, 74, 75, 77, 77, 80, 88, 89, 90, 91, 92, 93, 86, 88, 95, 96, 97,
    99, 99, 93, 95, 101, 102, 103, 104, 99, 105, 106, 107, 103, 105, 108, 109, 110, 111, 110, 112, 112};
// These ten states all have a Qe of 0x5570 or more, where the two symbols are nearly equally
// likely and the guess may well be the wrong way round.
constexpr bool switches(int state)
{
    return state == 0 || state == 14 || state == 36 || state == 64 || state == 80 || state == 88 || state == 95 ||
           state == 105 || state == 110 || state == 112;
}

// This is also an ordinary pixel context (0x19 from the line above, 5 from this line), so the
// typical-line symbol and those pixels adapt the same state.
inline constexpr int kSlntpContext = 0x195;
inline constexpr uint32_t kBufferBytes = 4096;

// The coder's output: chained 4,096-byte buffers, each byte written once.
struct OutputChain {
    std::vector<std::array<uint8_t, kBufferBytes>> buffers;
    // Bytes filled in the buffer of the same index; both vectors must grow and shrink together.
    std::vector<uint16_t> used;

    void put(uint8_t byte)
    {
        if (buffers.empty() || used.back() == kBufferBytes) {
            buffers.emplace_back();
            used.push_back(0);
        }
        buffers.back()[used.back()++] = byte;
    }
    // Coded data: every 0xFF is followed by a stuffed 0x00.
    void stuffed(uint8_t byte)
    {
        put(byte);
        if (byte == 0xFF) put(0x00);
    }
    void dropTrailingZeros()
    {
        // At most the last two buffers are trimmed. If the last is all zeros it is removed and the
        // one before is trimmed too, but zeros reaching further back stay. The output must match
        // byte for byte, so keep this limit.
        for (int pass = 0; pass < 2 && !buffers.empty(); ++pass) {
            while (used.back() && buffers.back()[used.back() - 1] == 0x00) --used.back();
            if (used.back()) break;
            buffers.pop_back();
            used.pop_back();
        }
    }
    bool endsInFF() const { return !buffers.empty() && used.back() && buffers.back()[used.back() - 1] == 0xFF; }
};

// Arithmetic coder: A is the interval width, C its lower end, CT the shifts left before a byte is
// ready. A later carry can still change bytes already produced, so the newest waits in buffer and
// SC counts the 0xFF bytes pending behind it.
struct QmEncoder {
    std::array<uint8_t, 1024> state{};  // probability state per context
    std::array<uint8_t, 1024> mps{};    // MPS value per context
    uint32_t A = 0x10000, C = 0;
    int CT = 11, SC = 0;
    int buffer = -1;  // held output byte
    // Held by reference, so the chain must outlive the coder; encodePlane empties it between
    // stripes.
    OutputChain& out;

    explicit QmEncoder(OutputChain& o) : out(o) {}

    // Resets only the interval and output registers. state and mps are kept, so what was learned
    // in one stripe carries into the next.
    void startStripe()
    {
        A = 0x10000;
        C = 0;
        CT = 11;
        SC = 0;
        buffer = -1;
    }

    void byteOut()
    {
        uint32_t t = C >> 19;
        // A carry raises the held byte by one and turns the pending 0xFF bytes into zeros. With
        // 0x12 held, SC 2 and t 0x134, it writes 13 00 00 and holds 0x34.
        if (t > 0xFF) {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer + 1));
            for (; SC; --SC) out.put(0x00);
            buffer = static_cast<int>(t & 0xFF);
        } else if (t == 0xFF) {
            // A carry would ripple through this byte, so it is only counted until a later byte
            // settles it.
            ++SC;
        } else {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer));
            // With t below 0xFF no carry can reach the pending bytes any more, so they go out as
            // 0xFF, each with its stuffed zero.
            for (; SC; --SC) {
                out.put(0xFF);
                out.put(0x00);
            }
            buffer = static_cast<int>(t);
        }
        C &= 0x7FFFF;
        CT = 8;
    }

    void renorm()
    {
        // Both callers arrive with A below 0x8000, so at least one shift is always due.
        do {
            A <<= 1;
            C <<= 1;
            if (--CT == 0) byteOut();
        } while (A < 0x8000);
    }

    void encode(int cx, int pixel)
    {
        int s = state[cx];
        uint32_t qe = kQe[s];
        A -= qe;
        if (pixel == mps[cx]) {
            // No shift is needed, so the state stays as it is. From a fresh start in state 0, the
            // first MPS leaves A at 0xA5E3 and returns; the second leaves 0x4BC6, below Qe 0x5a1d,
            // so the exchange applies and the state becomes 1.
            if (A >= 0x8000) return;
            if (A < qe) {  // conditional exchange: the MPS takes the larger interval
                C += A;
                A = qe;
            }
            state[cx] = kNmps[s];
        } else {
            // The LPS normally takes the upper part, Qe wide. If the remainder A is smaller than
            // Qe, the LPS keeps that lower, smaller part and C does not move.
            if (A >= qe) {
                C += A;
                A = qe;
            }
            if (switches(s)) mps[cx] ^= 1;
            state[cx] = kNlps[s];
        }
        renorm();
    }

    void flush()
    {
        // Picks the value inside the interval with the most low zero bits, so that fewer bytes are
        // needed. For C 0x12345 and A 0x9000, t is 0x10000, below C, so 0x18000 is used; A being
        // at least 0x8000 keeps that inside.
        uint32_t t = (C + A - 1) & 0xFFFF0000u;
        C = t < C ? t + 0x8000 : t;
        C <<= CT;
        // After the shift by CT, bit 27 is the carry, the same test as t > 0xFF in byteOut.
        if (C >= 0x8000000u) {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer + 1));
            // The zeros are written only if a non-zero byte follows; otherwise they would be
            // trailing zeros, which are dropped anyway.
            if (C & 0x7FFF800u)
                for (; SC; --SC) out.put(0x00);
        } else {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer));
            for (; SC; --SC) {
                out.put(0xFF);
                out.put(0x00);
            }
        }
        if (C & 0x7FFF800u) {
            out.stuffed(static_cast<uint8_t>((C >> 19) & 0xFF));
            if (C & 0x7F800u) out.stuffed(static_cast<uint8_t>((C >> 11) & 0xFF));
        }
    }
};

// Codes the lines [first, first + count) of the image as one stripe.
inline void codeStripe(QmEncoder& qm, const uint8_t* data, int lineBytes, int first, int count,
                bool& previousTypical)
{
    qm.startStripe();
    for (int y = first; y < first + count; ++y) {
        const uint8_t* line = data + static_cast<size_t>(y) * lineBytes;
        const uint8_t* above = y > 0 ? line - lineBytes : nullptr;
        bool typical = above ? std::memcmp(line, above, lineBytes) == 0
                             : std::all_of(line, line + lineBytes, [](uint8_t b) { return b == 0; });
        // Codes whether typicality stayed the same, not typicality itself. As the flag starts
        // false, a blank first line codes 0 and a blank second line codes 1.
        qm.encode(kSlntpContext, typical == previousTypical ? 1 : 0);
        previousTypical = typical;
        // A typical line costs just that one symbol; its pixels are not coded.
        if (typical) continue;
        // Template: six pixels of the line above (x-3..x+2) from a 24-bit window over the previous,
        // current and next byte of that line; four pixels of this line (x-4..x-1) in `left`.
        uint32_t left = 0;
        uint32_t prev = 0, cur = above ? above[0] : 0;
        for (int xb = 0; xb < lineBytes; ++xb) {
            uint32_t next = (above && xb + 1 < lineBytes) ? above[xb + 1] : 0;
            uint32_t window = (prev << 16) | (cur << 8) | next;
            uint32_t byte = line[xb];
            for (int bit = 0; bit < 8; ++bit) {
                // For bit 0 this takes the last three pixels of the previous byte and the first
                // three of the current one. Pixels beyond either edge count as 0.
                uint32_t up = (window >> (13 - bit)) & 0x3F;
                int pixel = static_cast<int>((byte >> (7 - bit)) & 1);
                // Six bits from above and four from the left make a context below 1024, the size
                // of the state tables.
                qm.encode(static_cast<int>((up << 4) | left), pixel);
                left = ((left << 1) | static_cast<uint32_t>(pixel)) & 0xF;
            }
            prev = cur;
            cur = next;
        }
    }
}


// The coded stripes of a plane, each ending in ESC SDNORM, as one byte string.
inline std::vector<uint8_t> encodePlane(const uint8_t* data, int lineBytes, int lines, int linesPerStripe)
{
    OutputChain chain;
    QmEncoder qm(chain);
    bool previousTypical = false;
    std::vector<uint8_t> coded;
    // linesPerStripe must be positive or the loop never advances. The last stripe takes what is
    // left: 100 lines in stripes of 64 give 64 and 36.
    for (int first = 0; first < lines; first += linesPerStripe) {
        int count = std::min(linesPerStripe, lines - first);
        codeStripe(qm, data, lineBytes, first, count, previousTypical);
        qm.flush();
        chain.dropTrailingZeros();
        // Trimming may have removed the zero stuffed after a final 0xFF. It is put back so that
        // this 0xFF is not read together with the marker that follows.
        if (chain.endsInFF()) chain.put(0x00);
        chain.put(0xFF);
        chain.put(0x02);
        for (size_t i = 0; i < chain.buffers.size(); ++i)
            coded.insert(coded.end(), chain.buffers[i].begin(), chain.buffers[i].begin() + chain.used[i]);
        // Emptying the chain after copying keeps the next stripe's trimming away from this
        // stripe's bytes and starts it in a fresh buffer.
        chain.buffers.clear();
        chain.used.clear();
    }
    return coded;
}

}  // namespace jbig_reference
