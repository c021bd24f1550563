// The private defaults of the record: the built-in watermark, the custom paper slots and the MAC text.
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "driverui/settings.h"
#include "iphlp/iphlpapi.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Produces the default private part of the settings record and holds the built-in watermark
// presets. SetPrivateDefaults zeroes the record, writes the non-zero fields, then adds the
// favourite name, the first watermark preset, the paper slots and the adapter text. The presets
// sit in one process-wide table, built on first use and handed out only as copies made under its
// lock. Localization rewrites that table in place, so a replaced text is what later callers get
// until the table is rebuilt.
constexpr UINT kFavoriteNameString = 202;
constexpr UINT kNoWatermarkString = 146;
constexpr std::u16string_view kNoWatermarkName = u"[No Watermark]";

// One built-in watermark: the fields every preset shares, then the record's own.
WatermarkData preset(SHORT id, SHORT kind, std::u16string_view name, std::u16string_view text, SHORT fontSize)
{
    // Zeroes the whole record, so a preset only has to set the fields in which it differs, such as
    // the angle or the stamp flags.
    WatermarkData w{};
    w.PageWMIndex = id;
    w.PageWMFlag = kind;
    copyWide(w.PageWMName, std::size(w.PageWMName), name);
    copyWide(w.PageWMText, std::size(w.PageWMText), text);
    copyWide(w.PageWMTypeface, std::size(w.PageWMTypeface), u"Arial");
    w.PageWMSize = fontSize;
    w.PageWMPosition = 5;
    w.PositionX = 50;
    w.PositionY = 50;
    w.BrushSwitch = 1;            // darkness
    return w;
}

std::array<WatermarkData, kWatermarkPresetCount> makePresets()
{
    std::array<WatermarkData, kWatermarkPresetCount> p{};
    p[0] = preset(0, 0, kNoWatermarkName, u"", 54);
    p[0].PageWMScale = 100;
    p[1] = preset(1, 1, u"Confidential", u"Confidential", 114);
    p[1].PageWMAngle = 45;
    p[2] = preset(2, 1, u"Watermark", u"Watermark", 114);
    p[2].PageWMAngle = 45;
    p[3] = preset(3, 1, u"DateAndTime", u"", 54);
    p[3].AutoText = 1;
    p[3].StampDate = 1;
    p[3].StampTime = 1;
    p[4] = preset(4, 1, u"<New>", u"<New>", 72);
    p[5] = preset(5, 2, u"<New>", u"", 72);
    p[5].PageWMScale = 100;
    // preset() gives every record a typeface and the position 50/50, so this record has to undo
    // them afterwards.
    p[5].PageWMTypeface[0] = u'\0';
    p[5].PositionX = 0;
    p[5].PositionY = 0;
    // Starts at 1 so that record 0, the one without a watermark, keeps both flags at zero.
    for (int i = 1; i < kWatermarkPresetCount; ++i) {
        p[i].PageWMTransparent = 1;
        p[i].FaceChosen = 1;
    }
    return p;
}

// Keeps the records next to the lock that guards them; every function that reads or changes the
// records takes the lock first.
struct Presets {
    std::mutex lock;
    std::array<WatermarkData, kWatermarkPresetCount> records = makePresets();
};

Presets& presets()
{
    static Presets p;
    return p;
}

std::u16string resourceText(const UiResources* resources, UINT id)
{
    // A null library and a string that is not found end the same way: id 146 gives "id:146
    // missing!", so callers need no failure branch.
    if (resources)
        if (auto text = resources->loadString(id)) return *text;
    return missingStringText(id);
}

// Defaults of every field whose default is not zero, in record order.
void writeFieldDefaults(OEMDEV& d)
{
    // Relies on the caller having zeroed the record; a field left out here keeps 0.
    d.ColorMode = 2;
    d.Duplex = 1;
    d.ScaleRadio = 100;
    d.MultipleUp = 1;
    d.FeedOrient = 1;
    d.PageBookletSheets = 5;
    d.PageBookletAutoFit = 1;
    d.BookletCoverType = 1;
    d.MarginsAutoFit = 1;
    d.FavoriteIndex = 26;
    d.ColorTemperature = 1;
    d.GammaCorrection = 3;
    d.Thickness = 2;
    d.QualityRGB = 1;
    d.QualityRGBBright = 3;
    d.QualityRGBContrast = 3;
    d.QualityRGBSaturation = 3;
    d.QualityBalance = 1;
    d.QualityBlCyan = 3;
    d.QualityBlMagenta = 3;
    d.QualityBlYellow = 3;
    d.QualityBlBlack = 3;
    d.PrintModeType = 2;
    d.UseSoftFont = 1;
    d.RedTargetColor = 255;
    d.RedSecondColor = 255;
    d.RedLevelValue = 255;
    d.RedLevel = 60;
    d.QRNotice = 1;
}

void fillCustomPaperSlots(OEMDEV& d)
{
    // The increment happens after use, so the first slot becomes "Custom 1" and the second "Custom
    // 2". InitUiContextDefaults later clears these slots in the working context and leaves them in
    // the shared default one.
    int slot = 1;
    for (CUSTOMPAPER& paper : d.CustomPaperSize) {
        paper.width = 4960;
        paper.height = 7015;
        copyWide(paper.name, std::size(paper.name), ps::to_utf16("Custom " + std::to_string(slot++)));
    }
}

}  // namespace

