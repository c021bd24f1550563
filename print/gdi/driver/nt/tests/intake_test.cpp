// The settings intake: repairs of a caller's record, the private take-over, paper forms and the page set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "driverui/settings_record.h"
#include "pdev.h"
#include "settings.h"

namespace {

// A packed field as a value: the matchers take references, which a packed field cannot give.
template <class T>
T value(T v)
{
    return v;
}

// A full caller's record with its private part, public fields filled as an application would.
std::unique_ptr<XPSDEVMODE> fullRecord()
{
    auto x = std::make_unique<XPSDEVMODE>();
    std::memset(x.get(), 0, sizeof *x);
    DEVMODEW& d = x->dmPublic;
    d.dmSpecVersion = 0x401;
    // The structure takes 220 bytes, so dmSize covers the public part exactly and dmDriverExtra
    // announces the private part that follows it.
    d.dmSize = 220;
    d.dmDriverExtra = sizeof(OEMDEV);
    // The bits for paper width and length are left out, yet the custom paper case fills those two
    // fields and expects both to arrive.
    d.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX | DM_SCALE | DM_COLLATE;
    d.dmOrientation = 1;
    d.dmPaperSize = DMPAPER_A4;
    d.dmCopies = 1;
    d.dmScale = 100;
    d.dmColor = 2;
    d.dmDuplex = 1;
    // These three values are neutral: full size, one page per sheet and no long-edge feed. Booklet
    // cases depend on them, because 90 per cent or 2-up is enough to switch the booklet off.
    x->dmPrivate.ScaleRadio = 100;
    x->dmPrivate.MultipleUp = 1;
    x->dmPrivate.FeedOrient = 1;
    return x;
}

struct Result {
    // Holds the settings at an eight-byte address even where packing lowers the type's own
    // alignment.
    alignas(8) driver::Enviro env;
    DEVMODEW caller;
};

// Runs one record through the merge on top of fresh defaults. The merge is checked with EXPECT, so
// after a failure the result is still returned and the case's own checks still run.
Result intake(XPSDEVMODE& rec)
{
    Result r{};
    // The defaults have to be in place first: a value the merge rejects leaves the default
    // standing, as the back cover switch of 7 shows.
    driver::DrvDefaultSettings(&r.env, u"Test");
    EXPECT_EQ(driver::FillPsDevData(&r.env, &rec.dmPublic), 1);
    r.caller = rec.dmPublic;
    return r;
}

TEST(SettingsIntake, RepairsAndTakeOverFollowTheRules)
{
    // One row of the table: set spoils or extends a fresh full record, and check looks at the
    // settings that came out of it.
    struct Case {
        const char* name;
        std::function<void(XPSDEVMODE&)> set;
        std::function<void(const Result&)> check;
    };
    // Values out of range are replaced, not clamped: 1000 copies become 1, and scales of 24 and
    // 401 both become 100. Some results depend on two fields: duplex 2 gives document style 1
    // alone but 2 with 2-up, and a poster forces one page per sheet although 4-up was asked for.
    // Monochrome is kept only in the private colour mode, while the public dmColor reads 2
    // afterwards.
    const Case cases[] = {
        {"copies 0", [](XPSDEVMODE& x) { x.dmPublic.dmCopies = 0; },
         [](const Result& r) { EXPECT_EQ(value(r.env.dmPublic.dmCopies), 1); EXPECT_EQ(value(r.env.priv.wCopies), 1); }},
        {"copies 1000", [](XPSDEVMODE& x) { x.dmPublic.dmCopies = 1000; },
         [](const Result& r) { EXPECT_EQ(value(r.env.dmPublic.dmCopies), 1); }},
        {"scale 24", [](XPSDEVMODE& x) { x.dmPublic.dmScale = 24; },
         [](const Result& r) { EXPECT_EQ(value(r.env.dmPublic.dmScale), 100); }},
        {"scale 401", [](XPSDEVMODE& x) { x.dmPublic.dmScale = 401; },
         [](const Result& r) { EXPECT_EQ(value(r.env.dmPublic.dmScale), 100); }},
        {"feed long edge on Letter", [](XPSDEVMODE& x) { x.dmPublic.dmPaperSize = DMPAPER_LETTER; x.dmPrivate.FeedOrient = 2; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wFeedLongEdge), 0); }},
        {"feed long edge on A5", [](XPSDEVMODE& x) { x.dmPublic.dmPaperSize = DMPAPER_A5; x.dmPrivate.FeedOrient = 2; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wFeedLongEdge), 1); }},
        {"3-up", [](XPSDEVMODE& x) { x.dmPrivate.MultipleUp = 3; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.dwPagesPerSheet), 1u); }},
        {"booklet with 2-up", [](XPSDEVMODE& x) { x.dmPrivate.BookletPrint = 1; x.dmPrivate.MultipleUp = 2; x.dmPublic.dmDuplex = 3; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.dwBooklet), 0u); }},
        {"booklet at 90 per cent", [](XPSDEVMODE& x) { x.dmPrivate.BookletPrint = 1; x.dmPrivate.ScaleRadio = 90; x.dmPublic.dmDuplex = 3; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.dwBooklet), 0u); }},
        {"booklet", [](XPSDEVMODE& x) { x.dmPrivate.BookletPrint = 1; x.dmPublic.dmDuplex = 3; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wDocStyle), 3); EXPECT_EQ(value(r.env.priv.dwBookletPaper), 9u); }},
        {"booklet covers", [](XPSDEVMODE& x) {
             // The full record already has 1-up and 100 per cent, so the booklet stays on and the
             // cover switches can be looked at.
             x.dmPrivate.BookletPrint = 1;
             x.dmPublic.dmDuplex = 3;
             x.dmPrivate.BookletPrintCover = 1;
             x.dmPrivate.BookletPrintOnCoverOutside = 1;
             x.dmPrivate.BoookletPrintOnBackCoverInside = 7;
         },
         [](const Result& r) {
             EXPECT_EQ(value(r.env.priv.wCoverOn), 1);
             EXPECT_EQ(value(r.env.priv.wCoverOutside), 1);
             EXPECT_EQ(value(r.env.priv.wBackCoverInside), 0);   // 7 is no switch value: the default stays
         }},
        {"duplex 2 portrait", [](XPSDEVMODE& x) { x.dmPublic.dmDuplex = 2; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wDocStyle), 1); }},
        {"duplex 2 with 2-up", [](XPSDEVMODE& x) { x.dmPublic.dmDuplex = 2; x.dmPrivate.MultipleUp = 2; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wDocStyle), 2); }},
        {"poster type 1", [](XPSDEVMODE& x) { x.dmPrivate.PosterPrint = 1; x.dmPrivate.PosterType = 1; x.dmPrivate.MultipleUp = 4; },
         [](const Result& r) { EXPECT_EQ(value(r.env.priv.wLayoutCode), 33); EXPECT_EQ(value(r.env.priv.dwPagesPerSheet), 1u); }},
        {"monochrome", [](XPSDEVMODE& x) { x.dmPublic.dmColor = 1; },
         [](const Result& r) { EXPECT_EQ(value(r.env.dmPublic.dmColor), 2); EXPECT_EQ(value(r.env.priv.dwColorMode), 1u); }},
        {"trace-source mark", [](XPSDEVMODE& x) {
             x.dmPrivate.QROpen = 1;
             x.dmPrivate.QRLocation = 2;
             x.dmPrivate.QRTrackContent = 1;
             // Twelve digits and the terminator make 13 characters. The comparison below spans the
             // same 13, so it also proves that the text ends where it should.
             std::memcpy(x.dmPrivate.MacAddress, u"0A1B2C3D4E5F", 13 * sizeof(char16_t));
         },
         [](const Result& r) {
             EXPECT_EQ(value(r.env.priv.QROpen), 1);
             EXPECT_EQ(value(r.env.priv.QRLocation), 2);
             EXPECT_EQ(value(r.env.priv.QRTrackContent), 1);
             EXPECT_EQ(std::memcmp(r.env.priv.MacAddress, u"0A1B2C3D4E5F", 13 * sizeof(char16_t)), 0);
         }},
        {"custom paper 300", [](XPSDEVMODE& x) { x.dmPublic.dmPaperSize = 300; x.dmPublic.dmPaperWidth = 1000; x.dmPublic.dmPaperLength = 2000; },
         [](const Result& r) {
             // Public paper sizes are in tenths of a millimetre and the private ones in
             // micrometres, a factor of 100: 1000 becomes 100000, which is 100 mm.
             EXPECT_EQ(value(r.env.priv.dwCustomWidthUm), 100000u);
             EXPECT_EQ(value(r.env.priv.dwCustomHeightUm), 200000u);
             // The custom size travels inside the settings, so the instance needs a copy of them
             // before form 300 can be measured.
             driver::PDEV pdev{};
             pdev.enviro = r.env;
             driver::FormMetrics f{};
             driver::DrvGetFormMetrics(&pdev, 300, &f);
             // 100 mm / 25.4 x 600 = 2362.2 and 200 mm gives 4724.4, both cut to whole pixels. The
             // result is at 600 dpi although no resolution is set on this instance.
             EXPECT_EQ(f.wPaperWidth, 2362);
             EXPECT_EQ(f.wPaperHeight, 4724);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own record, so one case's edits can't leak into the next.
        auto rec = fullRecord();
        c.set(*rec);
        c.check(intake(*rec));
    }
}

