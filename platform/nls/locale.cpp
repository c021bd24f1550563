// The user's locale values: PRINTSUITE_LOCALE, test hooks, and the host's paper size as the last word.
#include "nls/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "base/errors.h"
#include "base/text.h"

namespace {

// Answers the Windows locale calls on a POSIX host. A question about the user's country or UI
// language goes first to the mutex-guarded hooks, then to the PRINTSUITE_LOCALE environment
// variable, and last to a default: the host's paper size for the country, 0x0409 for the language.
// GetLocaleInfoW turns the country number into text, and a number that cannot be had becomes an
// error. The thread language and thread locale are per-thread overrides in which 0 means falling
// back to the user's UI language.
struct Hooks {
    std::mutex lock;
    std::optional<int> country;
    std::optional<LANGID> uiLanguage;
    // Checked before country, so it wins over a hooked number as well as over the environment.
    bool unreadable = false;
};

// One instance for the whole process, built on first use. Callers take its lock before they touch
// the other fields.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The host's own answer: the Letter world when LC_PAPER is Letter-sized (216 x 279 mm), else Germany's
// number stands for "somewhere in the A4 world".
int countryFromPaper()
{
    // The empty name makes newlocale take the paper category from the environment (LC_ALL,
    // LC_PAPER, LANG).
    locale_t loc = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return 49;
    // glibc answers the numeric paper items in the pointer value itself.
    auto word = [&](nl_item item) {
        return static_cast<unsigned>(reinterpret_cast<uintptr_t>(nl_langinfo_l(item, loc)));
    };
    unsigned width = word(_NL_PAPER_WIDTH);
    unsigned height = word(_NL_PAPER_HEIGHT);
    freelocale(loc);
    return (width == 216 && height == 279) ? 1 : 49;
}

}  // namespace

namespace ps::nls {

// Parses the variable again on each call, so a changed environment shows at once. Entries are
// split at ';' and at their first '=', with blanks trimmed around key and value; entries without
// '=' are skipped and the first match wins, so "country=1;country=2" gives "1".
std::optional<std::string> localeSetting(std::string_view key)
{
    const char* env = std::getenv("PRINTSUITE_LOCALE");
    if (!env) return std::nullopt;
    std::string_view rest(env);
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view pair = trim(rest.substr(0, end));
        // The last entry has no ';'. Without this test npos + 1 would wrap to 0 and the loop would
        // start over for ever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == key) return std::string(trim(pair.substr(eq + 1)));
    }
    return std::nullopt;
}

// An empty result means the country cannot be read. A malformed setting gives that too, and does
// not fall through to the paper size.
std::optional<int> userCountry()
{
    {
        std::lock_guard guard(hooks().lock);
        if (hooks().unreadable) return std::nullopt;
        if (hooks().country) return hooks().country;
    }
    if (auto text = localeSetting("country")) {
        int value = 0;
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole value must be a number: "4x9" stops at the x, and "-1" parses but is negative.
        if (ec != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
        return value;
    }
    return countryFromPaper();
}

void setUserCountry(std::optional<int> country)
{
    std::lock_guard guard(hooks().lock);
    hooks().country = country;
}

void setUserUiLanguage(std::optional<LANGID> language)
{
    std::lock_guard guard(hooks().lock);
    hooks().uiLanguage = language;
}

void setCountryUnreadable(bool unreadable)
{
    std::lock_guard guard(hooks().lock);
    hooks().unreadable = unreadable;
}

}  // namespace ps::nls

// Returns the length in WCHARs with the terminating null, or 0 with the last error set. Country 49
// needs 3, which is also the answer to a query with cchData 0. The locale argument is ignored: the
// answer is the user's country in each case.
extern "C" int GetLocaleInfoW(LCID, LCTYPE type, LPWSTR data, int cchData)
{
    if (cchData < 0 || (cchData > 0 && !data)) return ps::fail(0, ERROR_INVALID_PARAMETER);
    if (type != LOCALE_ICOUNTRY) return ps::fail(0, ERROR_INVALID_FLAGS);
    auto country = ps::nls::userCountry();
    if (!country) return ps::fail(0, ERROR_INVALID_DATA);
    std::u16string text = ps::to_utf16(std::to_string(*country));
    int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) return ps::fail(0, ERROR_INSUFFICIENT_BUFFER);
    text.copy(data, text.size());
    data[text.size()] = u'\0';
    return needed;
}

namespace {

// A language setting of PRINTSUITE_LOCALE ("0xNNNN" or decimal); 0x0409 (English, United States) when
// it is absent or malformed.
LANGID languageSetting(std::string_view key)
{
    if (auto text = ps::nls::localeSetting(key)) {
        std::string_view v = *text;
        int base = 10;
        if (v.starts_with("0x") || v.starts_with("0X")) {
            v.remove_prefix(2);
            base = 16;
        }
        unsigned value = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, base);
        // Parsing into an unsigned leaves room to see values too wide for a LANGID: 0x1FFFF is
        // turned down here instead of being cut to 0xFFFF.
        if (ec == std::errc() && end == v.data() + v.size() && !v.empty() && value <= 0xFFFF)
            return static_cast<LANGID>(value);
    }
    return 0x0409;
}

}  // namespace

extern "C" LANGID GetUserDefaultUILanguage()
{
    {
        std::lock_guard guard(hooks().lock);
        if (hooks().uiLanguage) return *hooks().uiLanguage;
    }
    return languageSetting("uilang");
}

namespace {

thread_local LANGID t_uiLanguage = 0;  // 0: the user's
thread_local LCID t_locale = 0;

}  // namespace

extern "C" LANGID SetThreadUILanguage(LANGID language)
{
    t_uiLanguage = language;
    // Returns the language now in effect, so passing 0 drops the override and yields the user's
    // language.
    return GetThreadUILanguage();
}

extern "C" LANGID GetThreadUILanguage() { return t_uiLanguage ? t_uiLanguage : GetUserDefaultUILanguage(); }

extern "C" BOOL SetThreadLocale(LCID locale)
{
    t_locale = locale;
    return TRUE;
}

// A language id serves as an LCID as it stands, since the default sort order is 0 in the upper
// bits.
extern "C" LCID GetThreadLocale() { return t_locale ? t_locale : GetUserDefaultUILanguage(); }

extern "C" LCID GetSystemDefaultLCID() { return languageSetting("syslang"); }

extern "C" LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(languageSetting("syslang")); }
