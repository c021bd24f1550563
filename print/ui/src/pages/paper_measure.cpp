// Paper measures: conversions between dots, millimetres and inches with single-precision truncation.
#include "driverui/paper_measure.h"

#include <cstdio>

namespace driverui {

namespace {

// 0.1 multiplied k times in single precision, as the stored sizes were computed.
float tenthPower(DWORD k)
{
    float f = 1.0f;
    for (DWORD i = 0; i < k && f != 0.0f; ++i) f *= 0.1f;
    return f;
}

WCHAR* format(const PaperMeasure& measure, double value, WCHAR* text)
{
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, "%.*f", static_cast<int>(measure.decimals > 20 ? 20 : measure.decimals), value);
    size_t i = 0;
    for (; narrow[i] && i + 1 < 64; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
    text[i] = u'\0';
    return text;
}

// b's value in `unit`, truncated with b's decimals; nullopt-like false for an unknown unit.
bool convert(const PaperMeasure& b, LONG unit, double& out)
{
    if (b.unit == unit) {
        out = b.value;
        return true;
    }
    switch (unit) {
    case kMeasureMillimetres: out = MeasureToMillimetres(b); return true;
    case kMeasureInches: out = MeasureToInches(b); return true;
    case kMeasureDots: out = MeasureToDots(b); return true;
    default: return false;
    }
}

}  // namespace

double TruncateMeasure(const PaperMeasure& measure, double x)
{
    if (measure.decimals == 1) return x;
    const DWORD k = measure.decimals + 1;
    if (k > 20) return x;   // no double holds 20 decimals; the truncation would change nothing
    double scaled = (x + 0.00001);
    for (DWORD i = 0; i < k; ++i) scaled *= 10;
    // A value beyond the 32-bit range has no truncation; it is kept as it is.
    if (scaled >= 2147483647.0 || scaled <= -2147483648.0) return x;
    auto n = static_cast<int32_t>(scaled);
    return static_cast<float>(static_cast<float>(n) * tenthPower(k));
}

double MeasureToMillimetres(const PaperMeasure& m)
{
    double value = m.value;
    if (m.unit == kMeasureDots) value = m.resolution ? m.value * 25.4 / m.resolution : 0;
    else if (m.unit == kMeasureInches) value = m.value * 25.4;
    return TruncateMeasure(m, value);
}

double MeasureToDots(const PaperMeasure& m)
{
    double value = m.value;
    if (m.unit == kMeasureMillimetres) value = m.resolution * m.value / 25.4;
    else if (m.unit == kMeasureInches) value = m.resolution * m.value;
    return TruncateMeasure(m, value);
}

double MeasureToInches(const PaperMeasure& m)
{
    double value = m.value;
    if (m.unit == kMeasureDots) value = m.resolution ? m.value / m.resolution : 0;
    else if (m.unit == kMeasureMillimetres) value = m.value * 10 / 254;
    return TruncateMeasure(m, value);
}

WCHAR* FormatMeasureMm(const PaperMeasure& measure, WCHAR* text) { return format(measure, MeasureToMillimetres(measure), text); }

WCHAR* FormatMeasureInch(const PaperMeasure& measure, WCHAR* text) { return format(measure, MeasureToInches(measure), text); }

bool MeasureEquals(const PaperMeasure& a, const PaperMeasure& b)
{
    double converted = 0;
    if (!convert(b, a.unit, converted)) return false;
    const double tolerance = tenthPower(a.decimals + 1);
    double difference = a.value - converted;
    return difference >= -tolerance / 2 && difference <= tolerance / 2;
}

}  // namespace driverui
