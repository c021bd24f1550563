// Page preparation of the official-document PDF: decoding each page JPEG, bringing it to the working
// resolution, and coding the strips (letterhead and seal in the page's own mode, the body in gray whenever
// gray is not larger).
#pragma once

#include <string>
#include <vector>

#include "jpeg_codec.h"

namespace imgwriter {

struct DocPageRecord {
    std::u16string path;  // the page's current working file: the page JPEG, later the kept strip
    int width = 0;
    int height = 0;
    int dpi = 0;
    int sourceKind = 1;   // 1: the working file is a JPEG to decode
    bool gray = false;    // the document's colour mode: gray unless the pages are 24-bit
    int baseQuality = 75;
};

// The resolution pages are worked at: up to 200 dpi as scanned, 300 and 400 dpi at 200, finer at 300.
int workingResolution(int dpi);

// Rows of the letterhead strip: 117 mm at the working resolution.
int letterheadRows(int workingDpi);

// Decodes the record's JPEG into an RGB (colour mode) or gray raster at `workingDpi`, and sets the
// record's size and dpi to the raster's. False (diagnostics on stderr) on any decoding error.
bool JpegToRawData(DocPageRecord& record, int workingDpi, Raster& out);

// The gray raster of a colour raster: (74 R + 155 G + 27 B) >> 8; a gray raster is copied.
bool ImageHandle_Raw(const Raster& src, Raster& gray);

// Codes rows [first, first + count) of the raster as a JFIF file at `path`; false on failure.
bool EncodeBmpStrip(const Raster& raster, int first, int count, int quality, const std::u16string& path, int dpi);

// Builds the strip PDF of the records' pages at `outPath`; true when the file was written. Every strip
// and trial file is gone afterwards, written or not.
bool PrepareDocPages(std::vector<DocPageRecord>& records, const std::u16string& outPath);

}  // namespace imgwriter
