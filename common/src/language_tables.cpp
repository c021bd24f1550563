// The language tables: LANGID -> "llCC" -> resource-library suffix.
#include "common/language_tables.h"

#include <initializer_list>

namespace {

// One primary language: its ISO 639 code and the ISO 3166 codes of its sublanguages 1, 2, ...
struct LanguageRow {
    // Compared with the low 10 bits of a LANGID, so it holds no sublanguage bits.
    WORD primary;
    std::u16string_view language;
    // The position is the sublanguage number minus one. An entry can't be removed or moved without
    // shifting those after it, which is why Spanish lists ES twice, for sublanguages 1 and 3.
    std::initializer_list<std::u16string_view> countries;
};

// The sublanguage numbering is the platform's; a few entries keep the platform's own spelling
// (0x0812 "koJO", 0x0814 "noNY").
const LanguageRow kLanguages[] = {
    {0x01, u"ar", {u"SA", u"IQ", u"EG", u"LY", u"DZ", u"MA", u"TN", u"OM", u"YE", u"SY", u"JO", u"LB", u"KW", u"AE", u"BH", u"QA"}},
    {0x02, u"bg", {u"BG"}},
    {0x03, u"ca", {u"ES"}},
    {0x04, u"zh", {u"TW", u"CN", u"HK", u"SG", u"MO"}},
    {0x05, u"cs", {u"CZ"}},
    {0x06, u"da", {u"DK"}},
    {0x07, u"de", {u"DE", u"CH", u"AT", u"LU", u"LI"}},
    {0x08, u"el", {u"GR"}},
    {0x09, u"en", {u"US", u"GB", u"AU", u"CA", u"NZ", u"IE", u"ZA", u"JM", u"CB", u"BZ", u"TT", u"ZW", u"PH"}},
    {0x0A, u"es", {u"ES", u"MX", u"ES", u"GT", u"CR", u"PA", u"DO", u"VE", u"CO", u"PE", u"AR", u"EC", u"CL", u"UY",
                   u"PY", u"BO", u"SV", u"HN", u"NI", u"PR", u"US"}},
    {0x0B, u"fi", {u"FI"}},
    {0x0C, u"fr", {u"FR", u"BE", u"CA", u"CH", u"LU", u"MC"}},
    {0x0D, u"he", {u"IL"}},
    {0x0E, u"hu", {u"HU"}},
    {0x0F, u"is", {u"IS"}},
    {0x10, u"it", {u"IT", u"CH"}},
    {0x11, u"ja", {u"JP"}},
    {0x12, u"ko", {u"KR", u"JO"}},
    {0x13, u"nl", {u"NL", u"BE"}},
    {0x14, u"no", {u"NO", u"NY"}},
    {0x15, u"pl", {u"PL"}},
    {0x16, u"pt", {u"BR", u"PT"}},
    {0x18, u"ro", {u"RO"}},
    {0x19, u"ru", {u"RU"}},
    {0x1A, u"hr", {u"HR"}},
    {0x1B, u"sk", {u"SK"}},
    {0x1C, u"sq", {u"AL"}},
    {0x1D, u"sv", {u"SE", u"FI"}},
    {0x1E, u"th", {u"TH"}},
    {0x1F, u"tr", {u"TR"}},
    {0x20, u"ur", {u"PK"}},
    {0x21, u"id", {u"ID"}},
    {0x22, u"uk", {u"UA"}},
    {0x23, u"be", {u"BY"}},
    {0x24, u"sl", {u"SI"}},
    {0x25, u"et", {u"EE"}},
    {0x26, u"lv", {u"LV"}},
    {0x27, u"lt", {u"LT"}},
    {0x29, u"fa", {u"IR"}},
    {0x2A, u"vi", {u"VN"}},
    {0x2B, u"hy", {u"AM"}},
    {0x2D, u"eu", {u"ES"}},
    {0x2F, u"mk", {u"MK"}},
    {0x36, u"af", {u"ZA"}},
    {0x37, u"ka", {u"GE"}},
    {0x38, u"fo", {u"FO"}},
    {0x39, u"hi", {u"IN"}},
    {0x3E, u"ms", {u"MY", u"BN"}},
    {0x3F, u"kk", {u"KZ"}},
    {0x41, u"sw", {u"KE"}},
    {0x43, u"uz", {u"UZ", u"UZ"}},
    {0x44, u"tt", {u"RU"}},
    {0x45, u"bn", {u"IN"}},
    {0x46, u"pa", {u"IN"}},
    {0x47, u"gu", {u"IN"}},
    {0x49, u"ta", {u"IN"}},
    {0x4A, u"te", {u"IN"}},
    {0x4B, u"kn", {u"IN"}},
    {0x4E, u"mr", {u"IN"}},
    {0x4F, u"sa", {u"IN"}},
    {0x50, u"mn", {u"MN"}},
    {0x56, u"gl", {u"ES"}},
    {0x65, u"dv", {u"MV"}},
};

// Several locale names share one resource suffix. The names must be spelled exactly as
// LocaleNameOfLangId joins them, because the lookup compares them case-sensitively.
struct SuffixRow {
    std::u16string_view suffix;
    std::initializer_list<std::u16string_view> localeNames;
};

// Names without a row here get the English suffix: jaJP, fiFI, nlNL, and also zhHK, zhSG and zhMO,
// since each Chinese row lists a single name. A suffix need not equal the language code, as kkKZ
// with kz shows.
const SuffixRow kSuffixes[] = {
    {u"zhcn", {u"zhCN"}},
    {u"zhtw", {u"zhTW"}},
    {u"enus", {u"enUS"}},
    {u"ru", {u"ruRU"}},
    {u"ar", {u"arSA", u"arIQ", u"arEG", u"arLY", u"arDZ", u"arMA", u"arTN", u"arOM", u"arYE", u"arSY", u"arJO", u"arLB",
             u"arKW", u"arAE", u"arBH", u"arQA"}},
    {u"fr", {u"frFR", u"frBE", u"frCA", u"frCH", u"frLU", u"frMC"}},
    {u"it", {u"itIT", u"itCH"}},
    {u"esmx", {u"esES", u"esMX", u"esGT", u"esCR", u"esPA", u"esDO", u"esVE", u"esCO", u"esPE", u"esAR", u"esEC",
               u"esCL", u"esUY", u"esPY", u"esBO", u"esSV", u"esHN", u"esNI", u"esPR", u"esUS"}},
    {u"sv", {u"svSE", u"svFI"}},
    {u"no", {u"noNO", u"noNY"}},
    {u"de", {u"deDE", u"deCH", u"deAT", u"deLU", u"deLI"}},
    {u"tr", {u"trTR"}},
    {u"pl", {u"plPL"}},
    {u"he", {u"heIL"}},
    {u"pt", {u"ptBR", u"ptPT"}},
    {u"ko", {u"koKR", u"koJO"}},
    {u"ro", {u"roRO"}},
    {u"bg", {u"bgBG"}},
    {u"el", {u"elGR"}},
    {u"hu", {u"huHU"}},
    {u"cs", {u"csCZ"}},
    {u"sk", {u"skSK"}},
    {u"da", {u"daDK"}},
    {u"kz", {u"kkKZ"}},
    {u"th", {u"thTH"}},
    {u"uk", {u"ukUA"}},
    {u"vi", {u"viVN"}},
};

}  // namespace

