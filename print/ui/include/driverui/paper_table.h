// PaperSizeTable: the 28 built-in papers in the paper page's order, sizes in 600-dpi pixels, with their
// names' string ids.
#pragma once

#include <array>
#include <cstddef>

#include "base/types.h"

struct PaperSizeTable {
    SHORT paperCode;
    SHORT portraitWidth;
    SHORT portraitHeight;
    SHORT portraitMargins[4];
    SHORT landscapeWidth;
    SHORT landscapeHeight;
    SHORT landscapeMargins[4];
};
static_assert(sizeof(PaperSizeTable) == 26);
static_assert(offsetof(PaperSizeTable, landscapeWidth) == 14);

namespace driverui {

// Codes 241 to 280 are the driver's own papers; 288 to 319 are kept for custom papers.
inline constexpr SHORT kFirstCustomPaperCode = 288;
inline constexpr SHORT kLastCustomPaperCode = 319;

namespace detail {
constexpr PaperSizeTable paper(SHORT code, SHORT width, SHORT height)
{
    return {code, width, height, {0, 0, 0, 0}, height, width, {0, 0, 0, 0}};
}
}  // namespace detail

inline constexpr std::array<PaperSizeTable, 28> kPaperSizeTable = {{
    detail::paper(1, 5100, 6600),    // Letter
    detail::paper(9, 4960, 7016),    // A4
    detail::paper(5, 5100, 8400),    // Legal
    detail::paper(13, 4299, 6071),   // B5 (JIS)
    detail::paper(37, 2325, 4500),   // Monarch envelope
    detail::paper(27, 2598, 5197),   // DL envelope
    detail::paper(28, 3827, 5409),   // C5 envelope
    detail::paper(20, 2475, 5700),   // #10 envelope
    detail::paper(11, 3496, 4960),   // A5
    detail::paper(43, 2362, 3496),   // Japanese postcard
    detail::paper(70, 2480, 3496),   // A6
    detail::paper(34, 4157, 5906),   // B5 envelope
    detail::paper(7, 4350, 6300),    // Executive
    detail::paper(14, 5100, 7800),   // Folio
    detail::paper(243, 5102, 8102),
    detail::paper(6, 3300, 5100),    // Statement
    detail::paper(245, 4370, 6141),
    detail::paper(246, 3071, 4370),
    detail::paper(250, 4606, 6378),
    detail::paper(252, 3189, 4606),
    detail::paper(31, 2693, 3827),   // C6 envelope
    detail::paper(242, 2834, 5433),
    detail::paper(241, 2953, 4157),
    detail::paper(276, 2480, 5551),
    detail::paper(278, 2834, 5551),
    detail::paper(279, 2834, 5551),
    detail::paper(280, 2692, 3826),
    detail::paper(277, 3496, 4724),
}};

// Resource string ids of the paper names, in kPaperSizeTable order.
inline constexpr std::array<UINT, 28> kPaperNameIds = {108, 116, 110, 118, 123, 120, 121, 122, 119, 314,
                                                       340, 319, 111, 109, 320, 411, 316, 318, 315, 317,
                                                       321, 322, 323, 254, 256, 257, 258, 6413};

// The table row of a built-in paper code, or null.
constexpr const PaperSizeTable* findPaper(int code)
{
    for (const auto& row : kPaperSizeTable)
        if (row.paperCode == code) return &row;
    return nullptr;
}

}  // namespace driverui
