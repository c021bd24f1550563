// The watermark's text: PageWMText followed by the automatic parts the record asks for.
#pragma once

#include <string>

#include "base/records.h"
#include "base/types.h"
#include "driverui/settings_record.h"

namespace driverui {
class UiResources;
}

namespace driverui::marks {

// The composed text for a page. `pageNumber` is the driver's page number; `resources` gives the
// number's format (string 129), else the plain number is used.
std::u16string ComposeWatermarkText(const WatermarkData& wm, LONG pageNumber, const WCHAR* printerName,
                                    const UiResources* resources);

// The page-number format with the number put in for its first %d (or %u, %i); other % sequences stay
// as they are, so a resource text cannot make the formatter read arguments that are not there.
std::u16string FormatPageNumber(std::u16string_view format, LONG number);

}  // namespace driverui::marks
