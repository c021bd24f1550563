// IMGInFO: how the page analysis (blank test, card deskew) sees a page's raster, and the pixel copy both
// start from.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "base/types.h"
#include "mapped_image.h"

namespace scanbench {

struct IMGInFO {
    int32_t inputDataHeight = 0;     // rows
    int32_t inputDataWidth = 0;      // pixels per row
    uint8_t inputDataChannels = 0;   // 1 for 8-bit gray, 3 for 24-bit colour, 0 for anything else
    int32_t InputDataLineByte = 0;   // row stride in bytes
    int32_t inputDataDepth = 0;      // 8 or 24
    int32_t inputDataByteSize = 0;   // stride × rows
    int32_t intputDataDPI = 0;
    uint8_t Cformat = 0;             // 1 gray, 0 colour
    uint8_t Dformat = 0;
    int32_t outputImgHeight = 0;
    int32_t outputImgWidth = 0;
};

// The analysis's return codes.
inline constexpr int kAnalysisDone = 0;
inline constexpr int kBadResolution = -3;
inline constexpr int kBadChannels = -4;
inline constexpr int kBadByteSize = -5;
inline constexpr int kNoPixels = -6;

// The raster stride of a page: rows padded to 32 bits.
inline int pageStride(const ImgWriterImage& page) { return ((page.m_iBitsPerPixel * page.m_iWidth + 31) / 32) * 4; }

// Fills the description of a page as the analysis reads it: 8-bit pages as one gray channel, 24-bit (and,
// with `deeperIsColour`, deeper) pages as three colour channels; other depths leave the channel count 0.
IMGInFO describePage(const ImgWriterImage& page, bool deeperIsColour);

// Writes the description's diagnostic line, "IMGInFO" or "IMGInFO1", to the analysis log.
void logDescription(const char* name, const IMGInFO& info);

// Checks the description against the data and copies the rows into an 8-bit matrix of 1 or 3 channels
// (dropping the row padding): 0, or -6 without data, -5 when stride × rows is not the byte size, -4 for a
// channel count other than 1 or 3.
int copyPixels(const BYTE* data, const IMGInFO& info, cv::Mat& out);
// The same checks, and a matrix header over the rows where they lie (each row its own width, the padding
// stepped over); valid while `data` is.
int viewPixels(const BYTE* data, const IMGInFO& info, cv::Mat& out);

}  // namespace scanbench
