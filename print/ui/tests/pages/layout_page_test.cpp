// The layout preview's picture choice, generated from the tables of pictures, and the refusals of the
// layout kinds that the availability rules keep from the buttons (reached by calling the handler).
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "../record_fixture.h"
#include "child_control.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "gdi/devmode.h"
#include "base/text.h"
#include "driverui/field_access.h"
#include "driverui/layout_page.h"
#include "driverui/page_utilities.h"
#include "driverui/ui_language.h"
#include "fs/test_root.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {
namespace {

// Checks which picture the layout preview shows, how the density steps change its pixels, and how
// a refused layout kind is undone. The picture tests pass a LayoutView, filled by view(), to
// PreviewPictureId and compare the id with tables indexed by colour, orientation, border and page
// order. The density test works on a small pixel buffer in memory. The refusal test builds a
// window with three radio buttons, ties them to a LayoutPageState and calls the handler directly,
// then reads the recorded message box, the buttons and the settings. Its strings are set for the
// whole process and removed at the end.
LayoutView view(SHORT booklet, SHORT poster, SHORT posterType, SHORT nup, SHORT border, SHORT order)
{
    LayoutView v{};
    v.booklet = booklet;
    v.poster = poster;
    v.posterType = posterType;
    v.pagesPerSheet = nup;
    v.pageBorder = border;
    v.pageOrder = order;
    return v;
}

TEST(LayoutPreview, PictureChoice)
{
    // Rows: booklet, poster types 0..2, one page; columns: monochrome portrait, monochrome landscape,
    // colour portrait, colour landscape.
    const int kinds[5][4] = {{1075, 1074, 1084, 1083}, {1060, 1058, 1471, 1470}, {1070, 719, 1077, 1076},
                             {1072, 1071, 1079, 1078}, {888, 886, 888, 886}};
    for (int column = 0; column < 4; ++column) {
        // Columns 0 to 3 give colour 1, 1, 2, 2 and orientation 1, 2, 1, 2. Column 2 of the
        // booklet row is thus colour 2, portrait, picture 1084.
        const SHORT colour = column < 2 ? 1 : 2, orientation = column % 2 ? 2 : 1;
        EXPECT_EQ(PreviewPictureId(view(1, 0, 0, 1, 0, 0), colour, orientation), kinds[0][column]);
        // Poster type t is read from row 1 + t: type 1 in column 1 expects 719.
        for (SHORT type = 0; type < 3; ++type) {
            EXPECT_EQ(PreviewPictureId(view(0, 1, type, 1, 0, 0), colour, orientation), kinds[1 + type][column]);
            EXPECT_EQ(PreviewPictureId(view(0, 1, type, 1, 1, 0), colour, orientation), kinds[1 + type][column]) << "crop marks change nothing";
        }
        EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 1, 0, 0), colour, orientation), kinds[4][column]);
    }
    // Pages per sheet by border and orientation; 2 per sheet takes orders 0 and 1, the others 2..5.
    const int nup[4][14] = {
        {847, 839, 835, 857, 851, 876, 831, 800, 813, 812, 860, 874, 846, 879},   // none, portrait
        {809, 875, 830, 807, 850, 877, 798, 842, 815, 790, 777, 773, 775, 771},   // none, landscape
        {871, 862, 829, 801, 853, 864, 794, 786, 795, 803, 826, 849, 866, 878},   // border, portrait
        {883, 868, 832, 820, 814, 843, 869, 838, 791, 818, 778, 774, 776, 772},   // border, landscape
    };
    for (int block = 0; block < 4; ++block) {
        // The block number holds two choices: its upper half means a border, an odd number means
        // landscape. Block 2 is therefore border, portrait.
        const SHORT border = block >= 2 ? 1 : 0, orientation = block % 2 ? 2 : 1;
        int i = 0;
        // Both colours expect the same entry, since pages per sheet has no separate colour
        // pictures. i stays 0 here, so the order alone picks column 0 or 1.
        for (SHORT order : {0, 1})
            for (SHORT colour : {1, 2})
                EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 2, border, order), colour, orientation), nup[block][i + order]);
        // The remaining twelve columns are three runs of four orders, for 4, 8 and 16 per sheet. i
        // is not reset between runs: 8 per sheet with order 3 is column 2 + 4 + 1 = 7, which is
        // 800 in the first block.
        i = 2;
        for (SHORT n : {4, 8, 16})
            for (SHORT order = 2; order <= 5; ++order, ++i)
                EXPECT_EQ(PreviewPictureId(view(0, 0, 0, n, border, order), 2, orientation), nup[block][i]) << n << "/" << order;
        // Orders the tables leave empty, and 22 per sheet, draw nothing.
        EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 2, border, 2), 2, orientation), 0);
        EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 4, border, 1), 2, orientation), 0);
        EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 22, border, 0), 2, orientation), 0);
    }
    // One value past each range, colour 3, poster type 3 and orientation 3, must give 0 and not
    // read beyond a table.
    EXPECT_EQ(PreviewPictureId(view(1, 0, 0, 1, 0, 0), 3, 1), 0);
    EXPECT_EQ(PreviewPictureId(view(0, 1, 3, 1, 0, 0), 1, 1), 0);
    EXPECT_EQ(PreviewPictureId(view(0, 0, 0, 1, 0, 0), 1, 3), 0);
    // Counts without an index of their own, here 22 and -2, share index 0 with one page per sheet.
    for (auto [n, index] : {std::pair{2, 1}, {4, 2}, {8, 3}, {16, 4}, {1, 0}, {22, 0}, {-2, 0}}) EXPECT_EQ(NupIndex(static_cast<SHORT>(n)), index);
    for (auto [bin, choice] : {std::pair{1, 2}, {4, 1}, {257, 3}, {258, 4}, {259, 5}, {7, 0}, {0, 0}}) {
        EXPECT_EQ(CoverSourceChoice(static_cast<SHORT>(bin)), choice);
        // Bins 7 and 0 both become choice 0, and the way back can return only one of them, 7. Bin
        // 0 is therefore left out of the round trip.
        if (bin != 0) EXPECT_EQ(CoverSourceBin(static_cast<SHORT>(choice)), bin);
    }
}

