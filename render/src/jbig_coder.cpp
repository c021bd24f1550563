// JBIG1 plane coder: T.82's QM arithmetic coder over the two-line template with typical prediction.
#include "jbig_coder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace render {
namespace {

// T.82 Table 24: probability estimation (Qe), next state after an MPS and an LPS, and whether an
// LPS in that state exchanges the sense of MPS.
constexpr uint16_t kQe[113] = {
    0x5a1d, 0x2586, 0x1114, 0x080b, 0x03d8, 0x01da, 0x00e5, 0x006f, 0x0036, 0x001a, 0x000d, 0x0006, 0x0003,
    0x0001, 0x5a7f, 0x3f25, 0x2cf2, 0x207c, 0x17b9, 0x1182, 0x0cef, 0x09a1, 0x072f, 0x055c, 0x0406, 0x0303,
    0x0240, 0x01b1, 0x0144, 0x00f5, 0x00b7, 0x008a, 0x0068, 0x004e, 0x003b, 0x002c, 0x5ae1, 0x484c, 0x3a0d,
    0x2ef1, 0x261f, 0x1f33, 0x19a8, 0x1518, 0x1177, 0x0e74, 0x0bfb, 0x09f8, 0x0861, 0x0706, 0x05cd, 0x04de,
    0x040f, 0x0363, 0x02d4, 0x025c, 0x01f8, 0x01a4, 0x0160, 0x0125, 0x00f6, 0x00cb, 0x00ab, 0x008f, 0x5b12,
    0x4d04, 0x412c, 0x37d8, 0x2fe8, 0x293c, 0x2379, 0x1edf, 0x1aa9, 0x174e, 0x1424, 0x119c, 0x0f6b, 0x0d51,
    0x0bb6, 0x0a40, 0x5832, 0x4d1c, 0x438e, 0x3bdd, 0x34ee, 0x2eae, 0x299a, 0x2516, 0x5570, 0x4ca9, 0x44d9,
    0x3e22, 0x3824, 0x32b4, 0x2e17, 0x56a8, 0x4f46, 0x47e5, 0x41cf, 0x3c3d, 0x375e, 0x5231, 0x4c0f, 0x4639,
    0x415e, 0x5627, 0x50e7, 0x4b85, 0x5597, 0x504f, 0x5a10, 0x5522, 0x59eb};
constexpr uint8_t kNmps[113] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  13,  15,  16,  17,  18,  19,  20,  21,  22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 9,   37,  38,  39,  40,  41,  42,  43,  44,  45, 46,
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,  60,  61,  62,  63,  32,  65,  66,  67,  68, 69,
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 48, 81, 82,  83,  84,  85,  86,  87,  71,  89,  90,  91, 92,
    93, 94, 86, 96, 97, 98, 99, 100, 93, 102, 103, 104, 99, 106, 107, 103, 109, 107, 111, 109, 111};
constexpr uint8_t kNlps[113] = {
    1, 14, 16, 18, 20, 23, 25, 28, 30, 33, 35, 9, 10, 12, 15, 36, 38, 39, 40, 42, 43, 45, 46,
    48, 49, 51, 52, 54, 56, 57, 59, 60, 62, 63, 32, 33, 37, 64, 65, 67, 68, 69, 70, 72, 73, 74,
    75, 77, 78, 79, 48, 50, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 61, 65, 80, 81, 82, 83,
    84, 86, 87, 87, 72, 72, 74, 74, 75, 77, 77, 80, 88, 89, 90, 91, 92, 93, 86, 88, 95, 96, 97,
    99, 99, 93, 95, 101, 102, 103, 104, 99, 105, 106, 107, 103, 105, 108, 109, 110, 111, 110, 112, 112};
constexpr bool switches(int state)
{
    return state == 0 || state == 14 || state == 36 || state == 64 || state == 80 || state == 88 || state == 95 ||
           state == 105 || state == 110 || state == 112;
}

// A context's statistic: probability state index << 1 | MPS value.
using Statistic = uint8_t;
constexpr int kStatistics = 2 * 113;

