// The transfer hooks: where each ROP4 goes, copies and stretches, and what is handed back to the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "bitblt.h"
#include "draw_fixture.h"
#include "engine_objects.h"
#include "entry_points.h"
#include "gdi/printer_seam.h"

namespace {

using drawtest::Bitmap;
using drawtest::Sheet;

// The observer is a free function that receives just the call, so the fallbacks gather in this
// file-level list, which SetUp empties before a test body runs.
std::vector<ps::gdi::EngFallbackCall> g_fallbacks;
void recordFallback(const ps::gdi::EngFallbackCall& c) { g_fallbacks.push_back(c); }

class Transfer : public Sheet {
protected:
    void SetUp() override
    {
        // The sheet is set up before the observer goes in, so the list starts empty for the calls
        // the test itself causes.
        Sheet::SetUp();
        g_fallbacks.clear();
        ps::gdi::setEngFallbackObserver(recordFallback);
    }
    void TearDown() override
    {
        // The observer comes out before the sheet is torn down, so engine calls made while closing
        // are not recorded.
        ps::gdi::setEngFallbackObserver(nullptr);
        Sheet::TearDown();
    }
    // The ROP3 bytes of the sheet's colour commands, in band order.
    std::vector<BYTE> rops() const
    {
        std::vector<BYTE> out;
        for (const auto& band : view().bands)
            for (const auto& c : band)
                if (c[0] == meta::MCMD_OP_COLOR_ROP)
                    out.push_back(c[1]);
        return out;
    }
    // The colour operands in the same band order as rops(): bytes 4 to 7 of a colour command, read
    // as a little-endian DWORD.
    std::vector<DWORD> operands() const
    {
        std::vector<DWORD> out;
        for (const auto& band : view().bands)
            for (const auto& c : band)
                if (c[0] == meta::MCMD_OP_COLOR_ROP)
                    out.push_back(ps::le32(c.data() + 4));
        return out;
    }
    int bitblts() const { return view().count(meta::MCMD_OP_BITBLT); }
};

// One row of the ROP4 table: the input of a BitBlt call and what it must leave on the sheet, in
// the counters and in the fallback list.
struct RopCase {
    ROP4 rop4;
    // Left source column of the transfer; a negative one lies outside the bitmap.
    LONG srcX;
    bool mask;
    // TRUE or FALSE is compared with the return value; -1 means the engine gave the answer and it
    // is not checked.
    BOOL result;
    int bitblts;            // BITBLT commands recorded
    BYTE rop3;              // ROP3 of the recording, when there is one
    DWORD scaled;           // scaled entries (pdmDataCount)
    const char* fallback;   // the engine call it ends in, or ""
};

class Rop4 : public Transfer, public ::testing::WithParamInterface<RopCase> {};

// The calls differ in the ROP4, the source column and the presence of a mask. Source and mask are
// 20 x 10 and the target is 10 x 5, so with source column 0 nothing has to be cut or scaled for
// size.
TEST_P(Rop4, GoesWhereTheTableSays)
{
    const RopCase& c = GetParam();
    Bitmap src(20, 10, BMF_24BPP);
    Bitmap mask(20, 10, BMF_1BPP);
    XLATEOBJ xo = drawtest::trivialXlate();
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(0, 0, 255));
    RECTL trg{100, 100, 110, 105};
    POINTL at{c.srcX, 0}, maskAt{0, 0}, org{0, 0};
    SetLastError(0xDEADBEEF);
    const BOOL r = driver::BitBlt(&device, &src.so, c.mask ? &mask.so : nullptr, nullptr, &xo, &trg, &at, &maskAt,
                                  &brush.bo, &org, c.rop4);
    if (c.result >= 0)      // the engine's own answer otherwise
        EXPECT_EQ(r, c.result) << std::hex << c.rop4;
    EXPECT_EQ(bitblts(), c.bitblts) << std::hex << c.rop4;
    // The ROP3 is looked up just for cases that expect a bitmap, because front() needs a non-empty
    // list and the other cases leave rop3 at 0.
    if (c.bitblts)
        EXPECT_EQ(rops().front(), c.rop3) << std::hex << c.rop4;
    EXPECT_EQ(pdev->pdmDataCount, c.scaled) << std::hex << c.rop4;
    if (*c.fallback) {
        // This has to be an ASSERT, since the next line indexes the first element.
        ASSERT_EQ(g_fallbacks.size(), 1u) << std::hex << c.rop4;
        EXPECT_EQ(std::string(g_fallbacks[0].name), c.fallback);
    } else {
        EXPECT_TRUE(g_fallbacks.empty()) << std::hex << c.rop4;
    }
}