WatermarkData RefreshBuiltinWatermark(const UiResources* resources)
{
    Presets& p = presets();
    // Held across the string lookup as well. The mutex is not recursive, so a resource
    // implementation must not call back into the preset functions.
    std::lock_guard guard(p.lock);
    WatermarkData& none = p.records[0];
    // The terminator takes part in the comparison, so a longer name that merely starts alike stays.
    if (std::u16string_view(none.PageWMName, kNoWatermarkName.size() + 1) ==
        std::u16string_view(kNoWatermarkName.data(), kNoWatermarkName.size() + 1)) {
        std::u16string name = resourceText(resources, kNoWatermarkString);
        // The field has 33 units. The copy is limited to 32 and the last unit is zeroed
        // separately, so the text ends inside the field however long the resource string is.
        copyWide(none.PageWMName, 32, name);
        none.PageWMName[32] = u'\0';
    }
    return none;
}

void LocalizeWatermarkPresets(const UiResources* resources)
{
    Presets& p = presets();
    std::lock_guard guard(p.lock);
    // A replaced text no longer matches, so each is replaced once per process.
    auto replace = [resources](WCHAR (&field)[33], std::u16string_view english, UINT id) {
        // Reads one unit past the view, so the English text must come from a terminated literal.
        // For "<New>" six units are compared, and "<New> 2" is left alone.
        if (std::u16string_view(field, english.size() + 1) != std::u16string_view(english.data(), english.size() + 1)) return;
        copyWide(field, 32, resourceText(resources, id));
        field[32] = u'\0';
    };
    for (WatermarkData& record : p.records) {
        replace(record.PageWMName, kNoWatermarkName, kNoWatermarkString);
        replace(record.PageWMName, u"<New>", 265);
        // Tested apart from the name because the last preset has the name "<New>" but an empty
        // text, which has to stay empty.
        if (std::u16string_view(record.PageWMText, 6) == std::u16string_view(u"<New>", 6))
            copyWide(record.PageWMText, 32, resourceText(resources, 265));
    }
}

WatermarkData WatermarkPreset(int index)
{
    // An index outside the table yields a zeroed record rather than an error.
    if (index < 0 || index >= kWatermarkPresetCount) return {};
    Presets& p = presets();
    std::lock_guard guard(p.lock);
    return p.records[static_cast<size_t>(index)];
}

void ResetBuiltinWatermarkForTesting()
{
    std::lock_guard guard(presets().lock);
    presets().records = makePresets();
}

// Returns the first six address bytes of the first Ethernet or wireless adapter that passes the
// description filter, as twelve hex digits. The text is empty when the query fails or no adapter
// qualifies.
std::u16string ReadMacAddressText()
{
    ULONG size = 0;
    std::vector<IP_ADAPTER_INFO> rows;
    // Without a buffer this call only reports the size needed, so the overflow code is the
    // expected answer here.
    ULONG rc = GetAdaptersInfo(nullptr, &size);
    if (rc == ERROR_BUFFER_OVERFLOW) {
        // The division rounds down and the added row makes up for it: room for 1.5 rows becomes 2,
        // and for exactly 2 becomes 3. The size is then restated to match the real buffer.
        rows.resize(size / sizeof(IP_ADAPTER_INFO) + 1);
        size = static_cast<ULONG>(rows.size() * sizeof(IP_ADAPTER_INFO));
        rc = GetAdaptersInfo(rows.data(), &size);
    }
    if (rc != ERROR_SUCCESS) {
        OutputDebugStringA("Callto GetAdaptersInfo failed.\n");
        return {};
    }
    // The Next pointers lead to entries inside the buffer, so the vector must outlive the walk.
    for (const IP_ADAPTER_INFO* a = rows.data(); a; a = a->Next) {
        if (a->Type != MIB_IF_TYPE_ETHERNET && a->Type != IF_TYPE_IEEE80211) continue;
        if (std::strstr(a->Description, "VMware") || std::strstr(a->Description, "Bluetooth")) continue;
        char text[13];
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", a->Address[0], a->Address[1], a->Address[2],
                      a->Address[3], a->Address[4], a->Address[5]);
        return ps::to_utf16(text);
    }
    return {};
}

// Returns E_PENDING for a null record and S_FALSE when a name was given but no resource library
// opened. In the latter case the other defaults are still written and only the favourite name
// stays empty.
HRESULT SetPrivateDefaults(OEMDEV* oem, const WCHAR* name)
{
    if (!oem) return E_PENDING;
    HRESULT result = S_OK;
    // Clears padding along with the fields, which matters because the stores copy the record byte
    // for byte.
    std::memset(oem, 0, sizeof(OEMDEV));
    writeFieldDefaults(*oem);

    // Open only for the length of this call; the strings are copied into the record before the
    // library is released on return.
    std::unique_ptr<UiResources> resources;
    if (name) {
        if (const auto& open = settingsServices().openResources) resources = open(name);
        if (resources)
            copyWide(oem->FavoriteName, std::size(oem->FavoriteName), resourceText(resources.get(), kFavoriteNameString));
        else
            result = S_FALSE;
    }

    oem->WatermarkData = RefreshBuiltinWatermark(resources.get());
    fillCustomPaperSlots(*oem);
    copyWide(oem->MacAddress, std::size(oem->MacAddress), ReadMacAddressText());
    // The signature goes last: a record is only ever seen as ours once it is complete.
    oem->Signature = kOemSignature;
    return result;
}

}  // namespace driverui
