// OEMDEVFIELD: the named-field table through which the property pages reach OEMDEV fields by name.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/types.h"

struct OEMDEVFIELD {
    char name[20];                // at most 19 characters; longer names are stored cut
    DWORD size;                   // bytes; 0 in an empty slot
    DWORD offset;                 // from the start of OEMDEV
};
static_assert(sizeof(OEMDEVFIELD) == 28);
static_assert(offsetof(OEMDEVFIELD, size) == 20 && offsetof(OEMDEVFIELD, offset) == 24);

namespace driverui {

inline constexpr size_t kOemDevFieldSlots = 79;

// One row as written, before the bounded copy cuts long names.
struct OemDevFieldRow {
    std::string_view name;
    DWORD size;
    DWORD offset;
};

// Slot order is part of the contract: a lookup takes the first slot whose stored name matches, which
// makes the cut names of slots 27 and 28 unreachable.
inline constexpr std::array<OemDevFieldRow, kOemDevFieldSlots> kOemDevFieldRows = {{
    {"OutputSize", 4, 272},
    {"ScaleFlag", 4, 276},
    {"ScaleRadio", 4, 280},
    {"ReversePrint", 2, 10},
    {"FeedOrient", 2, 302},
    {"PosterPrint", 2, 292},
    {"MultipleUp", 2, 284},
    {"PageOrder", 2, 286},
    {"PageBorder", 2, 288},
    {"MixedOrient", 2, 290},
    {"PosterType", 2, 294},
    {"CropMarks", 2, 296},
    {"BookletPrint", 2, 308},
    {"BookletBinding", 2, 310},
    {"BookletCoverType", 2, 332},
    {"BookletCoverSource", 2, 334},
    {"BookletPrintCover", 2, 322},
    {"BookletPrintOnCoverOutside", 2, 324},
    {"BoookletPrintOnBackCoverOutside", 2, 326},
    {"Rotate", 2, 300},
    {"ImageShift", 2, 336},
    {"MarginsAutoFit", 2, 338},
    {"Side", 2, 340},
    {"PrintPosition", 2, 344},
    {"AdjustPrintPosition", 2, 346},
    {"LeftRight", 2, 348},
    {"UpDown", 2, 350},
    {"BookletPrintOnCoverInside", 2, 328},
    {"BoookletPrintOnBackCoverInside", 2, 330},
    {"FavoriteName", 512, 352},
    {"FavoriteIndex", 2, 864},
    {"FirstPageOnly", 2, 2196},
    {"WatermarkData", 832, 2200},
    {"OverlayFlag", 2, 3036},
    {"OverlayFileName", 520, 3038},
    {}, {}, {}, {}, {},
    {"CustomPaperSize", 1440, 3560},
    {"SourceTray", 2, 298},
    {"ManualDuplex", 2, 304},
    {}, {},
    {"DuplexIndex", 2, 8},
    {},
    {"FinessMode", 2, 268},
    {"Side2", 2, 342},
    {"TonerSavingMode", 2, 1962},
    {"ScreenType", 2, 1960},
    {"Duplex", 2, 6},
    {"ColorMode", 2, 4},
    {},
    {"PrintMode", 2, 866},
    {"ImageType", 4, 868},        // covers PageNormalICMType too
    {"ApplyElements", 2, 872},
    {"DocumentElement", 2, 874},
    {"Brightness", 8, 876},
    {"Constrast", 8, 884},
    {"AdjustBalance", 2, 900},
    {"TargetColor", 2, 902},
    {"Highlights", 8, 904},
    {"Midtones", 8, 912},
    {"Shadows", 8, 920},
    {"Profile", 2, 928},
    {"ColorTemperature", 2, 930},
    {"GammaCorrection", 2, 932},
    {"Monitor", 512, 936},
    {"InputImage", 512, 1448},
    {"Saturation", 8, 892},
    {"ImageInputIndex", 2, 934},
    {"Mismatch", 2, 306},
    {"Rotate180", 2, 1966},
    {"Mirror", 2, 1968},
    {"Thickness", 2, 1970},
    {"Negative", 2, 1972},
    {"BlackText", 2, 5016},
    {"ZeroMargin", 2, 5384},
}};

}  // namespace driverui