// Equal bytes, as in 0xCCCC, make a plain ROP3: CC copies the source, 33 copies it inverted and AA
// leaves the destination alone, so 0xAAAA succeeds with nothing recorded. 0xBABA returns FALSE
// without asking the engine. With unequal bytes the order matters: 0xCCAA with a mask is recorded
// as one scaled CC entry, while 0xAACC goes to EngBitBlt, as does 0x88CC without a mask.
INSTANTIATE_TEST_SUITE_P(
    Table, Rop4,
    ::testing::Values(RopCase{0xCCCC, 0, false, TRUE, 1, 0xCC, 0, ""},
                      RopCase{0x3333, 0, false, TRUE, 1, 0x33, 0, ""},
                      // A source position the unscaled path cannot take: through the halftone stretch,
                      // still inverting.
                      RopCase{0x3333, -3, false, TRUE, 1, 0x33, 1, ""},
                      RopCase{0xAAAA, 0, false, TRUE, 0, 0, 0, ""},
                      RopCase{0xBABA, 0, false, FALSE, 0, 0, 0, ""},
                      RopCase{0xCCAA, 0, true, TRUE, 1, 0xCC, 1, ""},
                      RopCase{0xAACC, 0, true, -1, 0, 0, 0, "EngBitBlt"},
                      RopCase{0x88CC, 0, false, -1, 0, 0, 0, "EngBitBlt"}));

TEST_F(Transfer, SourceCopyCarriesTheBrushOperand)
{
    Bitmap src(20, 10, BMF_24BPP);
    XLATEOBJ xo = drawtest::trivialXlate();
    ps::gdi::EngBrush brush;
    // RGB() puts red in the low byte, so this colour is 0x00112233, the operand expected below.
    ps::gdi::makeSolidBrush(brush, RGB(0x33, 0x22, 0x11));
    RECTL trg{0, 0, 20, 10};
    POINTL at{0, 0}, org{0, 0};
    ASSERT_TRUE(driver::BitBlt(&device, &src.so, nullptr, nullptr, &xo, &trg, &at, nullptr, &brush.bo, &org, 0xCCCC));
    EXPECT_EQ(operands(), (std::vector<DWORD>{0x00112233}));
}

// A pattern ROP needs no source, so the source surface, translation and source point are null
// here. The fill is recorded as one rectangle command and still counts as a BitBlt call.
TEST_F(Transfer, PatternRopFillsTheTargetWithTheBrush)
{
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(255, 0, 0));
    RECTL trg{0, 0, 20, 10};
    POINTL org{0, 0};
    ASSERT_TRUE(driver::BitBlt(&device, nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, &brush.bo, &org,
                               0xF0F0));
    EXPECT_EQ(view().count(meta::MCMD_OP_RECTANGLE), 1);
    EXPECT_EQ(pdev->dwBitBltCount, 1u);
}

TEST_F(Transfer, BrushColouredPixelsOfA32BitSourceComeOutWhite)
{
    Bitmap src(4, 1, BMF_32BPP);
    src.set(0, 0, 0xFF0000);
    src.set(1, 0, 0x00FF00);
    // The snapshot shows at the end that the whitening is done on a copy and the caller's bitmap
    // keeps its pixels.
    const std::vector<BYTE> before = src.bits;
    XLATEOBJ xo = drawtest::trivialXlate();
    ps::gdi::EngBrush brush;
    ps::gdi::makeSolidBrush(brush, RGB(0, 0, 255));     // 0x00FF0000 as the engine hands it
    brush.bo.iSolidColor = 0x00FF0000;
    RECTL trg{0, 0, 4, 1};
    POINTL at{0, 0}, org{0, 0};
    // EE combines source and destination by OR, yet the recording is a plain CC copy. Pixel 0
    // equals the brush colour 0xFF0000 and becomes FF FF FF; pixel 1 differs and keeps its bytes
    // 00 FF 00.
    ASSERT_TRUE(driver::BitBlt(&device, &src.so, nullptr, nullptr, &xo, &trg, &at, nullptr, &brush.bo, &org, 0xEEEE));
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(rops(), (std::vector<BYTE>{0xCC}));
    EXPECT_EQ((std::vector<BYTE>(e[0].data, e[0].data + 6)), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(src.bits, before);
}

TEST_F(Transfer, CopyFromTheDeviceErasesToWhite)
{
    // The source is a copy of the device's own SURFOBJ with another type, so the driver sees a
    // device bitmap and not memory it could read pixels from.
    SURFOBJ devBitmap = device;
    devBitmap.iType = STYPE_DEVBITMAP;
    RECTL trg{0, 0, 10, 10};
    POINTL at{0, 0};
    driver::CopyBits(&device, &devBitmap, nullptr, nullptr, &trg, &at);
    ASSERT_EQ(g_fallbacks.size(), 1u);
    EXPECT_EQ(std::string(g_fallbacks[0].name), "EngEraseSurface");
    EXPECT_EQ(g_fallbacks[0].color, 0xFFFFFFFFu);
}

TEST_F(Transfer, FourBitCopiesAreScaled)
{
    Bitmap src(8, 8, BMF_4BPP);
    ps::gdi::EngXlate xl;
    ps::gdi::makeTableXlate(xl, std::vector<ULONG>(16, 0x808080));
    RECTL trg{0, 0, 8, 8};
    POINTL at{0, 0};
    // Source and target are both 8 x 8, so the scaled entry counted below comes from the 4-bit
    // depth and not from a change of size.
    ASSERT_TRUE(driver::CopyBits(&device, &src.so, nullptr, &xl.xo, &trg, &at));
    EXPECT_EQ(pdev->pdmDataCount, 1u);
}

TEST_F(Transfer, CopyPastTheSourceEdgeIsCutToIt)
{
    Bitmap src(30, 8, BMF_8BPP);
    ps::gdi::EngXlate xl;
    ps::gdi::makeTableXlate(xl, std::vector<ULONG>(256, 0x808080));
    RECTL trg{0, 0, 30, 8};
    // Starting at column 10 of a 30-column source leaves 20 columns, so the entry is 20 wide
    // although the target asks for 30.
    POINTL at{10, 0};
    ASSERT_TRUE(driver::CopyBits(&device, &src.so, nullptr, &xl.xo, &trg, &at));
    const sheet::View v = view();
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].width, 20);
}

