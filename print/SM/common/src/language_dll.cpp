// ChooseLanguageDll: the user's UI language to the resource library beside the program.
#include "smcommon/language_dll.h"

#include <string>

#include "base/text.h"
#include "common/language_tables.h"
#include "module/library.h"
#include "nls/locale.h"

std::u16string ProgramFolder()
{
    WCHAR program[260] = {};
    GetModuleFileNameW(nullptr, program, 260);
    std::u16string folder(ps::wview(program));
    folder.resize(folder.find_last_of(u'\\') + 1);  // npos + 1 == 0: no folder at all
    return folder;
}

void ChooseLanguageDll(LPWSTR path)
{
    auto locale = LocaleNameOfLangId(GetUserDefaultUILanguage());
    std::u16string suffix = locale ? SuffixOfLocaleName(*locale) : u"enus";
    std::u16string full = ProgramFolder() + u"StatusWatch" + suffix + u".dll";
    if (full.size() > 259) full.resize(259);
    full.copy(path, full.size());
    path[full.size()] = 0;
}
