// The named fields of the print settings record as "name = value" lines, in record order.
#include "record_dump.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/endian.h"
#include "base/text.h"

namespace {

// Turns a settings record into text by walking one table that pairs a field's name with its byte
// offset and a kind. The kind decides how the bytes are read and written out, so the walk needs no
// knowledge of single fields. Offsets are taken from the structures themselves and count from the
// start of the record, also for fields of the nested private part and its watermark. The custom
// paper sizes are an array of structures and follow in a loop of their own. Numbers and characters
// are read through little-endian helpers, not through the typed members.
enum class Kind { I16, U16, I32, U32, Hex32, Text, I16x4 };

struct FieldDesc {
    const char* name;
    size_t offset;                // from the start of the record
    // Has to fit the member's width, which nothing checks: I16 on a four-byte field would show
    // only its low half.
    Kind kind;
    // Counted in characters, so 256 covers 512 bytes. Numbers leave it out and get 0; a Text entry
    // must give it, since with 0 the field would print as empty and unterminated.
    size_t chars = 0;             // capacity of a text field
};

constexpr size_t P = offsetof(XPSDEVMODE, dmPrivate);
// The two starts add up: the watermark's offset within the private part is added to that part's
// offset in the record, so all table entries share one base.
constexpr size_t WM = P + offsetof(OEMDEV, WatermarkData);

// `#f` makes the printed name the member's own, so renaming a member changes the output.
// `##__VA_ARGS__` drops the comma before it when no capacity is given.
#define PUB(f, k, ...) FieldDesc{#f, offsetof(DEVMODEW, f), Kind::k, ##__VA_ARGS__}
#define OEM(f, k, ...) FieldDesc{#f, P + offsetof(OEMDEV, f), Kind::k, ##__VA_ARGS__}
#define WMF(f, k, ...) FieldDesc{"WatermarkData." #f, WM + offsetof(WatermarkData, f), Kind::k, ##__VA_ARGS__}

// The order here is the order of the output, and a member without an entry is not printed. The
// watermark's entries stand between those of the private part because the structure lies inside
// it.
const FieldDesc kFields[] = {
    PUB(dmDeviceName, Text, 32), PUB(dmSpecVersion, U16), PUB(dmDriverVersion, U16), PUB(dmSize, U16),
    PUB(dmDriverExtra, U16), PUB(dmFields, Hex32), PUB(dmOrientation, I16), PUB(dmPaperSize, I16),
    PUB(dmPaperLength, I16), PUB(dmPaperWidth, I16), PUB(dmScale, I16), PUB(dmCopies, I16),
    PUB(dmDefaultSource, I16), PUB(dmPrintQuality, I16), PUB(dmColor, I16), PUB(dmDuplex, I16),
    PUB(dmYResolution, I16), PUB(dmTTOption, I16), PUB(dmCollate, I16), PUB(dmFormName, Text, 32),
    PUB(dmMediaType, U32), PUB(dmDitherType, U32),
    OEM(Signature, Hex32), OEM(ColorMode, I16), OEM(Duplex, I16), OEM(DuplexIndex, I16), OEM(ReversePrint, I16),
    OEM(FinessMode, I16), OEM(OutputSize, I32), OEM(ScaleFlag, I32), OEM(ScaleRadio, I32), OEM(MultipleUp, I16),
    OEM(PageOrder, I16), OEM(PageBorder, I16), OEM(MixedOrient, I16), OEM(PosterPrint, I16), OEM(PosterType, I16),
    OEM(CropMarks, I16), OEM(SourceTray, I16), OEM(Rotate, I16), OEM(FeedOrient, I16), OEM(ManualDuplex, I16),
    OEM(Mismatch, I16), OEM(BookletPrint, I16), OEM(BookletBinding, I16), OEM(PageBookletSubsets, I16),
    OEM(PageBookletSheets, I16), OEM(PageBookletGutter, I16), OEM(PageBookletAutoFit, I16),
    OEM(PageBookletMargins, I16), OEM(BookletPrintCover, I16), OEM(BookletPrintOnCoverOutside, I16),
    OEM(BoookletPrintOnBackCoverOutside, I16), OEM(BookletPrintOnCoverInside, I16),
    OEM(BoookletPrintOnBackCoverInside, I16), OEM(BookletCoverType, I16), OEM(BookletCoverSource, I16),
    OEM(ImageShift, I16), OEM(MarginsAutoFit, I16), OEM(Side, I16), OEM(Side2, I16), OEM(PrintPosition, I16),
    OEM(AdjustPrintPosition, I16), OEM(LeftRight, I16), OEM(UpDown, I16), OEM(FavoriteName, Text, 256),
    OEM(FavoriteIndex, I16), OEM(PrintMode, I16), OEM(ImageType, I16), OEM(PageNormalICMType, I16),
    OEM(ApplyElements, I16), OEM(DocumentElement, I16), OEM(Brightness, I16x4), OEM(Constrast, I16x4),
    OEM(Saturation, I16x4), OEM(AdjustBalance, I16), OEM(TargetColor, I16), OEM(Highlights, I16x4),
    OEM(Midtones, I16x4), OEM(Shadows, I16x4), OEM(Profile, I16), OEM(ColorTemperature, I16),
    OEM(GammaCorrection, I16), OEM(ImageInputIndex, I16), OEM(Monitor, Text, 256), OEM(InputImage, Text, 256),
    OEM(ScreenType, I16), OEM(TonerSavingMode, I16), OEM(QualityDensityMode, I16), OEM(Rotate180, I16),
    OEM(Mirror, I16), OEM(Thickness, I16), OEM(Negative, I16), OEM(QualityRGB, I16), OEM(QualityRGBBright, I16),
    OEM(QualityRGBContrast, I16), OEM(QualityRGBSaturation, I16), OEM(DetailMode, I16), OEM(DetailLevel1, I16),
    OEM(DetailLevel2, I16), OEM(DetailLevel3, I16), OEM(DetailChoice1, I16), OEM(DetailChoice2, I16),
    OEM(DetailChoice3, I16), OEM(QualityBalance, I16),
    OEM(QualityBlCyan, I16), OEM(QualityBlMagenta, I16), OEM(QualityBlYellow, I16), OEM(QualityBlBlack, I16),
    OEM(Choice2192, I16), OEM(PrintModeType, I16), OEM(FirstPageOnly, I16),
    WMF(PageWMIndex, I16), WMF(PageWMFlag, I16), WMF(PageWMName, Text, 33), WMF(PageWMText, Text, 65),
    WMF(PageWMTypeface, Text, 32), WMF(PageWMFileName, Text, 260), WMF(PageWMSize, I16), WMF(PageWMBold, I16),
    WMF(PageWMItalic, I16), WMF(PageWMTransparent, I16), WMF(PageWMBorder, I16), WMF(PageWMAngle, I16),
    WMF(PageWMScale, I16), WMF(PageWMPosition, I16), WMF(PageWMRepeat, I16), WMF(PageWMColor, Hex32),
    WMF(PositionX, I16), WMF(PositionY, I16), WMF(BrushSwitch, I16), WMF(AutoText, I16), WMF(StampDate, I16),
    WMF(StampTime, I16), WMF(StampPageNumber, I16), WMF(StampPrinterName, I16), WMF(StampComputerName, I16),
    WMF(StampUserName, I16),
    OEM(OverlayFlag, I16), OEM(OverlayFileName, Text, 260), OEM(UseSoftFont, U32), OEM(SoftFontBMP, U32),
    OEM(BlackText, I16), OEM(QualityChinaRed, I16), OEM(RedTargetColor, Hex32), OEM(RedSecondColor, Hex32),
    OEM(RedLevelValue, Hex32), OEM(RedLevel, I32), OEM(Switch5036, I16), OEM(Text5038, Text, 36),
    OEM(Switch5110, I16), OEM(Value5112, I32), OEM(TraceTextSwitch, I16), OEM(MacAddress, Text, 36), OEM(QROpen, I16),
    OEM(QRLocation, I16), OEM(QRTrackContent, I16), OEM(QRNotice, I16), OEM(Switch5198, I16),
    OEM(Text5200, Text, 36), OEM(ZeroMargin, I16),
};

#undef PUB
#undef OEM
#undef WMF

// Text up to its terminator or the end of the field; an unterminated field is marked.
std::string text(const BYTE* p, size_t chars)
{
    std::u16string s;
    size_t i = 0;
    for (; i < chars; ++i) {
        char16_t c = static_cast<char16_t>(ps::le16(p + 2 * i));
        if (!c) break;
        s.push_back(c);
    }
    // `i` reaches `chars` only when no terminator was met: a 32-character field with 31 characters
    // and a zero prints plainly, one with 32 characters gets the mark.
    return "\"" + ps::to_utf8(s) + (i == chars ? "\" (unterminated)" : "\"");
}

// `p` must already point at the field; the offset in `f` is not added here.
std::string value(const BYTE* p, const FieldDesc& f)
{
    // The longest text formatted here is "0x" with eight digits and its terminator, 11 bytes.
    // Returning `buf` copies it into the string before the array goes away.
    char buf[64];
    switch (f.kind) {
    // The helper's result is cast to a signed type so that 0xFFFF prints as -1 and not as 65535.
    case Kind::I16: return std::to_string(static_cast<int16_t>(ps::le16(p)));
    // Unlike U32, which prints in decimal, this kind prints as four hex digits: 1025 appears as
    // 0x0401.
    case Kind::U16: std::snprintf(buf, sizeof buf, "0x%04X", ps::le16(p)); return buf;
    case Kind::I32: return std::to_string(static_cast<int32_t>(ps::le32(p)));
    case Kind::U32: return std::to_string(ps::le32(p));
    case Kind::Hex32: std::snprintf(buf, sizeof buf, "0x%08X", ps::le32(p)); return buf;
    case Kind::Text: return text(p, f.chars);
    case Kind::I16x4: {
        std::string s;
        // The four numbers lie two bytes apart and are joined by single blanks, with none in front
        // of the first, as in "0 5 -3 0".
        for (int i = 0; i < 4; ++i) s += (i ? " " : "") + std::to_string(static_cast<int16_t>(ps::le16(p + 2 * i)));
        return s;
    }
    }
    // Every kind returns from its case, so this is reached only by a value outside the
    // enumeration.
    return {};
}

}  // namespace

void dumpRecord(std::ostream& out, const XPSDEVMODE& record)
{
    // Viewing the record as bytes lets one base pointer serve fields of any type, with the table's
    // offsets added to it.
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    for (const FieldDesc& f : kFields) out << f.name << " = " << value(bytes + f.offset, f) << '\n';
    // The count must not exceed the length of the CustomPaperSize array. Entries that are not in
    // use are printed too, so the number of lines stays the same for each record.
    for (int i = 0; i < 20; ++i) {
        const CUSTOMPAPER& paper = record.dmPrivate.CustomPaperSize[i];
        const BYTE* p = reinterpret_cast<const BYTE*>(&paper);
        // The two sizes are read at bytes 0 and 2, so they must remain the first two words of the
        // structure; the name, code and unit are found by offsetof and may move.
        out << "CustomPaperSize[" << i << "] = " << ps::le16(p) << " x " << ps::le16(p + 2) << ' '
            << text(p + offsetof(CUSTOMPAPER, name), 24) << " code " << ps::le32(p + offsetof(CUSTOMPAPER, paperCode))
            << " unit " << ps::le32(p + offsetof(CUSTOMPAPER, unit)) << '\n';
    }
}