TEST_F(Transfer, DeepSourcesAreStretchedByTheEngine)
{
    Bitmap src(8, 8, BMF_32BPP);
    XLATEOBJ xo = drawtest::trivialXlate();
    RECTL trg{0, 0, 16, 16}, srcRect{0, 0, 8, 8};
    for (short color : {DMCOLOR_COLOR, DMCOLOR_MONOCHROME}) {
        // The list is emptied for each pass, so that the count of one belongs to the colour mode
        // under test.
        g_fallbacks.clear();
        pdev->enviro.dmPublic.dmColor = color;
        driver::StretchBlt(&device, &src.so, nullptr, nullptr, &xo, nullptr, nullptr, &trg, &srcRect, nullptr,
                           BLACKONWHITE);
        ASSERT_EQ(g_fallbacks.size(), 1u);
        EXPECT_EQ(std::string(g_fallbacks[0].name), "EngStretchBlt");
        // The caller asks for BLACKONWHITE in both passes; a colour job replaces it with
        // COLORONCOLOR and a monochrome job hands it on.
        EXPECT_EQ(g_fallbacks[0].mode, color == DMCOLOR_COLOR ? COLORONCOLOR : BLACKONWHITE);
    }
}

TEST_F(Transfer, StretchRopsComeFromTheAdjustmentOrTheHighByte)
{
    Bitmap src(8, 8, BMF_24BPP);
    XLATEOBJ xo = drawtest::trivialXlate();
    RECTL trg{0, 0, 16, 16}, srcRect{0, 0, 8, 8};
    COLORADJUSTMENT negative{};
    // The flag makes the first stretch an inverted one recorded with ROP3 0x66. The second call
    // has no adjustment and takes the same 0x66 from the high byte of 0x66CC.
    negative.caFlags = 1;
    ASSERT_TRUE(driver::StretchBlt(&device, &src.so, nullptr, nullptr, &xo, &negative, nullptr, &trg, &srcRect, nullptr,
                                   HALFTONE));
    ASSERT_TRUE(driver::StretchBltROP(&device, &src.so, nullptr, nullptr, &xo, nullptr, nullptr, &trg, &srcRect, nullptr,
                                      HALFTONE, nullptr, 0x66CC));
    EXPECT_EQ(rops(), (std::vector<BYTE>{0x66}));   // the second repeats the band's colour and is not recorded
    EXPECT_EQ(bitblts(), 2);
}

TEST_F(Transfer, NestedStretchIsRefused)
{
    Bitmap src(8, 8, BMF_24BPP);
    RECTL trg{0, 0, 8, 8}, srcRect{0, 0, 8, 8};
    // Bit 0 of bReserved marks a stretch already under way. It is set by hand here, so the call
    // must return FALSE instead of starting a second one inside the first.
    colorFormat->bReserved |= 1;
    EXPECT_FALSE(driver::GX_CallStretchBlt(*pdev, &device, &src.so, nullptr, nullptr, nullptr, nullptr, &trg, &srcRect,
                                           nullptr, 0, *colorFormat));
}

}  // namespace
