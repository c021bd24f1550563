// The registry calls over the hive files: handles name a key by path, every call reads the hive.
#include "registry/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/file_cache.h"
#include "fs/paths.h"
#include "registry/hive.h"

namespace {

using ps::registry::Hive;
using ps::registry::Key;
using ps::registry::Value;

// Implements the registry calls on text hive files. refOf turns a handle into a hive and a path,
// and the path is looked up again on later calls, so a handle can outlast its key and then gives
// ERROR_KEY_DELETED. Reads go through withKey to a cached parse of the file. Changes go through
// modify, which locks the file, parses it afresh, runs a callback and replaces the file if the
// callback reports a change. The exported functions mostly supply these callbacks.
constexpr size_t kMaxKeyNameLength = 255;  // the platform's limit for one key name

enum class HiveId { Machine, User };

// A key by hive and path; the key itself lives in the hive file, so a handle outlives nothing.
class KeyObject : public ps::KernelObject {
public:
    KeyObject(HiveId hive, std::u16string path) : hive(hive), path(std::move(path)) {}
    HiveId hive;
    std::u16string path;  // "\"-separated, no empty names; empty for the hive's root
};

struct KeyRef {
    HiveId hive;
    std::u16string path;
    bool predefined;  // HKEY_CLASSES_ROOT and the hive roots always exist, written or not
};

std::filesystem::path hiveFile(HiveId hive)
{
    return ps::fs::systemDir("registry") / (hive == HiveId::Machine ? "HKEY_LOCAL_MACHINE.hive" : "HKEY_CURRENT_USER.hive");
}

// Stores the code as the last error too, so a successful call overwrites an earlier error with
// ERROR_SUCCESS.
LSTATUS status(LSTATUS code)
{
    SetLastError(static_cast<DWORD>(code));
    return code;
}

// HKEY_CLASSES_ROOT is a path inside the machine hive, so a key reached through it and through
// HKEY_LOCAL_MACHINE\Software\Classes is the same key. An unknown handle gives nullopt.
std::optional<KeyRef> refOf(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE) return KeyRef{HiveId::Machine, u"", true};
    if (key == HKEY_CURRENT_USER) return KeyRef{HiveId::User, u"", true};
    if (key == HKEY_CLASSES_ROOT) return KeyRef{HiveId::Machine, u"Software\\Classes", true};
    auto object = ps::lookupHandleAs<KeyObject>(key);
    if (!object) return std::nullopt;
    return KeyRef{object->hive, object->path, false};
}

// `base` joined with a caller's subkey path, or an error code.
LSTATUS join(const std::u16string& base, LPCWSTR subKey, std::u16string& out)
{
    // Starts from `base` and appends the names one by one, dropping empty ones: base "Software"
    // with "A\\B\" gives "Software\A\B". On an error `out` may hold part of the path and must not
    // be used.
    out = base;
    std::u16string_view rest = ps::wview(subKey);
    if (!rest.empty() && rest.front() == u'\\') return ERROR_BAD_PATHNAME;
    while (!rest.empty()) {
        size_t sep = rest.find(u'\\');
        std::u16string_view name = rest.substr(0, sep);
        rest = sep == std::u16string_view::npos ? std::u16string_view() : rest.substr(sep + 1);
        if (name.empty()) continue;
        // The limit applies to a single name, not to the joined path.
        if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        if (!out.empty()) out.push_back(u'\\');
        out += name;
    }
    return ERROR_SUCCESS;
}

ps::fs::FileCache<Hive>& cache()
{
    // The cache is allocated once and never destroyed, so calls made while statics are torn down
    // at exit can still use it.
    static auto* c = new ps::fs::FileCache<Hive>(4);
    return *c;
}

// The committed state of a hive; a hive never written is empty.
std::shared_ptr<const Hive> readHive(HiveId id)
{
    // Unlike modify, this doesn't look at `intact`: a damaged hive can still be read for the lines
    // that parsed.
    std::filesystem::path file = hiveFile(id);
    auto hive = cache().get(file.native(), [&] { return std::optional(file); },
                            [](std::string_view bytes) { return ps::registry::parseHive(bytes); });
    if (hive) return hive;
    static const auto empty = std::make_shared<const Hive>();
    return empty;
}

