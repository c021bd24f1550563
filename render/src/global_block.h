// A platform memory block the rasteriser owns by handle: zero-filled, fixed or (on retry) movable and locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.h"

namespace render {

// Plain handle and pointer, so that a copied job context (band threads) can tell whose block it holds;
// `bytes` is the part in use for the current page, never more than was allocated.
struct GlobalBlock {
    HGLOBAL handle = nullptr;
    uint8_t* ptr = nullptr;
    size_t bytes = 0;

    bool empty() const { return ptr == nullptr; }
    uint8_t* data() const { return ptr; }
    size_t size() const { return bytes; }
};

// Frees what the block holds, then allocates `size` zero-filled bytes: a fixed block, or when that
// fails one movable block that is then locked. False (the block left empty) when both fail.
bool AllocBlock(GlobalBlock& block, uint32_t size);
void FreeBlock(GlobalBlock& block);

}  // namespace render
