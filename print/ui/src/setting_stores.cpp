// The three setting stores over the lists of the settings file, and the custom paper search.
#include "driverui/setting_stores.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/errors.h"
#include "base/text.h"
#include "driverui/settings_file.h"
#include "driverui/ui_context.h"
#include "fs/atomic_file.h"
#include "fs/paths.h"
#include "settings_lists.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Keeps favourites, custom papers and watermarks as named binary records in lists under "UIParam"
// of the settings file. The store methods check their arguments and pass through shared helpers to
// onList, which holds the update lock across reading, changing and writing. storeName turns each
// name into its key, so adding, reading and deleting agree on it. onList fails when a list does
// not exist, so a Reset has to create the lists before the first use.
constexpr size_t kMaxNameChars = 32;
constexpr size_t kUsedNameChars = 31;
constexpr size_t kFavouriteNameChars = 256;

// The name a store files a record under, or nullopt for a name it refuses.
std::optional<std::u16string> storeName(const WCHAR* name)
{
    if (!name) return std::nullopt;
    std::u16string_view v = ps::wview(name);
    // A name of 32 characters is accepted and cut to 31, while one of 33 is refused. Names that
    // differ only in the 32nd character therefore share a key.
    if (v.size() > kMaxNameChars) return std::nullopt;
    std::u16string key(v.substr(0, kUsedNameChars));
    if (!IsStorableCfgName(key)) return std::nullopt;
    return key;
}

// One operation on one list of "UIParam": the file is read, `work` runs on the list, and when it
// succeeds and `writes` is set the file is written back. Other processes' updates of the same file wait
// for the operation, so none of them is lost.
template <class Work>
BOOL onList(std::u16string_view listName, bool writes, Work work)
{
    std::u16string path = GetSettingsFilePath();
    auto host = ps::fs::toHostPath(path);
    if (!host) return FALSE;
    ps::fs::UpdateLock lock(*host);
    auto file = ReadSettingsFile(path);
    if (!file || !file->root) return FALSE;
    CfgObject* uiParam = FindCfgChild(*file->root, u"UIParam");
    CfgObject* list = uiParam ? FindCfgChild(*uiParam, listName) : nullptr;
    if (!list) return FALSE;
    // When the work fails, the changed tree is dropped unwritten and the file stays as it was.
    if (!work(*list)) return FALSE;
    return writes ? WriteSettingsFile(*file) : TRUE;
}

BOOL addRecord(std::u16string_view listName, const WCHAR* name, std::span<const BYTE> bytes)
{
    auto key = storeName(name);
    if (!key) return FALSE;
    return onList(listName, true, [&](CfgObject& list) {
        // An older record with the same key goes first, so adding an existing name replaces it.
        if (CfgObject* old = FindCfgChild(list, *key)) RemoveCfgChild(list, old);
        AddCfgChild(list, *key, "binary", bytes);
        return true;
    });
}

BOOL deleteRecord(std::u16string_view listName, const WCHAR* name)
{
    auto key = storeName(name);
    if (!key) return FALSE;
    return onList(listName, true, [&](CfgObject& list) {
        CfgObject* old = FindCfgChild(list, *key);
        // Deleting an unknown name reports FALSE and causes no write.
        if (!old) return false;
        RemoveCfgChild(list, old);
        return true;
    });
}

// Copies a stored record of exactly `size` bytes.
BOOL getRecord(std::u16string_view listName, const WCHAR* name, void* out, size_t size)
{
    auto key = storeName(name);
    if (!key || !out) return FALSE;
    return onList(listName, false, [&](CfgObject& list) {
        const CfgObject* item = FindCfgChild(list, *key);
        // The stored length is signed, so negatives are refused before the cast. It must equal the
        // caller's size, and the bytes actually held must cover it, or the copy would read past
        // their end. A record of another size is refused, not partly copied.
        if (!item || item->length < 0 || static_cast<size_t>(item->length) != size || item->value.size() < size)
            return false;
        std::memcpy(out, item->value.data(), size);
        return true;
    });
}

