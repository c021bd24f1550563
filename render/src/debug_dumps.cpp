// The DebugOpt page dumps: BMP headers with their palettes and comment, padding rows, raw captures.
#include "debug_dumps.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/endian.h"
#include "diagnostics.h"
#include "platform_calls.h"
#include "fs/cfile.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Writes debug bitmaps of a page in two stages, with the rows supplied in between by other code.
// OpenPageDumps has selectedDumps turn the DebugOpt bits into DumpSpec entries, opens a file for
// each and writes its headers through writeHeaders; the handle then goes into dc.dumps.bmp at the
// index of its Dump value. The headers already claim the full page height, so whoever appends rows
// must count them in the slot's lines field. ClosePageDumps relies on that count to add the rows
// still missing, then closes the files and empties the slots.
struct Bgr {
    uint8_t b, g, r;
};

using Palette = std::vector<Bgr>;

// Ink ramps: entry i is i parts of the ink over white.
Palette inkRamp(int plane)
{
    Palette p(256);
    for (int i = 0; i < 256; ++i) {
        // Falls as the ink rises: entry 0 gives 255, plain white, entry 64 gives 191 and entry 255
        // gives 0, the full ink.
        uint8_t v = static_cast<uint8_t>(255 - i);
        switch (plane) {
        case 0: p[i] = {255, 255, v}; break;  // cyan takes the red away
        case 1: p[i] = {255, v, 255}; break;  // magenta the green
        case 2: p[i] = {v, 255, 255}; break;  // yellow the blue
        default: p[i] = {v, v, v}; break;
        }
    }
    return p;
}

