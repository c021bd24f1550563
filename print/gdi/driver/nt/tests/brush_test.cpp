// Brushes: solid brushes, hatch and pattern realisation, turning and shifting patterns.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "brushes.h"
#include "memory/global_memory.h"
#include "pdev.h"

namespace {

using driver::PDEV;
using driver::REALBRUSH;

std::unique_ptr<PDEV> newPdev()
{
    auto pdev = std::make_unique<PDEV>();
    // A known start value, so that a test can tell whether realising a brush used up an ordinal.
    pdev->dwBrushOrdinal = 1;
    return pdev;
}

TEST(Brush, SolidBrushWordIsTheColourRedLast)
{
    auto pdev = newPdev();
    BRUSHOBJ solid{0x00112233, nullptr, 0};
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, &solid, 0x0D0D, 0, 0));
    // The unary plus hands EXPECT_EQ a promoted copy instead of a reference to the field, and
    // makes byte fields print as numbers. The brush word has the colour's bytes reversed, while
    // colours A and B keep them.
    EXPECT_EQ(+pdev->CurBrush.dwBrushWord, 0x00332211u);
    EXPECT_EQ(+pdev->CurBrush.dwColorA, 0x00112233u);
    EXPECT_EQ(+pdev->CurBrush.dwColorB, 0x00112233u);
    EXPECT_EQ(+pdev->CurBrush.wKind, 0);
    EXPECT_EQ(pdev->dwBrushOrdinal, 1u);    // nothing stored for a solid brush
    // A null brush is accepted and counts as black.
    ASSERT_TRUE(driver::GX_GetBrush(*pdev, nullptr, 0x0D0D, 0, 0));
    EXPECT_EQ(+pdev->CurBrush.dwBrushWord, 0u);
}

TEST(Brush, MixesGiveTheirRop2)
{
    struct Case {
        MIX mix;
        WORD rop2;
    };
    // Both bytes of the mix matter: 0x0B0D and 0x0D0D share their low byte but give 9 and 0x0D.
    for (const Case c : {Case{0x0B0D, 9}, Case{0x0D0B, 0x0B}, Case{0x0D0D, 0x0D}}) {
        auto pdev = newPdev();
        BRUSHOBJ solid{0x00FF0000, nullptr, 0};
        ASSERT_TRUE(driver::GX_GetBrush(*pdev, &solid, c.mix, 0, 0));
        EXPECT_EQ(pdev->CurBrushKey.wRop2, c.rop2) << std::hex << c.mix;
        EXPECT_EQ(pdev->dwLastMix, c.mix);
    }
}

TEST(Brush, UnchangedBrushChangesNothing)
{
    auto pdev = newPdev();
    BRUSHOBJ solid{0x00123456, nullptr, 0};
    driver::GX_GetBrush(*pdev, &solid, 0x0D0D, 0, 0);
    // The second call has the same brush, mix and origin, so the change counter must stay at 1.
    driver::GX_GetBrush(*pdev, &solid, 0x0D0D, 0, 0);
    EXPECT_EQ(pdev->dwBrushChanged, 1u);
}

TEST(Brush, CrossHatchTurnsAnticlockwise)
{
    BYTE rows[8];
    // The hatch is copied first because GX_TurnHatch works in place and the shared table must keep
    // its rows.
    std::memcpy(rows, driver::kHatchRows[4], 8);
    driver::GX_TurnHatch(rows);
    // Turning anticlockwise takes top rows to left columns and left columns to bottom rows, so the
    // cross ends with two left columns (C0) and two full rows at the bottom.
    const BYTE turned[8] = {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(rows, turned, 8));
}

TEST(Brush, ShiftedPatternStartsAtTheOrigin)
{
    const BYTE vertical[8] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
    BYTE out[8];
    // Starting 00111111 at its column 3 and wrapping round reads 11111001, which is 0xF9; the
    // vertical shift is 0.
    driver::GX_ShiftPattern(vertical, 8, 8, out, 3, 0);
    for (BYTE b : out)
        EXPECT_EQ(b, 0xF9);     // columns 3..10 of 00111111 repeated
}

