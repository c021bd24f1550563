// Operations on the print settings record: defaults, repair, merging a caller's record, size-aware copies
// and the paper lookup.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/types.h"
#include "driverui/settings_record.h"

namespace driverui {

// The UI resource library chosen by a driver name; the settings take strings 202 (the favourite name)
// and 146 (the name of the built-in watermark) from it.
class UiResources {
public:
    virtual ~UiResources() = default;
    virtual std::optional<std::u16string> loadString(UINT id) const = 0;
};

// What the record operations reach outside the record. Both default to "nothing there": no resource
// library loads and no custom paper is stored.
struct SettingsServices {
    std::function<std::unique_ptr<UiResources>(const WCHAR* name)> openResources;
    std::function<bool(DWORD paperCode, CUSTOMPAPER* out)> findCustomPaper;
};
void setSettingsServices(SettingsServices services);

// The module-wide UI resource library (the last one a context loaded), or null when none has loaded.
const UiResources* ProcessUiResources();
void SetProcessUiResources(std::shared_ptr<const UiResources> resources);
const SettingsServices& settingsServices();

// The missing-string text of the resource helpers ("id:146 missing!").
std::u16string missingStringText(UINT id);

// Clears the 220 public bytes and writes the public defaults; name (may be null) becomes dmDeviceName.
// S_OK, or E_FAIL for a null record.
HRESULT SetPublicDefaults(DEVMODEW* dm, const WCHAR* name);

// Clears OEMDEV and writes the private defaults. S_OK; 1 when a name is given and its resource library
// does not load (the defaults are still complete); E_PENDING for a null record.
HRESULT SetPrivateDefaults(OEMDEV* oem, const WCHAR* name);

// The built-in watermarks, process-wide: 0 no watermark (the default of "WatermarkData"),
// 1 "Confidential", 2 "Watermark", 3 date and time, 4 and 5 the templates of a new text and a new
// bitmap watermark. A copy of record `index`; an empty record outside 0..5.
inline constexpr int kWatermarkPresetCount = 6;
WatermarkData WatermarkPreset(int index);
// Record 0 of the built-in watermarks; its English name is replaced once by string 146 of
// `resources` (or the missing-string text when there is none). Returns a copy.
WatermarkData RefreshBuiltinWatermark(const UiResources* resources);
void ResetBuiltinWatermarkForTesting();
// The names "[No Watermark]" (string 146) and "<New>" (string 265) and the text "<New>" (string 265) of
// the built-in records replaced by the library's texts, at most 31 characters; once per process.
void LocalizeWatermarkPresets(const UiResources* resources);

// The twelve hexadecimal digits of the first Ethernet or wireless adapter that is neither a VMware nor a
// Bluetooth one; empty when there is none or the list cannot be read (a debug line says so).
std::u16string ReadMacAddressText();

// Repairs every checked private field in place. S_OK, or E_PENDING for a null record. Idempotent.
HRESULT ValidatePrivate(OEMDEV* oem);

// Takes each acceptable public field of `source` (at least 220 public bytes) into `target`, for fields
// whose dmFields bit both records carry. The source is never written. FALSE when the source's
// dmDeviceName is empty.
BOOL ValidatePublic(XPSDEVMODE* target, const DEVMODEW* source);

// Merges a caller's record (dmSize + dmDriverExtra bytes, may be null) into a complete record.
BOOL MergeCallerDevMode(XPSDEVMODE* target, const DEVMODEW* source);

// Size-aware copy into a target buffer of `targetCapacity` bytes; the number of bytes copied, 0 when a
// version is unknown or the target's noted sizes do not fit its capacity.
DWORD CopyDevMode(DEVMODEW* target, size_t targetCapacity, const DEVMODEW* source);

// Writes the current settings into `out` (outCapacity bytes) in the caller's sizes.
BOOL MergeDevMode(const XPSDEVMODE* current, const DEVMODEW* in, DEVMODEW* out, size_t outCapacity);

// The specification version implied by dmSize (192, 216, 224), else the record's own; 0 for null.
WORD GetDevModeSpecVersion(const DEVMODEW* dm);

struct PaperExtent {
    LONG width = 0;               // 600-dpi pixels, portrait
    LONG height = 0;
    LONG margins[4] = {};
};

// Size of a paper code: built-in papers from the table (an unknown code leaves `out` as it was), custom
// codes from the custom paper store when a private part is given, else 4960 x 7016. Always S_OK.
HRESULT LookupPaperSize(const OEMDEV* oem, LONG paperCode, PaperExtent* out);

// TRUE when the custom paper store holds a record with this paper code.
BOOL FindCustomPaper(DWORD paperCode, CUSTOMPAPER* out);

// TRUE in the A4 world, FALSE in the Letter world (country 1, 2, 50..59, 500..599, or unreadable).
BOOL IsMetricLocale();

// Tenths of a millimetre from 600-dpi pixels, rounded half up.
SHORT PixelsToTenthMillimetres(LONG pixels);

}  // namespace driverui
