// Private repair: one out-of-range value in every checked field, the linked repairs, and idempotence.
#include <gtest/gtest.h>

#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using testing::ScopedSettingsWorld;

// Breaks fields of the private settings record OEMDEV and checks what ValidatePrivate puts in
// their place. The first test walks a table that names a field by byte offset and width, so readAt
// and writeAt can serve fields of different types in one loop. The other tests set fields
// directly, to cover repairs that reach into other fields, texts, and a record filled with a
// single byte value. Each test builds its own record, so none depends on another having run.
enum class W { I16, I32, U32 };

// The values are long long so that -1 in a signed field and 0xFFFFFFFF in an unsigned one stay
// different numbers; writeAt cuts them to the field's width.
struct RepairCase {
    const char* field;
    size_t offset;                // in OEMDEV
    W width;
    long long bad;
    long long repaired;
};

constexpr size_t wm(size_t f) { return offsetof(OEMDEV, WatermarkData) + f; }
// Slots count from 0: paper(19, 2) is the start of the array plus 19 whole CUSTOMPAPER entries
// plus 2 bytes.
constexpr size_t paper(int slot, size_t f) { return offsetof(OEMDEV, CustomPaperSize) + slot * sizeof(CUSTOMPAPER) + f; }

#define C(name, width, bad, repaired) RepairCase{#name, offsetof(OEMDEV, name), W::width, bad, repaired}
#define WM(name, width, bad, repaired) RepairCase{#name, wm(offsetof(WatermarkData, name)), W::width, bad, repaired}

// The repaired value need not be the nearest limit: 401 in ScaleRadio becomes 100. An entry may
// break one field only, and its repair must leave all other bytes of the default record alone, or
// the whole-record comparison fails.
const RepairCase kRepairs[] = {
    // layout and booklet
    C(ColorMode, I16, 3, 2), C(Duplex, I16, 6, 1), C(DuplexIndex, I16, 3, 0), C(ReversePrint, I16, 2, 0),
    C(OutputSize, I32, -1, 0), C(ScaleFlag, I32, 3, 0), C(ScaleRadio, I32, 401, 100), C(MultipleUp, I16, 24, 1),
    C(PageOrder, I16, 6, 0), C(PageBorder, I16, -1, 0), C(MixedOrient, I16, 3, 0), C(PosterPrint, I16, 2, 0),
    C(PosterType, I16, 3, 0), C(CropMarks, I16, 2, 0), C(SourceTray, I16, 6, 0), C(Rotate, I16, 4, 0),
    C(FeedOrient, I16, 0, 1), C(ManualDuplex, I16, 2, 0), C(BookletPrint, I16, 2, 0), C(BookletBinding, I16, 2, 0),
    C(PageBookletSubsets, I16, 3, 0), C(PageBookletSheets, I16, 51, 5), C(PageBookletGutter, I16, 2, 0),
    C(PageBookletAutoFit, I16, 2, 1), C(PageBookletMargins, I16, 1182, 0), C(BookletPrintCover, I16, 2, 0),
    C(BookletPrintOnCoverOutside, I16, 2, 0), C(BoookletPrintOnBackCoverOutside, I16, 2, 0),
    C(BookletPrintOnCoverInside, I16, 2, 0), C(BoookletPrintOnBackCoverInside, I16, 2, 0),
    C(BookletCoverType, I16, 267, 1), C(BookletCoverSource, I16, -1, 1), C(ImageShift, I16, 9, 0),
    C(MarginsAutoFit, I16, 2, 1), C(Side, I16, 1182, 0), C(Side2, I16, -1, 0), C(PrintPosition, I16, 5, 0),
    C(AdjustPrintPosition, I16, 2, 0), C(LeftRight, I16, -1182, 0), C(UpDown, I16, 1182, 0),
    // favourite and colour
    C(FavoriteIndex, I16, 40, 26), C(PrintMode, I16, 3, 0), C(ImageType, I16, 3, 0), C(PageNormalICMType, I16, 4, 0),
    C(ApplyElements, I16, 2, 0), C(DocumentElement, I16, 3, 0), C(AdjustBalance, I16, 2, 0),
    C(TargetColor, I16, 4, 0), C(Profile, I16, 3, 0), C(ColorTemperature, I16, 3, 1), C(GammaCorrection, I16, 5, 3),
    C(ImageInputIndex, I16, 3, 0), C(ScreenType, I16, 4, 0), C(TonerSavingMode, I16, 4, 0), C(Rotate180, I16, 2, 0),
    C(Mirror, I16, 2, 0), C(Thickness, I16, 9, 2), C(Negative, I16, 2, 0),
    {"Brightness[3]", offsetof(OEMDEV, Brightness) + 6, W::I16, 101, 0},
    {"Constrast[0]", offsetof(OEMDEV, Constrast), W::I16, -101, 0},
    {"Saturation[2]", offsetof(OEMDEV, Saturation) + 4, W::I16, 200, 0},
    {"Highlights[1]", offsetof(OEMDEV, Highlights) + 2, W::I16, 4, 0},
    {"Midtones[3]", offsetof(OEMDEV, Midtones) + 6, W::I16, -4, 0},
    {"Shadows[0]", offsetof(OEMDEV, Shadows), W::I16, 4, 0},
    // watermark
    C(FirstPageOnly, I16, 2, 0), WM(PageWMIndex, I16, 33, 0), WM(PageWMFlag, I16, 3, 0), WM(PageWMSize, I16, 5, 72),
    WM(PageWMBold, I16, 2, 0), WM(PageWMItalic, I16, 2, 0), WM(PageWMTransparent, I16, 2, 0),
    WM(PageWMBorder, I16, 3, 0), WM(PageWMAngle, I16, 91, 0), WM(PageWMScale, I16, 1001, 0),
    WM(PageWMPosition, I16, 11, 0), WM(PageWMRepeat, I16, 2, 0), WM(PageWMColor, U32, 0x1000000, 0x33FF),
    WM(reserved808, I16, 8, 0),
    // custom papers
    {"CustomPaperSize[0].width", paper(0, 0), W::I16, 1000, 4960},
    {"CustomPaperSize[19].height", paper(19, 2), W::I16, 8401, 7015},
    // signature and switches
    {"Signature", 0, W::U32, 0x58585858, kOemSignature},
    C(UseSoftFont, U32, 2, 1), C(SoftFontBMP, U32, 0xFFFFFFFF, 0), C(BlackText, I16, 2, 0),
    C(RedTargetColor, U32, 0x1000000, 255), C(RedSecondColor, U32, 0xFFFFFFFF, 255),
    C(RedLevelValue, U32, 0x1000000, 255), C(RedLevel, I32, 121, 60), C(Switch5110, I16, 2, 0),
    C(QROpen, I16, 2, 0), C(QRNotice, I16, 7, 1),
};
#undef C
#undef WM

