// What the document writers learn of a page JPEG before placing it: its length and its frame header.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "jpeg_frame.h"

namespace imgwriter {

struct JpegFileInfo {
    uint64_t length = 0;
    JpegFrame frame;
};

// Opens the JPEG, takes its length and reads its frame header; false (last error set) when the file cannot
// be read or has no usable frame header.
bool readJpegFileInfo(const WCHAR* path, JpegFileInfo& info);

}  // namespace imgwriter
