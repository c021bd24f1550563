// The vector meta commands: pixel chains, span runs, span lists and rectangles, turned into spans of
// the current band with the current colour, brush and raster code.
#include "rasgraf.h"

#include <algorithm>

#include "diagnostics.h"
#include "meta_commands.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Coordinate messages name this source and the line of the check that failed (the caller's line:
// the builtin that std::source_location is made of, which every compiler we build with has).
void logCoordinate(const SorterDC& dc, const char* message, int line = __builtin_LINE())
{
    DbgLogFile(&dc, 0, "render/rasgraf %d %s", line, message);
}

constexpr const char* kStartBelowZero = "Error message:Strar X coordinate < 0";
constexpr const char* kStartPastWidth = "Error message:Strar X coordinate > page width";
constexpr const char* kLinePastHeight = "Error message:Strar Y coordinate > page height";
constexpr const char* kEndBelowZero = "Error message:End X coordinate < 0";
constexpr const char* kEndPastWidth = "Error message:End X coordinate > page width";

// Reads coordinate data of one command: bounded by the command's own length and by its block.
class DataReader {
public:
    DataReader(const SorterDC& dc, meta::Block block, uint32_t offset, uint32_t length)
    {
        const BlockCursor& cursor = dc.blocks[static_cast<int>(block)];
        data_ = cursor.data;
        pos_ = offset;
        uint64_t end = static_cast<uint64_t>(offset) + length;
        end_ = static_cast<uint32_t>(std::min<uint64_t>(end, cursor.length));
        truncated_ = end > cursor.length || !data_;
        if (!data_) end_ = pos_ = 0;
    }
    bool more() const { return pos_ < end_; }
    bool has(uint32_t bytes) const { return pos_ <= end_ && end_ - pos_ >= bytes; }
    uint8_t u8() { return data_[pos_++]; }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16()
    {
        uint16_t v = meta::u16At(data_, pos_);
        pos_ += 2;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    // The command's data reached past its block: it was cut at the block's end.
    bool truncated() const { return truncated_; }

private:
    const uint8_t* data_ = nullptr;
    uint32_t pos_ = 0, end_ = 0;
    bool truncated_ = false;
};

void setGraphCursor(SorterDC& dc, uint32_t offset, uint32_t length)
{
    dc.blocks[static_cast<int>(meta::Block::Graph)].readPos = offset + length;
}

void logCut(const SorterDC& dc, const char* command)
{
    DbgLogFile(&dc, 0, "%s: coordinate data runs past the Graph Data block; drawn up to its end", command);
}

// One command's drawing: the span operation its colour word and raster code choose.
class Painter {
public:
    explicit Painter(SorterDC& dc, bool solidOnly = false)
        : dc_(dc),
          band_(reinterpret_cast<uint32_t*>(dc.rgbBand.data())),
          W_(dc.wBandWidth),
          H_(dc.wBandHeight),
          pattern_(!solidOnly && meta::isBrushWord(dc.dwColorWord)),
          code_(binaryRop(dc.bRop3))
    {
    }
    uint32_t W() const { return W_; }
    uint32_t H() const { return H_; }
    bool pattern() const { return pattern_; }
    // Solid drawing with "leave the destination" draws nothing at all.
    bool nothingToDo() const { return !pattern_ && code_ == kRopNop; }

    void span(uint32_t y, uint32_t x0, uint32_t x1)
    {
        if (x1 <= x0) return;
        dc_.drawnArea.mark(y, y + 1, x0, x1);
        uint32_t* dest = band_ + static_cast<size_t>(y) * W_ + x0;
        uint32_t pageLine = static_cast<uint32_t>(dc_.wCurBandNo) * H_ + y;
        if (pattern_) {
            // A brush that could not be had draws nothing; its colour command said so.
            if (dc_.pattern.empty() || !dc_.dwPatternRows || !dc_.dwPatternRowPixels) return;
            PatternSpan s{&dc_, dest, patternRow(pageLine), x1 - x0, x0, x0, pageLine};
            if (dc_.bWatermark)
                PaintWatermarkSpan(&s, kWatermarkPattern);
            else
                PatternSpanOps[code_](&s);
            return;
        }
        SolidSpan s{&dc_, dest, dc_.dwColorWord, x1 - x0, x0, pageLine};
        if (dc_.bWatermark)
            PaintWatermarkSpan(&s, kWatermarkSolid);
        else
            SolidSpanOps[code_](&s);
    }

private:
    // Patterns are anchored to the page, as the driver shifted them and as bitmaps are, so a fill
    // runs on seamlessly across band boundaries.
    const uint32_t* patternRow(uint32_t pageLine) const
    {
        uint32_t row = pageLine % dc_.dwPatternRows;
        return reinterpret_cast<const uint32_t*>(dc_.pattern.data()) + static_cast<size_t>(row) * dc_.dwPatternRowPixels;
    }

