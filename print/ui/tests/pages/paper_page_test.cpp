// The paper page's size texts of stored custom papers, and the media × duplex refusal that no click
// reaches (two-sided printing offers only two media types).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../record_fixture.h"
#include "child_control.h"
#include "base/message_box.h"
#include "base/text.h"
#include "driverui/favourites.h"
#include "driverui/paper_page.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "base/errors.h"
#include "driverui/ui_language.h"
#include "fs/test_root.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {
namespace {

// Checks the paper page's size texts, its refusal of a media type that does not go with two-sided
// printing, and the seeding of the watermark store. The size cases call the formatting functions
// directly on hand-built records. The refusal test needs real controls: it creates a page window,
// ties the context to it, attaches the lists, fills and refreshes them, then selects a row and
// calls the change handler itself. The watermark test lists an emptied store, which is what fills
// it, and compares the result with the presets.
CUSTOMPAPER paper(WORD width, WORD height, DWORD unit, FLOAT exactWidth, FLOAT exactHeight)
{
    CUSTOMPAPER p{};
    p.width = width;
    p.height = height;
    p.unit = unit;
    p.exactWidth = exactWidth;
    p.exactHeight = exactHeight;
    return p;
}

TEST(PaperPage, CustomPaperSizeTexts)
{
    // Sizes are dots at 600 to the inch: 4961 / 600 × 25.4 = 210.02, shown as 210.0 mm, and 8408 /
    // 600 = 14.013, shown as 14.01 in. Unit 1 is millimetres and unit 2 inches. Plain division
    // would show 8412 as 14.02; read as 8402 it gives 14.00.
    struct Case {
        CUSTOMPAPER paper;
        bool comma;
        const char16_t* text;
    } cases[] = {
        {paper(4961, 7016, 1, 4960.63f, 7015.75f), false, u"(210.0 \u00d7 297.0 mm)"},
        {paper(4961, 7016, 2, 4960.63f, 7015.75f), false, u"(8.27 \u00d7 11.69 in)"},
        {paper(5100, 8412, 2, 5100.06f, 8412.0f), false, u"(8.50 \u00d7 14.00 in)"},    // 8409 and up read as 8402
        {paper(5100, 8408, 2, 5100.06f, 8408.0f), false, u"(8.50 \u00d7 14.01 in)"},
        {paper(4961, 7016, 1, 4960.63f, 7015.75f), true, u"(210,0 \u00d7 297,0 mm)"},
        {paper(4961, 7016, 2, 4960.63f, 7015.75f), true, u"(8,27 \u00d7 11,69 in)"},
        {paper(3, 9, 2, 3, 9), false, u"(0.01 \u00d7 0.02 in)"},                         // halves up: 0.5 → 1, 1.5 → 2
        {paper(0, 65535, 1, 0, 65535), false, u"(0.0 \u00d7 2774.3 mm)"},
    };
    for (const Case& c : cases) {
        const std::u16string unit = c.paper.unit == 2 ? u"in" : u"mm";
        EXPECT_EQ(ps::to_utf8(CustomPaperSizeText(c.paper, unit, c.comma)), ps::to_utf8(c.text)) << c.paper.width << "x" << c.paper.height;
    }
    // Tenths of a millimetre as whole numbers: 210.0 mm is 2100.
    EXPECT_EQ(CustomPaperWidthTenths(cases[0].paper), 2100);
    EXPECT_EQ(CustomPaperLengthTenths(cases[0].paper), 2970);
}

TEST(PaperPage, RefusedMediaDisablesTheListUntilTheNextRefresh)
{
    ps::fs::ScopedTestRoot root;
    // The test later expects exactly one recorded box, so it has to start from none.
    ps::message_box::clearRecords();
    std::map<UINT, std::u16string> strings;
    // Each fake string spells its own id, so the message text checked below shows which strings
    // were joined and in what order.
    for (UINT id : {139u, 5001u, 1083u, 5002u, 5004u}) strings[id] = u"S" + ps::to_utf16(std::to_string(id));
    SetProcessUiResources(std::make_shared<testing::FakeResources>(strings));
    UiContext ctx;
    ctx.settings.dmPublic.dmPaperSize = 9;
    ctx.settings.dmPublic.dmDuplex = 3;
    ctx.settings.dmPublic.dmMediaType = 1;
    HWND page = CreateWindowExW(0, u"#32770", u"paper", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    // The state is given no pointer to the context; the window's DWLP_USER slot carries it, so
    // this must come before the fill and refresh calls.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(&ctx));
    for (int id : {kPaperSizeList, kMediaTypeList, kPaperSourceList, kPrintModeList})
        testing::childControl(page, u"COMBOBOX", id, CBS_DROPDOWNLIST);
    for (int id : {kFeedOrient1, kFeedOrient2}) testing::childControl(page, u"BUTTON", id, BS_AUTORADIOBUTTON);
    PaperPageState state;
    state.page = page;
    state.paperList.Attach(page, kPaperSizeList);
    state.mediaList.Attach(page, kMediaTypeList);
    state.sourceList.Attach(page, kPaperSourceList);
    state.printModeList.Attach(page, kPrintModeList);
    // Asks for the full media list in spite of the two-sided setting; that gives the 11 rows
    // asserted below and makes the refused row selectable.
    state.allMediaTypes = 1;
    FillPaperSizeList(&state);
    RefreshPaperPage(&state);
    ASSERT_EQ(SendMessageW(state.mediaList.window, CB_GETCOUNT, 0, 0), 11);

    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the handler is called by hand on the next
    // line.
    SendMessageW(state.mediaList.window, CB_SETCURSEL, 5, 0);   // transparency, 258
    OnMediaTypeChange(&state);
    auto records = ps::message_box::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ps::to_utf8(records[0].text), "S139S5001S1083S5002");
    EXPECT_EQ(ps::to_utf8(records[0].caption), "S5004");
    EXPECT_FALSE(IsWindowEnabled(state.mediaList.window));
    // The refusal puts the selection back on the first row and leaves both the media type and the
    // duplex setting as they were.
    EXPECT_EQ(SendMessageW(state.mediaList.window, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ctx.settings.dmPublic.dmMediaType, 1u);
    EXPECT_EQ(ctx.settings.dmPublic.dmDuplex, 3);
    RefreshPaperPage(&state);
    EXPECT_TRUE(IsWindowEnabled(state.mediaList.window));
    DestroyWindow(page);
    SetProcessUiResources(nullptr);
}

// The built-in watermarks seed an empty watermark store, records 0 to 3 under their names; a store
// that already holds a watermark is listed as it is.
TEST(WatermarkPresets, SeedAnEmptyStore)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ResetSettingsFile());
    // Nothing has been added since the reset, so it is this listing that writes the four built-in
    // records.
    std::vector<WatermarkData> marks = ListStoredWatermarks();
    ASSERT_EQ(marks.size(), 4u);
    const char* names[] = {"[No Watermark]", "Confidential", "Watermark", "DateAndTime"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(marks[i].PageWMIndex, i);
        EXPECT_EQ(ps::to_utf8(marks[i].PageWMName), names[i]);
    }
    EXPECT_EQ(marks[1].PageWMAngle, 45);
    EXPECT_EQ(marks[1].PageWMSize, 114);
    EXPECT_EQ(marks[3].AutoText, 1);
    EXPECT_EQ(marks[3].StampTime, 1);
    EXPECT_EQ(marks[0].PageWMFlag, 0);
    EXPECT_EQ(marks[0].PageWMScale, 100);
    const WatermarkData bitmap = WatermarkPreset(5);
    EXPECT_EQ(bitmap.PageWMFlag, 2);
    EXPECT_EQ(bitmap.PageWMTypeface[0], u'\0');
    EXPECT_EQ(bitmap.PositionX, 0);
    EXPECT_EQ(ps::to_utf8(WatermarkPreset(4).PageWMText), "<New>");
    // An index past the presets yields a record with id 0.
    EXPECT_EQ(WatermarkPreset(6).PageWMIndex, 0);
    // Record 0, its name localised, is the private default of the record.
    UiContext ctx;
    ASSERT_EQ(SetPrivateDefaults(&ctx.settings.dmPrivate, nullptr), S_OK);
    const WatermarkData none = WatermarkPreset(0);
    EXPECT_EQ(ps::to_utf8(none.PageWMName), "id:146 missing!");
    // Compares whole records byte for byte, so the characters behind each terminator have to match
    // too.
    EXPECT_EQ(std::memcmp(&ctx.settings.dmPrivate.WatermarkData, &none, sizeof(WatermarkData)), 0);

    WatermarkSettingStore store;
    ASSERT_TRUE(store.Delete(u"Watermark"));
    // Three records remain: a deleted built-in does not come back while the store still holds
    // others.
    EXPECT_EQ(ListStoredWatermarks().size(), 3u);
}

}  // namespace
}  // namespace driverui