// Applies a change under the hive's lock to its freshly read state and commits it when `changed`.
LSTATUS modify(HiveId id, const std::function<LSTATUS(Hive&, bool& changed)>& change)
{
    std::filesystem::path file = hiveFile(id);
    // The lock comes before the read. Taken later, it would let another writer commit in between,
    // and this call would then overwrite that change with older state.
    ps::fs::UpdateLock lock(file);
    if (!lock.held()) return GetLastError();
    std::string bytes;
    // A missing file leaves `bytes` empty, which parses as an empty hive, so the first write
    // creates the file. Another read error must stop here, or existing content would be replaced
    // by a nearly empty hive.
    if (!ps::fs::readWholeFile(file, bytes) && GetLastError() != ERROR_FILE_NOT_FOUND) return GetLastError();
    Hive hive = ps::registry::parseHive(bytes);
    if (!hive.intact) {
        // Writing back what could be read would drop the rest: refuse, and say where the file broke.
        ps::debug::write("registry: " + file.string() + " line " + std::to_string(hive.firstBadLine) +
                         " is unreadable; the hive is not written\n");
        return ERROR_INVALID_DATA;
    }
    bool changed = false;
    LSTATUS result = change(hive, changed);
    // On failure the altered copy is dropped and the file stays as it was. An unchanged hive isn't
    // rewritten either.
    if (result != ERROR_SUCCESS || !changed) return result;
    if (!ps::fs::replaceFile(file, ps::registry::serializeHive(hive), 0600)) return GetLastError();
    return ERROR_SUCCESS;
}

// Copies a name with its terminator into a buffer of `*size` units; on success *size is its length.
LSTATUS copyName(std::u16string_view name, LPWSTR buffer, LPDWORD size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    // The size counts the terminator on the way in but not on the way out. "Port" needs room for 5
    // units and reports 4; with room for 4 the call fails and leaves *size alone.
    if (!buffer || *size < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The platform's data-query rule: a null buffer asks for the size; a short one gives ERROR_MORE_DATA.
LSTATUS copyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size)
{
    // The type is filled in before the size checks, so a caller that gets ERROR_MORE_DATA still
    // learns it.
    if (type) *type = v.type;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    // With neither buffer nor size this only tells that the value exists and what type it has.
    if (!size) return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(v.data.size());
    // For a 10-byte value and a 4-byte buffer, nothing is copied and *size becomes 10, which the
    // caller can use to retry.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, v.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

template <class Map>
auto nth(const Map& map, DWORD index)
{
    auto it = map.begin();
    // Clamping the index makes a too large one stop at end(), which callers report as
    // ERROR_NO_MORE_ITEMS. Advancing beyond end() would be undefined.
    std::advance(it, std::min<size_t>(index, map.size()));
    return it;
}

LSTATUS openOrCreate(HKEY key, LPCWSTR subKey, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result) return status(ERROR_INVALID_PARAMETER);
    auto ref = refOf(key);
    if (!ref) return status(ERROR_INVALID_HANDLE);
    std::u16string path;
    if (LSTATUS e = join(ref->path, subKey, path)) return status(e);

    DWORD how = REG_OPENED_EXISTING_KEY;
    // Looks in the committed state first, so opening an existing key takes no lock and writes
    // nothing. The pointer is just tested for null, because the hive it points into is released
    // after this expression.
    if (!ps::registry::findKey(readHive(ref->hive)->root, path)) {
        if (!create) return status(ERROR_FILE_NOT_FOUND);
        LSTATUS e = modify(ref->hive, [&](Hive& hive, bool& changed) -> LSTATUS {
            // The key behind the handle may have been deleted since it was opened. Without this
            // check, creating a subkey would bring the deleted parent back.
            if (!ref->predefined && !ps::registry::findKey(hive.root, ref->path)) return ERROR_KEY_DELETED;
            Key* at = &hive.root;
            std::u16string_view rest = path;
            while (!rest.empty()) {
                size_t sep = rest.find(u'\\');
                std::u16string name(rest.substr(0, sep));
                rest = sep == std::u16string_view::npos ? std::u16string_view() : rest.substr(sep + 1);
                // Indexing inserts a null slot for a missing name. It has to be filled at once,
                // since other code follows these pointers without a check.
                auto& slot = at->subkeys[name];
                if (!slot) {
                    slot = std::make_unique<Key>();
                    slot->name = name;  // a new key keeps the case it was given
                    changed = true;
                }
                at = slot.get();
            }
            // Another process may have created the whole path between the first look and the lock.
            // Then nothing changes here and the caller is told that the key existed.
            how = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        });
        if (e) return status(e);
    }
    *result = reinterpret_cast<HKEY>(ps::insertHandle(std::make_shared<KeyObject>(ref->hive, path)));
    if (disposition) *disposition = how;
    return status(ERROR_SUCCESS);
}

// Runs a read of the key behind a handle against the hive's committed state.
LSTATUS withKey(HKEY key, const std::function<LSTATUS(const Key&)>& read)
{
    auto ref = refOf(key);
    if (!ref) return status(ERROR_INVALID_HANDLE);
    // The local pointer keeps the parsed hive alive while `read` uses the key inside it.
    auto hive = readHive(ref->hive);
    const Key* k = ps::registry::findKey(hive->root, ref->path);
    static const Key empty;
    // A predefined key that was never written reads as an empty key; for other handles a missing
    // key means that it was deleted.
    if (!k && !ref->predefined) return status(ERROR_KEY_DELETED);
    return status(read(k ? *k : empty));
}

// Applies a change to the key behind a handle.
LSTATUS changeKey(HKEY key, const std::function<LSTATUS(Key&, bool& changed)>& change)
{
    auto ref = refOf(key);
    if (!ref) return status(ERROR_INVALID_HANDLE);
    return status(modify(ref->hive, [&](Hive& hive, bool& changed) -> LSTATUS {
        Key* k = ps::registry::findKey(hive.root, ref->path);
        // Only the classes key can get here: the other predefined keys have an empty path, and
        // findKey always finds the root. If `change` then fails, the keys added below are dropped
        // with the rest of the copy.
        if (!k && ref->predefined) {
            // The classes key comes into the file with its first value.
            k = &hive.root;
            for (std::u16string_view name : {u"Software", u"Classes"}) {
                auto& slot = k->subkeys[std::u16string(name)];
                if (!slot) slot = std::make_unique<Key>(Key{std::u16string(name), {}, {}});
                k = slot.get();
            }
        }
        if (!k) return ERROR_KEY_DELETED;
        return change(*k, changed);
    }));
}

}  // namespace

