// Brushes on the sheet (records, ordinals, page stamps) and region fills.
#include <gtest/gtest.h>

#include <vector>

#include "brushes.h"
#include "draw_fixture.h"
#include "engine_objects.h"
#include "entry_points.h"
#include "region_fill.h"

namespace {

using drawtest::Sheet;

// Drives brushes and region fills against a recorded page and reads the result back through
// view(). Evidence comes in two forms: the brush records stored on the sheet, and the commands
// found in its bands. Brushes are realised first, then made current with GX_GetBrush, and the
// fills that follow refer to them by their ordinal on the page.
class Fills : public Sheet {
protected:
    // A hatch brush realised the way the engine does it: DrvRealizeBrush with the {hatch, background}
    // table, on the brush's own realisation memory.
    void realiseHatch(ps::gdi::EngBrush& brush, ULONG style)
    {
        // 0xFFFFFFFF marks the brush as not solid, so the driver has to use its realisation
        // instead of a colour.
        brush.bo.iSolidColor = 0xFFFFFFFF;
        ps::gdi::EngXlate xl;
        // Entry 0 is the hatch colour, black, and entry 1 the background, white.
        ps::gdi::makeTableXlate(xl, {0x000000, 0xFFFFFF});
        ASSERT_TRUE(driver::RealizeBrush(&brush.bo, &device, nullptr, nullptr, &xl.xo, style));
    }
    // Collects the 32-bit operand at byte 4 of each colour command, band by band, so a fill's
    // brush reference can be compared directly.
    std::vector<DWORD> operands() const
    {
        std::vector<DWORD> out;
        for (const auto& band : view().bands)
            for (const auto& c : band)
                if (c[0] == meta::MCMD_OP_COLOR_ROP)
                    out.push_back(ps::le32(c.data() + 4));
        return out;
    }
};

TEST_F(Fills, HatchIsStoredWithItsLinesInTheHatchColourAtRealisationAndAgainWhenMadeCurrent)
{
    ps::gdi::EngBrush brush;
    realiseHatch(brush, 4);
    EXPECT_EQ(sheet::brushes(view()).size(), 1u);
    // Realising the brush stored one record already, and making it current stores a second one.
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &brush.bo, 0x0D0D, 0, 0));
    driver::GX_FillRect(*pdev, RECTL{0, 0, 64, 8});
    const auto records = sheet::brushes(view());
    ASSERT_EQ(records.size(), 2u);
    // The renderer paints 1-bits in colour A: the cross's lines take the hatch colour, the rest the
    // background.
    EXPECT_EQ(records[1].rows, (std::vector<uint8_t>{0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}));
    EXPECT_EQ(records[1].colorA, 0x000000u);
    EXPECT_EQ(records[1].colorB, 0xFFFFFFu);
    // The low digits name the second record on the page, the one stored when the brush was made
    // current.
    EXPECT_EQ(operands(), (std::vector<DWORD>{0x02000002}));
}

TEST_F(Fills, HatchOnATurnedPageIsTurned)
{
    close();
    open(1, 0, 6000);
    ps::gdi::EngBrush brush;
    realiseHatch(brush, 4);
    const auto records = sheet::brushes(view());
    ASSERT_EQ(records.size(), 1u);
    // The two full rows of the cross, first in the upright pattern, now come last.
    EXPECT_EQ(records[0].rows, (std::vector<uint8_t>{0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF}));
}

TEST_F(Fills, MovedBrushOriginStoresTheShiftedPattern)
{
    ps::gdi::EngBrush brush;
    realiseHatch(brush, 1);
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &brush.bo, 0x0D0D, 3, 0));
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &brush.bo, 0x0D0D, 0, 0));
    const auto records = sheet::brushes(view());
    ASSERT_EQ(records.size(), 3u);
    // An origin of 3 rotates the row: 0xC0 moved three bits to the left wraps round to 0x06. Going
    // back to origin 0 stores a third record with 0xC0 again.
    EXPECT_EQ(records[1].rows[0], 0x06);
    EXPECT_EQ(records[2].rows[0], 0xC0);
}