// Splits the id and joins the row's language with the country of its sublanguage. For 0x080A the
// primary is 0x0A and the sublanguage 2, giving esMX; 0x0C0A has sublanguage 3 and gives esES.
std::optional<std::u16string> LocaleNameOfLangId(LANGID language)
{
    WORD primary = language & 0x3FF;
    WORD sub = language >> 10;
    // Primary 0 has no table row, so it is answered first, whatever the sublanguage. No suffix row
    // lists NEUT, so SuffixOfLocaleName turns it into enus.
    if (primary == 0) return std::u16string(u"NEUT");
    for (const LanguageRow& row : kLanguages) {
        if (row.primary != primary) continue;
        // The countries count from 1, so 0 would read before the list and a larger number past its
        // end. 0x0007, for instance, is German without a sublanguage and yields nothing. Returning
        // at once is enough because a primary language has one row.
        if (sub == 0 || sub > row.countries.size()) return std::nullopt;
        return std::u16string(row.language) + std::u16string(row.countries.begin()[sub - 1]);
    }
    return std::nullopt;
}

// A linear search in which the first equal name decides. An empty or unknown name isn't an error
// but gets the fallback below, so a caller can't tell it from a real enUS match.
std::u16string SuffixOfLocaleName(std::u16string_view localeName)
{
    for (const SuffixRow& row : kSuffixes)
        for (std::u16string_view name : row.localeNames)
            if (name == localeName) return std::u16string(row.suffix);
    return u"enus";
}
