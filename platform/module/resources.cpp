// FindResourceW and its family over the packs of modules and programs, and the string tables.
#include "module/resources.h"

#include <cstring>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "module_resources.h"
#include "nls/locale.h"
#include "sysinfo/sysinfo.h"

using ps::module::PackEntry;
using ps::module::ResourceId;

namespace {

bool matches(const ResourceId& id, LPCWSTR wanted)
{
    if (IS_INTRESOURCE(wanted)) return id.name.empty() && id.ordinal == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    std::u16string_view name = ps::wview(wanted);
    // "#123" names the ordinal 123, as the platform reads it.
    if (name.size() > 1 && name[0] == u'#') {
        unsigned value = 0;
        for (char16_t c : name.substr(1)) {
            if (c < u'0' || c > u'9' || value > 0xFFFF) return false;
            value = value * 10 + (c - u'0');
        }
        return id.name.empty() && id.ordinal == value;
    }
    return !id.name.empty() && ps::equalNoCase(id.name, name);
}

HRSRC handleOf(const PackEntry& e) { return reinterpret_cast<HRSRC>(const_cast<PackEntry*>(&e)); }

// The candidates of one type and name; sets the platform's error when there are none.
std::vector<const PackEntry*> candidates(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    std::vector<const PackEntry*> found;
    if (!name || !type) return ps::fail(found, ERROR_INVALID_PARAMETER);
    if (!ps::module::isModuleHandle(module)) return ps::fail(found, ERROR_RESOURCE_DATA_NOT_FOUND);
    const auto* pack = ps::module::packOf(module);
    if (!pack) return ps::fail(found, ERROR_RESOURCE_DATA_NOT_FOUND);
    bool typeSeen = false;
    for (const PackEntry& e : *pack) {
        if (!matches(e.type, type)) continue;
        typeSeen = true;
        if (matches(e.name, name)) found.push_back(&e);
    }
    if (found.empty()) SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found;
}

const PackEntry* inLanguage(const std::vector<const PackEntry*>& all, WORD language)
{
    for (auto* e : all)
        if (e->language == language) return e;
    return nullptr;
}

// The language a thread's resources come in: its UI language; systems before version 6 had none and
// took the language of the thread's locale.
WORD threadResourceLanguage()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version) && version.dwMajorVersion < 6) return static_cast<WORD>(GetThreadLocale() & 0xFFFF);
    return static_cast<WORD>(GetThreadUILanguage());
}

// The thread's language, then neutral, then English, then whatever there is.
const PackEntry* bestLanguage(const std::vector<const PackEntry*>& all)
{
    if (all.empty()) return nullptr;
    for (WORD language : {threadResourceLanguage(), LANG_NEUTRAL, static_cast<WORD>(0x0409)})
        if (auto* e = inLanguage(all, language)) return e;
    return all.front();
}

}  // namespace

extern "C" HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    auto all = candidates(module, name, type);
    const PackEntry* e = bestLanguage(all);
    return e ? handleOf(*e) : nullptr;
}

extern "C" HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    auto all = candidates(module, name, type);
    if (all.empty()) return nullptr;
    const PackEntry* e = inLanguage(all, language);
    return e ? handleOf(*e) : ps::fail<HRSRC>(nullptr, ERROR_RESOURCE_LANG_NOT_FOUND);
}

extern "C" HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) return ps::fail<HGLOBAL>(nullptr, ERROR_INVALID_HANDLE);
    auto* e = reinterpret_cast<const PackEntry*>(resource);
    return const_cast<char*>(e->data.data());
}

extern "C" LPVOID LockResource(HGLOBAL data) { return data; }

extern "C" DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource) return ps::fail<DWORD>(0, ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(reinterpret_cast<const PackEntry*>(resource)->data.size());
}

extern "C" BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace {

// The counted string `id` in its table block: a pointer into the pack and its length. Blocks hold
// 16 strings each, block id / 16 + 1; a string that runs past its block counts as absent.
std::optional<std::u16string_view> findString(HMODULE module, UINT id)
{
    HRSRC block = FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
    if (!block) return std::nullopt;
    const std::string& data = reinterpret_cast<const PackEntry*>(block)->data;
    size_t at = 0;
    for (UINT index = 0; index <= id % 16; ++index) {
        if (at + 2 > data.size()) return std::nullopt;
        size_t length = static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
        at += 2;
        if (at + length * 2 > data.size()) return std::nullopt;
        if (index == id % 16) {
            if (length == 0) return std::nullopt;
            // Pack data is kept 2-byte aligned from its DWORD-aligned start, so the text can be read in place.
            return std::u16string_view(reinterpret_cast<const char16_t*>(data.data() + at), length);
        }
        at += length * 2;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size)
{
    if (!buffer) return ps::fail(0, ERROR_INVALID_PARAMETER);
    auto text = findString(module, id);
    if (size == 0) {
        // The read-only form: a pointer to the counted string in the module itself.
        *reinterpret_cast<const WCHAR**>(buffer) = text ? text->data() : nullptr;
        return text ? static_cast<int>(text->size()) : ps::fail(0, ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    if (size < 0) return ps::fail(0, ERROR_INVALID_PARAMETER);
    buffer[0] = 0;
    if (!text) return ps::fail(0, ERROR_RESOURCE_NAME_NOT_FOUND);
    size_t copied = std::min<size_t>(text->size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text->data(), copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

extern "C" int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return ps::fail(0, ERROR_INVALID_PARAMETER);
    buffer[0] = 0;
    auto text = findString(module, id);
    if (!text) return ps::fail(0, ERROR_RESOURCE_NAME_NOT_FOUND);
    std::string utf8 = ps::to_utf8(*text);
    ps::copyTruncated(buffer, static_cast<size_t>(size), utf8);
    return static_cast<int>(std::strlen(buffer));
}
