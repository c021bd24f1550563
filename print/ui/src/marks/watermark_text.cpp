// Composing the watermark's text: date, time, page number, printer, computer and user names after the
// text, each after one space, within the lengths the page has room for.
#include "watermark_text.h"

#include <algorithm>

#include "base/text.h"
#include "driverui/settings.h"
#include "nls/date_time.h"
#include "nls/locale.h"
#include "sysinfo/sysinfo.h"

namespace driverui::marks {

namespace {

constexpr size_t kTextChars = 255;   // the composed text's room
constexpr size_t kPartChars = 254;   // one part's room

void appendPart(std::u16string& text, std::u16string_view part)
{
    // No space is added to an empty text or to one that is already full. With 250 characters and a
    // part of 10, the sum of 261 is cut to 255, so 4 characters of the part survive.
    if (!text.empty() && text.size() < kTextChars) text += u' ';
    text.append(part.substr(0, kPartChars));
    if (text.size() > kTextChars) text.resize(kTextChars);
}

std::u16string fieldText(const WCHAR* field, size_t capacity)
{
    // The field may fill its array without a terminator, so the search stops at the capacity.
    return std::u16string(field, std::find(field, field + capacity, u'\0'));
}

}  // namespace

std::u16string FormatPageNumber(std::u16string_view format, LONG number)
{
    std::u16string out;
    bool done = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // Just the first number placeholder is replaced; a later one is copied as plain
        // characters, while %% shrinks to one sign. With 3, "%d/%d %%" becomes "3/%d %".
        if (!done && format[i] == u'%' && i + 1 < format.size() &&
            (format[i + 1] == u'd' || format[i + 1] == u'u' || format[i + 1] == u'i')) {
            out += ps::to_utf16(std::to_string(number));
            ++i;
            done = true;
        } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::u16string ComposeWatermarkText(const WatermarkData& wm, LONG pageNumber, const WCHAR* printerName,
                                    const UiResources* resources)
{
    std::u16string text = fieldText(wm.PageWMText, std::size(wm.PageWMText));
    if (text.size() > 256) text.resize(256);
    // Without AutoText the stamp flags have no effect and the typed text is returned alone.
    if (!wm.AutoText) return text;
    if (wm.StampDate) {
        WCHAR date[128] = {};
        // A failed call returns 0 and the part is left out, along with its space.
        if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, 128) > 0) appendPart(text, date);
    }
    if (wm.StampTime) {
        WCHAR time[64] = {};
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, nullptr, u"HH:mm:ss", time, 64) > 0)
            appendPart(text, time);
    }
    if (wm.StampPageNumber) {
        // Null resources and a missing string both fall back to the bare number.
        std::optional<std::u16string> format = resources ? resources->loadString(129) : std::nullopt;
        std::u16string f = format ? format->substr(0, 100) : std::u16string(u"%d");
        appendPart(text, FormatPageNumber(f, pageNumber));
    }
    if (wm.StampPrinterName && printerName) appendPart(text, ps::wview(printerName));
    if (wm.StampComputerName) {
        WCHAR name[256] = {};
        DWORD size = 256;
        if (GetComputerNameW(name, &size)) appendPart(text, name);
    }
    if (wm.StampUserName) {
        // A name that does not fit in 32 characters with its terminator makes the call fail, and
        // the part is then dropped.
        WCHAR name[32] = {};
        DWORD size = 32;
        if (GetUserNameW(name, &size)) appendPart(text, name);
    }
    return text;
}

}  // namespace driverui::marks
