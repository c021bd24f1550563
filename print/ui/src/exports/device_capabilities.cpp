// DrvDeviceCapabilities: what the device offers, answered from a fresh default record, the built-in
// paper table, the user's custom papers and the resource library's texts.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/endian.h"
#include "base/records.h"
#include "base/text.h"
#include "driverui/exports.h"
#include "driverui/paper_table.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"
#include "driverui/settings_file.h"
#include "driverui/special_model.h"

using namespace driverui;

namespace {

// Answers one capability per call, either as a plain number or as a list written to output with
// its entry count returned. A null output asks for the count alone, so callers can size their
// buffer first. Paper codes, sizes and names share one order, built-in papers first and custom
// papers after them, because callers match the three lists by index. Custom papers are read from
// the settings file again on each call that needs them.
constexpr DWORD kUnknown = 0xFFFFFFFF;
// The slot widths are fixed by the Windows interface: a bin name takes 24 wide characters (48
// bytes), a paper name 64 (128 bytes).
constexpr size_t kBinNameChars = 24;
constexpr size_t kPaperNameChars = 64;

struct Bin {
    WORD code;
    UINT nameId;
};
constexpr Bin kBins[] = {{7, 307}, {259, 309}, {4, 308}};

struct StoredPaper {
    std::u16string name;
    CUSTOMPAPER record;
};

// The user's custom papers in the store's name order.
std::vector<StoredPaper> customPapers()
{
    std::vector<StoredPaper> papers;
    // Without a settings file the list is empty and the paper answers fall back to the built-in
    // table.
    if (!ResetSettingsFile()) return papers;
    CusPaperSettingStore store;
    NameList names;
    int count = store.GetNames(&names, NameList::kCount);
    for (int i = 0; i < count; ++i) {
        StoredPaper paper{names[i], {}};
        // A name whose record cannot be read is left out, so counts must come from this vector and
        // not from the store's count.
        if (store.Get(names[i], &paper.record, sizeof paper.record)) papers.push_back(paper);
    }
    return papers;
}

// A name in a fixed-width slot of wide characters, cut to width - 1 and zero-filled.
void putName(BYTE* slot, size_t width, std::u16string_view name)
{
    // In a slot of 24, at most 23 characters are kept and the rest is zeros, so the text is
    // terminated even when cut.
    for (size_t i = 0; i < width; ++i) ps::put_le16(slot + 2 * i, i + 1 < width && i < name.size() ? name[i] : 0);
}

std::u16string resourceText(const UiResources& resources, UINT id)
{
    return resources.loadString(id).value_or(std::u16string());
}

void putPaperNames(BYTE* out, const UiResources& resources)
{
    // kPaperNameIds runs parallel to kPaperSizeTable: a paper added to one needs its entry at the
    // same index in the other.
    for (size_t i = 0; i < kPaperSizeTable.size(); ++i)
        putName(out + i * kPaperNameChars * 2, kPaperNameChars, resourceText(resources, kPaperNameIds[i]));
}

}  // namespace

