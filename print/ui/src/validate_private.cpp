// Repair of the private part: every checked field back into its range, in the record's offset groups.
#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "driverui/settings.h"

namespace driverui {

namespace {

// Brings a private record into range in place, replacing bad values instead of rejecting the
// record. ValidatePrivate hands four constant tables to applyRules, which finds each field by byte
// offset, reads it at its declared width and overwrites an out-of-range value with the row's
// repair value. Text fields and custom papers do not fit that scheme and have their own helpers
// between the table passes. Rows run in order, and a row's callback may rewrite fields that later
// rows check.
enum class Width { I16, I32, U32 };

// One range rule: `count` consecutive fields from `offset`, each valid within [lo, hi], any other value
// replaced by `repair`; `then` runs once per repaired field.
struct RangeRule {
    size_t offset;
    Width width;
    long long lo;
    long long hi;
    long long repair;
    int count = 1;
    void (*then)(OEMDEV&) = nullptr;
};

// The watermark fields sit in a nested struct, so their offsets must be shifted by its position
// before applyRules can add them to the start of the record.
constexpr size_t wm(size_t fieldOffset) { return offsetof(OEMDEV, WatermarkData) + fieldOffset; }

// Uses the same values as the repairs of these four fields in kSwitchRules. An invalid
// QualityChinaRed therefore discards even red settings that are in range.
void resetRedEnhancement(OEMDEV& d)
{
    d.RedTargetColor = 255;
    d.RedSecondColor = 255;
    d.RedLevelValue = 255;
    d.RedLevel = 60;
}
void clearText5038(OEMDEV& d) { std::fill(std::begin(d.Text5038), std::end(d.Text5038), u'\0'); }
void clearMacAddress(OEMDEV& d) { std::fill(std::begin(d.MacAddress), std::end(d.MacAddress), u'\0'); }
void clearText5200(OEMDEV& d) { std::fill(std::begin(d.Text5200), std::end(d.Text5200), u'\0'); }

using W = Width;
// Offsets follow the struct by themselves, but widths do not: changing a field's type means
// changing the width in its row as well.
#define F(field) offsetof(OEMDEV, field)

// The repair value is a default, not the nearest limit: a ScaleRadio of 500 becomes 100, not 400.
// It lies within the row's own range, so a second pass finds nothing more to repair. The upper
// limit of OutputSize is the largest I32, which leaves just negative values to replace.
constexpr RangeRule kLayoutRules[] = {
    {F(ColorMode), W::I16, 1, 2, 2},
    {F(Duplex), W::I16, 1, 5, 1},
    {F(DuplexIndex), W::I16, 0, 2, 0},
    {F(ReversePrint), W::I16, 0, 1, 0},
    {F(OutputSize), W::I32, 0, 0x7FFFFFFF, 0},
    {F(ScaleFlag), W::I32, 0, 2, 0},
    {F(ScaleRadio), W::I32, 25, 400, 100},
    {F(MultipleUp), W::I16, 1, 23, 1},
    {F(PageOrder), W::I16, 0, 5, 0},
    {F(PageBorder), W::I16, 0, 1, 0},
    {F(MixedOrient), W::I16, 0, 2, 0},
    {F(PosterPrint), W::I16, 0, 1, 0},
    {F(PosterType), W::I16, 0, 2, 0},
    {F(CropMarks), W::I16, 0, 1, 0},
    {F(SourceTray), W::I16, 0, 5, 0},
    {F(Rotate), W::I16, 0, 3, 0},
    {F(FeedOrient), W::I16, 1, 2, 1},
    {F(ManualDuplex), W::I16, 0, 1, 0},
    {F(BookletPrint), W::I16, 0, 1, 0},
    {F(BookletBinding), W::I16, 0, 1, 0},
    {F(PageBookletSubsets), W::I16, 0, 2, 0},
    {F(PageBookletSheets), W::I16, 1, 50, 5},
    {F(PageBookletGutter), W::I16, 0, 1, 0},
    {F(PageBookletAutoFit), W::I16, 0, 1, 1},
    {F(PageBookletMargins), W::I16, 0, 1181, 0},
    {F(BookletPrintCover), W::I16, 0, 1, 0},
    {F(BookletPrintOnCoverOutside), W::I16, 0, 1, 0},
    {F(BoookletPrintOnBackCoverOutside), W::I16, 0, 1, 0},
    {F(BookletPrintOnCoverInside), W::I16, 0, 1, 0},
    {F(BoookletPrintOnBackCoverInside), W::I16, 0, 1, 0},
    {F(BookletCoverType), W::I16, 0, 266, 1},
    {F(BookletCoverSource), W::I16, 0, 266, 1},
    {F(ImageShift), W::I16, 0, 8, 0},
    {F(MarginsAutoFit), W::I16, 0, 1, 1},
    {F(Side), W::I16, 0, 1181, 0},
    {F(Side2), W::I16, 0, 1181, 0},
    {F(PrintPosition), W::I16, 0, 4, 0},
    {F(AdjustPrintPosition), W::I16, 0, 1, 0},
    {F(LeftRight), W::I16, -1181, 1181, 0},
    {F(UpDown), W::I16, -1181, 1181, 0},
};

// A trailing 4 covers four adjacent fields, each judged on its own: Brightness values 10, 150,
// -100 and -101 become 10, 0, -100 and 0.
constexpr RangeRule kColourRules[] = {
    {F(FavoriteIndex), W::I16, 0, 29, 26},
    {F(PrintMode), W::I16, 0, 2, 0},
    {F(ImageType), W::I16, 0, 2, 0},
    {F(PageNormalICMType), W::I16, 0, 3, 0},
    {F(ApplyElements), W::I16, 0, 1, 0},
    {F(DocumentElement), W::I16, 0, 2, 0},
    {F(Brightness), W::I16, -100, 100, 0, 4},
    {F(Constrast), W::I16, -100, 100, 0, 4},
    {F(Saturation), W::I16, -100, 100, 0, 4},
    {F(AdjustBalance), W::I16, 0, 1, 0},
    {F(TargetColor), W::I16, 0, 3, 0},
    {F(Highlights), W::I16, -3, 3, 0, 4},
    {F(Midtones), W::I16, -3, 3, 0, 4},
    {F(Shadows), W::I16, -3, 3, 0, 4},
    {F(Profile), W::I16, 0, 2, 0},
    {F(ColorTemperature), W::I16, 0, 2, 1},
    {F(GammaCorrection), W::I16, 0, 4, 3},
    {F(ImageInputIndex), W::I16, 0, 2, 0},
    {F(ScreenType), W::I16, 0, 3, 0},
    {F(TonerSavingMode), W::I16, 0, 3, 0},
    {F(Rotate180), W::I16, 0, 1, 0},
    {F(Mirror), W::I16, 0, 1, 0},
    {F(Thickness), W::I16, 0, 4, 2},
    {F(Negative), W::I16, 0, 1, 0},
};

// PageWMColor is read unsigned, so a value with one of its top eight bits set exceeds 0xFFFFFF and
// becomes 0x33FF.
constexpr RangeRule kWatermarkRules[] = {
    {F(FirstPageOnly), W::I16, 0, 1, 0},
    {wm(offsetof(WatermarkData, PageWMIndex)), W::I16, 0, 32, 0},
    {wm(offsetof(WatermarkData, PageWMFlag)), W::I16, 0, 2, 0},
    {wm(offsetof(WatermarkData, PageWMSize)), W::I16, 6, 600, 72},
    {wm(offsetof(WatermarkData, PageWMBold)), W::I16, 0, 1, 0},
    {wm(offsetof(WatermarkData, PageWMItalic)), W::I16, 0, 1, 0},
    {wm(offsetof(WatermarkData, PageWMTransparent)), W::I16, 0, 1, 0},
    {wm(offsetof(WatermarkData, PageWMBorder)), W::I16, 0, 2, 0},
    {wm(offsetof(WatermarkData, PageWMAngle)), W::I16, -90, 90, 0},
    {wm(offsetof(WatermarkData, PageWMScale)), W::I16, 0, 1000, 0},
    {wm(offsetof(WatermarkData, PageWMPosition)), W::I16, 0, 10, 0},
    {wm(offsetof(WatermarkData, PageWMRepeat)), W::I16, 0, 1, 0},
    {wm(offsetof(WatermarkData, PageWMColor)), W::U32, 0, 0xFFFFFF, 0x33FF},
    {wm(offsetof(WatermarkData, reserved808)), W::I16, 0, 7, 0},
};

// A callback clears dependent data when its switch held an invalid value; a valid 0 leaves that
// data alone. The count of 1 is written out in those rows because the callback comes after it in
// the initializer.
constexpr RangeRule kSwitchRules[] = {
    {F(UseSoftFont), W::U32, 0, 1, 1},
    {F(SoftFontBMP), W::U32, 0, 1, 0},
    {F(BlackText), W::I16, 0, 1, 0},
    {F(QualityChinaRed), W::I16, 0, 1, 0, 1, resetRedEnhancement},
    {F(RedTargetColor), W::U32, 0, 0xFFFFFF, 255},
    {F(RedSecondColor), W::U32, 0, 0xFFFFFF, 255},
    {F(RedLevelValue), W::U32, 0, 0xFFFFFF, 255},
    {F(RedLevel), W::I32, 0, 120, 60},
    {F(Switch5036), W::I16, 0, 1, 0, 1, clearText5038},
    {F(Switch5110), W::I16, 0, 1, 0},
    {F(TraceTextSwitch), W::I16, 0, 1, 1, 1, clearMacAddress},
    {F(QROpen), W::I16, 0, 1, 0},
    {F(QRNotice), W::I16, 0, 1, 1},
    {F(Switch5198), W::I16, 0, 1, 0, 1, clearText5200},
};

#undef F

// Widening to long long lets signed and unsigned fields share one comparison. Bytes FF FF read as
// -1 in an I16 field and FF FF FF FF as 4294967295 in a U32 field, so a range of 0 to 1 refuses
// both.
long long readField(const BYTE* p, Width w)
{
    switch (w) {
    case Width::I16: return static_cast<int16_t>(ps::le16(p));
    case Width::I32: return static_cast<int32_t>(ps::le32(p));
    case Width::U32: return ps::le32(p);
    }
    return 0;
}

void writeField(BYTE* p, Width w, long long v)
{
    if (w == Width::I16) ps::put_le16(p, static_cast<uint16_t>(v));
    else ps::put_le32(p, static_cast<uint32_t>(v));
}

template <size_t N>
void applyRules(OEMDEV& d, const RangeRule (&rules)[N])
{
    auto* base = reinterpret_cast<BYTE*>(&d);
    for (const RangeRule& rule : rules) {
        size_t step = rule.width == Width::I16 ? 2 : 4;
        for (int i = 0; i < rule.count; ++i) {
            // For an I16 group of four the fields are read at the offset and at 2, 4 and 6 bytes
            // after it, so a group must be contiguous and of one width.
            BYTE* p = base + rule.offset + i * step;
            long long v = readField(p, rule.width);
            if (v >= rule.lo && v <= rule.hi) continue;
            writeField(p, rule.width, rule.repair);
            if (rule.then) rule.then(d);
        }
    }
}

// A profile name that runs to the end of its field without a terminator is not a name at all.
void emptyIfUnterminated(WCHAR (&text)[256])
{
    if (std::find(std::begin(text), std::end(text), u'\0') == std::end(text))
        std::fill(std::begin(text), std::end(text), u'\0');
}

// Unlike the profile names, which are emptied when unterminated, these texts are kept and cut: a
// PageWMText without a terminator keeps its first 64 characters. The indexes must stay inside
// their arrays if the struct changes.
void terminateWatermarkTexts(WatermarkData& w)
{
    w.PageWMName[32] = u'\0';
    w.PageWMText[64] = u'\0';
    w.PageWMTypeface[31] = u'\0';
    w.PageWMFileName[259] = u'\0';
}

void repairCustomPapers(OEMDEV& d)
{
    for (CUSTOMPAPER& paper : d.CustomPaperSize) {
        // Width and height are repaired independently, so a paper of 1000 by 5000 becomes 4960 by
        // 5000. The limits themselves are accepted.
        if (paper.width < 1800 || paper.width > 5100) paper.width = 4960;
        if (paper.height < 3000 || paper.height > 8400) paper.height = 7015;
        paper.nameTerminator = 0;
    }
}

}  // namespace

// The result is S_OK whether or not anything was repaired, so a caller cannot learn from it that
// values changed. A null record gives E_PENDING.
HRESULT ValidatePrivate(OEMDEV* oem)
{
    if (!oem) return E_PENDING;
    OEMDEV& d = *oem;
    applyRules(d, kLayoutRules);
    applyRules(d, kColourRules);
    emptyIfUnterminated(d.Monitor);
    emptyIfUnterminated(d.InputImage);
    applyRules(d, kWatermarkRules);
    terminateWatermarkTexts(d.WatermarkData);
    repairCustomPapers(d);
    // A different signature does not stop the repair: the other fields are treated the same way
    // and the record leaves with ours.
    if (d.Signature != kOemSignature) d.Signature = kOemSignature;
    applyRules(d, kSwitchRules);
    return S_OK;
}

}  // namespace driverui
