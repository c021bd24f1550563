// OPTIONDEF: the 51 user options that the option model watches, ids equal to row numbers.
#pragma once

#include <array>
#include <cstddef>

#include "base/types.h"

// Supplies a constant table of option ids and names, built at compile time and held without any
// settings values. OptionModel points at its first row and sizes its value and address arrays by
// the same count, so a new option changes the table, the count and those arrays together.
struct OPTIONDEF {
    LONG id;
    // The longest name, "option_printonbackcoveroutside", takes 30 characters plus the NUL, so 31
    // of the 32 bytes.
    char name[32];
};
// Holds only while LONG is 4 bytes: 4 + 32 = 36 with no padding.
static_assert(sizeof(OPTIONDEF) == 36 && offsetof(OPTIONDEF, name) == 4);

namespace driverui {

inline constexpr size_t kOptionCount = 51;
// Must stay equal to the id and position of the "option_watermark" row; inserting a row before it
// shifts both.
inline constexpr LONG kWatermarkOption = 12;  // the whole WatermarkData record, compared as a block

// Too many rows fail to compile, but too few compile and leave trailing rows with id 0 and an
// empty name.
inline constexpr std::array<OPTIONDEF, kOptionCount> kOptionTable = {{
    {0, "option_scale"},
    {1, "option_papersize"},
    {2, "option_paperwidth"},
    {3, "option_paperheight"},
    {4, "option_duplex"},
    {5, "option_copies"},
    {6, "option_collect"},
    {7, "option_Opposite"},
    {8, "option_resolution"},
    {9, "option_papermidea"},
    {10, "option_source"},
    {11, "option_feedOrient"},
    {12, "option_watermark"},
    {13, "option_nup"},
    {14, "option_border"},
    {15, "option_order"},
    {16, "option_ImgOrient"},
    {17, "option_negative"},
    {18, "option_tonerSaving"},
    {19, "option_rotate180"},
    {20, "option_mirror"},
    {21, "option_Thickness"},
    {22, "option_UseSoftFont"},
    {23, "option_SoftFontBMP"},
    {24, "option_dmColor"},
    {25, "option_dmBlackText"},
    {26, "option_poster"},
    {27, "option_postertype"},
    {28, "option_cropmarks"},
    {29, "option_bookletprint"},
    {30, "option_bookletbinding"},
    {31, "option_bookletprintcover"},
    {32, "option_printoncoveroutside"},
    {33, "option_printonbackcoveroutside"},
    {34, "option_printoncoverinside"},
    {35, "option_printonbackcoverinside"},
    {36, "option_printmodetype"},
    {37, "option_sDensityMode"},
    {38, "option_sRGB"},
    {39, "option_sRGBBright"},
    {40, "option_sRGBContrast"},
    {41, "option_sRGBSaturation"},
    {42, "option_sBlance"},
    {43, "option_sBlCyan"},
    {44, "option_sBlMagenta"},
    {45, "option_sBlYellow"},
    {46, "option_sBlBlack"},
    {47, "option_QROpen"},
    {48, "option_QRLocation"},
    {49, "option_QRTrackContent"},
    {50, "option_bookletCoverType"},
}};

}  // namespace driverui
