// Brushes and colour translation as the driver sees them: realisation once per DC, hatch tables,
// pattern formats, mixes, and the swap of RGB-ordered 32-bit sources.
#include <cstring>

#include "recording_fixture.h"

namespace {

using rectest::Recording;

// Each test sets up brushes, modes and colours on the DC from page(), draws once or more, then
// reads the driver's log through calls() and matches fragments of the logged text. The objects
// must be in place before the drawing call, because the log shows what the engine handed over at
// that moment. Where a test selected its own brush into the DC, it selects a stock brush before
// deleting it.
TEST_F(Recording, HatchBrushIsRealisedOncePerDcAcrossPages)
{
    HDC dc = page();
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SelectObject(dc, hatch);
    SetBkColor(dc, RGB(255, 255, 255));
    for (int p = 0; p < 3; ++p) {
        // page() has already opened the first page, so only later rounds call StartPage.
        if (p > 0)
            StartPage(dc);
        RECT r{100, 100, 400, 300};
        FillRect(dc, &r, hatch);
        EndPage(dc);
    }
    auto realized = calls("DrvRealizeBrush");
    // Three fills on three pages must share one realisation; a second one would mean that the
    // engine dropped its cached brush at a page boundary.
    ASSERT_EQ(realized.size(), 1u);
    EXPECT_TRUE(realized[0].has("hatch=4"));
    EXPECT_TRUE(realized[0].has("pattern type=0 format=1 size=8x8"));
    // The hatch colour comes first and the background colour second, both logged with red in the
    // high byte, so RGB(255, 0, 0) reads FF0000.
    EXPECT_TRUE(realized[0].has("xlate 2 2 FF0000 FFFFFF"));
    EXPECT_EQ(calls("DrvBitBlt").size(), 3u);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
    // The loop closed its last page, so this leaves a page open again, as page() did.
    StartPage(dc);
}

TEST_F(Recording, PatternBrushArrivesWithHatchSixInItsOwnFormat)
{
    HDC dc = page();
    // A packed DIB keeps its pixels right behind the header, as 24-bit images need no colour
    // table. A row of 2 pixels takes 6 bytes, padded to 8, so two rows need 16.
    BYTE packed[sizeof(BITMAPINFOHEADER) + 16] = {};
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(packed, &h, sizeof h);
    HBRUSH pattern = CreateDIBPatternBrushPt(packed, DIB_RGB_COLORS);
    ASSERT_NE(pattern, nullptr);
    RECT r{10, 10, 50, 50};
    FillRect(dc, &r, pattern);
    auto realized = calls("DrvRealizeBrush");
    ASSERT_EQ(realized.size(), 1u);
    // The predefined hatch styles run from 0 to 5, so 6 marks a brush that carries its own
    // pattern.
    EXPECT_TRUE(realized[0].has("hatch=6"));
    EXPECT_TRUE(realized[0].has("format=5 size=2x2"));
    DeleteObject(pattern);
}

struct MixCase {
    const char* name;
    int bkMode;
    bool hatch;
    const char* mix;
};

class Mixes : public Recording, public ::testing::WithParamInterface<MixCase> {};

TEST_P(Mixes, BackgroundRop2IsNopInTransparentMode)
{
    HDC dc = page();
    SetBkMode(dc, GetParam().bkMode);
    HBRUSH b = GetParam().hatch ? CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0)) : CreateSolidBrush(RGB(0, 128, 0));
    SelectObject(dc, b);
    // Without a pen the ellipse is only filled, which is why it arrives as DrvFillPath and not as
    // a combined stroke and fill.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 100, 100, 300, 300);
    auto fills = calls("DrvFillPath");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(fills[0].has(std::string("mix=") + GetParam().mix)) << fills[0].head;
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

// The low byte is the foreground ROP2 and the high byte the background one. 0x0D is R2_COPYPEN and
// 0x0B is R2_NOP, so 0x0B0D paints the hatch lines and leaves the gaps untouched.
INSTANTIATE_TEST_SUITE_P(Cases, Mixes,
                         ::testing::Values(MixCase{"HatchTransparent", TRANSPARENT, true, "0x0B0D"},
                                           MixCase{"OpaqueCopyPen", OPAQUE, false, "0x0D0D"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recording, RgbMasked32BitDibTranslatesBlueIntoRed)
{
    HDC dc = page();
    // BI_BITFIELDS reads its three masks from directly behind the header, in the order red, green,
    // blue. Here red sits in the low byte.
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0x0000FF, 0x00FF00, 0xFF0000}};
    uint32_t bits[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 20, 20, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    auto blits = calls("DrvStretchBlt");
    ASSERT_EQ(blits.size(), 1u);
    // 0x0000FF would be blue in the usual 32-bit layout, but under these masks it is red and must
    // come out as FF0000.
    EXPECT_TRUE(blits[0].has("probe FF0000")) << blits[0].lines.back();
}

}  // namespace