int listNames(std::u16string_view listName, NameList* names, int capacity)
{
    // Stays 0 when onList fails, so a caller cannot tell an unreadable file from an empty list.
    int count = 0;
    onList(listName, false, [&](CfgObject& list) {
        // A null array asks only for the number of records; capacity is ignored and the count may
        // exceed NameList::kCount.
        if (!names) {
            count = static_cast<int>(list.children.size());
            return true;
        }
        // A negative capacity becomes 0 and a larger one is cut to kCount, which keeps the writes
        // inside the NameList.
        int limit = std::clamp(capacity, 0, NameList::kCount);
        for (const auto& child : list.children) {
            if (count >= limit) break;
            copyWide(names->at(count), NameList::kNameLength, ps::to_utf16(child->name));
            ++count;
        }
        return true;
    });
    return count;
}

std::vector<BYTE> favouriteRecord(const UiContext& ctx, std::u16string_view name)
{
    // The layout is the private part, the public part, then a fixed field of 256 characters for
    // the name. SaveSettingStore::Get reads the first two at the same offsets, so both places must
    // change together.
    std::vector<BYTE> record(kFavouriteRecordSize, 0);
    // Part pointers set in the context take precedence over its embedded settings.
    const OEMDEV& priv = ctx.privatePart ? *ctx.privatePart : ctx.settings.dmPrivate;
    const DEVMODEW& pub = ctx.publicPart ? *ctx.publicPart : ctx.settings.dmPublic;
    std::memcpy(record.data(), &priv, sizeof priv);
    std::memcpy(record.data() + sizeof priv, &pub, sizeof pub);
    WCHAR text[kFavouriteNameChars];
    copyWide(text, kFavouriteNameChars - 1, name);  // at most 254 characters
    text[kFavouriteNameChars - 1] = u'\0';
    std::memcpy(record.data() + sizeof priv + sizeof pub, text, sizeof text);
    return record;
}

template <class T>
std::span<const BYTE> bytesOf(const T* p, size_t size)
{
    return {reinterpret_cast<const BYTE*>(p), size};
}

}  // namespace

BOOL NameList::Contains(std::u16string_view name) const
{
    return std::any_of(names_.begin(), names_.end(), [&](const auto& entry) {
        return fieldText(entry.data(), entry.size()) == name;
    });
}

BOOL SaveSettingStore::Add(const WCHAR* name, const void* context, DWORD)
{
    // The key is needed here because the record carries it as text too; addRecord derives the same
    // key again from the name.
    auto key = storeName(name);
    if (!key || !context) return FALSE;
    return addRecord(u"savesetting", name, favouriteRecord(*static_cast<const UiContext*>(context), *key));
}

BOOL SaveSettingStore::Delete(const WCHAR* name) { return deleteRecord(u"savesetting", name); }

BOOL SaveSettingStore::Get(const WCHAR* name, void* context, DWORD)
{
    if (!context) return FALSE;
    // Read into a local buffer first, so a failed lookup leaves the context untouched.
    std::vector<BYTE> record(kFavouriteRecordSize);
    if (!getRecord(u"savesetting", name, record.data(), record.size())) return FALSE;
    auto& ctx = *static_cast<UiContext*>(context);
    std::memcpy(&ctx.settings.dmPrivate, record.data(), sizeof(OEMDEV));
    std::memcpy(&ctx.settings.dmPublic, record.data() + sizeof(OEMDEV), sizeof(DEVMODEW));
    // favouriteRecord prefers these pointers, so they must now point at the loaded copies;
    // otherwise a later save would take the earlier settings.
    ctx.privatePart = &ctx.settings.dmPrivate;
    ctx.publicPart = &ctx.settings.dmPublic;
    return TRUE;
}

BOOL SaveSettingStore::SetCurrent(const WCHAR* name, const void* context, DWORD)
{
    auto key = storeName(name);
    if (!key || !context) return FALSE;
    std::vector<BYTE> record = favouriteRecord(*static_cast<const UiContext*>(context), *key);
    return onList(u"cursetting", true, [&](CfgObject& list) {
        // Removes one entry before adding one, so a list holding none or one ends with exactly
        // one.
        if (!list.children.empty()) RemoveCfgChild(list, list.children.back().get());
        AddCfgChild(list, *key, "binary", record);
        return true;
    });
}

