// The page-end marks DriverUi draws onto the application's printer DC: the watermark (text or bitmap),
// its preview on the watermark page, and the trace-source QR mark.
#pragma once

#include <string>

#include "base/types.h"
#include "driverui/settings_record.h"
#include "gdi/gdi.h"

namespace driverui {

class UiResources;

// Style bits of CreateWatermarkFont.
inline constexpr UINT kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

// The page-end road: asks the driver for the page's watermark and draws it between STARTWATERMARK and
// STOPWATERMARK, unless the page has none or the driver says to skip it.
void DrawPageWatermark(HDC dc, const WCHAR* printerName);

// Draws one watermark on `page` of the DC (device units). `scale` multiplies the font size when it is not
// 0. `resources` gives the page-number format (string 129); may be null.
void DrawWatermark(HDC dc, const RECT& page, const WatermarkData& wm, LONG orientation, double scale, SIZE pageSize,
                   const WCHAR* printerName, const UiResources* resources = nullptr);

// The bitmap watermark; true when the bitmap loaded (or PageWMScale asks for none).
bool DrawBitmapWatermark(HDC dc, const RECT& page, const WatermarkData& wm);

// A font of `face` at `tenths` of a point on the DC, turned by `escapement` tenths of a degree.
HFONT CreateWatermarkFont(HDC dc, const WCHAR* face, int tenths, UINT style, int escapement);

// The watermark page's preview painted into `dc` over `client`: the frame, the white page and the
// watermark as the page would carry it, simplified. `colour` false draws in greys.
void PaintWatermarkPreview(HDC dc, const RECT& client, LONG orientation, bool colour, const WatermarkData& wm,
                           const WCHAR* printerName);

// 255 x (v / 255)^0.3125 on every byte of a 24-bit DIB's rows: the transparent preview's lightening.
void LightenBitmapGamma(BYTE* pixels, size_t bytes);

// The two trace-source routines, in the order they run at page end. The older one asks for a plain
// text mark, which the graphics driver never answers, so it ends at its escapes. Both: 1, or 0 when the
// driver's answer is missing; nothing happens (1) without a printer name.
namespace legacy {
int PrintoutPlainSource(HDC dc, const WCHAR* printerName);
}
int PrintoutPlainSource(HDC dc, const WCHAR* printerName);

// The trace mark's content for a record (before the 72-character cut).
std::u16string TraceMarkContent(const WCHAR* recordText, bool trackContent);

// Copies `count` characters of `text` from `first` into `out` (capacity characters, terminated).
void CopySubstring(WCHAR* out, size_t capacity, std::u16string_view text, size_t first, size_t count);

}  // namespace driverui
