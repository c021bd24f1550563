// Builds job records and page messages from the shared record definitions, for tools and tests
// that feed the renderer without a graphics driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pagebuilder {

struct JobOptions {
    std::string driverName = "KRM7300";
    std::string docName = "Sample";
    uint16_t copies = 1;
    bool collate = false;
    uint16_t duplexStyle = 0;       // 0 simplex, 1 long edge, 2 short edge, 3 booklet
    uint32_t duplexPublic = 1;
    bool monochrome = false;
    uint8_t cmsBitMode = 1;         // bits exponent: 2 bits per pixel
    uint16_t layoutCode = 0;
    uint16_t sheetOrientation = 1;
};

// The 3,482-byte "GDIC" job record.
std::vector<uint8_t> buildJobRecord(const JobOptions& options);

struct Rect {
    uint16_t left, top, width, height;
};

struct PageOptions {
    uint16_t pageWidth = 4960;      // A4 at 600 dpi
    uint16_t pageHeight = 7016;
    uint16_t paperCode = 1;         // A4
    uint16_t bandHeight = 256;
    uint16_t bitsMode = 2;
    std::vector<Rect> rects;        // drawn in black
};

// The 44-byte head of a BitBlt entry (BITBLT_RECORD); the entry's source rows follow it.
struct BitBltHead {
    uint16_t x = 0, y = 0, width = 0, height = 0;  // destination: band column, first line, pixels, lines
    uint16_t units = 0, rows = 0;                   // source units per stored row, stored rows
    uint32_t colorOne = 0, colorZero = 0;           // two-colour entries
    float scaleX = 1.0f, scaleY = 1.0f;             // source units (rows) per destination pixel (line)
    float startX = 0.0f, startY = 0.0f;             // where the first pixel samples
};

// A BitBlt entry: its head followed by the source rows.
std::vector<uint8_t> bitbltEntry(const BitBltHead& head, const std::vector<uint8_t>& rows);

// A page's display list written command by command, with the data blocks the commands point into.
// Coordinate data goes in as the literal bytes the driver's coders write.
class DisplayList {
public:
    DisplayList(uint16_t pageHeight, uint16_t bandHeight);

    uint32_t bands() const { return static_cast<uint32_t>(commands_.size()); }

    // Raw 8-byte command in a band (before its band end).
    void command(uint32_t band, const std::array<uint8_t, 8>& bytes);
    void colorRop(uint32_t band, uint8_t rop3, uint32_t color, uint8_t flags = 0, uint8_t backgroundMode = 0);
    void rectangle(uint32_t band, uint16_t x, uint8_t y, uint16_t width, uint16_t lines);
    void pixels(uint32_t band, uint8_t y, const std::vector<uint8_t>& chain);
    void spanRun(uint32_t band, uint8_t y, const std::vector<uint8_t>& coded);
    void spanList(uint32_t band, uint8_t y, uint8_t spansPerLine, uint8_t lines, const std::vector<uint8_t>& spans);
    void text(uint32_t band, uint32_t glyphOffset, uint16_t pageLine, uint16_t x);
    // Flags the band as drawn with a mixing raster operation in the band index.
    void markRop(uint32_t band);
    // Leaves out every band end and command: a stream without commands.
    void dropCommands() { noCommands_ = true; }

    // Data records; each returns its offset in its block (tag included) or, for brushes, its number.
    uint32_t graphData(const std::vector<uint8_t>& bytes);
    uint32_t glyph(uint16_t width, uint16_t height, const std::vector<uint8_t>& bitmap);
    // A BitBlt entry (head and source data) and the BITBLT command of its layout that draws it.
    void bitblt(uint32_t band, uint8_t layout, const std::vector<uint8_t>& entry);
    uint32_t brush(uint32_t foreground, uint32_t background, uint16_t width, uint16_t height, uint16_t rowBytes,
                   uint8_t kind, const std::vector<uint8_t>& bitmap);

    // The five blocks in stream order.
    std::array<std::vector<uint8_t>, 5> blocks() const;

private:
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<uint32_t> ropFlags_;
    std::vector<uint8_t> graph_, font_, colorRop_, bitblt_;
    uint32_t brushes_ = 0;
    bool noCommands_ = false;
};

// A whole page message: GDIMETAPAGEHEAD, GDIMETAPAGEINFO and the five blocks (from the options'
// rectangles, or from a display list).
std::vector<uint8_t> buildPage(const PageOptions& options);
std::vector<uint8_t> buildPage(const PageOptions& options, const DisplayList& list);

// A few rectangles on some bands of an A4 page, different for each page number.
PageOptions samplePage(int pageNumber);

}  // namespace pagebuilder