// The statistic after a renormalising coding: after an MPS, after an LPS (which may exchange the
// sense of MPS).
constexpr auto kNextStatistic = [] {
    std::array<std::array<Statistic, 2>, kStatistics> next{};
    for (int state = 0; state < 113; ++state)
        for (int mps = 0; mps < 2; ++mps) {
            next[state << 1 | mps][0] = static_cast<Statistic>(kNmps[state] << 1 | mps);
            next[state << 1 | mps][1] = static_cast<Statistic>(kNlps[state] << 1 | (switches(state) ? mps ^ 1 : mps));
        }
    return next;
}();

// What coding a pixel of value 0 and of value 1 takes from A under a statistic: Qe, plus 0x10000
// for the LPS. An LPS thus drives A negative, so one signed compare (A >= 0x8000) tells the plain
// MPS coding from everything that renormalises.
constexpr uint32_t kLpsMark = 0x10000;
constexpr auto kPixelCost = [] {
    std::array<std::array<uint32_t, 2>, kStatistics> cost{};
    for (int state = 0; state < 113; ++state)
        for (int mps = 0; mps < 2; ++mps)
            for (int pixel = 0; pixel < 2; ++pixel)
                cost[state << 1 | mps][pixel] = kQe[state] | (pixel != mps ? kLpsMark : 0);
    return cost;
}();

constexpr int kSlntpContext = 0x195;
constexpr uint32_t kBufferBytes = 4096;

// The coder's output: chained 4,096-byte buffers, each byte written once. Every buffer but the last
// is full; `cursor` runs through the last one.
class OutputChain {
public:
    void put(uint8_t byte)
    {
        if (cursor_ == end_) grow();
        *cursor_++ = byte;
    }
    // Coded data: every 0xFF is followed by a stuffed 0x00.
    void stuffed(uint8_t byte)
    {
        put(byte);
        if (byte == 0xFF) put(0x00);
    }
    // Trailing zero bytes of coded data are implied; they are dropped from the last buffer and, when
    // it empties, from the one before.
    void dropTrailingZeros()
    {
        for (int pass = 0; pass < 2 && !buffers_.empty(); ++pass) {
            uint8_t* begin = buffers_.back()->data();
            while (cursor_ != begin && cursor_[-1] == 0x00) --cursor_;
            if (cursor_ != begin) break;
            buffers_.pop_back();
            if (buffers_.empty()) {
                cursor_ = end_ = nullptr;
            } else {
                cursor_ = end_ = buffers_.back()->data() + kBufferBytes;
            }
        }
    }
    bool endsInFF() const { return !buffers_.empty() && cursor_ != buffers_.back()->data() && cursor_[-1] == 0xFF; }

    // Passes every buffer in order to the callback, then empties the chain.
    void deliver(JbigCallback callback, JbigSink* sink)
    {
        for (size_t i = 0; i < buffers_.size(); ++i) {
            const uint8_t* begin = buffers_[i]->data();
            uint32_t used = i + 1 < buffers_.size() ? kBufferBytes : static_cast<uint32_t>(cursor_ - begin);
            callback(begin, used, sink);
        }
        buffers_.clear();
        cursor_ = end_ = nullptr;
    }

private:
    void grow()
    {
        buffers_.push_back(std::make_unique<std::array<uint8_t, kBufferBytes>>());
        cursor_ = buffers_.back()->data();
        end_ = cursor_ + kBufferBytes;
    }

    std::vector<std::unique_ptr<std::array<uint8_t, kBufferBytes>>> buffers_;
    uint8_t* cursor_ = nullptr;
    uint8_t* end_ = nullptr;
};

// One line and the line above it, as the template sees them: white outside the line. The
// template of pixel x: six pixels of the line above (x-3..x+2) and four of this line (x-4..x-1).
struct LinePair {
    const uint8_t* line;
    const uint8_t* above;
    int bytes;

    uint32_t lineAt(int x) const { return x >= 0 && x < bytes ? line[x] : 0; }
    uint32_t aboveAt(int x) const { return x >= 0 && x < bytes ? above[x] : 0; }
    // The previous, current and next byte of the line above byte xb.
    uint32_t window(int xb) const { return aboveAt(xb - 1) << 16 | aboveAt(xb) << 8 | aboveAt(xb + 1); }
    // The previous and current byte of this line.
    uint32_t lineWindow(int xb) const { return lineAt(xb - 1) << 8 | lineAt(xb); }
};

