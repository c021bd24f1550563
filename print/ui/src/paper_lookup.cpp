// Paper sizes by paper code: the built-in table, the custom paper store, and the metric conversion.
#include "base/errors.h"
#include "driverui/paper_table.h"
#include "driverui/settings.h"

namespace driverui {

// Converts 600-per-inch pixels at 254 tenths of a millimetre per inch, rounding to nearest: 4960
// gives 2099.7 and returns 2100.
SHORT PixelsToTenthMillimetres(LONG pixels)
{
    return static_cast<SHORT>(static_cast<LONG>(pixels * 254.0 / 600.0 + 0.5));
}

// Returns S_OK in every case. An unknown built-in code leaves out untouched; an unknown custom
// code gives 4960 by 7016 with zero margins.
HRESULT LookupPaperSize(const OEMDEV* oem, LONG paperCode, PaperExtent* out)
{
    if (!out) return S_OK;
    if (paperCode < kFirstCustomPaperCode) {
        if (const PaperSizeTable* row = findPaper(paperCode)) {
            out->width = row->portraitWidth;
            out->height = row->portraitHeight;
            for (int i = 0; i < 4; ++i) out->margins[i] = row->portraitMargins[i];
        }
        return S_OK;
    }
    *out = PaperExtent{4960, 7016, {0, 0, 0, 0}};
    CUSTOMPAPER paper{};
    if (oem && FindCustomPaper(static_cast<DWORD>(paperCode), &paper)) {
        out->width = paper.width;
        out->height = paper.height;
    }
    return S_OK;
}

}  // namespace driverui
