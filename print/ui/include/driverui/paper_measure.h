// PaperMeasure: a paper length in dots, millimetres or inches, with the conversions, truncation,
// formatting and comparison that the paper page and the custom paper dialog rely on.
#pragma once

#include "base/types.h"

namespace driverui {

enum : LONG { kMeasureDots = 0, kMeasureMillimetres = 1, kMeasureInches = 2 };

struct PaperMeasure {
    LONG resolution = 600;   // dots per inch
    LONG unit = kMeasureDots;
    double value = 0;        // the length in that unit
    DWORD decimals = 1;      // shown and compared with this many decimals
};

// x cut to decimals + 1 places with single-precision accuracy; unchanged for decimals 1.
double TruncateMeasure(const PaperMeasure& measure, double x);
double MeasureToMillimetres(const PaperMeasure& measure);
double MeasureToDots(const PaperMeasure& measure);
double MeasureToInches(const PaperMeasure& measure);
// The value in millimetres or inches printed with the measure's decimals ('.' as separator) into
// `text`, a buffer of 64 characters; returns `text`.
WCHAR* FormatMeasureMm(const PaperMeasure& measure, WCHAR* text);
WCHAR* FormatMeasureInch(const PaperMeasure& measure, WCHAR* text);
// a's value against b converted into a's unit, within half of 0.1^(a.decimals + 1); false for an
// unknown unit of a.
bool MeasureEquals(const PaperMeasure& a, const PaperMeasure& b);

}  // namespace driverui