int SaveSettingStore::GetNames(NameList* names, int capacity) { return listNames(u"savesetting", names, capacity); }

BOOL SaveSettingStore::Reset()
{
    // Leaves out the watermark list, which the other two stores' Reset includes. Only missing
    // lists are created; records already stored stay.
    return ResetSettingsLists({u"savesetting", u"cursetting", u"cuspapersetting"});
}

BOOL CusPaperSettingStore::Add(const WCHAR* name, const void* paper, DWORD)
{
    if (!paper) return FALSE;
    return addRecord(u"cuspapersetting", name, bytesOf(static_cast<const CUSTOMPAPER*>(paper), sizeof(CUSTOMPAPER)));
}

BOOL CusPaperSettingStore::Delete(const WCHAR* name) { return deleteRecord(u"cuspapersetting", name); }

BOOL CusPaperSettingStore::Get(const WCHAR* name, void* paper, DWORD)
{
    return getRecord(u"cuspapersetting", name, paper, sizeof(CUSTOMPAPER));
}

int CusPaperSettingStore::GetNames(NameList* names, int capacity)
{
    return listNames(u"cuspapersetting", names, capacity);
}

BOOL CusPaperSettingStore::Reset() { return ResetSettingsFile(); }

BOOL WatermarkSettingStore::Add(const WCHAR* name, const void* watermark, DWORD size)
{
    // Null is accepted only with size 0, which stores an empty record.
    if (!watermark && size) return FALSE;
    return addRecord(u"watermarksetting", name, bytesOf(static_cast<const BYTE*>(watermark), size));
}

BOOL WatermarkSettingStore::Delete(const WCHAR* name) { return deleteRecord(u"watermarksetting", name); }

BOOL WatermarkSettingStore::Get(const WCHAR* name, void* watermark, DWORD size)
{
    return getRecord(u"watermarksetting", name, watermark, size);
}

int WatermarkSettingStore::GetNames(NameList* names, int capacity)
{
    return listNames(u"watermarksetting", names, capacity);
}

BOOL WatermarkSettingStore::Reset() { return ResetSettingsFile(); }

BOOL WatermarkSettingStore::Rewrite(const WatermarkData* records, int count)
{
    if (!records || count < 0) return FALSE;
    // All names are turned into keys before the file is opened, so one refused name leaves the
    // stored list unchanged.
    std::vector<std::u16string> keys;
    for (int i = 0; i < count; ++i) {
        auto key = storeName(records[i].PageWMName);
        if (!key) return FALSE;
        keys.push_back(*key);
    }
    // Emptying and refilling happen in one operation with a single write, so a failure on the way
    // does not leave a half-filled list in the file.
    return onList(u"watermarksetting", true, [&](CfgObject& list) {
        while (!list.children.empty()) RemoveCfgChild(list, list.children.front().get());
        for (int i = 0; i < count; ++i)
            AddCfgChild(list, keys[static_cast<size_t>(i)], "binary",
                        bytesOf(reinterpret_cast<const BYTE*>(&records[i]), sizeof(WatermarkData)));
        return true;
    });
}

BOOL FindStoredCustomPaper(DWORD paperCode, CUSTOMPAPER* out)
{
    // Creates the file and its lists when they are missing, since the store calls below would fail
    // without them.
    if (!out || !ResetSettingsFile()) return FALSE;
    CusPaperSettingStore store;
    NameList names;
    // The search covers at most kCount names, and each Get below reads the file again.
    int count = store.GetNames(&names, NameList::kCount);
    for (int i = 0; i < count; ++i) {
        CUSTOMPAPER paper;
        // The record is uninitialised until Get succeeds, so its code may be looked at only after
        // that test. The caller's output is written only on a match.
        if (store.Get(names[i], &paper, sizeof paper) && paper.paperCode == paperCode) {
            *out = paper;
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace driverui
