// ImgTuner's calling interface: the raster, channel and histogram records and the exported entry points.
//
// The scanner library loads "imgTunerx64.dll" at run time and binds these names with GetProcAddress;
// it includes this header for the records and the function-pointer types, never to link.
// Every export returns 0 when the operation ran (or had nothing to do) and 1 for an unusable argument.
#pragma once

#include <cstddef>
#include <cstdint>

// A raster the caller owns. Rows are top-down, `iLineBytes` apart; the pixels travel as a separate
// pointer right after the record.
struct ST_IMG {
    int32_t iHeight;      // rows in this buffer
    int32_t iLineBytes;   // bytes from the start of one row to the next
    int32_t iWidth;       // pixels per row
    int32_t iBitCount;    // 24 (bytes 0, 1, 2 = blue, green, red), 32, 8 (gray) or 1 (MSB first, set = white)
    int32_t iStartLine;   // page row of this buffer's first row: the vertical phase of the halftone screen
    int32_t iResolution;  // dots per inch
};
static_assert(sizeof(ST_IMG) == 24);
static_assert(offsetof(ST_IMG, iHeight) == 0 && offsetof(ST_IMG, iLineBytes) == 4 && offsetof(ST_IMG, iWidth) == 8);
static_assert(offsetof(ST_IMG, iBitCount) == 12 && offsetof(ST_IMG, iStartLine) == 16 &&
              offsetof(ST_IMG, iResolution) == 20);

// One value for every channel and one per colour channel. By default `iRed` acts on pixel byte 2 and
// `iBlue` on byte 0; SetRGBorder swaps them.
struct ST_RGBVALUE {
    int32_t iAll;
    int32_t iRed;
    int32_t iGreen;
    int32_t iBlue;
};
static_assert(sizeof(ST_RGBVALUE) == 16);
static_assert(offsetof(ST_RGBVALUE, iAll) == 0 && offsetof(ST_RGBVALUE, iRed) == 4 &&
              offsetof(ST_RGBVALUE, iGreen) == 8 && offsetof(ST_RGBVALUE, iBlue) == 12);

// Histograms and their statistics. Callers on both builds share the 4,196-byte layout, so the tail
// is packed to 4 rather than padded to the doubles' 8.
#pragma pack(push, 4)
struct ST_HISTOGRAM {
    int32_t iHistogram[4][256];  // counts of pixel byte 0, byte 1, byte 2, then of the gray value
    double dMean[4];             // gray first, then bytes 0, 1, 2
    double dMedian[4];           // same order
    double dStdDev[4];           // same order
    int32_t iPixelCount;         // rows × width
};
#pragma pack(pop)
static_assert(sizeof(ST_HISTOGRAM) == 4196);
static_assert(offsetof(ST_HISTOGRAM, iHistogram) == 0 && offsetof(ST_HISTOGRAM, dMean) == 4096 &&
              offsetof(ST_HISTOGRAM, dMedian) == 4128 && offsetof(ST_HISTOGRAM, dStdDev) == 4160 &&
              offsetof(ST_HISTOGRAM, iPixelCount) == 4192);

extern "C" {
// Tone curves through a 768-byte lookup table, in place on 8- or 24-bit rasters.
[[gnu::visibility("default")]] int32_t ChangeGamma(ST_IMG img, uint8_t* pixels, float gamma);
[[gnu::visibility("default")]] int32_t Change_BrightAndConsent(ST_IMG img, uint8_t* pixels, ST_RGBVALUE bright, ST_RGBVALUE contrast);
[[gnu::visibility("default")]] int32_t ColorCurse_Ajust(ST_IMG img, uint8_t* pixels, ST_RGBVALUE kinds);
[[gnu::visibility("default")]] int32_t Curve_BrightAndConsent(int32_t bright, int32_t contrast, uint8_t* curve);

// Black and white: 8-bit source to 1-bit target (the target may be the source buffer), and previews
// of the same conversions on 24-bit rasters in place.
[[gnu::visibility("default")]] int32_t ChangeThreshold(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t threshold);
[[gnu::visibility("default")]] int32_t ChangeHalftone(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t matrix);
[[gnu::visibility("default")]] int32_t ChangeToGray_Preview(ST_IMG img, uint8_t* pixels);
[[gnu::visibility("default")]] int32_t Theashold_Preview(ST_IMG img, uint8_t* pixels, int32_t threshold);
[[gnu::visibility("default")]] int32_t Halftone_Preview(ST_IMG img, uint8_t* pixels);

// Filters and statistics.
[[gnu::visibility("default")]] int32_t Descreen(ST_IMG img, uint8_t* pixels);
[[gnu::visibility("default")]] int32_t CorrectFading(ST_IMG img, uint8_t* pixels, int32_t level);
[[gnu::visibility("default")]] int32_t GetHistogramData(ST_HISTOGRAM* result, ST_IMG img, uint8_t* pixels);

// Geometry: source raster into a target raster the caller sized.
[[gnu::visibility("default")]] int32_t RotationImg(int32_t angle, ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels);
[[gnu::visibility("default")]] int32_t ChangeSize(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels);

// The two process-wide switches; each returns the value it stores.
[[gnu::visibility("default")]] int32_t SetRGBorder(int32_t order);
[[gnu::visibility("default")]] int32_t SetGrayPreviewFlag(int32_t flag);
}

// Function-pointer types for binding by name.
using PFN_ChangeGamma = decltype(&ChangeGamma);
using PFN_Change_BrightAndConsent = decltype(&Change_BrightAndConsent);
using PFN_ColorCurse_Ajust = decltype(&ColorCurse_Ajust);
using PFN_Curve_BrightAndConsent = decltype(&Curve_BrightAndConsent);
using PFN_ChangeThreshold = decltype(&ChangeThreshold);
using PFN_ChangeHalftone = decltype(&ChangeHalftone);
using PFN_ChangeToGray_Preview = decltype(&ChangeToGray_Preview);
using PFN_Theashold_Preview = decltype(&Theashold_Preview);
using PFN_Halftone_Preview = decltype(&Halftone_Preview);
using PFN_Descreen = decltype(&Descreen);
using PFN_CorrectFading = decltype(&CorrectFading);
using PFN_GetHistogramData = decltype(&GetHistogramData);
using PFN_RotationImg = decltype(&RotationImg);
using PFN_ChangeSize = decltype(&ChangeSize);
using PFN_SetRGBorder = decltype(&SetRGBorder);
using PFN_SetGrayPreviewFlag = decltype(&SetGrayPreviewFlag);
