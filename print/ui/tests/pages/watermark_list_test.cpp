// The watermark store's rules: the list in id order with the store rewritten to match, and the ids.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../record_fixture.h"
#include "base/text.h"
#include "driverui/favourites.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "driverui/watermark_editors.h"
#include "driverui/watermark_page.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {
namespace {

// Checks the order and ids of stored watermarks, the names made or accepted for them, the font
// face list and the path check for bitmaps. The store tests reset the settings file, let a first
// listing seed the built-in records 0 to 3 or write their own set, and then read the store back
// through the listing. The dialog checks run on bare windows holding just the controls they need,
// with state objects attached to those controls.
std::vector<SHORT> storedIds()
{
    std::vector<SHORT> ids;
    for (const WatermarkData& record : ListStoredWatermarks()) ids.push_back(record.PageWMIndex);
    return ids;
}

// Starts from preset 4, so fields other than the id and the name hold that preset's values.
WatermarkData userMark(SHORT id, const char16_t* name)
{
    WatermarkData record = WatermarkPreset(4);
    record.PageWMIndex = id;
    std::u16string_view text(name);
    // Fills all 33 characters, clearing what the preset left there. A name may have at most 32, or
    // there is no room for the terminator.
    for (size_t i = 0; i < 33; ++i) record.PageWMName[i] = i < text.size() ? text[i] : u'\0';
    return record;
}

TEST(WatermarkStore, ListShownAndStoredInIdOrder)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ResetSettingsFile());
    const WatermarkData out[] = {WatermarkPreset(3), userMark(7, u"late"), WatermarkPreset(1), WatermarkPreset(0),
                                 WatermarkPreset(2)};
    ASSERT_TRUE(WatermarkSettingStore().Rewrite(out, 5));
    // Listing alone does not sort: the records come back in the order they were written.
    ASSERT_EQ(storedIds(), (std::vector<SHORT>{3, 7, 1, 0, 2}));

    HWND page = CreateWindowExW(0, u"#32770", u"watermark", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 100, 100, page,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kWatermarkList)), nullptr, nullptr);
    WatermarkPageState state;
    state.page = page;
    state.list.Attach(page, kWatermarkList);
    ASSERT_EQ(state.list.window, list);
    // Filling the list box is the step that sorts by id and writes the sorted order back to the
    // store.
    FillWatermarkList(&state);

    EXPECT_EQ(storedIds(), (std::vector<SHORT>{0, 1, 2, 3, 7}));
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    // Each row carries its watermark's id as item data, which ties the row to the record without
    // going by its name.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), storedIds()[static_cast<size_t>(i)]);
    WCHAR text[64] = {};
    SendMessageW(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(ps::to_utf8(text), "late");
    // One above the highest id, 7, and not the first gap, which would be 4.
    EXPECT_EQ(NextWatermarkId(), 8);
    DestroyWindow(page);
}

TEST(WatermarkStore, UpdateReplacesTheRecordOfTheSameId)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ResetSettingsFile());
    // This listing also seeds the store. It has to come before the add, because a store that
    // already holds a record is not given the built-in ones.
    ASSERT_EQ(storedIds(), (std::vector<SHORT>{0, 1, 2, 3}));
    EXPECT_EQ(NextWatermarkId(), 4);
    ASSERT_TRUE(AddStoredWatermark(userMark(4, u"mine")));
    EXPECT_TRUE(UpdateStoredWatermark(userMark(4, u"renamed")));
    // An id that is not stored is refused and not added, so the count below stays at the four
    // built-ins and one user record.
    EXPECT_FALSE(UpdateStoredWatermark(userMark(9, u"nobody")));
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(ps::to_utf8(stored.back().PageWMName), "renamed");
}

TEST(TextWatermarkNames, UniqueByTextAndMode)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ResetSettingsFile());
    // Its name differs from its text: the built-in watermark already has the plain name, so this
    // one carries ~1.
    WatermarkData mine = userMark(4, u"Confidential~1");
    std::u16string_view text(u"Confidential");
    for (size_t i = 0; i < 65; ++i) mine.PageWMText[i] = i < text.size() ? text[i] : u'\0';
    ASSERT_EQ(ListStoredWatermarks().size(), 4u);   // the built-in watermarks first
    ASSERT_TRUE(AddStoredWatermark(mine));
    TextWatermarkState fresh;
    fresh.isNew = 1;
    TextWatermarkState editing;
    editing.record = mine;
    struct Case {
        const TextWatermarkState* state;
        const char16_t* text;
        const char16_t* name;
    } cases[] = {
        {&fresh, u"Confidential", u"Confidential~2"},     // ~1 is taken
        {&fresh, u"Draft", u"Draft"},
        {&editing, u"Confidential", u"Confidential~1"},   // its text unchanged: its own name
        {&editing, u"Watermark", u"Watermark~1"},
        {&fresh, u"a name of more than thirty-one characters", u"a name of more than thirty-one "},
    };
    // A free name is the text itself; a taken one gets the first free number. A new Confidential
    // meets the built-in one and then ~1, so it becomes ~2. The long text is cut to 31 characters,
    // and the blank that happens to be the last of them stays.
    for (const Case& c : cases) EXPECT_EQ(ps::to_utf8(MakeUniqueWatermarkName(c.state, c.text)), ps::to_utf8(c.name)) << ps::to_utf8(c.text);
}

