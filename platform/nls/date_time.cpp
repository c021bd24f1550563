// Date and time pictures formatted from a SYSTEMTIME, in the user's short date and 24-hour time.
#include "nls/date_time.h"

#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "nls/locale.h"

namespace {

// Expands date and time pictures into text and hands it over by the Win32 buffer rules. Each entry
// point picks the time and the picture, checks the fields, and runs expand, which splits the
// picture into runs of one character and passes each to datePicture or timePicture. What those do
// not recognise is copied as it stands. The result goes through deliver, which either reports the
// size needed or fills the buffer. Names are English and come from these tables, with months
// indexed from wMonth - 1 and days from Sunday as 0.
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August",
                               "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads with zeros but never cuts: 5 at width 2 gives "05", and 12 at width 1 stays "12".
std::u16string number(int value, size_t width)
{
    std::string s = std::to_string(value);
    while (s.size() < width) s.insert(s.begin(), '0');
    return ps::to_utf16(s);
}

// Expands one run of a picture letter (`letter` repeated `count` times); false for a letter that is
// not a picture of this kind, which is then copied as it stands.
using Picture = bool (*)(const SYSTEMTIME& t, char16_t letter, size_t count, DWORD flags, std::u16string& out);

bool datePicture(const SYSTEMTIME& t, char16_t letter, size_t count, DWORD, std::u16string& out)
{
    switch (letter) {
    case u'd':
        // One or two letters give the number, three the first three letters of the name, and more
        // the full name.
        if (count <= 2) out += number(t.wDay, count);
        else {
            // The weekday is taken from the caller's wDayOfWeek, not worked out from the date; the
            // remainder keeps the index inside the table.
            std::string name = kDays[t.wDayOfWeek % 7];
            out += ps::to_utf16(count == 3 ? name.substr(0, 3) : name);
        }
        return true;
    case u'M':
        if (count <= 2) out += number(t.wMonth, count);
        else {
            std::string name = kMonths[(t.wMonth - 1) % 12];
            out += ps::to_utf16(count == 3 ? name.substr(0, 3) : name);
        }
        return true;
    case u'y':
        // For 2005, "y" gives 5 and "yy" gives 05; three or more letters give 2005.
        if (count <= 2) out += number(t.wYear % 100, count);
        else out += number(t.wYear, 4);
        return true;
    default: return false;
    }
}

bool timePicture(const SYSTEMTIME& t, char16_t letter, size_t count, DWORD flags, std::u16string& out)
{
    bool force24 = flags & TIME_FORCE24HOURFORMAT;
    switch (letter) {
    case u'H': out += number(t.wHour, std::min<size_t>(count, 2)); return true;
    case u'h': {
        // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
        int hour = force24 ? t.wHour : (t.wHour % 12 == 0 ? 12 : t.wHour % 12);
        out += number(hour, std::min<size_t>(count, 2));
        return true;
    }
    case u'm':
        // A part switched off by a flag still returns true; false would make expand copy the
        // letter itself into the text.
        if (!(flags & TIME_NOMINUTESORSECONDS)) out += number(t.wMinute, std::min<size_t>(count, 2));
        return true;
    case u's':
        if (!(flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) out += number(t.wSecond, std::min<size_t>(count, 2));
        return true;
    case u't':
        if (!force24 && !(flags & TIME_NOTIMEMARKER)) {
            std::u16string marker = t.wHour < 12 ? u"AM" : u"PM";
            // "t" gives A or P, and longer runs give AM or PM.
            out += count == 1 ? marker.substr(0, 1) : marker;
        }
        return true;
    default: return false;
    }
}

// For 7 March 2024, "yyyy-MM-dd" splits into runs of 4, 1, 2, 1 and 2 characters and gives
// 2024-03-07.
std::u16string expand(std::u16string_view format, const SYSTEMTIME& t, DWORD flags, Picture picture)
{
    std::u16string out;
    for (size_t i = 0; i < format.size();) {
        char16_t c = format[i];
        if (c == u'\'') {  // quoted text; '' is a quote
            size_t end = i + 1;
            while (end < format.size()) {
                if (format[end] == u'\'') {
                    // A doubled quote counts as a quote only inside quoted text: on the 5th, d
                    // 'o''clock' gives 5 o'clock, while '' by itself adds nothing.
                    if (end + 1 < format.size() && format[end + 1] == u'\'') {
                        out += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                out += format[end++];
            }
            // Without a closing quote, `end` stops at the format's size, so `i` passes it and the
            // loop ends with the rest taken literally.
            i = end + 1;
            continue;
        }
        size_t count = 1;
        while (i + count < format.size() && format[i + count] == c) ++count;
        if (!picture(t, c, count, flags, out)) out.append(count, c);
        i += count;
    }
    return out;
}

int deliver(const std::u16string& text, LPWSTR out, int cch)
{
    int needed = static_cast<int>(text.size()) + 1;
    // Tested before `out`, so a size query may pass a null buffer. "HH:mm:ss" expands to 8
    // characters and reports 9.
    if (cch == 0) return needed;
    if (!out || cch < 0) return ps::fail(0, ERROR_INVALID_PARAMETER);
    // Nothing is written when the text does not fit.
    if (cch < needed) return ps::fail(0, ERROR_INSUFFICIENT_BUFFER);
    text.copy(out, text.size());
    out[text.size()] = u'\0';
    return needed;
}

// Keeps wMonth from 1 to 12, which the month table relies on.
bool validDate(const SYSTEMTIME& t) { return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31; }
bool validTime(const SYSTEMTIME& t) { return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60; }

}  // namespace

extern "C" int GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR dateStr, int cchDate)
{
    SYSTEMTIME now{};
    if (!date) {
        GetLocalTime(&now);
        date = &now;
    }
    // Checked before the picture is expanded, so a size query with a bad date fails as well.
    if (!validDate(*date)) return ps::fail(0, ERROR_INVALID_PARAMETER);
    std::u16string picture;
    // The caller's picture comes first, then a non-empty user setting, then the ISO form. An empty
    // format string is still a format and gives an empty text with a count of 1.
    if (format) picture = ps::wview(format);
    else if (auto s = ps::nls::localeSetting("shortdate"); s && !s->empty()) picture = ps::to_utf16(*s);
    else picture = u"yyyy-MM-dd";
    return deliver(expand(picture, *date, flags, datePicture), dateStr, cchDate);
}

extern "C" int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR timeStr, int cchTime)
{
    SYSTEMTIME now{};
    if (!time) {
        GetLocalTime(&now);
        time = &now;
    }
    // Only the hour, minute and second are checked, so the date fields may hold anything.
    if (!validTime(*time)) return ps::fail(0, ERROR_INVALID_PARAMETER);
    std::u16string picture = format ? std::u16string(ps::wview(format)) : std::u16string(u"HH:mm:ss");
    return deliver(expand(picture, *time, flags, timePicture), timeStr, cchTime);
}
