// HueMatch's two exports, their result codes and the names the renderer binds them by.
#pragma once

#include <cstdint>

#include "cms/records.h"

extern "C" {
// Converts and screens one band into the destination planes; 0 or a negative result code.
std::int32_t GDIPrintCMSmain(cms::CMSSrc* src, cms::CMSSettings* settings, cms::CMSCalibrations* calibrations,
                             cms::CMSDst* dst);
// The interface version the library implements.
std::uint32_t GetCMSDllVersion();
}

namespace cms {

using PfnGDIPrintCMSmain = decltype(&GDIPrintCMSmain);
using PfnGetCMSDllVersion = decltype(&GetCMSDllVersion);

inline constexpr char kMainExportName[] = "GDIPrintCMSmain";
inline constexpr char kVersionExportName[] = "GetCMSDllVersion";
// The library file beside the driver is the model prefix followed by this.
inline constexpr char kLibrarySuffix[] = "CMS.dll";

inline constexpr std::uint32_t kInterfaceVersion = 0x01000005;  // what GetCMSDllVersion answers
inline constexpr std::uint32_t kLibraryVersion = 0x1002;        // written into CMSSrc.version

// Result codes of GDIPrintCMSmain.
enum class Result : std::int32_t {
    Ok = 0,
    NoLineBytes = -1,           // InputDataLineByte is 0
    BadCMSType = -2,            // CMSType above 5, or CMSType and ColorSpaceMode disagree
    BadWidth = -3,              // inWidth 0 or not a multiple of 8
    BadHeight = -4,             // inHeight 0
    BadOrigin = -5,             // InputDataX or InputDataY above 33,638
    BadObjectType = -6,         // ObjectType outside 0..3
    BadColorSpaceMode = -7,     // ColorSpaceMode not 0 or 1
    BadCformat = -8,            // Cformat above 1
    NoScreen = -9,              // a bits exponent with no screen (other than 0, 1 and 3)
    NeedMemory = -10,           // destination too small (length raised) or work planes not allocated
    NullPointer = -11,          // a null record, data or curve pointer
    BadOutputKind = -12,        // output kind above 3
};

}  // namespace cms