// A 24-bit surface over its own pixel buffer. The SURFOBJ points into the vector's storage: a move
// keeps that storage, but a copy would point at the buffer of the object it was made from.
struct PatternSurface {
    std::vector<BYTE> bits;
    SURFOBJ so{};
    PatternSurface(LONG w, LONG h, const std::vector<ULONG>& rgb)
    {
        // Rows are padded to four bytes: three pixels take 9 bytes and get a stride of 12.
        const LONG stride = (w * 3 + 3) & ~3;
        bits.assign(static_cast<size_t>(stride) * h, 0);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const ULONG c = rgb[y * w + x];
                BYTE* p = bits.data() + y * stride + 3 * x;
                // Pixels are stored blue first, so 0xFF0000 becomes 00 00 FF.
                p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
            }
        so.sizlBitmap = {w, h};
        so.pvBits = so.pvScan0 = bits.data();
        so.lDelta = stride;
        so.iBitmapFormat = BMF_24BPP;
        so.iType = STYPE_BITMAP;
    }
};

REALBRUSH realise(PDEV& pdev, PatternSurface& s)
{
    REALBRUSH rb{};
    // The 64 bytes come zeroed, and the caller must release them with GlobalFree on pPattern.
    rb.pPattern = static_cast<BYTE*>(GlobalAlloc(GPTR, 64));
    EXPECT_TRUE(driver::GX_RealizePattern(pdev, &s.so, nullptr, rb));
    return rb;
}

TEST(Brush, TwoColourPatternKeepsItsFirstPixelAsColourA)
{
    auto pdev = newPdev();
    // A pattern bit is set where the pixel equals colour A, the colour of the first pixel. The
    // rows red-white and white-red therefore give 10 and 01, or 0x80 and 0x40.
    PatternSurface red({2, 2, {0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000}});
    REALBRUSH rb = realise(*pdev, red);
    EXPECT_EQ(+rb.dwColorA, 0xFF0000u);
    EXPECT_EQ(+rb.dwColorB, 0xFFFFFFu);
    EXPECT_EQ(+rb.pPattern[0], 0x80);
    EXPECT_EQ(+rb.pPattern[1], 0x40);
    GlobalFree(rb.pPattern);

    // With a single colour, B repeats A and the three columns are all set: 111 in the top bits is
    // 0xE0.
    PatternSurface flat({3, 2, std::vector<ULONG>(6, 0x123456)});
    rb = realise(*pdev, flat);
    EXPECT_EQ(+rb.dwColorA, 0x123456u);
    EXPECT_EQ(+rb.dwColorB, 0x123456u);
    EXPECT_EQ(+rb.pPattern[0], 0xE0);
    EXPECT_EQ(+rb.pPattern[1], 0xE0);
    GlobalFree(rb.pPattern);
}

TEST(Brush, PatternsTurnWithThePage)
{
    // A 3 x 2 pattern with one set pixel at the top left.
    PatternSurface s({3, 2, {0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}});
    for (BYTE turn : {BYTE(1), BYTE(2)}) {
        auto pdev = newPdev();
        pdev->bAxesSwapped = turn;
        REALBRUSH rb = realise(*pdev, s);
        // The 3 x 2 pattern becomes 2 x 3 on either turn, and the single clear bit marks where the
        // corner went.
        ASSERT_EQ(+rb.wWidth, 2);
        ASSERT_EQ(+rb.wHeight, 3);
        // Anticlockwise the top left goes to the bottom left; clockwise to the top right.
        if (turn == 1)
            EXPECT_EQ((std::array<BYTE, 3>{rb.pPattern[0], rb.pPattern[1], rb.pPattern[2]}), (std::array<BYTE, 3>{0, 0, 0x80}));
        else
            EXPECT_EQ((std::array<BYTE, 3>{rb.pPattern[0], rb.pPattern[1], rb.pPattern[2]}), (std::array<BYTE, 3>{0x40, 0, 0}));
        GlobalFree(rb.pPattern);
    }
}

}  // namespace
