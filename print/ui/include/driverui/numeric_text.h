// Numbers and names as the user types them: the checks and conversions behind the numeric edits, the
// custom paper's size limits and the characters a saved name may not hold. Texts are NUL-terminated
// wide texts; the functions that return a text change it in place.
#pragma once

#include "base/types.h"

namespace driverui {

// An edit's accepted interval; {0, 0} until the page sets its limits.
template <class T>
struct ValueRange {
    T maximum{};
    T minimum{};
};

// FALSE for a lone "-"; else TRUE when every character is a digit or a minus sign (empty is TRUE).
BOOL IsSignedInteger(const WCHAR* text);
// TRUE when every character is a digit or a minus sign (empty is TRUE).
BOOL IsDigitsOrMinus(const WCHAR* text);
// FALSE for a text beginning with "."; else digits, minus signs and at most one point.
BOOL IsDecimalNumber(const WCHAR* text);
// Leading and trailing blanks removed (U+0020 and the ideographic space U+3000).
WCHAR* TrimBlanks(WCHAR* text);
// Characters after the first '.'; 0 without one or when the text begins with it. Callers turn a
// decimal comma into a point first, as they do for the number check before it.
int DecimalPlaces(const WCHAR* text);
WCHAR* PointToComma(WCHAR* text);
WCHAR* CommaToPoint(WCHAR* text);
// TRUE when the text holds a blank that trimming would leave (a blank between other characters).
BOOL HasBlank(const WCHAR* text);

// The custom paper's limits by unit (1 millimetres, 2 inches, any other {0, 0}); the slack of 0.0001
// lets a value typed at the limit pass.
ValueRange<float> PaperWidthRange(int unit);
ValueRange<float> PaperHeightRange(int unit);

// FALSE when the text holds one of < > ( ) , ; ? : | \ / ' . " *
BOOL IsValidName(const WCHAR* text);
// Removes those fifteen characters, keeping the order of the others.
WCHAR* RemoveForbiddenChars(WCHAR* text);

// The leading decimal number of a text as C's atoi reads it: optional blanks and a sign, then digits up
// to the first other character; 0 when there is none. Saturates instead of overflowing.
int LeadingInteger(const WCHAR* text);

}  // namespace driverui
