// The setting stores: favourites, custom papers and watermarks, each a list in the settings file.
#pragma once

#include <array>
#include <string_view>

#include "base/types.h"
#include "driverui/settings_record.h"

namespace driverui {

// 32 zeroed names of 64 wide characters, filled by GetNames.
class NameList {
public:
    static constexpr int kCount = 32;
    static constexpr int kNameLength = 64;

    BOOL Contains(std::u16string_view name) const;
    const WCHAR* operator[](int i) const { return names_[i].data(); }
    WCHAR* at(int i) { return names_[i].data(); }

private:
    std::array<std::array<WCHAR, kNameLength>, kCount> names_{};
};

// The favourite record: private part, public part, then the name in 256 wide characters.
inline constexpr DWORD kFavouriteRecordSize = sizeof(OEMDEV) + sizeof(DEVMODEW) + 256 * sizeof(WCHAR);
static_assert(kFavouriteRecordSize == 6120);

// Names are at most 32 characters (longer ones are refused before the file is read) and are used as
// their first 31 characters. Every operation reads the file, works on it and writes it back whole.
class SettingStore {
public:
    virtual ~SettingStore() = default;
    virtual BOOL Add(const WCHAR* name, const void* record, DWORD size) = 0;
    virtual BOOL Delete(const WCHAR* name) = 0;
    virtual BOOL Get(const WCHAR* name, void* record, DWORD size) = 0;
    virtual BOOL SetCurrent(const WCHAR* name, const void* record, DWORD size) = 0;
    // With a list: the names in list order, at most `capacity` (and at most 32); without: the count.
    virtual int GetNames(NameList* names, int capacity) = 0;
    virtual BOOL Reset() = 0;
    int GetCount() { return GetNames(nullptr, 0); }
    int GetLimit() const { return 16; }
};

// Favourites ("savesetting") and the current favourite ("cursetting"); records are UiContexts.
class SaveSettingStore : public SettingStore {
public:
    BOOL Add(const WCHAR* name, const void* context, DWORD size) override;
    BOOL Delete(const WCHAR* name) override;
    BOOL Get(const WCHAR* name, void* context, DWORD size) override;
    BOOL SetCurrent(const WCHAR* name, const void* context, DWORD size) override;
    int GetNames(NameList* names, int capacity) override;
    BOOL Reset() override;
};

// Custom papers ("cuspapersetting"), 72-byte CUSTOMPAPER records.
class CusPaperSettingStore : public SettingStore {
public:
    BOOL Add(const WCHAR* name, const void* paper, DWORD size) override;
    BOOL Delete(const WCHAR* name) override;
    BOOL Get(const WCHAR* name, void* paper, DWORD size) override;
    BOOL SetCurrent(const WCHAR*, const void*, DWORD) override { return FALSE; }
    int GetNames(NameList* names, int capacity) override;
    BOOL Reset() override;
};

// Watermarks ("watermarksetting"), 832-byte WatermarkData records.
class WatermarkSettingStore : public SettingStore {
public:
    BOOL Add(const WCHAR* name, const void* watermark, DWORD size) override;
    BOOL Delete(const WCHAR* name) override;
    BOOL Get(const WCHAR* name, void* watermark, DWORD size) override;
    BOOL SetCurrent(const WCHAR*, const void*, DWORD) override { return FALSE; }
    int GetNames(NameList* names, int capacity) override;
    BOOL Reset() override;
    // The list replaced by `records`, in their order, each under its name, with one write of the file:
    // a failure leaves the list as it was.
    BOOL Rewrite(const WatermarkData* records, int count);
};

// The stored custom paper with this paper code (after making sure the file has its lists).
BOOL FindStoredCustomPaper(DWORD paperCode, CUSTOMPAPER* out);

}  // namespace driverui