// The density steps leave white pixels and the picture's border alone.
TEST(LayoutPreview, DensitySteps)
{
    // Three bytes per pixel: 8 * 3 = 24 is already a multiple of four, so the rows have no
    // padding.
    const int w = 8, h = 8, stride = 24;
    auto run = [&](bool lighten, SHORT level, BYTE grey) {
        // The steps change the buffer in place, so each run starts from a new one filled with a
        // single grey.
        std::vector<BYTE> pixels(static_cast<size_t>(stride) * h, grey);
        pixels[static_cast<size_t>(4 * stride + 4 * 3)] = 255;   // one pixel with a white first byte only
        lighten ? LightenPreview(pixels.data(), level, w, h) : DarkenPreview(pixels.data(), level, w, h);
        return pixels;
    };
    auto darker = run(false, 5, 160);
    // Offset 9 in a row is the first byte of pixel 3, as 9 / 3 = 3. Level 5 takes 20 off 160.
    EXPECT_EQ(darker[static_cast<size_t>(3 * stride + 9)], 140);    // row 3, pixel 3: inside
    EXPECT_EQ(darker[static_cast<size_t>(2 * stride + 9)], 160);    // row 2: the border
    EXPECT_EQ(darker[static_cast<size_t>(3 * stride + 6)], 160);    // pixel 2: the border
    EXPECT_EQ(run(true, 1, 200)[static_cast<size_t>(3 * stride + 9)], 255);   // limited to 255
    EXPECT_EQ(run(true, 1, 255)[static_cast<size_t>(3 * stride + 9)], 255);
    EXPECT_EQ(run(false, 10, 30)[static_cast<size_t>(3 * stride + 9)], 0);    // limited to 0
    // These levels lie outside the steps and must leave the pixel as it was, in both directions.
    for (SHORT level : {0, 11, -1}) {
        EXPECT_EQ(run(true, level, 100)[static_cast<size_t>(3 * stride + 9)], 100) << level;
        EXPECT_EQ(run(false, level, 100)[static_cast<size_t>(3 * stride + 9)], 100) << level;
    }
}