extern "C" DWORD DrvDeviceCapabilities(HANDLE, LPWSTR deviceName, WORD capability, LPVOID output, DEVMODEW*)
{
    // Only the public half is filled; the cases below that read defaults need nothing from the
    // private half.
    XPSDEVMODE defaults{};
    SetPublicDefaults(&defaults.dmPublic, deviceName);
    auto* out = static_cast<BYTE*>(output);
    const DWORD builtIn = static_cast<DWORD>(kPaperSizeTable.size());

    switch (capability) {
    case DC_FIELDS: return defaults.dmPublic.dmFields;
    case DC_PAPERS: {
        auto papers = customPapers();
        if (out) {
            for (size_t i = 0; i < kPaperSizeTable.size(); ++i) ps::put_le16(out + 2 * i, kPaperSizeTable[i].paperCode);
            for (size_t i = 0; i < papers.size(); ++i)
                ps::put_le16(out + 2 * (builtIn + i), static_cast<WORD>(papers[i].record.paperCode));
        }
        return builtIn + static_cast<DWORD>(papers.size());
    }
    case DC_PAPERSIZE: {
        auto papers = customPapers();
        if (out) {
            auto put = [&](size_t i, LONG width, LONG height) {
                // Each entry is a POINT of two 32-bit values, width then height, in tenths of a
                // millimetre; the tables hold pixels.
                ps::put_le32(out + 8 * i, static_cast<uint32_t>(PixelsToTenthMillimetres(width)));
                ps::put_le32(out + 8 * i + 4, static_cast<uint32_t>(PixelsToTenthMillimetres(height)));
            };
            for (size_t i = 0; i < kPaperSizeTable.size(); ++i)
                put(i, kPaperSizeTable[i].portraitWidth, kPaperSizeTable[i].portraitHeight);
            for (size_t i = 0; i < papers.size(); ++i) put(builtIn + i, papers[i].record.width, papers[i].record.height);
        }
        return builtIn + static_cast<DWORD>(papers.size());
    }
    // Extents are in tenths of a millimetre, width in the low word and length in the high word:
    // 76.2 x 127 mm here, 215.9 x 355.6 mm for the maximum.
    case DC_MINEXTENT: return MAKELONG(762, 1270);
    case DC_MAXEXTENT: return MAKELONG(2159, 3556);
    case DC_BINS:
        if (out)
            for (size_t i = 0; i < std::size(kBins); ++i) ps::put_le16(out + 2 * i, kBins[i].code);
        return static_cast<DWORD>(std::size(kBins));
    case DC_DUPLEX: return IsSpecialModel(deviceName) ? 0 : 1;
    case DC_SIZE: return defaults.dmPublic.dmSize;
    case DC_EXTRA: return defaults.dmPublic.dmDriverExtra;
    case DC_VERSION: return defaults.dmPublic.dmSpecVersion;
    case DC_DRIVER: return defaults.dmPublic.dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
        if (out) {
            // One resolution is a pair of 32-bit values, horizontal then vertical, so the count
            // returned is 1 and not 2.
            ps::put_le32(out, 600);
            ps::put_le32(out + 4, 600);
        }
        return 1;
    case DC_FILEDEPENDENCIES:
        if (out) ps::put_le16(out, 0);
        return 0;
    case DC_TRUETYPE: return 0;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return 999;
    case DC_BINADJUST: return 0;
    case DC_COLLATE: return 1;
    case DC_STAPLE:
    case DC_PRINTRATEPPM: return 0;
    case DC_COLORDEVICE: return 1;
    // These three leave the switch for the shared code below, which needs the resource library.
    case DC_BINNAMES:
    case DC_PAPERNAMES:
    case DC_MEDIAREADY: break;
    default: return kUnknown;
    }

    // The capabilities with texts: the counts are answered with or without a resource library.
    std::unique_ptr<UiResources> resources;
    // The library is opened only when there is a buffer to fill; if it cannot be opened, the count
    // is still returned and the buffer stays as it was.
    if (out)
        if (const auto& open = settingsServices().openResources) resources = open(deviceName);
    if (capability == DC_BINNAMES) {
        if (resources)
            for (size_t i = 0; i < std::size(kBins); ++i)
                putName(out + i * kBinNameChars * 2, kBinNameChars, resourceText(*resources, kBins[i].nameId));
        return static_cast<DWORD>(std::size(kBins));
    }
    if (capability == DC_MEDIAREADY) {
        // Custom papers are not reported as ready, so this list is shorter than that of
        // DC_PAPERNAMES.
        if (resources) putPaperNames(out, *resources);
        return builtIn;
    }
    auto papers = customPapers();
    if (resources) {
        putPaperNames(out, *resources);
        for (size_t i = 0; i < papers.size(); ++i) {
            const CUSTOMPAPER& p = papers[i].record;
            char size[48];
            // Dividing tenths by 10 drops the fraction: 2159 x 2794 shows as " (215 x 279mm)". A
            // long paper name pushes this suffix past the slot's 63 characters, where it is cut.
            std::snprintf(size, sizeof size, " (%d x %dmm)", PixelsToTenthMillimetres(p.width) / 10,
                          PixelsToTenthMillimetres(p.height) / 10);
            putName(out + (builtIn + i) * kPaperNameChars * 2, kPaperNameChars, papers[i].name + ps::to_utf16(size));
        }
    }
    return builtIn + static_cast<DWORD>(papers.size());
}