long long readAt(const OEMDEV& d, const RepairCase& c)
{
    const BYTE* p = testing::bytesOf(&d) + c.offset;
    switch (c.width) {
    // Fields from CustomPaperSize up to UseSoftFont are read unsigned, other 16-bit fields with
    // their sign: bytes FF FF give 65535 in a paper size but -1 in Side.
    case W::I16: return c.offset >= offsetof(OEMDEV, CustomPaperSize) && c.offset < offsetof(OEMDEV, UseSoftFont)
                            ? ps::le16(p)
                            : static_cast<int16_t>(ps::le16(p));
    case W::I32: return static_cast<int32_t>(ps::le32(p));
    case W::U32: return ps::le32(p);
    }
    return 0;
}

void writeAt(OEMDEV& d, const RepairCase& c, long long v)
{
    BYTE* p = reinterpret_cast<BYTE*>(&d) + c.offset;
    // Both 32-bit widths share one branch because the cast keeps the bit pattern: -1 and
    // 0xFFFFFFFF both store four FF bytes. A 16-bit field needs its own branch, or the write would
    // run into the next field.
    if (c.width == W::I16) ps::put_le16(p, static_cast<uint16_t>(v));
    else ps::put_le32(p, static_cast<uint32_t>(v));
}

TEST(ValidatePrivate, RepairsEveryCheckedFieldAndTouchesNothingElse)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    for (const RepairCase& c : kRepairs) {
        OEMDEV d = defaults.dmPrivate;
        writeAt(d, c, c.bad);
        // Copied after the bad value is in and before the repair, then given the one change
        // allowed. For ScaleRadio, d holds 401 and expected holds 100.
        OEMDEV expected = d;
        writeAt(expected, c, c.repaired);
        ASSERT_EQ(ValidatePrivate(&d), S_OK);
        EXPECT_EQ(readAt(d, c), c.repaired) << c.field;
        EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << c.field << ": another byte changed";
    }
}

