// Enhanced-metafile handles over metafile bytes, for the GDI+ stand-in that records them.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/gdi.h"

namespace ps::gdi {

// A handle owning a copy of the bytes of an enhanced metafile; DeleteEnhMetaFile frees it.
HENHMETAFILE enhMetaFileFromBytes(std::vector<uint8_t> bytes);

// The bytes behind a handle, or null for none.
const std::vector<uint8_t>* enhMetaFileBytes(HENHMETAFILE handle);

}  // namespace ps::gdi