TEST_F(Fills, TransparentHatchPaintsOnlyItsLines)
{
    // Has to be set before the brush is realised. The high byte, 0x0B, is the background mix
    // R2_NOP, and it turns colour B from white into 0xFF000000.
    pdev->dwLastMix = 0x0B0D;
    ps::gdi::EngBrush brush;
    realiseHatch(brush, 0);
    EXPECT_EQ(sheet::brushes(view()).at(0).colorA, 0x000000u);
    EXPECT_EQ(sheet::brushes(view()).at(0).colorB, 0xFF000000u);
}

TEST_F(Fills, BrushOrdinalsBelongToTheirPage)
{
    ps::gdi::EngBrush brush;
    realiseHatch(brush, 2);
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &brush.bo, 0x0D0D, 0, 0));
    // The new page starts with no brush records. The solid brush adds none, and the hatch, known
    // from the page before, is stored again and gets ordinal 1.
    ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 0), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    ps::gdi::EngBrush other;
    ps::gdi::makeSolidBrush(other, RGB(1, 2, 3));
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &other.bo, 0x0D0D, 0, 0));
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &brush.bo, 0x0D0D, 0, 0));
    driver::GX_FillRect(*pdev, RECTL{0, 0, 8, 8});
    EXPECT_EQ(sheet::brushes(view()).size(), 1u);
    EXPECT_EQ(operands(), (std::vector<DWORD>{0x02000001}));
}

TEST_F(Fills, OneLineRectanglesOfARowBecomeOneSpanRow)
{
    ps::gdi::Region region = ps::gdi::Region(RECT{0, 10, 5, 11}).unite(ps::gdi::Region(RECT{8, 10, 12, 11}))
                                 .unite(ps::gdi::Region(RECT{20, 10, 30, 11}));
    ps::gdi::EngClip clip;
    ps::gdi::makeClip(clip, region, RECT{0, 0, 100, 100});
    ASSERT_EQ(clip.co.iDComplexity, DC_COMPLEX);
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(0, 0, 0));
    ASSERT_TRUE(driver::GX_FillRegion(*pdev, &brush.bo, &clip.co, 0x0D0D));
    // Closes the span row being collected, so that it is in the bands when they are counted.
    driver::FlushScanline(pdev.get());
    const auto v = view();
    EXPECT_EQ(v.count(meta::MCMD_OP_RECTANGLE), 0);
    EXPECT_EQ(v.count(meta::MCMD_OP_SCANLINE1) + v.count(meta::MCMD_OP_SCANLINE0), 1);
}

TEST_F(Fills, ComplexClipFillsEveryRectangle)
{
    ps::gdi::Region region = ps::gdi::Region(RECT{0, 0, 50, 50}).unite(ps::gdi::Region(RECT{100, 100, 150, 150}));
    ps::gdi::EngClip clip;
    ps::gdi::makeClip(clip, region, RECT{0, 0, 200, 200});
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(0, 0, 0));
    RECTL dest{0, 0, 200, 200};
    POINTL org{0, 0};
    ASSERT_TRUE(driver::GX_PatBltRegion(*pdev, &clip.co, &dest, &brush.bo, &org, 0xF0F0));
    // One command for each part of the region; the gap between the two squares, though inside the
    // destination, is not filled.
    EXPECT_EQ(view().count(meta::MCMD_OP_RECTANGLE), 2);
}

TEST_F(Fills, PatternRopsGiveTheirMix)
{
    // The high byte of the ROP speaks for the background and the low byte for the foreground. 0xAA
    // leaves the destination alone and gives R2_NOP, 0x0B; 0xF0 copies the pattern and gives
    // R2_COPYPEN, 0x0D; 0x5A is the pattern XOR and gives R2_XORPEN, 0x07.
    EXPECT_EQ(driver::patternMix(0xAAF0), 0x0B0Du);
    EXPECT_EQ(driver::patternMix(0xF0F0), 0x0D0Du);
    EXPECT_EQ(driver::patternMix(0x5A5A), 0x0707u);
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(0, 0, 0));
    RECTL dest{0, 0, 10, 10};
    POINTL org{0, 0};
    ASSERT_TRUE(driver::GX_PatBltRegion(*pdev, nullptr, &dest, &brush.bo, &org, 0xAAF0));
    EXPECT_EQ(pdev->dwLastMix, 0x0B0Du);
}

}  // namespace
