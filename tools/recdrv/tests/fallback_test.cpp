// The engine's fallbacks when the recording driver is told to refuse (RECDRV_REFUSE).
#include "recording_fixture.h"

namespace {

using rectest::Recording;

// Each test names in RECDRV_REFUSE the driver calls to turn down, as a comma-separated list with
// an optional condition after a colon, or "*". It then draws one shape or image and checks which
// calls the engine tries next. A refused call is logged too, so it heads the expected sequence.
// names() leaves out brush realisations and document events, which would otherwise blur the order
// of the drawing calls.
std::vector<std::string> names(const std::vector<rectest::Call>& calls)
{
    std::vector<std::string> out;
    for (auto& c : calls)
        if (c.name().rfind("Drv", 0) == 0 && c.name() != "DrvRealizeBrush" && c.name() != "DrvDocumentEvent")
            out.push_back(c.name());
    return out;
}

TEST_F(Recording, RefusedWideGeometricLineReachesDrvFillPathWithWindingFill)
{
    setenv("RECDRV_REFUSE", "DrvStrokePath:geometric", 1);
    HDC dc = page();
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
    // 2 mm at 600 dpi: 47 device pixels.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 47, &lb, 0, nullptr);
    SelectObject(dc, pen);
    MoveToEx(dc, 200, 200, nullptr);
    EXPECT_TRUE(LineTo(dc, 1200, 300));
    auto c = calls();
    EXPECT_EQ(names(c), (std::vector<std::string>{"DrvStrokePath", "DrvFillPath"}));
    // names() filters but c does not, so the plain count is needed before c[1] can be taken as the
    // DrvFillPath call.
    ASSERT_EQ(c.size(), 2u);
    // Mode 2 is the winding rule. The outline of a widened line can overlap itself, and the
    // alternate rule would turn such overlaps into holes.
    EXPECT_TRUE(c[1].has("mode=2"));
    // The area of the widened line is painted in the pen's colour, not with the brush selected in
    // the DC.
    EXPECT_TRUE(c[1].has("brush solid 0000FF"));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(Recording, RefusedComplexClipFillArrivesAsOneRectClipFillPerRectangle)
{
    setenv("RECDRV_REFUSE", "DrvFillPath:complex", 1);
    HDC dc = page();
    ExcludeClipRect(dc, 300, 300, 400, 400);  // a hole in the middle of the shape: three bands, four pieces
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(dc, 200, 200, 501, 501));
    auto fills = calls("DrvFillPath");
    // One refused call plus four pieces: the band above the hole, the parts to its left and right,
    // and the band below. Clip 3 is a complex region and clip 1 a single rectangle.
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_TRUE(fills[0].has("clip 3 "));
    for (size_t i = 1; i < fills.size(); ++i)
        EXPECT_TRUE(fills[i].has("clip 1 ")) << fills[i].lines[0];
}

TEST_F(Recording, RefusedStrokeAndFillIsAFillThenAStroke)
{
    setenv("RECDRV_REFUSE", "DrvStrokeAndFillPath", 1);
    HDC dc = page();
    EXPECT_TRUE(Rectangle(dc, 100, 100, 300, 200));
    // The fill has to come first, or it would paint over the inner half of the outline.
    EXPECT_EQ(names(calls()), (std::vector<std::string>{"DrvStrokeAndFillPath", "DrvFillPath", "DrvStrokePath"}));
}

TEST_F(Recording, RefusedStrokeAndFillStillWidensAWidePenTheDriverRefuses)
{
    // The outline of a filled shape drawn with a wide pen must not be lost when both the combined
    // call and the plain stroke are refused: the stroke arrives as its widened area.
    setenv("RECDRV_REFUSE", "DrvStrokeAndFillPath,DrvStrokePath:geometric", 1);
    HDC dc = page();
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 24, &lb, 0, nullptr);
    SelectObject(dc, pen);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 300, 200));
    auto c = calls();
    // The chain has two levels: the combined call splits into fill and stroke, then the refused
    // stroke becomes a second fill.
    EXPECT_EQ(names(c), (std::vector<std::string>{"DrvStrokeAndFillPath", "DrvFillPath", "DrvStrokePath", "DrvFillPath"}));
    ASSERT_EQ(c.size(), 4u);
    // This is the outline and not the interior: it has the winding rule and the blue of the pen.
    EXPECT_TRUE(c[3].has("mode=2"));
    EXPECT_TRUE(c[3].has("brush solid 0000FF"));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(Recording, StretchBltHandedToTheEngineComesBackAs24BitCopyBitsOfTheTargetSize)
{
    setenv("RECDRV_REFUSE", "DrvStretchBlt:engine", 1);
    HDC dc = page();
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t bits[16];
    for (int i = 0; i < 16; ++i)
        bits[i] = 0x00102030u * static_cast<uint32_t>(i);
    // The result counts source scan lines, so it is 4 although the target is 24 high.
    EXPECT_EQ(StretchDIBits(dc, 100, 100, 40, 24, 0, 0, 4, 4, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 4);
    auto c = calls();
    EXPECT_EQ(names(c), (std::vector<std::string>{"DrvStretchBlt", "DrvCopyBits"}));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c[0].has("source type=0 format=6 size=4x4"));
    // The target is logged as edges: 100 + 40 = 140 and 100 + 24 = 124.
    EXPECT_TRUE(c[1].has("target=100 100 140 124"));
    // DrvCopyBits cannot scale, so the engine must stretch the 4x4 image to 40x24 beforehand.
    // Format 6 is 32 bits per pixel and format 5 is 24.
    EXPECT_TRUE(c[1].has("source type=0 format=5 size=40x24"));
}

TEST_F(Recording, DriverThatRefusesEverythingMakesRectangleFailWithoutLooping)
{
    HDC dc = page();
    // Set after page(), so that the document and page are opened before the refusals begin.
    setenv("RECDRV_REFUSE", "*", 1);
    LOGBRUSH lb{BS_SOLID, 0, 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 30, &lb, 0, nullptr);
    SelectObject(dc, wide);
    EXPECT_FALSE(Rectangle(dc, 100, 100, 300, 200));
    // Four is the longest chain seen above: combined call, fill, stroke, widened stroke as a fill.
    // A fallback that retried itself would exceed it.
    EXPECT_LE(calls().size(), 4u);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    unsetenv("RECDRV_REFUSE");
}

}  // namespace
