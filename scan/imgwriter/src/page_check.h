// The checks every saver makes on the caller's page record before it creates a file.
#pragma once

#include <cstdint>

#include "imgwriter/imgwriter.h"

namespace imgwriter {

// Depth 1, 8 or 24, positive sides, a mapping handle, and rows that a 32-bit size can count.
bool isSavablePage(const ImgWriterImage* image);

// Bytes of a row packed to 32 bits: ((width x bits + 31) / 32) x 4. Only for a savable page.
uint32_t paddedRowBytes(const ImgWriterImage& image);

// Bytes a row's pixels occupy: width x bits / 8, rounded up.
uint32_t pixelRowBytes(const ImgWriterImage& image);

}  // namespace imgwriter