TEST(SettingsIntake, PublicOnlyRecordOfExactSizeKeepsPrivateDefaults)
{
    // Allocated at exactly 220 bytes so that any read past the public part shows under ASan.
    auto* dm = static_cast<DEVMODEW*>(::operator new(sizeof(DEVMODEW)));
    // Clearing the block also leaves dmDriverExtra at 0, which says that no private part follows.
    std::memset(dm, 0, sizeof *dm);
    dm->dmSpecVersion = 0x401;
    dm->dmSize = 220;
    dm->dmFields = DM_COPIES | DM_DUPLEX;
    dm->dmCopies = 3;
    dm->dmDuplex = 2;
    dm->dmOrientation = 1;
    dm->dmColor = 2;
    dm->dmScale = 100;
    alignas(8) driver::Enviro env{};
    driver::DrvDefaultSettings(&env, u"Test");
    EXPECT_EQ(driver::FillPsDevData(&env, dm), 1);
    EXPECT_EQ(value(env.dmPublic.dmCopies), 3);
    // This value does come from the record: dmDuplex 2 sets the document style to 1. The private
    // values checked after it can only come from the defaults.
    EXPECT_EQ(value(env.priv.wDocStyle), 1);
    EXPECT_EQ(value(env.priv.wBitsMode), 0x8000);
    EXPECT_EQ(value(env.priv.dwPagesPerSheet), 1u);
    EXPECT_EQ(value(env.priv.dwPageBorder), 1u);
    ::operator delete(dm);
}

