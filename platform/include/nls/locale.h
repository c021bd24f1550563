// National-language settings: the user's locale values the suite reads, from PRINTSUITE_LOCALE or a test hook.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

using LCTYPE = DWORD;

inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;  // the country number as decimal text ("1", "49")

extern "C" {
// Answers LOCALE_ICOUNTRY for any locale id (the stand-in has one user locale). A zero cchData asks for
// the size in characters with the terminator; a short buffer fails with ERROR_INSUFFICIENT_BUFFER; an
// unreadable or malformed setting fails with ERROR_INVALID_DATA; other types with ERROR_INVALID_FLAGS.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

// The user's UI language: PRINTSUITE_LOCALE's "uilang=0xNNNN" (or decimal), else the test hook's, else
// 0x0409 (English, United States).
LANGID GetUserDefaultUILanguage();

// The system's default locale: PRINTSUITE_LOCALE's "syslang" (as "uilang"), else 0x0409.
LCID GetSystemDefaultLCID();
// The system's default language: the same "syslang" setting, else 0x0409.
LANGID GetSystemDefaultLangID();

// The calling thread's UI language, which picks the language of resources: GetUserDefaultUILanguage
// until the thread sets its own. SetThreadUILanguage(0) goes back to that default; the answer is the
// language now in force.
LANGID SetThreadUILanguage(LANGID language);
LANGID GetThreadUILanguage();
// Remembered per thread; GetThreadLocale answers it (default: the user's UI language).
BOOL SetThreadLocale(LCID locale);
LCID GetThreadLocale();
}

namespace ps::nls {

// PRINTSUITE_LOCALE holds "key=value" pairs separated by ';' ("country=49;uilang=0x0407"). The value of
// one key, or nullopt when the variable or the key is absent.
std::optional<std::string> localeSetting(std::string_view key);

// The user's country number: the test hook's, else PRINTSUITE_LOCALE's "country", else 1 when the
// process's LC_PAPER is Letter-sized and 49 otherwise. nullopt when it cannot be read.
std::optional<int> userCountry();

// Test hooks: a fixed country number (nullopt returns to the environment), and a mode in which the
// country cannot be read at all.
void setUserCountry(std::optional<int> country);
void setCountryUnreadable(bool unreadable);
// Test hook: a fixed UI language (nullopt returns to the environment).
void setUserUiLanguage(std::optional<LANGID> language);

}  // namespace ps::nls