// The unnamed parameters, among them the options and the access mask, have no effect: a created
// key goes into the hive file whatever was asked for.
extern "C" LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                                   PHKEY result, LPDWORD disposition)
{
    return openOrCreate(key, subKey, true, result, disposition);
}

extern "C" LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result)
{
    return openOrCreate(key, subKey, true, result, nullptr);
}

extern "C" LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    return openOrCreate(key, subKey, false, result, nullptr);
}

extern "C" LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result)
{
    return openOrCreate(key, subKey, false, result, nullptr);
}

extern "C" LSTATUS RegCloseKey(HKEY key)
{
    // Predefined keys have no entry in the handle table, so closing one does nothing and succeeds.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return status(ERROR_SUCCESS);
    // The typed lookup makes sure that a handle to another kind of object isn't removed here.
    if (!ps::lookupHandleAs<KeyObject>(key)) return status(ERROR_INVALID_HANDLE);
    ps::removeHandle(key);
    return status(ERROR_SUCCESS);
}

extern "C" LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return withKey(key, [&](const Key& k) -> LSTATUS {
        auto it = k.values.find(ps::wview(name));
        if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
        return copyData(it->second, type, data, size);
    });
}

extern "C" LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is accepted with size 0 and stores a value without bytes.
    if (!data && size) return status(ERROR_INVALID_PARAMETER);
    std::u16string valueName(ps::wview(name));
    return changeKey(key, [&](Key& k, bool& changed) -> LSTATUS {
        std::vector<uint8_t> bytes(data, data + size);
        auto it = k.values.find(valueName);
        if (it == k.values.end()) {
            // The name is stored twice: as the map key for lookups and inside the value, from
            // which writing and enumeration take it.
            k.values.emplace(valueName, Value{valueName, type, std::move(bytes)});
            changed = true;
        } else if (it->second.type != type || it->second.data != bytes) {
            it->second.type = type;  // the name keeps the case it was created with
            it->second.data = std::move(bytes);
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name)
{
    return changeKey(key, [&](Key& k, bool& changed) -> LSTATUS {
        auto it = k.values.find(ps::wview(name));
        // Returning an error makes modify leave the file untouched.
        if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
        k.values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    // Null is refused, but an empty string passes and names the key behind the handle itself.
    if (!subKey) return status(ERROR_INVALID_PARAMETER);
    auto ref = refOf(key);
    if (!ref) return status(ERROR_INVALID_HANDLE);
    std::u16string path;
    if (LSTATUS e = join(ref->path, subKey, path)) return status(e);
    if (path.empty()) return status(ERROR_ACCESS_DENIED);  // a hive's root stays
    size_t sep = path.rfind(u'\\');
    // "Software\A\B" splits into the parent "Software\A" and the name "B". A path without a
    // separator has the hive's root as its parent.
    std::u16string parent = sep == std::u16string::npos ? u"" : path.substr(0, sep);
    std::u16string name = sep == std::u16string::npos ? path : path.substr(sep + 1);
    return status(modify(ref->hive, [&](Hive& hive, bool& changed) -> LSTATUS {
        Key* p = ps::registry::findKey(hive.root, parent);
        if (!p) return ERROR_FILE_NOT_FOUND;
        auto it = p->subkeys.find(name);
        if (it == p->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can be deleted; its values go with it.
        if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
        p->subkeys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    }));
}

extern "C" LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass,
                                 LPDWORD classSize, LPFILETIME lastWriteTime)
{
    return withKey(key, [&](const Key& k) -> LSTATUS {
        // The index counts in the key's present state. If a caller deletes the key at index 0, the
        // one that was at 1 is at 0 on the next call.
        auto it = nth(k.subkeys, index);
        if (it == k.subkeys.end()) return ERROR_NO_MORE_ITEMS;
        if (LSTATUS e = copyName(it->second->name, name, nameSize)) return e;
        // Hives store no class names or write times, so these outputs are an empty string and
        // zeros.
        if (keyClass && classSize && *classSize) keyClass[0] = 0;
        if (classSize) *classSize = 0;
        if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameSize)
{
    // `nameSize` is this function's own copy, so the length written to it doesn't reach the
    // caller.
    return RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

extern "C" LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                                 LPBYTE data, LPDWORD dataSize)
{
    return withKey(key, [&](const Key& k) -> LSTATUS {
        auto it = nth(k.values, index);
        if (it == k.values.end()) return ERROR_NO_MORE_ITEMS;
        // The name goes first. If it doesn't fit, type and data stay untouched. If the data
        // doesn't fit, *nameSize already holds the name's length, so a caller must reset both
        // sizes before trying again.
        if (LSTATUS e = copyName(it->second.name, name, nameSize)) return e;
        return copyData(it->second, type, data, dataSize);
    });
}

extern "C" LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                                    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                    LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                                    LPFILETIME lastWriteTime)
{
    return withKey(key, [&](const Key& k) -> LSTATUS {
        // Name lengths are in units without the terminator, so a buffer for RegEnumValueW needs
        // one more. Value sizes are in bytes.
        DWORD longestKey = 0, longestName = 0, largestValue = 0;
        for (const auto& [_, sub] : k.subkeys) longestKey = std::max(longestKey, static_cast<DWORD>(sub->name.size()));
        for (const auto& [_, v] : k.values) {
            longestName = std::max(longestName, static_cast<DWORD>(v.name.size()));
            largestValue = std::max(largestValue, static_cast<DWORD>(v.data.size()));
        }
        if (keyClass && classSize && *classSize) keyClass[0] = 0;
        if (classSize) *classSize = 0;
        if (subKeys) *subKeys = static_cast<DWORD>(k.subkeys.size());
        if (maxSubKeyLength) *maxSubKeyLength = longestKey;
        if (maxClassLength) *maxClassLength = 0;
        if (values) *values = static_cast<DWORD>(k.values.size());
        if (maxValueNameLength) *maxValueNameLength = longestName;
        if (maxValueLength) *maxValueLength = largestValue;
        if (securityDescriptorSize) *securityDescriptorSize = 0;
        if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

namespace ps::registry {

// An invalid handle, a bad path and a missing key all give an empty string.
std::string exportKey(HKEY key, const char16_t* subKey)
{
    auto ref = refOf(key);
    if (!ref) return {};
    std::u16string path;
    if (join(ref->path, subKey, path)) return {};
    auto hive = readHive(ref->hive);
    const Key* k = findKey(hive->root, path);
    if (!k) return {};
    // The prefix comes from the hive and not from the handle used, so an export through
    // HKEY_CLASSES_ROOT starts with HKEY_LOCAL_MACHINE\Software\Classes.
    std::u16string prefix = ref->hive == HiveId::Machine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
    if (!path.empty()) prefix += u"\\" + path;
    return serializeKey(*k, prefix);
}

}  // namespace ps::registry
