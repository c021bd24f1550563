// The watermark's arithmetic and text rules, its preview on a memory DC, and the document events'
// answers.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "base/text.h"
#include "bitmap_watermark.h"
#include "clock/time.h"
#include "ddi/docevent.h"
#include "driverui/page_marks.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "record_fixture.h"
#include "watermark_geometry.h"
#include "watermark_text.h"

namespace driverui {
namespace {

using namespace marks;

// Pins the watermark code to worked numbers, from angle, font and placement arithmetic through the
// composed text to pixels painted into a bitmap in memory. The last test loads the built driver
// library and calls its exported event handler by name, as a host program would. The tests share
// no records, but the text test switches the global clock to a fixed time and has to switch it
// back before it ends.
TEST(WatermarkArithmetic, TableOfTheGeometryRules)
{
    // The result is in tenths of a degree, with negative angles wrapped into one full turn: (360 -
    // 45) x 10 = 3150.
    EXPECT_EQ(WatermarkEscapement(-45), 3150);
    EXPECT_EQ(WatermarkEscapement(90), 900);
    EXPECT_EQ(WatermarkEscapement(-90), 2700);
    EXPECT_EQ(WatermarkEscapement(0), 0);
    EXPECT_EQ(WatermarkFontTenths(54, 0), 496);    // 54 x 9.2 = 496.8
    EXPECT_EQ(WatermarkFontTenths(36, 0), 306);
    EXPECT_EQ(WatermarkFontTenths(40, 0), 388);
    // A factor of 0.5 halves the 306 above, while 0 leaves the size unscaled.
    EXPECT_EQ(WatermarkFontTenths(36, 0.5), 153);

    TextLayout ring;
    ring.w = 300, ring.h = 400, ring.border = 1, ring.textChars = 1, ring.points = 72, ring.angle = 450;
    LayOut(ring);
    EXPECT_EQ(ring.D, 500);  // 1.25 times the longer side
    EXPECT_EQ(ring.tileW, 500);
    EXPECT_EQ(ring.t0, 50);
    EXPECT_EQ(ring.t, 70);   // 50 / sin 45

    TextLayout frame;
    frame.w = 1000, frame.h = 200, frame.border = 2, frame.points = 36, frame.angle = 0;
    LayOut(frame);
    EXPECT_EQ(frame.bw, 1200);
    EXPECT_EQ(frame.bh, 240);
    EXPECT_EQ(frame.pads.px, 200);
    EXPECT_EQ(frame.tileW, 1200);
    EXPECT_EQ(frame.t, 25);
    EXPECT_EQ(TilePlace(frame, 1, 4960, 7016).x, 50);
    // Measured from the bottom edge: 7016 - 240 - 25 = 6751.
    EXPECT_EQ(TilePlace(frame, 9, 4960, 7016).y, 7016 - 240 - 25);

    // Takes pixels per metre and drops the fraction: 23622 x 0.0254 = 599.998 gives 599. Zero and
    // very small values fall back to 96.
    EXPECT_EQ(DotsPerInch(23622), 599);
    EXPECT_EQ(DotsPerInch(0), 96);
    EXPECT_EQ(DotsPerInch(99), 96);
    EXPECT_EQ(DrawnSize(7017, 1000, 599, 100), 1002);
    // Large bitmaps on large pages stay in range.
    EXPECT_EQ(DrawnSize(9921, 60000, 96, 400), DrawnSize(9921, 60000, 96, 200) * 2 + 1);
    EXPECT_FALSE(FitBitmapRect(RECT{0, 0, 4960, 7016}, SIZE{100, 100}, SIZE{10, 10}, 10));
    // Drawn 9920 wide on a page of 4960, only half the bitmap fits. That is 500 of the 1000 source
    // columns, and centring them starts at (1000 - 500) / 2 = 250.
    auto huge = FitBitmapRect(RECT{0, 0, 4960, 7016}, SIZE{9920, 100}, SIZE{1000, 10}, 5);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->dst.right - huge->dst.left, 4960);
    EXPECT_EQ(huge->src.left, 250);  // the middle half of the source
}

TEST(WatermarkText, AutomaticPartsFollowTheTextWithSingleSpaces)
{
    ps::clock::useVirtual(ps::clock::localToUtc(133'631'183'700'000'000ULL));  // 2024-06-17 17:19:30 local
    WatermarkData wm{};
    wm.AutoText = 1;
    wm.StampDate = wm.StampTime = wm.StampPageNumber = 1;
    // Supplies the page wording; the calls below that pass nullptr get the bare number 3 instead.
    testing::FakeResources pages({{129, u"Page %d"}});
    EXPECT_EQ(ComposeWatermarkText(wm, 3, u"Office", &pages), u"2024-06-17 17:19:30 Page 3");
    std::u16string(u"Copy").copy(wm.PageWMText, 4);
    wm.StampPrinterName = 1;
    EXPECT_EQ(ComposeWatermarkText(wm, 3, u"Office", nullptr), u"Copy 2024-06-17 17:19:30 3 Office");
    // The stamp switches are still set, so this shows that AutoText alone turns all automatic
    // parts off.
    wm.AutoText = 0;
    EXPECT_EQ(ComposeWatermarkText(wm, 3, u"Office", nullptr), u"Copy");
    ps::clock::useReal();
    // Only the first %d is replaced and %% becomes a single %; other specifiers stay as plain
    // text.
    EXPECT_EQ(FormatPageNumber(u"%s %d %% %d", 7), u"%s 7 % %d");
}

TEST(WatermarkPreview, PaintsTheFrameThePageAndTheText)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down, so pixel (x, y) lies at index y *
    // 200 + x.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 200, -280, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    WatermarkData wm{};
    wm.PageWMIndex = 1, wm.PageWMFlag = 1, wm.PageWMSize = 200, wm.PageWMAngle = 45, wm.PageWMBorder = 1;
    wm.BrushSwitch = 2;
    std::u16string(u"DRAFT").copy(wm.PageWMText, 5);
    std::u16string(u"Arial").copy(wm.PageWMTypeface, 5);
    PaintWatermarkPreview(dc, RECT{0, 0, 200, 280}, 1, false, wm, u"Office");
    // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 200 + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(1, 1), 0x646464u);
    EXPECT_EQ(pixel(198, 278), 0x646464u);
    EXPECT_EQ(pixel(0, 0), 0u);            // the frame lies one pixel inside the client area
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
    // +814 = 2 draws the text in 0x606060 (its edges smoothed towards the white page), never darker.
    int text = 0, darker = 0;
    for (int y = 2; y < 278; ++y)
        for (int x = 2; x < 198; ++x) {
            uint32_t p = pixel(x, y);
            text += p == 0x606060;
            darker += p != 0 && (p & 0xFF) < 0x60;
        }
    // Smoothed edges take other shades, so only fully covered pixels match exactly and the bound
    // is kept low.
    EXPECT_GT(text, 20);
    EXPECT_EQ(darker, 0);
    std::filesystem::path png = std::filesystem::temp_directory_path() / "driverui-watermark-preview.png";
    EXPECT_TRUE(ps::gdi::writePng(bitmap, png));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(WatermarkPreview, LightenedBitmapFollowsTheGammaTable)
{
    BYTE v[] = {0, 32, 128, 255};
    LightenBitmapGamma(v, sizeof v);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 133);  // 255 x (32/255)^0.3125
    // 255 x (128/255)^0.3125 is about 205.6, so the table cuts the fraction and does not round.
    EXPECT_EQ(v[2], 205);
    EXPECT_EQ(v[3], 255);
}

TEST(DocumentEvents, AnswersByEvent)
{
    // RTLD_NOW resolves the library's functions at load, so a missing one fails here and not in a
    // later call.
    void* module = dlopen(DRIVERUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto event = reinterpret_cast<PFN_DrvDocumentEvent>(dlsym(module, "DrvDocumentEvent"));
    ASSERT_NE(event, nullptr);
    const std::pair<int, int> answers[] = {{DOCUMENTEVENT_CREATEDCPRE, 1}, {DOCUMENTEVENT_CREATEDCPOST, 0},
                                           {DOCUMENTEVENT_RESETDCPRE, 1},  {DOCUMENTEVENT_RESETDCPOST, 0},
                                           {DOCUMENTEVENT_STARTPAGE, 1},   {DOCUMENTEVENT_ENDPAGE, 1},
                                           {DOCUMENTEVENT_ENDDOC, 1},      {DOCUMENTEVENT_ABORTDOC, 1},
                                           {DOCUMENTEVENT_DELETEDC, 1},    {DOCUMENTEVENT_ESCAPE, 0},
                                           {DOCUMENTEVENT_ENDDOCPOST, 0},  {DOCUMENTEVENT_STARTDOCPOST, 1},
                                           {0, 0},                         {14, 0}};
    // Everything but the code is null or zero, so the handler has to answer each of these events
    // without touching its other arguments.
    for (auto [code, answer] : answers) EXPECT_EQ(event(nullptr, nullptr, code, 0, nullptr, 0, nullptr), answer) << code;
    dlclose(module);
}

}  // namespace
}  // namespace driverui
