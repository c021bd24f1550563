// The pages' shared services: bitmap files, debug output, transparent pictures, context help, combo
// tables, message boxes and the settings operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../record_fixture.h"
#include "base/debug.h"
#include "base/message_box.h"
#include "base/text.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_rules.h"
#include "driverui/ui_language.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "gdi/records.h"
#include "spool/winspool.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace driverui {
namespace {

// Checks the helpers that the driver's pages share, from bitmap files and debug output to combos,
// warnings and settings. The fixture starts each test with empty debug and message box records and
// a fixed set of strings. The tests call a helper and then read its effect from those records,
// from pixels or from the control. Strings and language flags are process-wide, so a test may
// change the flags halfway and leave it to TearDown to reset them.
std::string utf8(std::u16string_view text) { return ps::to_utf8(text); }

class PageUtilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both records are shared by the whole process, and the tests count or search them, so
        // what earlier tests left must go first.
        ps::debug::clear();
        ps::message_box::clearRecords();
        SetProcessUiResources(std::make_shared<testing::FakeResources>(std::map<UINT, std::u16string>{
            {2000, u"Warning"}, {2001, u"Copies missing"}, {2070, u"Error"}, {5004, u"Paper"}, {5032, u"No poster"},
            {2068, u"Poster on"}, {325, u"Envelope"}, {5001, u" cannot "}, {1083, u"print two-sided"}, {5002, u"."},
            {268, u"Custom settings of this printer"}, {300, u"None"}, {301, u"Long edge"}, {302, u"Short edge"}}));
    }
    void TearDown() override
    {
        SetProcessUiResources(nullptr);
        SetLanguageFlagsForTesting(false, false);
    }
    std::u16string hostFile(std::u16string_view windowsPath) { return std::u16string(windowsPath); }

    // gtest makes a new fixture for each test, and with it a new root.
    ps::fs::ScopedTestRoot root_;
};