// One-bit halftone planes: white, then the ink.
Palette halftone1(int plane)
{
    // Ordered cyan, magenta, yellow, black, each as blue, green, red; plane indexes it unchecked
    // and must be 0 to 3.
    static constexpr Bgr kInk[4] = {{255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {0, 0, 0}};
    return {{255, 255, 255}, kInk[plane]};
}

// Two-bit halftone planes in 4-bit files: white and three ink levels, the rest black.
Palette halftone2(int plane)
{
    static constexpr Bgr kLevels[4][3] = {{{248, 224, 178}, {239, 188, 37}, {233, 160, 0}},
                                          {{217, 195, 246}, {169, 117, 236}, {127, 0, 228}},
                                          {{192, 250, 255}, {107, 245, 255}, {0, 241, 255}},
                                          {{170, 170, 170}, {85, 85, 85}, {0, 0, 0}}};
    // Sixteen entries fill a 4-bit palette, though only pixel values 0 to 3 have a level of their
    // own.
    Palette p(16, Bgr{0, 0, 0});
    p[0] = {255, 255, 255};
    for (int i = 0; i < 3; ++i) p[1 + i] = kLevels[plane][i];
    return p;
}

// The composite of the four halftone bits, index C x 8 + M x 4 + Y x 2 + K.
Palette halftoneComposite(bool eightBit)
{
    // Each source row holds four indexes, so cyan alone is entry 8, at the start of the third row,
    // and cyan with magenta is entry 12.
    Palette p = {{255, 255, 255}, {21, 24, 35},   {0, 241, 255},   {94, 154, 160},
                 {127, 0, 255},   {127, 97, 152}, {118, 155, 255}, {120, 140, 185},
                 {255, 160, 0},   {154, 130, 76}, {151, 201, 137}, {139, 164, 133},
                 {188, 130, 143}, {158, 125, 133}, {157, 165, 179}, {0, 0, 0}};
    // The header leaves its colours-used field at 0, which means a full palette, so an 8-bit file
    // must carry all 256 entries.
    if (eightBit) p.resize(256, Bgr{0, 0, 0});
    return p;
}

// Entries 8, 4 and 2 are the strongest cyan, magenta and yellow of halftone2, which is the same
// bit order as halftoneComposite; several of the mixed colours differ.
Palette composite4b()
{
    return {{255, 255, 255}, {21, 24, 35},   {0, 241, 255},  {94, 154, 160},  {127, 0, 228},   {122, 97, 152},
            {18, 0, 230},    {127, 147, 189}, {233, 160, 0}, {154, 130, 76},  {68, 153, 0},    {145, 170, 139},
            {136, 32, 29},   {163, 132, 139}, {56, 59, 69},  {0, 0, 0}};
}

// What one dump file needs before its first row. The prefix points into the SorterDC, so a spec
// must not outlive it, and rowBytes fixes both the image size in the header and the length of a
// padding row.
struct DumpSpec {
    Dump which;
    const std::string* prefix;
    const char* suffix;
    uint16_t bitCount;
    uint32_t rowBytes;
    Palette palette;
    uint8_t paletteFourth;  // the fourth byte of every palette entry
    uint8_t filler;         // padding rows: white for the RGB dump, no ink for the others
};

// Writes the BMP headers, palette and comment; the rows follow as the band captures append them.
bool writeHeaders(FILE* file, const DumpSpec& spec, uint32_t width, uint32_t height)
{
    char comment[64];
    // Two ten-digit numbers make 40 characters at most, so the text always fits and the returned
    // length is the length stored.
    int textLength = std::snprintf(comment, sizeof comment, "made by gdi driver,%ux%u", width, height);
    uint32_t paletteBytes = static_cast<uint32_t>(spec.palette.size() * 4);
    uint32_t imageSize = spec.rowBytes * height;
    // The comment lies between palette and pixels, and readers skip it by this offset: a 1-bit
    // plane of 4960x7016 has 8 palette bytes and 28 of text, so its rows start at 54 + 8 + 28 =
    // 90.
    uint32_t dataOffset = 54 + paletteBytes + static_cast<uint32_t>(textLength);
    // Fields not set below stay 0, among them the compression field, where 0 means uncompressed
    // rows.
    uint8_t head[54] = {'B', 'M'};
    ps::put_le32(head + 2, dataOffset + imageSize);
    ps::put_le32(head + 10, dataOffset);
    ps::put_le32(head + 14, 40);
    ps::put_le32(head + 18, width);
    ps::put_le32(head + 22, static_cast<uint32_t>(-static_cast<int32_t>(height)));  // rows top-down
    ps::put_le16(head + 26, 1);
    ps::put_le16(head + 28, spec.bitCount);
    ps::put_le32(head + 34, imageSize);
    ps::put_le32(head + 38, 96);
    ps::put_le32(head + 42, 96);
    std::vector<uint8_t> bytes(head, head + sizeof head);
    for (const Bgr& entry : spec.palette) bytes.insert(bytes.end(), {entry.b, entry.g, entry.r, spec.paletteFourth});
    bytes.insert(bytes.end(), comment, comment + textLength);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Every call reads the clock anew, so the files of one page may differ in their time stamps; the
// suffix is what tells the planes apart.
std::string dumpName(const SorterDC& dc, const std::string& prefix, const char* suffix)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char name[512];
    std::snprintf(name, sizeof name, "%s%d_%04d%02d%02d_%02d%02d%02d%03d%s.bmp", prefix.c_str(), dc.wCurPageNo, t.wYear,
                  t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, suffix);
    return name;
}

std::vector<DumpSpec> selectedDumps(const SorterDC& dc)
{
    uint32_t W = dc.wBandWidth;
    // Rows are padded to whole 32-bit words: 100 pixels need 4 words, 16 bytes.
    uint32_t oneBit = (W + 31) / 32 * 4;
    bool colour = pageGet<meta::PageInfo::bitPerColor>(dc) == 2;
    bool blackOnly = isMonochrome(dc);
    bool twoBit = (jobGet<meta::JobInfo::bCMSBitMode>(dc) & 3) == 1;
    std::vector<DumpSpec> specs;
    // Three bytes a pixel, rounded up to a multiple of four: 101 pixels take 303 bytes, stored as
    // 304.
    if (meta::has(dc.DebugOpt, meta::DebugOpt::RgbDump))
        specs.push_back({Dump::Rgb, &dc.RGBPath, "", 24, (W * 3 + 3) & ~3u, {}, 0x11, 0xFF});
    if (meta::has(dc.DebugOpt, meta::DebugOpt::InkDump)) {
        uint32_t row8 = (W + 3) & ~3u;
        specs.push_back({Dump::InkK, &dc.CMYKPath, "_K", 8, row8, inkRamp(3), 0x11, 0});
        if (colour) {
            specs.push_back({Dump::InkC, &dc.CMYKPath, "_C", 8, row8, inkRamp(0), 0x11, 0});
            specs.push_back({Dump::InkM, &dc.CMYKPath, "_M", 8, row8, inkRamp(1), 0x11, 0});
            specs.push_back({Dump::InkY, &dc.CMYKPath, "_Y", 8, row8, inkRamp(2), 0x11, 0});
            specs.push_back({Dump::InkCmyk, &dc.CMYKPath, "_CMYK", 32, W * 4, {}, 0x11, 0});
        }
    }
    if (meta::has(dc.DebugOpt, meta::DebugOpt::HalftoneDump)) {
        auto plane = [&](Dump which, const char* suffix, int ink) {
            // Two-bit dots are stored one to a 4-bit pixel, hence four times the row of a 1-bit
            // plane.
            if (twoBit)
                specs.push_back({which, &dc.CMYKHalftonePath, suffix, 4, oneBit * 4, halftone2(ink), 0x11, 0});
            else
                specs.push_back({which, &dc.CMYKHalftonePath, suffix, 1, oneBit, halftone1(ink), 0x11, 0});
        };
        plane(Dump::HalftoneK, "_K", 3);
        // A black-only page is screened into the K plane alone, so it gets no colour planes and no
        // composite.
        if (colour && !blackOnly) {
            plane(Dump::HalftoneC, "_C", 0);
            plane(Dump::HalftoneM, "_M", 1);
            plane(Dump::HalftoneY, "_Y", 2);
            if (twoBit)
                specs.push_back({Dump::HalftoneCmyk, &dc.CMYKHalftonePath, "_CMYK", 8, (W + 3) & ~3u,
                                 halftoneComposite(true), 0x11, 0});
            else
                specs.push_back({Dump::HalftoneCmyk, &dc.CMYKHalftonePath, "_CMYK", 4, (W + 31) / 32 * 16,
                                 halftoneComposite(false), 0x11, 0});
        }
    }
    // Its image size is its rows' size like every other dump's: a size of W x 4 per row would make
    // the file claim eight times the bytes it holds, and readers refuse it.
    if (meta::has(dc.DebugOpt, meta::DebugOpt::Cmyk4Bit))
        specs.push_back({Dump::Cmyk4b, &dc.CMYK4bPath, "_4bCMYK", 4, (W + 31) / 32 * 16, composite4b(), 0, 0});
    return specs;
}

}  // namespace