// The refusals of OnLayoutKindChange: each shows its warning and puts the previous choice back.
TEST(LayoutPage, RefusedLayoutKinds)
{
    ps::fs::ScopedTestRoot root;
    std::map<UINT, std::u16string> strings;
    // Each text is "S" and its own id, so the recorded box shows which id the handler loaded.
    for (UINT id : {5004u, 5032u, 5047u, 5048u, 5085u, 5086u, 2068u, 268u}) strings[id] = u"S" + ps::to_utf16(std::to_string(id));
    SetProcessUiResources(std::make_shared<testing::FakeResources>(strings));
    struct Case {
        int button;
        // kind goes to PageWMFlag, and stampPageNumber to both AutoText and StampPageNumber. With
        // duplex 2 the booklet is refused with S5085 when both are 0 and with S5048 when both are
        // 1; duplex 3 turns the latter into S5086.
        SHORT duplex, booklet, kind, stampPageNumber;
        const char* text;
        // The button that must be checked afterwards. It follows the settings from before the
        // click, so only the row with booklet 1 returns to kLayoutBooklet.
        int selected;
    } cases[] = {
        {kLayoutBooklet, 2, 0, 0, 0, "S5085", kLayoutNormal},
        {kLayoutBooklet, 2, 0, 1, 1, "S5048", kLayoutNormal},
        {kLayoutBooklet, 3, 0, 1, 1, "S5086", kLayoutNormal},
        {kLayoutPoster, 3, 0, 0, 0, "S5032", kLayoutNormal},
        {kLayoutPoster, 2, 0, 2, 0, "S5047", kLayoutNormal},
        {kLayoutPoster, 3, 1, 1, 0, "S2068", kLayoutBooklet},
    };
    for (const Case& c : cases) {
        // Boxes of the previous row must go, because each row expects exactly one record.
        ps::message_box::clearRecords();
        auto ctx = std::make_unique<UiContext>();
        ctx->settings.dmPublic.dmFields = DM_DUPLEX;
        ctx->settings.dmPublic.dmDuplex = c.duplex;
        ctx->settings.dmPublic.dmPaperSize = 9;
        OEMDEV& oem = ctx->settings.dmPrivate;
        oem.MultipleUp = 1;
        oem.BookletPrint = c.booklet;
        oem.WatermarkData.PageWMFlag = c.kind;
        oem.WatermarkData.AutoText = c.stampPageNumber;
        oem.WatermarkData.StampPageNumber = c.stampPageNumber;
        ASSERT_EQ(BuildOemDevFieldTable(ctx.get()), S_OK);
        HWND page = CreateWindowExW(0, u"#32770", u"layout", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        // The window keeps a bare pointer to the context, so the page is destroyed at the end of
        // the round, before ctx is released.
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx.get()));
        for (int id : {kLayoutNormal, kLayoutPoster, kLayoutBooklet})
            testing::childControl(page, u"BUTTON", id, BS_RADIOBUTTON);
        LayoutPageState state;
        state.page = page;
        const int ids[3] = {kLayoutNormal, kLayoutPoster, kLayoutBooklet};
        for (int i = 0; i < 3; ++i) state.kindButtons[i].Attach(page, ids[i]);
        state.kindGroup.Attach(page, kLayoutNormal);
        for (RadioList& button : state.kindButtons) AddMember(state.kindGroup, &button);
        // The refused button is selected first, as a click would do. The check of the buttons
        // below then proves that the handler moved the choice back.
        state.kindGroup.Select(c.button);
        OnLayoutKindChange(&state, c.button);
        auto records = ps::message_box::records();
        ASSERT_EQ(records.size(), 1u) << c.text;
        EXPECT_EQ(ps::to_utf8(records[0].text), c.text);
        EXPECT_EQ(ps::to_utf8(records[0].caption), "S5004");
        for (int id : ids) EXPECT_EQ(IsDlgButtonChecked(page, id), id == c.selected ? BST_CHECKED : BST_UNCHECKED) << c.text << " " << id;
        // A refusal must leave the settings as they were, not only the buttons; PosterPrint stays
        // 0 even in the poster rows.
        EXPECT_EQ(oem.BookletPrint, c.booklet);
        EXPECT_EQ(oem.PosterPrint, 0);
        EXPECT_EQ(ctx->settings.dmPublic.dmDuplex, c.duplex);
        DestroyWindow(page);
    }
    // The strings belong to the process, so they are removed before other tests run.
    SetProcessUiResources(nullptr);
}

}  // namespace
}  // namespace driverui