TEST(ValidatePrivate, LinkedRepairsResetOrClearTheirCompanions)
{
    ScopedSettingsWorld world;
    const OEMDEV defaults = testing::defaultRecord().dmPrivate;

    OEMDEV d = defaults;
    // The companions get values below those the table uses as too large (0x1000000 and 121), so
    // their return to 255, 255, 255 and 60 comes from the bad switch and not from their own
    // checks.
    d.QualityChinaRed = 2;
    d.RedTargetColor = 0x0000FF00;
    d.RedSecondColor = 0x00123456;
    d.RedLevelValue = 7;
    d.RedLevel = 100;
    ValidatePrivate(&d);
    EXPECT_EQ(d.QualityChinaRed, 0);
    EXPECT_EQ(d.RedTargetColor, 255u);
    EXPECT_EQ(d.RedSecondColor, 255u);
    EXPECT_EQ(d.RedLevelValue, 255u);
    EXPECT_EQ(d.RedLevel, 60);

    d = defaults;
    // Two separate links in one record: the bad TraceTextSwitch goes with an empty MacAddress,
    // while the bad QRNotice is repaired without switching QROpen off.
    d.TraceTextSwitch = 5;
    d.QROpen = 1;
    d.QRNotice = 7;
    ValidatePrivate(&d);
    EXPECT_EQ(d.TraceTextSwitch, 1);
    EXPECT_EQ(std::u16string(d.MacAddress), u"");
    EXPECT_EQ(d.QRNotice, 1);
    EXPECT_EQ(d.QROpen, 1);

    d = defaults;
    d.Switch5036 = 2;
    d.Switch5198 = -1;
    std::memset(d.Text5038, 0x41, sizeof d.Text5038);
    std::memset(d.Text5200, 0x41, sizeof d.Text5200);
    ValidatePrivate(&d);
    // Every character is compared, because a text emptied only by a zero in front would still
    // carry its old remainder in the record.
    for (WCHAR c : d.Text5038) EXPECT_EQ(c, u'\0');
    for (WCHAR c : d.Text5200) EXPECT_EQ(c, u'\0');

    // A valid switch keeps its text, even an unterminated one: nothing in the driver reads it.
    d = defaults;
    d.Switch5036 = 1;
    std::memset(d.Text5038, 0x41, sizeof d.Text5038);
    ValidatePrivate(&d);
    EXPECT_EQ(d.Text5038[35], 0x4141);
}

TEST(ValidatePrivate, TextsAreTerminatedOrEmptied)
{
    ScopedSettingsWorld world;
    OEMDEV d = testing::defaultRecord().dmPrivate;
    // Filled to the last element, so no terminator is left; the repair clears this text whole,
    // whereas it cuts the watermark texts below.
    std::fill(std::begin(d.Monitor), std::end(d.Monitor), u'M');
    std::fill(std::begin(d.InputImage), std::end(d.InputImage), u'\0');
    // copy_n writes no terminator; the zero fill above supplies it, which makes this the valid
    // text that must come through unchanged.
    std::copy_n(u"sRGB.icm", 8, d.InputImage);
    WatermarkData& w = d.WatermarkData;
    std::fill(std::begin(w.PageWMName), std::end(w.PageWMName), u'N');
    std::fill(std::begin(w.PageWMText), std::end(w.PageWMText), u'T');
    std::fill(std::begin(w.PageWMTypeface), std::end(w.PageWMTypeface), u'F');
    std::fill(std::begin(w.PageWMFileName), std::end(w.PageWMFileName), u'B');
    d.CustomPaperSize[4].nameTerminator = u'x';
    ValidatePrivate(&d);
    for (WCHAR c : d.Monitor) EXPECT_EQ(c, u'\0');
    EXPECT_EQ(std::u16string(d.InputImage), u"sRGB.icm");
    // The string stops at the first zero, so its size is the index of the terminator. It may be
    // built only after the repair, since the filled arrays hold no zero to stop at.
    EXPECT_EQ(std::u16string(w.PageWMName).size(), 32u);
    EXPECT_EQ(std::u16string(w.PageWMText).size(), 64u);
    EXPECT_EQ(std::u16string(w.PageWMTypeface).size(), 31u);
    EXPECT_EQ(std::u16string(w.PageWMFileName).size(), 259u);
    EXPECT_EQ(d.CustomPaperSize[4].nameTerminator, 0);
}

TEST(ValidatePrivate, SecondRepairChangesNoByte)
{
    ScopedSettingsWorld world;
    OEMDEV d;
    // A signed 16-bit field now reads 0xA5A5, which is -23131.
    std::memset(&d, 0xA5, sizeof d);
    ValidatePrivate(&d);
    // Taken between the two repairs, so the test does not fix which values are chosen, only that a
    // chosen value is not replaced again.
    OEMDEV once = d;
    ValidatePrivate(&d);
    EXPECT_EQ(std::memcmp(&d, &once, sizeof d), 0);
}

}  // namespace
}  // namespace driverui
