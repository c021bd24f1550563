// Number and name texts as the user types them.
#include "driverui/numeric_text.h"

#include <climits>
#include <string_view>

#include "base/strings.h"

namespace driverui {

namespace {

// Checks and tidies numbers and names typed by the user. The checks scan to the terminating zero
// and accept an empty text, while the editing functions work in the caller's buffer, never
// lengthen the text and return the same pointer. IsValidName and RemoveForbiddenChars share this
// one set, so a cleaned name passes the check. No function tests for a null pointer.
constexpr std::u16string_view kForbidden = u"<>(),;?:|\\/'.\"*";

// The ideographic space U+3000 counts as a blank as well; a tab does not.
bool isBlank(WCHAR c) { return c == u' ' || c == u'\x3000'; }
bool isDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

BOOL IsDigitsOrMinus(const WCHAR* text)
{
    for (; *text; ++text)
        if (!isDigit(*text) && *text != u'-') return FALSE;
    return TRUE;
}

BOOL IsSignedInteger(const WCHAR* text)
{
    if (text[0] == u'-' && text[1] == u'\0') return FALSE;
    return IsDigitsOrMinus(text);
}

BOOL IsDecimalNumber(const WCHAR* text)
{
    if (text[0] == u'.') return FALSE;
    int points = 0;
    for (; *text; ++text) {
        if (*text == u'.') {
            // One point is allowed: "1.5" passes and "1.2.3" fails.
            if (++points > 1) return FALSE;
        } else if (!isDigit(*text) && *text != u'-') {
            return FALSE;
        }
    }
    return TRUE;
}

WCHAR* TrimBlanks(WCHAR* text)
{
    size_t n = wcslen(text);
    size_t first = 0;
    while (first < n && isBlank(text[first])) ++first;
    while (n > first && isBlank(text[n - 1])) --n;
    // Copying forward is possible in place because the write position never passes the read
    // position. A text of blanks alone ends up empty.
    for (size_t i = first; i < n; ++i) text[i - first] = text[i];
    text[n - first] = u'\0';
    return text;
}

int DecimalPlaces(const WCHAR* text)
{
    for (size_t i = 0; text[i]; ++i) {
        // "12.345" gives 3. A leading point gives 0, in line with IsDecimalNumber, which refuses
        // such a text.
        if (text[i] == u'.') return i == 0 ? 0 : static_cast<int>(wcslen(text + i + 1));
    }
    return 0;
}

WCHAR* PointToComma(WCHAR* text)
{
    for (WCHAR* c = text; *c; ++c)
        if (*c == u'.') *c = u',';
    return text;
}

WCHAR* CommaToPoint(WCHAR* text)
{
    for (WCHAR* c = text; *c; ++c)
        if (*c == u',') *c = u'.';
    return text;
}

BOOL HasBlank(const WCHAR* text)
{
    for (; *text; ++text)
        if (isBlank(*text)) return TRUE;
    return FALSE;
}

ValueRange<float> PaperWidthRange(int unit)
{
    // The larger bound comes first. Each lies 0.0001 outside its limit, so that exactly 216 or 96
    // still fits.
    if (unit == 1) return {216.0001f, 95.9999f};
    if (unit == 2) return {8.5001f, 3.7799f};
    return {};
}

ValueRange<float> PaperHeightRange(int unit)
{
    if (unit == 1) return {356.0001f, 147.9999f};
    if (unit == 2) return {14.0001f, 5.8299f};
    return {};
}

BOOL IsValidName(const WCHAR* text)
{
    for (; *text; ++text)
        if (kForbidden.find(*text) != std::u16string_view::npos) return FALSE;
    return TRUE;
}

WCHAR* RemoveForbiddenChars(WCHAR* text)
{
    WCHAR* out = text;
    for (const WCHAR* in = text; *in; ++in)
        if (kForbidden.find(*in) == std::u16string_view::npos) *out++ = *in;
    *out = u'\0';
    return text;
}

int LeadingInteger(const WCHAR* text)
{
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    long long value = 0;
    for (; isDigit(*text); ++text) {
        value = value * 10 + (*text - u'0');
        // Capping at each digit keeps a very long number from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" can still be reached; without the minus sign the same
        // digits end as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

}  // namespace driverui
