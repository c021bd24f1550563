// Choosing and loading the UI resource library and the picture library beside this library.
#include "driverui/resource_library.h"

#include <dlfcn.h>

#include "base/text.h"
#include "driverui/ui_language.h"
#include "fs/paths.h"
#include "module/library.h"
#include "module/resources.h"

namespace driverui {

// Finds the string and picture libraries in this library's own folder and loads them as data,
// without running their code. UiResourceCandidates builds the paths from the folder and the
// language ending, and LoadUiResourceLibrary keeps the first that loads. OpenUiResources gives
// that handle to a ModuleResources, which frees it; a handle taken directly from either load
// function is the caller's to free.
std::u16string OwnFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return {};
    std::u16string path = ps::fs::toWindowsPath(std::filesystem::path(info.dli_fname));
    // Keeps the trailing separator, so file names can be appended directly. With no separator,
    // npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(u"\\/") + 1);
}

std::array<std::u16string, 4> UiResourceCandidates(std::u16string_view folder, std::u16string_view ending)
{
    std::u16string base = std::u16string(folder) + std::u16string(kModuleBaseName);
    // Drops the last six characters: an ending of ten keeps four, and one of six or fewer gives
    // plain "ui.dll".
    std::u16string_view shortened = ending.size() > 6 ? ending.substr(0, ending.size() - 6) : std::u16string_view();
    return {base + std::u16string(ending), base + u"ui" + std::u16string(shortened) + u".dll", base + u"enus.dll",
            base + u"zhcn.dll"};
}

std::optional<std::u16string> ModuleResources::loadString(UINT id) const
{
    if (!module_) return std::nullopt;
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
    // need not be terminated, so the copy below goes by the returned length.
    int length = LoadStringW(module_, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return std::nullopt;
    return std::u16string(text, static_cast<size_t>(length));
}

ModuleResources::~ModuleResources()
{
    if (module_) FreeLibrary(module_);
}

std::unique_ptr<UiResources> OpenUiResources(const WCHAR* name)
{
    HMODULE library = nullptr;
    LoadUiResourceLibrary(name, library);
    if (!library) return nullptr;
    return std::make_unique<ModuleResources>(library);
}

// The return value is 0 in every case; success shows only in a non-null library.
int LoadUiResourceLibrary(const WCHAR* name, HMODULE& library)
{
    library = nullptr;
    std::u16string ending;
    GetLanguageSuffix(name, ending);
    for (const std::u16string& candidate : UiResourceCandidates(OwnFolder(), ending)) {
        library = LoadLibraryExW(candidate.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (library) break;
    }
    return 0;
}

HMODULE LoadPictureLibrary()
{
    std::u16string file = OwnFolder() + std::u16string(kModuleBaseName) + u"ResBmp.dll";
    return LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

}  // namespace driverui
