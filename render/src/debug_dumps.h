// The page dumps that DebugOpt selects: BMP files of the RGB band, the ink planes and the halftone
// planes, and the two raw capture files; opened when a page starts, padded and closed when it ends.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

struct SorterDC;

namespace render {

enum class Dump : int {
    Rgb,            // 0x01: 24-bit RGB band
    InkK, InkC, InkM, InkY, InkCmyk,                                 // 0x02: 8-bit ramps, 32-bit CMYK
    HalftoneK, HalftoneC, HalftoneM, HalftoneY, HalftoneCmyk,        // 0x04: halftone planes
    Cmyk4b,         // 0x80: 4-bit composite
    Count
};

// One open BMP dump: its row size, the filler byte of its padding rows and the rows written so far
// (counted by whoever appends rows, so the page end pads to exactly the page height).
struct BmpDump {
    FILE* file = nullptr;
    uint32_t rowBytes = 0;
    uint32_t lines = 0;
    uint8_t filler = 0;
};

struct PageDumps {
    std::array<BmpDump, static_cast<size_t>(Dump::Count)> bmp{};
    FILE* uncompressed = nullptr;  // "d:\UnCompress.raw"
    FILE* compressed = nullptr;    // "d:\DJZCompress.raw"
    // The page's C, M, Y, K planes (plane row bytes a line) gathered band by band for the page capture.
    std::array<std::vector<uint8_t>, 4> page;
};

inline constexpr const char* kUncompressedCapture = "d:\\UnCompress.raw";
inline constexpr const char* kCompressedCapture = "d:\\DJZCompress.raw";

// Writes the page's capture: each gathered page plane (C, M, Y, K) raw to "d:\UnCompress.raw" when
// that is open, in pieces of 4,096 bytes; then each plane band after band (BandHeight lines) through
// the word-delta coder, without its end record, to "d:\DJZCompress.raw". Returns the sum of the
// coded lengths (0 when nothing was gathered or a band did not code).
uint32_t CapturePageToFile(SorterDC& dc);

// The DebugOpt bits that open page dumps or captures: 0x01, 0x02, 0x04 and 0x80 the BMP dumps,
// 0x08 and 0x10 the raw captures. Only the single-thread path makes them.
inline constexpr int32_t kDumpDebugOpt = 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x80;

// Opens the dumps of DebugOpt for the current page and writes each BMP file's headers.
void OpenPageDumps(SorterDC& dc);
// Pads every BMP dump to the page height, closes it, and closes the raw captures.
void ClosePageDumps(SorterDC& dc);

}  // namespace render
