// The private-profile calls over IniDocument, with a per-process cache that every write invalidates.
#include "profile/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/file_cache.h"
#include "fs/paths.h"
#include "profile/ini_document.h"

namespace {

using ps::profile::IniDocument;

ps::fs::FileCache<IniDocument, std::u16string>& cache()
{
    static auto* c = new ps::fs::FileCache<IniDocument, std::u16string>;  // never destroyed: static destructors may read settings
    return *c;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool isBare(std::u16string_view name)
{
    return name.find_first_of(u"\\/") == std::u16string_view::npos && !(name.size() >= 2 && name[1] == u':');
}

// The full Windows name of a profile file: a bare name lies in the Windows folder.
std::optional<std::u16string> profilePath(LPCWSTR file)
{
    std::u16string_view name = file ? ps::wview(file) : u"win.ini";
    return ps::fs::fullWindowsPath(isBare(name) ? u"C:\\Windows\\" + std::u16string(name) : std::u16string(name));
}

// What names one file in the cache without working out its full name: a name with a drive and a
// root, or a bare one, means the same file whatever the current folder; any other is taken with it.
// (Two spellings of one file are two entries, each checked on its own.)
std::u16string_view cacheKey(LPCWSTR file, std::u16string& storage)
{
    std::u16string_view name = file ? ps::wview(file) : u"win.ini";
    bool rooted = name.size() >= 3 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
    if (rooted || isBare(name)) return name;
    storage = std::u16string(name) + u'|' + ps::fs::currentDirectory();
    return storage;
}

// The parsed file, or null with the last error set (ERROR_FILE_NOT_FOUND for a missing file).
std::shared_ptr<const IniDocument> load(LPCWSTR file)
{
    std::u16string storage;
    auto doc = cache().get(
        cacheKey(file, storage),
        [&]() -> std::optional<std::filesystem::path> {
            auto full = profilePath(file);
            if (!full) return std::nullopt;
            return ps::fs::toHostPath(*full);
        },
        [](std::string_view bytes) { return IniDocument::parse(bytes); });
    if (!doc && errno) ps::setLastErrorFromErrno(errno == EISDIR ? ENOENT : errno);
    return doc;
}

// A profile result: a value, or a list whose items each end in NUL.
struct Result {
    std::u16string text;
    bool list = false;
};

Result joined(const std::vector<std::u16string>& items)
{
    Result r{{}, true};
    for (const auto& item : items) {
        r.text += item;
        r.text.push_back(u'\0');
    }
    return r;
}

Result readString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file)
{
    auto doc = load(file);
    if (!section) return joined(doc ? doc->sectionNames() : std::vector<std::u16string>{});
    if (!key) return joined(doc ? doc->keyNames(ps::wview(section)) : std::vector<std::u16string>{});
    if (doc) {
        if (const std::u16string* value = doc->value(ps::wview(section), ps::wview(key))) {
            SetLastError(ERROR_SUCCESS);
            return {*value, false};
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    std::u16string_view fallback = ps::wview(defaultValue);
    while (!fallback.empty() && isBlank(fallback.back())) fallback.remove_suffix(1);
    return {std::u16string(fallback), false};
}

// How many units of `text` fit in `room` without splitting a character.
size_t fitting(std::u16string_view text, size_t room)
{
    size_t n = std::min(text.size(), room);
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return n;
}
size_t fitting(std::string_view text, size_t room)
{
    size_t n = std::min(text.size(), room);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// The platform's copy rules: a value is cut to size - 1 and terminated; a list that does not fit is
// cut and ends in two NULs, and the result is then size - 2.
template <class C>
DWORD copyOut(std::basic_string_view<C> text, bool list, C* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    if (!list) {
        size_t n = fitting(text, size - 1);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<DWORD>(n);
    }
    if (text.size() + 1 <= size) {
        std::copy_n(text.data(), text.size(), buffer);
        buffer[text.size()] = 0;
        if (text.empty() && size > 1) buffer[1] = 0;
        return static_cast<DWORD>(text.size());
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = fitting(text, size - 2);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    buffer[n + 1] = 0;
    return size - 2;
}

UINT toInt(std::u16string_view value)
{
    size_t i = 0;
    while (i < value.size() && isBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) negative = value[i++] == u'-';
    uint32_t n = 0;  // wraps like the platform's 32-bit conversion, never overflows
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) n = n * 10 + static_cast<uint32_t>(value[i] - u'0');
    return negative ? 0u - n : n;
}

// CR and LF would end the line early and let the rest pose as a key or a section of its own.
std::u16string flattened(LPCWSTR text)
{
    std::u16string s(ps::wview(text));
    std::replace(s.begin(), s.end(), u'\r', u' ');
    std::replace(s.begin(), s.end(), u'\n', u' ');
    return s;
}

std::optional<std::u16string> wide(LPCSTR s)
{
    if (!s) return std::nullopt;
    return ps::to_utf16(s);
}

const WCHAR* ptr(const std::optional<std::u16string>& s) { return s ? s->c_str() : nullptr; }

}  // namespace

extern "C" DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                          DWORD size, LPCWSTR file)
{
    if (!buffer || size == 0) return 0;
    Result r = readString(section, key, defaultValue, file);
    return copyOut(std::u16string_view(r.text), r.list, reinterpret_cast<char16_t*>(buffer), size);
}

extern "C" DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                          LPCSTR file)
{
    if (!buffer || size == 0) return 0;
    auto s = wide(section), k = wide(key), d = wide(defaultValue), f = wide(file);
    Result r = readString(ptr(s), ptr(k), ptr(d), ptr(f));
    std::string narrow = ps::to_utf8(r.text);
    return copyOut(std::string_view(narrow), r.list, buffer, size);
}

extern "C" UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file)
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    auto doc = load(file);
    if (!doc) return static_cast<UINT>(defaultValue);
    const std::u16string* value = doc->value(ps::wview(section), ps::wview(key));
    return value ? toInt(*value) : static_cast<UINT>(defaultValue);
}