// The assignment forgets handles without closing them, so ClosePageDumps must have run for the
// page before. A dump that cannot be opened, or whose headers cannot be written whole, leaves its
// slot null and the others go on.
void OpenPageDumps(SorterDC& dc)
{
    dc.dumps = PageDumps{};
    if (!(dc.DebugOpt & (meta::DebugOpt::RgbDump | meta::DebugOpt::InkDump | meta::DebugOpt::HalftoneDump |
                         meta::DebugOpt::RawPlanes | meta::DebugOpt::Cmyk4Bit)))
        return;
    uint32_t height = pageGet<meta::PageInfo::wPageHeight>(dc);
    for (const DumpSpec& spec : selectedDumps(dc)) {
        FILE* file = ps::fs::fopenWindows(dumpName(dc, *spec.prefix, spec.suffix).c_str(), "wb");
        if (!file) continue;
        if (!writeHeaders(file, spec, dc.wBandWidth, height)) {
            std::fclose(file);
            continue;
        }
        dc.dumps.bmp[static_cast<size_t>(spec.which)] = {file, spec.rowBytes, 0, spec.filler};
    }
    if (meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes)) dc.dumps.compressed = ps::fs::fopenWindows(kCompressedCapture, "wb");
    if (dc.DebugOpt & (meta::DebugOpt::RawK | meta::DebugOpt::RawPlanes)) dc.dumps.uncompressed = ps::fs::fopenWindows(kUncompressedCapture, "wb");
}

// Needs the same page height that OpenPageDumps put into the headers. Emptied slots and null
// handles make a second call do nothing.
void ClosePageDumps(SorterDC& dc)
{
    uint32_t height = pageGet<meta::PageInfo::wPageHeight>(dc);
    for (size_t i = 0; i < dc.dumps.bmp.size(); ++i) {
        BmpDump& dump = dc.dumps.bmp[i];
        if (!dump.file) continue;
        // With 7,000 of 7,016 lines written, 16 filler rows follow; a dump that already has its
        // full height gets none.
        if (dump.lines < height) {
            std::vector<uint8_t> row(dump.rowBytes, dump.filler);
            for (uint32_t y = dump.lines; y < height; ++y) std::fwrite(row.data(), 1, row.size(), dump.file);
            if (static_cast<Dump>(i) == Dump::Cmyk4b)
                DbgViewPrint(&dc, 0, "Rdr: Sorter_Raster pad %d lines to CMYK4bRawData\n", height - dump.lines);
            else
                DbgViewPrint(&dc, 0, "Rdr: Sorter_Raster pad %d lines\n", height - dump.lines);
        }
        std::fclose(dump.file);
        dump = BmpDump{};
    }
    if (dc.dumps.compressed) {
        // Must come before either raw file is closed, because the capture writes the plain planes
        // to the uncompressed file as well as the coded bands to this one.
        CapturePageToFile(dc);
        std::fclose(dc.dumps.compressed);
        dc.dumps.compressed = nullptr;
    }
    if (dc.dumps.uncompressed) {
        std::fclose(dc.dumps.uncompressed);
        dc.dumps.uncompressed = nullptr;
    }
}

}  // namespace render