TEST(TextWatermarkFaces, ChineseFaceForANewWatermarkUnderAChineseSystem)
{
    HWND dialog = CreateWindowExW(0, u"#32770", u"faces", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    HWND box = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(1009)), nullptr, nullptr);
    const std::vector<std::u16string> faces = {u"Arial", u"Liberation Sans", u"微软雅黑"};
    // 0x0804 and 0x1404 share the primary language 0x04, Chinese, while 0x0409 is English. The
    // Chinese face replaces the given one just when the watermark is new and the language is
    // Chinese; an existing watermark keeps its face.
    struct Case {
        bool isNew;
        LANGID language;
        const char16_t* face;
    } cases[] = {{true, 0x0804, u"微软雅黑"}, {true, 0x1404, u"微软雅黑"}, {true, 0x0409, u"Arial"}, {false, 0x0804, u"Arial"}};
    for (const Case& c : cases) {
        // The call reads the wanted face from this buffer and writes the chosen one back, so each
        // case starts with a fresh copy.
        WCHAR face[32] = u"Arial";
        FillFontFaceList(dialog, face, faces, c.isNew, c.language);
        EXPECT_EQ(ps::to_utf8(face), ps::to_utf8(c.face)) << c.language;
        WCHAR shown[64] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(box, CB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(shown));
        EXPECT_EQ(ps::to_utf8(shown), ps::to_utf8(c.face));
    }
    WCHAR unknown[32] = u"Nowhere";
    FillFontFaceList(dialog, unknown, faces, false, 0x0409);
    // A face that is not installed selects no row, and its name stays in the buffer, so the
    // watermark does not lose it.
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(ps::to_utf8(unknown), "Nowhere");
    DestroyWindow(dialog);
}

TEST(BitmapWatermarkChecks, NamesAndPaths)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    // String 265 is the placeholder name, which the name check must refuse as a real name.
    SetProcessUiResources(std::make_shared<testing::FakeResources>(std::map<UINT, std::u16string>{{265, u"<New>"}}));
    ASSERT_TRUE(ResetSettingsFile());
    ASSERT_EQ(ListStoredWatermarks().size(), 4u);
    ASSERT_TRUE(AddStoredWatermark(userMark(4, u"mine")));
    const auto host = ps::fs::toHostPath(u"C:\\").value();
    // The first two bytes, BM, are the signature of a bitmap file. The rest is no valid picture,
    // so the check accepts a file without decoding it.
    std::ofstream(host / "ok.bmp") << "BM picture";
    std::ofstream(host / "text.bmp") << "no picture";

    HWND dialog = CreateWindowExW(0, u"#32770", u"bitmap", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    for (int id : {1173, 1207})
        CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 12, dialog,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    WatermarkDlgParam param{0, nullptr};
    BitmapWatermarkState state;
    state.param = &param;
    state.nameField.Attach(dialog, 1173);
    state.pathField.Attach(dialog, 1207);

    // 1 accepts the name. -2 is a blank name, -1 the placeholder, -4 the name of a built-in
    // watermark and -3 that of a stored user one. Blanks around a name do not make it invalid.
    const std::pair<const char16_t*, int> names[] = {{u"", -2}, {u"  ", -2}, {u"<New>", -1}, {u"Confidential", -4},
                                                     {u"mine", -3}, {u" fresh ", 1}};
    for (const auto& [name, expected] : names) {
        SetWindowTextW(state.nameField.window, name);
        EXPECT_EQ(CheckBitmapWatermarkName(&state), expected) << ps::to_utf8(name);
    }
    param.mode = 1;
    // The same id as the stored record called mine; in mode 1 that record is left out of the
    // search for duplicates.
    state.record.PageWMIndex = 4;
    SetWindowTextW(state.nameField.window, u"mine");
    EXPECT_EQ(CheckBitmapWatermarkName(&state), 1) << "the edited watermark keeps its own name";

    // -5 means the path is not a full one on a drive: a network path, a bare file name, or
    // C:ok.bmp, which depends on the current folder of the drive. -6 means the file is missing or
    // does not start as a bitmap.
    const std::pair<const char16_t*, int> paths[] = {{u"C:\\ok.bmp", 1}, {u"C:/ok.bmp", 1}, {u"\\\\server\\share\\a.bmp", -5},
                                                     {u"ok.bmp", -5}, {u"C:ok.bmp", -5}, {u"C:\\text.bmp", -6},
                                                     {u"C:\\missing.bmp", -6}};
    for (const auto& [path, expected] : paths) {
        SetWindowTextW(state.pathField.window, path);
        EXPECT_EQ(CheckBitmapPath(&state), expected) << ps::to_utf8(path);
    }
    DestroyWindow(dialog);
    SetProcessUiResources(nullptr);
}

}  // namespace
}  // namespace driverui
