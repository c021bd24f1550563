// The font faces the text watermark editor offers: enumerated once per process and shared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "gdi/gdi.h"

namespace driverui {

inline constexpr DWORD kTrueTypeFace = 64018;
inline constexpr DWORD kDeviceFace = 64062;

struct FontList {
    std::vector<std::u16string> faces;   // in enumeration order, each face once
    std::vector<DWORD> types;            // kTrueTypeFace or kDeviceFace
    std::vector<BYTE> charsets;
    bool collecting = false;             // pass 2: faces are collected; pass 1 only counts
    int count = 0;
};

// The callback of the enumeration: raster fonts are skipped; 1 always.
int EnumWatermarkFontProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM list);
// The faces of the DC, in two passes (count, then collect); null when it cannot be made.
std::unique_ptr<FontList> BuildFontList(HDC dc);
// The process's list, built from the screen on first use. Each caller keeps its own reference, so a
// sheet that is cancelled on one thread does not free the list under an editor on another.
std::shared_ptr<const FontList> AcquireWatermarkFontList();
// Drops the cache's reference (PSN_QUERYCANCEL of the watermark page).
void ReleaseWatermarkFontList();
// The TrueType faces of `list` sorted by UTF-16 code units.
std::vector<std::u16string> SortedTrueTypeFaces(const FontList& list);

}  // namespace driverui
