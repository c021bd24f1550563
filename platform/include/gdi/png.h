// Writing a GDI bitmap as a PNG file, for previews and for people to look at pages.
#pragma once

#include <filesystem>

#include "base/types.h"

namespace ps::gdi {

// Writes the bitmap (any GDI format) as an 8-bit RGB PNG; false with the last error set on failure.
bool writePng(HBITMAP bitmap, const std::filesystem::path& hostPath);

}  // namespace ps::gdi