    SorterDC& dc_;
    uint32_t* band_;
    uint32_t W_, H_;
    bool pattern_;
    uint32_t code_;
};

// One span of a SCANLINE line after the clamps: false when the command ends here.
bool clampedSpan(const SorterDC& dc, Painter& painter, uint32_t y, int32_t x0, int32_t x1)
{
    int32_t W = static_cast<int32_t>(painter.W());
    if (x0 < 0) {
        logCoordinate(dc, kStartBelowZero);
        x0 = 0;
    }
    if (x0 > W) {
        logCoordinate(dc, kStartPastWidth);
        return false;
    }
    if (x1 < 0) {
        logCoordinate(dc, kEndBelowZero);
        return false;
    }
    if (x1 > W) {
        logCoordinate(dc, kEndPastWidth);
        x1 = W;
    }
    // An end left of the start (never written by the driver) draws nothing.
    if (x1 > x0) painter.span(y, static_cast<uint32_t>(x0), static_cast<uint32_t>(x1));
    return true;
}

// Unit steps of the eight pixel-chain directions.
constexpr int kStepX[8] = {1, -1, 0, 1, -1, 0, 1, -1};
constexpr int kStepY[8] = {0, 0, -1, -1, -1, 1, 1, 1};

void DrawPixelChain(SorterDC& dc, DataReader& data, uint32_t firstLine)
{
    Painter painter(dc, true);  // pixels always take the colour word as a solid colour
    int64_t x = data.i16(), y = firstLine;
    int64_t W = painter.W(), H = painter.H();
    // Draws the pixel at (x, y); false when the chain ends.
    auto plot = [&]() {
        int64_t at = x;
        if (x < 0) {
            logCoordinate(dc, kStartBelowZero);
            at = 0;
        }
        if (x >= W) {
            logCoordinate(dc, kStartPastWidth);
            return false;
        }
        if (y < 0 || y >= H) {
            logCoordinate(dc, kLinePastHeight);
            return false;
        }
        painter.span(static_cast<uint32_t>(y), static_cast<uint32_t>(at), static_cast<uint32_t>(at + 1));
        return true;
    };
    if (!plot()) return;
    while (data.more()) {
        uint8_t code = data.u8();
        int d = code >> 5;
        uint32_t length = code & 0x1F;
        int dx = kStepX[d], dy = kStepY[d];
        uint32_t steps = 0;
        int64_t jumpX = 0, jumpY = 0;
        bool jump = false;
        switch (length) {
        case 28:
            if (!data.has(1)) return;
            steps = data.u8();
            break;
        case 29:
            if (!data.has(2)) return;
            steps = data.u16();
            break;
        case 0: {
            if (!data.has(1)) return;
            uint8_t b = data.u8();
            jumpX = b >> 4, jumpY = b & 0xF, jump = true;
            break;
        }
        case 30:
            if (!data.has(2)) return;
            jumpX = data.u8(), jumpY = data.u8(), jump = true;
            break;
        case 31:
            if (!data.has(3)) return;
            jumpX = data.u16(), jumpY = data.u8(), jump = true;
            break;
        default: steps = length; break;
        }
        if (jump) {
            x += dx * jumpX;
            y += dy * jumpY;
            if (!plot()) return;
            continue;
        }
        for (uint32_t i = 0; i < steps; ++i) {
            x += dx;
            y += dy;
            if (!plot()) return;
        }
    }
}

// The span column of SCANLINE0: a first span, then per line the changes of its two edges.
void DrawSpanRun(SorterDC& dc, Painter& painter, DataReader& data, uint32_t firstLine)
{
    uint32_t H = painter.H();
    if (firstLine >= H) {
        if (!painter.pattern()) logCoordinate(dc, kLinePastHeight);
        return;
    }
    if (!data.has(4)) return;
    int32_t x0 = data.i16(), x1 = data.i16();
    uint32_t y = firstLine;
    if (!clampedSpan(dc, painter, y, x0, x1)) return;
    int32_t d0 = 0, d1 = 0;  // a repeat may come before any change
    auto nextLine = [&]() {
        x0 += d0;
        x1 += d1;
        if (++y >= H) return false;
        return clampedSpan(dc, painter, y, x0, x1);
    };
    while (data.more()) {
        uint8_t code = data.u8();
        uint32_t repeats = 0;
        if ((code >> 4) != 8) {
            d0 = static_cast<int8_t>(code & 0xF0) >> 4;
            d1 = static_cast<int8_t>(code << 4) >> 4;
            repeats = 1;
        } else if (code == 0x80) {
            if (!data.has(2)) return;
            d0 = data.i8();
            d1 = data.i8();
            repeats = 1;
        } else if (code <= 0x8D) {
            repeats = code - 0x80;
        } else if (code == 0x8E) {
            if (!data.has(1)) return;
            repeats = data.u8();
        } else {
            if (!data.has(4)) return;
            d0 = data.i16();
            d1 = data.i16();
            repeats = 1;
        }
        for (uint32_t i = 0; i < repeats; ++i)
            if (!nextLine()) return;
    }
}

// The span list of SCANLINE1: every line's spans in turn.
void DrawSpanList(const SorterDC& dc, Painter& painter, DataReader& data, uint32_t firstLine, uint32_t spans,
                  uint32_t lines)
{
    uint32_t H = painter.H();
    for (uint32_t l = 0; l < lines; ++l) {
        uint32_t y = firstLine + l;
        if (y >= H) return;
        for (uint32_t s = 0; s < spans; ++s) {
            if (!data.has(4)) return;
            int32_t x0 = data.i16(), x1 = data.i16();
            if (!clampedSpan(dc, painter, y, x0, x1)) return;
        }
    }
}

void fillRect(Painter& painter, uint32_t x, uint32_t y, uint32_t width, uint32_t lines)
{
    uint32_t end = std::min<uint32_t>(y + lines, painter.H());
    for (uint32_t line = y; line < end; ++line) painter.span(line, x, x + width);
}

}  // namespace