extern "C" UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file)
{
    auto s = wide(section), k = wide(key), f = wide(file);
    return GetPrivateProfileIntW(ptr(s), ptr(k), defaultValue, ptr(f));
}

extern "C" DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file)
{
    if (!buffer || size == 0) return 0;
    if (!section) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    auto doc = load(file);
    Result r = joined(doc ? doc->sectionLines(ps::wview(section)) : std::vector<std::u16string>{});
    return copyOut(std::u16string_view(r.text), true, reinterpret_cast<char16_t*>(buffer), size);
}

extern "C" DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file)
{
    if (!buffer || size == 0) return 0;
    if (!section) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    auto f = wide(file);
    auto doc = load(ptr(f));
    Result r = joined(doc ? doc->sectionLines(ps::to_utf16(section)) : std::vector<std::u16string>{});
    std::string narrow = ps::to_utf8(r.text);
    return copyOut(std::string_view(narrow), true, buffer, size);
}

extern "C" BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)
{
    if (!section) {
        // All null asks the platform to flush its cache: every write here is already on disk.
        if (!key && !value) return TRUE;
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    }
    std::u16string sectionText = flattened(section), keyText = flattened(key), valueText = flattened(value);
    if (key) {
        std::u16string_view k = keyText;
        while (!k.empty() && isBlank(k.front())) k.remove_prefix(1);
        if (k.find(u'=') != std::u16string_view::npos || (!k.empty() && (k.front() == u'[' || k.front() == u';')))
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    }
    auto full = profilePath(file);
    if (!full) return FALSE;
    auto host = ps::fs::toHostPath(*full);
    if (!host) return FALSE;
    struct stat st;
    if (::stat(host->parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ps::fail(FALSE, ERROR_PATH_NOT_FOUND);

    ps::fs::UpdateLock lock(*host);
    if (!lock.held()) return FALSE;
    std::string bytes;
    if (::stat(host->c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || ps::fs::isReadOnlyMode(st.st_mode)) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
        if (!ps::fs::readWholeFile(*host, bytes)) return FALSE;
    } else if (errno != ENOENT) {
        return ps::setLastErrorFromErrno(errno), FALSE;
    }
    IniDocument doc = IniDocument::parse(bytes);
    bool changed = value ? doc.set(sectionText, keyText, valueText)
                   : key ? doc.removeKey(sectionText, keyText)
                         : doc.removeSection(sectionText);
    if (!changed) return TRUE;
    return ps::fs::replaceFile(*host, doc.serialize()) ? TRUE : FALSE;
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    auto s = wide(section), k = wide(key), v = wide(value), f = wide(file);
    return WritePrivateProfileStringW(ptr(s), ptr(k), ptr(v), ptr(f));
}
