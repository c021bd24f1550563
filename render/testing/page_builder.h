// Builds job records and page messages from the shared record definitions, for tools and tests
// that feed the renderer without a graphics driver.
#pragma once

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

// A whole page message: GDIMETAPAGEHEAD, GDIMETAPAGEINFO and the five blocks.
std::vector<uint8_t> buildPage(const PageOptions& options);

// A few rectangles on some bands of an A4 page, different for each page number.
PageOptions samplePage(int pageNumber);

}  // namespace pagebuilder