void DrawSpanSolid(SorterDC& dc, uint32_t y, uint32_t x0, uint32_t x1)
{
    Painter painter(dc, true);
    if (!painter.nothingToDo()) painter.span(y, x0, x1);
}

void DrawSpanPattern(SorterDC& dc, uint32_t y, uint32_t x0, uint32_t x1)
{
    Painter painter(dc);
    if (painter.pattern()) painter.span(y, x0, x1);
}

void FillRectSolid(SorterDC& dc, uint32_t x, uint32_t y, uint32_t width, uint32_t lines)
{
    Painter painter(dc, true);
    if (!painter.nothingToDo()) fillRect(painter, x, y, width, lines);
}

void FillRectPattern(SorterDC& dc, uint32_t x, uint32_t y, uint32_t width, uint32_t lines)
{
    Painter painter(dc);
    if (painter.pattern()) fillRect(painter, x, y, width, lines);
}

int McmdPixel(SorterDC& dc, const uint8_t* command)
{
    uint32_t offset = meta::u32At(command, meta::mcmd::dwDataOffset);
    uint32_t length = meta::u16At(command, meta::mcmd::wDataLength);
    setGraphCursor(dc, offset, length);
    Painter painter(dc, true);
    if (painter.nothingToDo()) return 1;
    DataReader data(dc, meta::Block::Graph, offset, length);
    if (data.truncated()) logCut(dc, "PIXEL");
    if (data.has(2)) DrawPixelChain(dc, data, command[meta::mcmd::bLine]);
    return 1;
}

int McmdScanline0(SorterDC& dc, const uint8_t* command)
{
    uint32_t offset = meta::u32At(command, meta::mcmd::dwDataOffset);
    uint32_t length = meta::u16At(command, meta::mcmd::wDataLength);
    setGraphCursor(dc, offset, length);
    Painter painter(dc);
    if (painter.nothingToDo()) return 1;
    DataReader data(dc, meta::Block::Graph, offset, length);
    if (data.truncated()) logCut(dc, "SCANLINE0");
    DrawSpanRun(dc, painter, data, command[meta::mcmd::bLine]);
    return 1;
}

int McmdScanline1(SorterDC& dc, const uint8_t* command)
{
    uint32_t spans = command[meta::mcmd::bSpansMinus1] + 1u, lines = command[meta::mcmd::bLinesMinus1] + 1u;
    uint32_t offset = meta::u32At(command, meta::mcmd::dwDataOffset);
    uint32_t length = spans * lines * 4;
    setGraphCursor(dc, offset, length);
    Painter painter(dc);
    if (painter.nothingToDo()) return 1;
    DataReader data(dc, meta::Block::Graph, offset, length);
    if (data.truncated()) logCut(dc, "SCANLINE1");
    DrawSpanList(dc, painter, data, command[meta::mcmd::bLine], spans, lines);
    return 1;
}

int McmdRectangle(SorterDC& dc, const uint8_t* command)
{
    Painter painter(dc);
    if (painter.nothingToDo()) return 1;
    uint32_t x = meta::u16At(command, meta::mcmd::wRectX);
    uint32_t width = meta::u16At(command, meta::mcmd::wRectWidth);
    uint32_t y = command[meta::mcmd::bRectLine], lines = command[meta::mcmd::bRectLinesMinus1] + 1u;
    if (x > painter.W()) return 1;
    width = std::min(width, painter.W() - x);
    if (y >= painter.H()) {
        logCoordinate(dc, kLinePastHeight);
        return 1;
    }
    fillRect(painter, x, y, width, lines);
    return 1;
}

}  // namespace render
