// Turning, mirroring and resampling pixel buffers in place, and the BMP dump of a source image.
// Rows are top row first, without gaps; a unit is the bytes of one pixel (1 grey, 3 colour).
#pragma once

#include <cstdint>

#include "base/types.h"

// The largest page buffer the scanner library takes: any page these scanners send fits (1,200 dpi A3
// colour is about 835 MB); a header or job setting asking for more is taken to be damaged.
constexpr uint64_t kMaxPageBytes = 1ull << 30;

// Result: w rows of h units; row i, unit j is source row j, unit w - 1 - i.
void RotateLeft90(int w, int h, uint8_t* data, int unit);
// Result: w rows of h units; row i, unit k is source row h - 1 - k, unit i.
void RotateRight90(int w, int h, uint8_t* data, int unit);
void MirrorLine(uint8_t* data, int len, int unit);
void Rotate180(int w, int h, uint8_t* data, int unit);
// The same for a file holding h rows of w units and nothing else: 1 done, 0 when it cannot be opened.
int Rotate180(int w, int h, const WCHAR* path, int unit);
// Nearest neighbour: result row i takes source row (int)(i × rate), rate = sourceRes / targetRes.
// The buffer must hold the result; *w and *h become its size.
void ResampleImage(int targetRes, int sourceRes, int* w, int* h, uint8_t* data, int unit);
// Writes the buffer (height rows of the BMP stride, top row first) as a BMP file in g_strTmpPath.
void SaveImageDataToTmp(const uint8_t* data, int bytesPerPixel, int width, int height, int dpi, int counter);
