// The library's only state: the byte-order and gray-preview switches, both 0 at load.
#pragma once

#include <cstdint>

namespace imgtuner {

// Value last given to SetRGBorder: brightness/contrast swaps red and blue when it is 1, the fixed
// curves whenever it is not 0 (two callers grew two readings of the same switch).
int32_t rgbOrder();

// Value last given to SetGrayPreviewFlag: not 0 makes ChangeGamma use the gray tone curve on colour.
int32_t grayPreview();

}  // namespace imgtuner
