// The paper page's lists (media types and paper sources) and the compatibility tables that the pages'
// rules read: paper × source, paper × duplex, media × source and media × duplex. The paper sizes and
// their names are kPaperSizeTable and kPaperNameIds. A table holds 1 where a combination is allowed.
#pragma once

#include <array>

#include "base/types.h"
#include "driverui/paper_table.h"

namespace driverui {

// The media rows of the compatibility tables: dmMediaType values in row order.
inline constexpr std::array<LONG, 13> kMediaRowValues = {1, 257, 258, 259, 263, 2, 264, 265, 266, 256, 255, 254, 253};

struct MediaEntry {
    UINT stringId;
    LONG mediaType;   // dmMediaType
    int row;          // row of the media tables
};
// The media type list in the order shown; the list does not offer 265 and 266 (rows 7 and 8).
inline constexpr std::array<MediaEntry, 11> kMediaList = {{
    {127, 1, 0}, {6888, 256, 9}, {388, 257, 1}, {6889, 255, 10}, {6891, 253, 12}, {139, 258, 2},
    {324, 259, 3}, {334, 263, 4}, {6890, 254, 11}, {325, 2, 5}, {253, 264, 6},
}};

struct SourceEntry {
    UINT stringId;
    SHORT choice;     // the "SourceTray" value
};
inline constexpr std::array<SourceEntry, 3> kSourceList = {{{307, 0}, {6416, 1}, {6415, 5}}};

inline constexpr int kSourceColumns = 6;   // source choices 0..5
inline constexpr int kDuplexColumns = 5;   // dmDuplex 1..3, then 4 and 5 as 2 and 3

using SourceRow = std::array<BYTE, kSourceColumns>;
using DuplexRow = std::array<BYTE, kDuplexColumns>;

namespace detail {

inline constexpr SourceRow kAllSources = {1, 1, 1, 1, 1, 1};
inline constexpr SourceRow kAutoAndManual = {1, 1, 0, 0, 0, 0};
inline constexpr SourceRow kAutoManualAndTray5 = {1, 1, 0, 0, 0, 1};
inline constexpr DuplexRow kAllDuplex = {1, 1, 1, 1, 1};
inline constexpr DuplexRow kOneSided = {1, 0, 0, 0, 0};

constexpr bool isOneOf(LONG value, std::initializer_list<LONG> values)
{
    for (LONG v : values)
        if (v == value) return true;
    return false;
}

template <class Row, size_t N, class Rule>
constexpr std::array<Row, N> tableOf(const std::array<LONG, N>& keys, Rule rule)
{
    std::array<Row, N> table{};
    for (size_t i = 0; i < N; ++i) table[i] = rule(keys[i]);
    return table;
}

constexpr std::array<LONG, 28> paperCodes()
{
    std::array<LONG, 28> codes{};
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = kPaperSizeTable[i].paperCode;
    return codes;
}

}  // namespace detail

// Envelopes, postcards and the driver's small papers take the automatic and manual sources only.
inline constexpr std::array<SourceRow, 28> kPaperSourceTable = detail::tableOf<SourceRow>(detail::paperCodes(), [](LONG code) {
    return detail::isOneOf(code, {37, 27, 28, 20, 43, 31, 242, 276, 278, 279, 280, 277}) ? detail::kAutoAndManual
                                                                                         : detail::kAllSources;
});

// Only Letter, A4, Legal, Folio and 243 are printed on both sides.
inline constexpr std::array<DuplexRow, 28> kPaperDuplexTable = detail::tableOf<DuplexRow>(detail::paperCodes(), [](LONG code) {
    return detail::isOneOf(code, {1, 9, 5, 14, 243}) ? detail::kAllDuplex : detail::kOneSided;
});

// Plain, recycled (264) and 256 come from every source; the special media from auto, manual and 5.
inline constexpr std::array<SourceRow, 13> kMediaSourceTable = detail::tableOf<SourceRow>(kMediaRowValues, [](LONG media) {
    return detail::isOneOf(media, {1, 264, 256}) ? detail::kAllSources : detail::kAutoManualAndTray5;
});

// The general page's media × duplex rule; the paper page and the booklet dialog use
// IsDuplexAllowedForMedia, which differs for 253, 254, 264 and 266.
inline constexpr std::array<DuplexRow, 13> kMediaDuplexTable = detail::tableOf<DuplexRow>(kMediaRowValues, [](LONG media) {
    return detail::isOneOf(media, {1, 266, 256}) ? detail::kAllDuplex : detail::kOneSided;
});

// The row of a media value in the media tables, or -1.
constexpr int MediaRowOf(LONG mediaType)
{
    for (size_t i = 0; i < kMediaRowValues.size(); ++i)
        if (kMediaRowValues[i] == mediaType) return static_cast<int>(i);
    return -1;
}

// The row of a built-in paper code in the paper tables, or -1.
constexpr int PaperRowOf(LONG paperCode)
{
    for (size_t i = 0; i < kPaperSizeTable.size(); ++i)
        if (kPaperSizeTable[i].paperCode == paperCode) return static_cast<int>(i);
    return -1;
}

static_assert(kMediaList[9].row == 5 && kMediaRowValues[7] == 265 && kMediaRowValues[8] == 266);
static_assert(kPaperDuplexTable[4][1] == 0 && kPaperDuplexTable[1][2] == 1);

}  // namespace driverui