TEST(SettingsIntake, ForeignSettingsVersionFailsTheMerge)
{
    alignas(8) driver::Enviro env{};
    driver::DrvDefaultSettings(&env, u"Test");
    // The version is changed on the driver's side, and after the defaults, so that they can't
    // overwrite it. The record keeps dmDriverVersion 0, and the merge reports the mismatch by
    // returning 0.
    env.dmPublic.dmDriverVersion = 0x500;
    auto rec = fullRecord();
    EXPECT_EQ(driver::FillPsDevData(&env, &rec->dmPublic), 0);
}

TEST(PageSetup, FourUpA4DrawsAQuarterSheet)
{
    driver::PDEV pdev{};
    driver::DrvDefaultSettings(&pdev.enviro, u"Test");
    pdev.enviro.priv.dwPagesPerSheet = 4;
    // The page set-up turns paper sizes into pixels, so the resolution must be known before the
    // call.
    pdev.dwResX = pdev.dwResY = 600;
    driver::DrvPageSetup(&pdev, &pdev.enviro);
    // Half of the A4 printable size in each direction: 4772 / 2 = 2386 and 6828 / 2 = 3414. The
    // surface keeps the full width of 4772, since all four pages share it.
    EXPECT_EQ(pdev.PageForm.wPrintWidth, 2386);
    EXPECT_EQ(pdev.PageForm.wPrintHeight, 3414);
    EXPECT_EQ(pdev.lSurfWidth, 4772);
    EXPECT_EQ(pdev.SheetForm.wKind, 4);
    EXPECT_EQ(pdev.wBandHeight, 256);
}

}  // namespace