TEST_F(PageUtilities, CheckBitmapFileBySizeAndMagic)
{
    auto host = [](const char16_t* path) { return ps::fs::toHostPath(path).value(); };
    std::string bmp = host(u"C:\\red.bmp").string();
    // The picture comes from ImageMagick's convert. Without it the whole test is skipped,
    // including the checks below that need no picture.
    if (std::system(("convert -size 8x8 xc:red bmp3:" + bmp + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no ImageMagick";
    EXPECT_EQ(CheckBitmapFile(u"C:\\red.bmp"), 0);
    std::ofstream(host(u"C:\\big.bmp")) << "BM";
    // 30 * 1024 * 1024 is 31457280, so this file is one byte over 30 MB. It starts with "BM", so
    // result 2 is about its size and not its magic.
    ASSERT_EQ(std::system(("truncate -s 31457281 " + host(u"C:\\big.bmp").string()).c_str()), 0);
    EXPECT_EQ(CheckBitmapFile(u"C:\\big.bmp"), 2);
    std::ofstream(host(u"C:\\empty.bmp")).flush();
    // Result 1 stands for the other refusals: an empty file, a wrong magic, a missing file and a
    // null path.
    EXPECT_EQ(CheckBitmapFile(u"C:\\empty.bmp"), 1);
    std::ofstream(host(u"C:\\notes.txt")) << "not a picture\n";
    EXPECT_EQ(CheckBitmapFile(u"C:\\notes.txt"), 1);
    EXPECT_EQ(CheckBitmapFile(u"C:\\missing.bmp"), 1);
    EXPECT_EQ(CheckBitmapFile(nullptr), 1);
}

TEST_F(PageUtilities, DbgPrintGrowsItsBufferAndReportsACutText)
{
    std::string text(2000, 'x');
    EXPECT_TRUE(DbgPrintA("%s", text.c_str()));
    EXPECT_NE(ps::debug::contents().find(text), std::string::npos);
    // The size check below must count the second text alone.
    ps::debug::clear();
    std::string huge(600000, 'y');
    // A cut text is still written, but the call returns false. 524287 is 512 * 1024 less one, so
    // of 600000 characters only that many arrive.
    EXPECT_FALSE(DbgPrintA("%s", huge.c_str()));
    EXPECT_EQ(ps::debug::contents().size(), 524287u);
    EXPECT_FALSE(DbgPrintA(nullptr));
}

// A 32-bit top-down bitmap's pixels as 0x00RRGGBB.
std::vector<uint32_t> pixelsOf(HDC dc, HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, and 32-bit rows have no padding, so
    // pixel (x, y) is at y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything, so it is
    // masked before comparing.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

TEST_F(PageUtilities, TransparentBitmapKeepsTheTargetUnderMagenta)
{
    HDC screen = GetDC(nullptr);
    HBITMAP targetBitmap = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP picture = CreateCompatibleBitmap(screen, 8, 8);
    HDC target = CreateCompatibleDC(screen);
    HDC paint = CreateCompatibleDC(screen);
    HGDIOBJ oldTarget = SelectObject(target, targetBitmap);
    HGDIOBJ oldPaint = SelectObject(paint, picture);
    auto fill = [](HDC dc, RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(target, {0, 0, 16, 16}, RGB(0, 255, 0));
    fill(paint, {0, 0, 8, 8}, RGB(0, 0, 255));
    // Right and bottom edges are exclusive: the magenta square covers pixels 2 to 5 both ways, as
    // the check below assumes.
    fill(paint, {2, 2, 6, 6}, RGB(255, 0, 255));
    // A bitmap can be selected into only one device context at a time, so the picture is taken out
    // before it is handed over for drawing.
    SelectObject(paint, oldPaint);
    RECT where{0, 0, 8, 8};
    EXPECT_EQ(DrawTransparentBitmap(target, picture, &where), 1);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(target, oldTarget);
    std::vector<uint32_t> pixels = pixelsOf(screen, targetBitmap, 16, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool square = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(pixels[static_cast<size_t>(y * 16 + x)], square ? 0x00FF00u : 0x0000FFu) << x << "," << y;
        }
    EXPECT_EQ(pixels[15 * 16 + 15], 0x00FF00u);   // outside the target rectangle nothing changes
    // The picture itself now has black where it was magenta.
    EXPECT_EQ(pixelsOf(screen, picture, 8, 8)[3 * 8 + 3], 0u);
    // Both bitmaps were taken out of these contexts above; DeleteObject would fail on one that is
    // still selected.
    DeleteDC(paint);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    DeleteObject(picture);
    DeleteObject(targetBitmap);
}

TEST_F(PageUtilities, ContextHelpOpensTheDriversHelpFile)
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The buffer's size is given in bytes, not in characters.
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    std::u16string file;
    BuildHelpFileName(u"VEXO KRM7300ADN Series", std::u16string(folder) + u"\\3\\", file);
    ShowContextHelp(nullptr, 1109, u"VEXO KRM7300ADN Series");
    ShowContextHelp(nullptr, 0, u"VEXO KRM7300ADN Series");
    std::string sink = ps::debug::contents();
    // The name from BuildHelpFileName starts with its own backslash, so none is added after "3".
    std::string path = utf8(std::u16string(folder) + u"\\3" + file);
    // 0x455 is 1109, the help id passed above. With id 0 both the command and the data become 0.
    EXPECT_NE(sink.find("file=\"" + path + "\" command=0xF data=0x455"), std::string::npos) << sink;
    EXPECT_NE(sink.find("file=\"" + path + "\" command=0x0 data=0x0"), std::string::npos) << sink;
    EXPECT_NE(path.find("\\3\\krm7300gdiui"), std::string::npos);
}

TEST_F(PageUtilities, CombosFromTablesAndByData)
{
    HWND dialog = CreateWindowExW(0, u"#32770", u"combo", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(50)), nullptr, nullptr);
    HWND combo = GetDlgItem(dialog, 50);
    // Each row has a string id first and the item's data last. The fixture has no string 9999, so
    // that entry shows the fallback text.
    const ComboItemDef rows[] = {{300, 0, 1}, {301, 0, -2}, {9999, 0, 5}};
    FillComboFromTable(dialog, 50, 3, rows, 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), -2);   // sign-extended
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"id:9999 missing!");
    EXPECT_EQ(SelectComboByData(dialog, 50, 5), 2);
    // Data that no entry has returns -1, yet the selection still moves to the first entry.
    EXPECT_EQ(SelectComboByData(dialog, 50, 77), -1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    // Zero rows must empty the combo of its earlier entries, and index -1 leaves nothing selected.
    FillComboFromTable(dialog, 50, 0, rows, -1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    DestroyWindow(dialog);
}

TEST_F(PageUtilities, MessageBoxesTakeTheirTextsAndDirection)
{
    MessageRequest request{nullptr, 2001};
    ShowWarningBox(&request);
    ShowErrorBox(&request);
    // The answer has to be queued before the question, as no user is there to press a button.
    ps::message_box::queueAnswer(IDNO);
    EXPECT_EQ(AskYesNo(&request), IDNO);
    // From here on the boxes carry 0x180000, which is MB_RIGHT and MB_RTLREADING. The three boxes
    // above came before the switch and show plain flags.
    SetLanguageFlagsForTesting(false, true);
    WarnText5032(nullptr);
    WCHAR out[MAX_PATH];
    WarnPosterOrWatermark(nullptr, 1, out);
    EXPECT_EQ(std::u16string(out), u"Poster on");
    // Kind 7 has no text: out is emptied, and a box is shown all the same, with an empty text.
    WarnPosterOrWatermark(nullptr, 7, out);
    EXPECT_EQ(std::u16string(out), u"");
    UiContext ctx;
    // The sentence is put together from four strings: 325, 5001, 1083 and 5002.
    PaperRules(&ctx).WarnMediaDuplex(nullptr, 2);
    PaperRules(&ctx).WarnSource(nullptr, 0, 0);
    struct Seen {
        std::u16string caption, text;
        UINT flags;
    } expected[] = {
        {u"Warning", u"Copies missing", 0x30},    {u"Error", u"Copies missing", 0x10},
        {u"Warning", u"Copies missing", 0x34},    {u"Paper", u"No poster", 0x180030},
        {u"Paper", u"Poster on", 0x180030},       {u"Paper", u"", 0x180030},
        {u"Paper", u"Envelope cannot print two-sided.", 0x180030}, {u"Paper", u"", 0x180030},
    };
    auto records = ps::message_box::records();
    // The loop runs over the records but also indexes expected, so a different count must stop the
    // test here.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(utf8(records[i].caption), utf8(expected[i].caption)) << i;
        EXPECT_EQ(utf8(records[i].text), utf8(expected[i].text)) << i;
        EXPECT_EQ(records[i].flags, expected[i].flags) << i;
    }
}

TEST_F(PageUtilities, SettingsOperations)
{
    UiContext ctx;
    struct Case {
        // The rows share one context and run in order, so before choices 6 and -1 the source is
        // already 259 from choice 5.
        SHORT choice, source;
    } cases[] = {{0, 7}, {1, 4}, {2, 1}, {3, 257}, {4, 258}, {5, 259}, {6, 259}, {-1, 259}};
    for (const Case& c : cases) {
        ApplySourceTray(c.choice, &ctx);
        EXPECT_EQ(ctx.settings.dmPublic.dmDefaultSource, c.source) << c.choice;
    }
    MarkCustomSettings(&ctx);
    // FavoriteName gets a cut copy of string 268, while GetCustomSettingsName below returns the
    // full length, 31.
    EXPECT_EQ(std::u16string(ctx.settings.dmPrivate.FavoriteName), u"Custom settings of this");   // 23 characters
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetCustomSettingsName(&ctx, name), 31);
    WatermarkDlgParam param{0, &ctx};
    // The fixture has no string 265, so the comparison is made with its fallback text.
    EXPECT_FALSE(EqualsResString(u"[No Watermark]", &param));
    EXPECT_TRUE(EqualsResString(u"id:265 missing!", &param));
}

}  // namespace
}  // namespace driverui