// Pixel `bit` (0 = leftmost) of a byte with its context, from the byte's windows: context << 1 |
// pixel, which is the six template pixels above, the four before and the pixel itself in a row.
constexpr int pixelIndex(uint32_t lineWindow, uint32_t window, int bit)
{
    return static_cast<int>(((window >> (8 - bit)) & 0x7E0) | ((lineWindow >> (7 - bit)) & 0x1F));
}

struct QmEncoder {
    std::array<Statistic, 1024> statistic{};  // per context; all start at state 0, MPS 0
    std::array<uint32_t, 2048> cost;          // by context << 1 | pixel: kPixelCost of its statistic
    uint32_t A = 0x10000, C = 0;
    int CT = 11, SC = 0;
    int buffer = -1;  // held output byte
    OutputChain& out;

    explicit QmEncoder(OutputChain& o) : out(o)
    {
        for (size_t index = 0; index < cost.size(); ++index) cost[index] = kPixelCost[0][index & 1];
    }

    void setStatistic(int cx, Statistic s)
    {
        statistic[cx] = s;
        cost[2 * cx] = kPixelCost[s][0];
        cost[2 * cx + 1] = kPixelCost[s][1];
    }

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
        if (t > 0xFF) {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer + 1));
            for (; SC; --SC) out.put(0x00);
            buffer = static_cast<int>(t & 0xFF);
        } else if (t == 0xFF) {
            ++SC;
        } else {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer));
            for (; SC; --SC) {
                out.put(0xFF);
                out.put(0x00);
            }
            buffer = static_cast<int>(t);
        }
        C &= 0x7FFFF;
        CT = 8;
    }

    // Shifts C left: by CT bits up to each byte boundary, where a byte leaves, as it would one shift
    // at a time. Out of line: once in several renormalisations, and the pixel loops stay small.
    [[gnu::noinline]] void shiftOut(int shift)
    {
        while (shift >= CT) {
            C <<= CT;
            shift -= CT;
            byteOut();
        }
        C <<= shift;
        CT -= shift;
    }

    void encode(int cx, int pixel)
    {
        const int index = cx << 1 | pixel;
        A -= cost[index];
        if (static_cast<int32_t>(A) >= 0x8000) return;  // an MPS that needs no renormalisation
        finishCoding(index);
    }

    // The rest of coding a pixel (context << 1 | pixel) once its cost is taken from A: an LPS, or
    // an MPS that left A below 0x8000. Out of line: only typical-line pseudo pixels come here.
    [[gnu::noinline]] void finishCoding(int index)
    {
        uint32_t a = A, c = C;
        int ct = CT;
        finishPixel(index, cost[index], a, c, ct);
        A = a;
        C = c;
        CT = ct;
    }

    // Finishes a pixel on the coder registers a, c and ct: gives it its interval, moves its
    // context's state on and renormalises. Only a byte leaving the coder goes through the members.
    void finishPixel(int index, uint32_t pixelCost, uint32_t& a, uint32_t& c, int& ct)
    {
        const uint32_t lps = pixelCost >> 16, qe = pixelCost & 0xFFFF;
        a += lps * kLpsMark;
        // The pixel takes the Qe interval (C += A, A = Qe) when it is the LPS and A >= Qe, or the
        // MPS and A < Qe: the MPS always gets the larger interval (conditional exchange). Chosen by
        // mask: which way it goes is as good as random.
        const uint32_t exchange = 0u - static_cast<uint32_t>((a < qe) != (lps != 0));
        c += a & exchange;
        a = (qe & exchange) | (a & ~exchange);
        const int cx = index >> 1;
        setStatistic(cx, kNextStatistic[statistic[cx]][lps]);
        const int shift = std::countl_zero(a) - 16;  // A back to at least 0x8000
        a <<= shift;
        if (shift < ct) {
            c <<= shift;
            ct -= shift;
        } else {
            C = c;
            CT = ct;
            shiftOut(shift);
            c = C;
            ct = CT;
        }
    }

    // Codes one line that is not typical, with the line above (all white above the first line).
    void codeLine(const uint8_t* line, const uint8_t* above, int lineBytes)
    {
        const LinePair pair{line, above, lineBytes};
        uint32_t window = pair.window(0), lineWindow = pair.lineWindow(0);
        for (int xb = 0; xb < lineBytes;) {
            const int end = repeatedRunEnd(pair, xb, window, lineWindow);
            if (end - xb >= 2) {
                codeRepeatedBytes(lineWindow & 0xFF, end - xb);
                xb = end;
                window = pair.window(xb);
                lineWindow = pair.lineWindow(xb);
            } else {
                codeByte(lineWindow, window);
                ++xb;
                window = (window << 8 | pair.aboveAt(xb + 1)) & 0xFFFFFF;
                lineWindow = (lineWindow << 8 | pair.lineAt(xb)) & 0xFFFF;
            }
        }
    }

    // Codes the eight pixels of one byte with the coder registers in locals. Most pixels are plain
    // MPS codings (trained contexts) that only take Qe from A.
    void codeByte(uint32_t lineWindow, uint32_t window)
    {
        uint32_t a = A, c = C;
        int ct = CT;
#pragma GCC unroll 8
        for (int bit = 0; bit < 8; ++bit) {
            const int index = pixelIndex(lineWindow, window, bit);
            const uint32_t cost = this->cost[index];
            a -= cost;
            if (static_cast<int32_t>(a) >= 0x8000) continue;
            finishPixel(index, cost, a, c, ct);
        }
        A = a;
        C = c;
        CT = ct;
    }

    // A repeated run: bytes from xb on that equal byte xb and the bytes above them, in a
    // neighbourhood of that byte too, so that every byte of the run codes the same eight pixels in
    // the same eight contexts: white and black areas, and flat 2-bit tints (0x55, 0xAA) of fills.
    // Returns the end of the run, xb when byte xb does not start one.
    static int repeatedRunEnd(const LinePair& pair, int xb, uint32_t window, uint32_t lineWindow)
    {
        const uint32_t value = lineWindow & 0xFF;
        // Pixels x-3 .. x+2 above every pixel of the byte are bits 6 .. 18 of the window; x-4 .. x-1
        // before them bits 1 .. 11 of the line window.
        if (((window ^ value * 0x010101) & 0x7FFC0) != 0 || ((lineWindow ^ value * 0x0101) & 0xFFF) != 0) return xb;
        int end = sameBytesEnd(pair, xb + 1, static_cast<uint8_t>(value));
        // The last byte of the run also sees the first two pixels of the byte above-right.
        if (((pair.aboveAt(end) ^ value) & 0xC0) != 0) --end;
        return end;
    }

    // The first index from `from` on where either line differs from `value`, or the line's length.
    static int sameBytesEnd(const LinePair& pair, int from, uint8_t value)
    {
        const uint64_t fill = 0x0101010101010101ull * value;
        int x = from;
        for (; x + 8 <= pair.bytes; x += 8) {
            uint64_t line, above;
            std::memcpy(&line, pair.line + x, 8);
            std::memcpy(&above, pair.above + x, 8);
            if (((line ^ fill) | (above ^ fill)) != 0) break;
        }
        while (x < pair.bytes && pair.line[x] == value && pair.above[x] == value) ++x;
        return x;
    }

    // Codes `count` bytes of a repeated run of `value`. While all eight pixels are their contexts'
    // MPS and A stays at or above 0x8000, a byte only takes the sum of their Qe from A, so the bytes
    // up to the next renormalisation cost one subtraction together; that byte is coded pixel by
    // pixel. (A pixel that is the LPS puts its kLpsMark into the sum, beyond any room.)
    void codeRepeatedBytes(uint32_t value, int count)
    {
        const uint32_t window = value * 0x010101, lineWindow = value * 0x0101;
        int index[8];
        for (int bit = 0; bit < 8; ++bit) index[bit] = pixelIndex(lineWindow, window, bit);
        while (count > 0) {
            uint32_t byteCost = 0;
            for (int bit = 0; bit < 8; ++bit) byteCost += cost[index[bit]];
            const uint32_t room = A - 0x8000;  // A >= 0x8000 between codings
            if (byteCost <= room) {
                int quiet = static_cast<int>(std::min<uint32_t>(room / byteCost, static_cast<uint32_t>(count)));
                A -= static_cast<uint32_t>(quiet) * byteCost;
                count -= quiet;
                if (!count) break;
            }
            codeByte(lineWindow, window);  // renormalises, or holds an LPS
            --count;
        }
    }

    void flush()
    {
        uint32_t t = (C + A - 1) & 0xFFFF0000u;
        C = t < C ? t + 0x8000 : t;
        C <<= CT;
        if (C >= 0x8000000u) {
            if (buffer >= 0) out.stuffed(static_cast<uint8_t>(buffer + 1));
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

// Codes the lines [first, first + count) of the image as one stripe. `white` is a white line, the
// line above the image's first.
void codeStripe(QmEncoder& qm, const uint8_t* data, int lineBytes, int first, int count, const uint8_t* white,
                bool& previousTypical)
{
    qm.startStripe();
    for (int y = first; y < first + count; ++y) {
        const uint8_t* line = data + static_cast<size_t>(y) * lineBytes;
        const uint8_t* above = y > 0 ? line - lineBytes : white;
        bool typical = std::memcmp(line, above, lineBytes) == 0;
        qm.encode(kSlntpContext, typical == previousTypical ? 1 : 0);
        previousTypical = typical;
        if (!typical) qm.codeLine(line, above, lineBytes);
    }
}

}  // namespace

uint32_t JbigOutputCallback(const uint8_t* buffer, uint32_t length, JbigSink* sink)
{
    if (sink->total + static_cast<uint64_t>(length) > sink->capacity) {
        sink->overflow = true;
    } else {
        std::memcpy(sink->destination + sink->total, buffer, length);
    }
    sink->total += length;
    return sink->total;
}

int jbig_encode_plane(int bitsPerLine, int lines, int linesPerStripe, const uint8_t* data, JbigSink* sink,
                      JbigCallback callback)
{
    if (bitsPerLine <= 0 || bitsPerLine % 8 || lines <= 0 || linesPerStripe <= 0 || !data || !sink || !callback)
        return 0;
    int lineBytes = bitsPerLine / 8;
    const std::vector<uint8_t> white(lineBytes, 0);
    OutputChain chain;
    QmEncoder qm(chain);  // contexts reset once per image, not per stripe
    bool previousTypical = false;
    for (int first = 0; first < lines; first += linesPerStripe) {
        int count = std::min(linesPerStripe, lines - first);
        codeStripe(qm, data, lineBytes, first, count, white.data(), previousTypical);
        qm.flush();
        chain.dropTrailingZeros();
        if (chain.endsInFF()) chain.put(0x00);
        chain.put(0xFF);  // ESC SDNORM
        chain.put(0x02);
        chain.deliver(callback, sink);
    }
    return 1;
}

std::optional<uint32_t> JbigCoder::code(const PlaneRows& plane, std::span<uint8_t> out) const
{
    if (!plane.rows || !out.data() || !plane.rowBytes || !plane.lines || plane.rowBytes > INT32_MAX / 8 ||
        plane.lines > INT32_MAX)
        return std::nullopt;
    JbigSink sink{out.data(), static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX)), 0, false};
    const int bitsPerLine = static_cast<int>(plane.rowBytes * 8), lines = static_cast<int>(plane.lines);
    if (!jbig_encode_plane(bitsPerLine, lines, lines, plane.rows, &sink, JbigOutputCallback) || sink.overflow)
        return std::nullopt;
    return sink.total;
}

uint32_t DJZCompressBand(SorterDC* job, const uint8_t* plane, uint8_t* out, uint32_t capacity, int bitsPerLine,
                         int lines)
{
    if (!job || !plane || !out || bitsPerLine <= 0 || bitsPerLine % 8 || lines <= 0) return 0;
    const PlaneRows rows{plane, static_cast<uint32_t>(bitsPerLine / 8), static_cast<uint32_t>(lines)};
    return JbigCoder().code(rows, {out, capacity}).value_or(0);
}

}  // namespace render
