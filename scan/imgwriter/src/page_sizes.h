// The process-wide page-size lists: the pixel size of each page PDF_AddPage turned into a JPEG since the
// last page number 1. PDF_Finish, OFD_Finish and PDF_DOC_Finish read them and empty them at their end.
#pragma once

#include <cstdint>
#include <vector>

namespace imgwriter {

struct PageSizes {
    std::vector<int32_t> widths;
    std::vector<int32_t> heights;
    void clear()
    {
        widths.clear();
        heights.clear();
    }
};

// One document at a time per process, from its first PDF_AddPage to its finish call, on one thread.
PageSizes& pageSizes();

}  // namespace imgwriter
