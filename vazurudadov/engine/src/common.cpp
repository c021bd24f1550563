// The package folder, the package kind, interface texts, the UI language name, the 64-bit test and
// the right-to-left rule.
#include "setup/common.h"

#include <algorithm>
#include <iterator>

#include "afx/app.h"
#include "base/message_box.h"
#include "module/library.h"
#include "module/resources.h"
#include "nls/locale.h"
#include "setup/cfg_paths.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "sysinfo/sysinfo.h"

namespace ps::setup {

namespace {

// Keeps the package folder and package kind for the whole process, and supplies interface texts,
// the UI language name and the right-to-left rule. InitModuleDir and ReadMultiFuncType fill the
// two kept values, so packageFolder and packageKind return empty text until these have run, and a
// later fill shows through references already handed out. The values are allocated once and not
// deleted, which keeps them usable during process exit. Texts go from the resource through
// withHeadingText into a buffer of fixed size; language names come from a table keyed by language
// identifier.
std::u16string& packageFolderValue()
{
    static auto* v = new std::u16string;
    return *v;
}

std::u16string& packageKindValue()
{
    static auto* v = new std::u16string;
    return *v;
}

// A row owns no text: its name is a view, so it must point at something that outlives the table,
// as a literal does.
struct LanguageRow {
    std::u16string_view name;
    std::initializer_list<LANGID> ids;
};

// Looked up by the exact identifier; the first row holding it wins, and any other identifier is
// "English" (Finnish among them).
const LanguageRow kLanguages[] = {
    {u"Arabic", {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001,
                 0x3401, 0x3801, 0x3C01, 0x4001}},
    {u"Simplified_Chinese", {0x0804}},
    {u"Traditional_Chinese", {0x0404, 0x0C04, 0x1404}},
    {u"English", {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3409,
                  0x4009, 0x4409, 0x4809, 0x0413, 0x0421, 0x0425, 0x0426, 0x0427}},
    {u"French", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
    {u"Italian", {0x0410, 0x0810}},
    {u"Japanese", {0x0411}},
    {u"Russian", {0x0419, 0x042C}},
    {u"Ukrainian", {0x0422}},
    {u"Kazakh", {0x043F}},
    {u"Spanish", {0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A, 0x340A,
                  0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
    {u"Norwegian", {0x0414, 0x0814}},
    {u"Swedish", {0x041D, 0x081D}},
    {u"Hebrew", {0x040D}},
    {u"German", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {u"Turkish", {0x041F}},
    {u"Polish", {0x0415}},
    {u"Portuguese", {0x0416, 0x0816}},
    {u"Korean", {0x0412}},
    {u"Romanian", {0x0418}},
    {u"Bulgarian", {0x0402}},
    {u"Czech", {0x0405}},
    {u"Greek", {0x0408}},
    {u"Hungarian", {0x040E}},
    {u"Slovak", {0x041B}},
    {u"Thai", {0x041E}},
    {u"Vietnamese", {0x042A}},
    {u"Danish", {0x0406}},
};

// The size counts the terminator and must be at least 1, since size - 1 would wrap at 0. A size of
// 128 keeps up to 127 characters.
void copyTerminated(LPWSTR buffer, size_t size, std::u16string_view text)
{
    size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

}  // namespace

void InitModuleDir()
{
    std::u16string program = programPath();
    std::u16string_view folder = program;
    size_t slash = folder.rfind(u'\\');
    folder = slash == std::u16string_view::npos ? std::u16string_view() : folder.substr(0, slash);
    while (!folder.empty() && folder.back() == u'\\') folder.remove_suffix(1);
    slash = folder.rfind(u'\\');
    // A program in a drive's root, such as C:\a.exe, leaves "C:" with no backslash to cut at, and
    // the package folder is empty.
    std::u16string package = slash == std::u16string_view::npos ? std::u16string() : std::u16string(folder.substr(0, slash + 1));
    if (package.size() > 259) package.resize(259);
    packageFolderValue() = std::move(package);
}

const std::u16string& packageFolder() { return packageFolderValue(); }

void ReadMultiFuncType()
{
    std::u16string kind;
    CfgGetText(cfg::kMultiFuncType, kind);
    if (kind.size() > 255) kind.resize(255);
    packageKindValue() = std::move(kind);
}

const std::u16string& packageKind() { return packageKindValue(); }

// The search goes on in the source text after each marker, not in the output, so a heading that
// itself holds %Text% is not expanded again.
std::u16string withHeadingText(std::u16string_view text)
{
    static constexpr std::u16string_view marker = u"%Text%";
    std::u16string heading = headingText();
    std::u16string out;
    size_t from = 0;
    for (size_t at; (at = text.find(marker, from)) != std::u16string_view::npos; from = at + marker.size()) {
        out.append(text.substr(from, at - from));
        out += heading;
    }
    out.append(text.substr(from));
    return out;
}

// The buffer must have room for kResTextSize characters. It is left untouched when the text is not
// found.
void LoadResText(UINT id, LPWSTR buffer)
{
    if (!buffer) return;
    LPWSTR resource = nullptr;
    // With a size of 0 LoadStringW stores a pointer to the resource itself instead of copying.
    // That text need not end in NUL, so the returned length bounds it.
    int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || !resource) return;
    copyTerminated(buffer, kResTextSize, withHeadingText(std::u16string_view(resource, length)));
}

std::u16string loadResText(UINT id)
{
    // Cleared, so an identifier without a text gives an empty string.
    WCHAR buffer[kResTextSize] = {};
    LoadResText(id, buffer);
    return buffer;
}

// There is no fallback to the primary language: 0x0C0A is in the Spanish row, while 0x040A is in
// no row and gives "English".
std::u16string_view languageNameOf(LANGID language)
{
    for (const auto& row : kLanguages)
        if (std::find(row.ids.begin(), row.ids.end(), language) != row.ids.end()) return row.name;
    return u"English";
}

// The buffer must have room for 128 characters.
void GetUILanguageName(LPWSTR buffer)
{
    if (buffer) copyTerminated(buffer, 128, languageNameOf(GetUserDefaultUILanguage()));
}

std::u16string uiLanguageName() { return std::u16string(languageNameOf(GetUserDefaultUILanguage())); }

// Asks for the native architecture because GetSystemInfo describes the emulated one to a 32-bit
// process on 64-bit Windows. The routine is bound by name, and a system without it counts as
// 32-bit.
bool Is64BitWindows()
{
    HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
    if (!kernel) kernel = LoadLibraryW(u"kernel32.dll");
    auto native = reinterpret_cast<void (*)(LPSYSTEM_INFO)>(
        reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "GetNativeSystemInfo") : nullptr));
    if (!native) return false;
    SYSTEM_INFO info{};
    native(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 || info.wProcessorArchitecture == 6;
}

// Compares exactly, case included, so these names must stay the same as in kLanguages.
bool isRightToLeftLanguage(std::u16string_view languageName)
{
    return languageName == u"Arabic" || languageName == u"Hebrew";
}

// The flags are added to the type, so the caller's buttons and icon stay as they were.
UINT rightToLeftType(UINT type, std::u16string_view languageName)
{
    return isRightToLeftLanguage(languageName) ? type | MB_RTLREADING | MB_RIGHT : type;
}

}  // namespace ps::setup
