// Skin buttons and the transparent static driven through the input path: check kinds from the
// style, the radio group, keys and double clicks that change nothing, the masked face composition
// and the background showing between a transparent static's letters.
#include "uicontrols/skin_button.h"

#include <gtest/gtest.h>

#include "fs/test_root.h"
#include "ole/decoded_picture.h"
#include "uicontrols/static_trans.h"
#include "ui/dialog.h"
#include "ui/snapshot.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Drives skin buttons from a dialog template by mouse, keys and messages, and checks two drawing
// results pixel by pixel. The fixture attaches five CxSkinButton objects to the dialog's controls,
// gives them the same skin and reads the check state back with BM_GETCHECK. The last two tests
// need no dialog: one compares a masked bitmap with a formula, the other looks for a striped
// background behind a static's text.
constexpr int kCheck = 4001, kRadioA = 4011, kRadioB = 4012, kRadioC = 4013, kPush = 4021;

// TRUE for WM_INITDIALOG lets the dialog set its default focus; FALSE leaves every other message
// to the default handling.
INT_PTR skinPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

class SkinButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(400), nullptr, skinPageProc, 0);
        ASSERT_NE(dialog_, nullptr);
        // The order here fixes the indices the tests use: 0 is the check box, 1 to 3 the radio
        // buttons, 4 the push button.
        int ids[] = {kCheck, kRadioA, kRadioB, kRadioC, kPush};
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(buttons_[i].SubclassDlgItem(ids[i], CWnd::FromHandle(dialog_)));
            buttons_[i].SetSkin(21, 22, 23, 24);
        }
        ShowWindow(dialog_, SW_SHOW);
        test::pump();
    }
    // Destroying the dialog destroys its child buttons too.
    void TearDown() override { DestroyWindow(dialog_); }
    HWND item(int id) { return GetDlgItem(dialog_, id); }
    UINT check(int id) { return static_cast<UINT>(SendMessageW(item(id), BM_GETCHECK, 0, 0)); }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
    CxSkinButton buttons_[5];
};

TEST_F(SkinButtons, KindsComeFromTheStyleAndOwnerDrawIsAdded)
{
    EXPECT_EQ(buttons_[0].m_nCheckKind, CxSkinButton::CheckBox);
    EXPECT_EQ(buttons_[1].m_nCheckKind, CxSkinButton::RadioButton);
    EXPECT_EQ(buttons_[4].m_nCheckKind, CxSkinButton::PushButton);
    // The low four bits of a button's style hold its type as one value, so owner-draw replaces the
    // check box type. The kind therefore has to be kept in m_nCheckKind.
    EXPECT_EQ(GetWindowLongPtrW(item(kCheck), GWL_STYLE) & 0xF, static_cast<LONG_PTR>(BS_OWNERDRAW));
    EXPECT_EQ(buttons_[0].m_DrawMode, CxSkinButton::Stretch);
    EXPECT_FALSE(buttons_[0].m_bBorder);
}

TEST_F(SkinButtons, MouseAndKeySequencesTable)
{
    struct Row {
        const char* what;
        std::function<void(HWND)> act;
        UINT checkAfter;
    };
    // The rows build on each other: the first click checks the box, the next four must leave it at
    // 1, and the last click returns it to 0. Reordering them changes the expected values.
    const Row rows[] = {
        {"click inside checks", [](HWND b) { test::click(b); }, 1},
        {"press, drag off and release off leaves it", [](HWND b) {
             test::press(b, POINT{3, 3});
             test::move(b, POINT{300, 300});
             test::release(b, POINT{300, 300});
         }, 1},
        {"Space changes nothing", [](HWND b) { SetFocus(b); test::key("Space"); }, 1},
        {"Enter changes nothing", [](HWND b) { SetFocus(b); test::key("Enter"); }, 1},
        {"a double click counts as nothing beyond its clicks", [](HWND b) { test::doubleClick(b); }, 1},
        {"click inside again unchecks", [](HWND b) { test::click(b); }, 0},
    };
    for (const Row& row : rows) {
        row.act(item(kCheck));
        test::pump();
        EXPECT_EQ(check(kCheck), row.checkAfter) << row.what;
        // No sequence may leave the button held down, including the release outside it.
        EXPECT_FALSE(buttons_[0].m_bPressed) << row.what;
    }
}

TEST_F(SkinButtons, CheckingOneRadioClearsTheOthersOfItsGroup)
{
    // A then C tests clearing an earlier button of the group; the click on B then tests clearing a
    // later one.
    SendMessageW(item(kRadioA), BM_SETCHECK, 1, 0);
    test::pump();  // the clearing requests are posted
    SendMessageW(item(kRadioC), BM_SETCHECK, 1, 0);
    test::pump();
    EXPECT_EQ(check(kRadioA), 0u);
    EXPECT_EQ(check(kRadioC), 1u);
    test::click(item(kRadioB));
    test::pump();
    EXPECT_EQ(check(kRadioA), 0u);
    EXPECT_EQ(check(kRadioB), 1u);
    EXPECT_EQ(check(kRadioC), 0u);
    EXPECT_EQ(check(kCheck), 0u);  // outside the group
}

TEST_F(SkinButtons, APushButtonStaysUnchecked)
{
    // The message asks for a check, which a push button has to ignore.
    SendMessageW(item(kPush), BM_SETCHECK, 1, 0);
    EXPECT_EQ(check(kPush), 0u);
}

TEST(SkinFace, MaskedBitmapInModeZeroComposesXorAndXor)
{
    const int w = 12, h = 8;
    auto dib = [](int width, int height, void** bits) {
        BITMAPINFO info{};
        // The negative height makes the rows top-down, and 32-bit pixels need no row padding, so
        // pixel (x, y) is at y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, 0, 0, 0, 0, 0, 0};
        return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    };
    void* targetBits = nullptr;
    void* skinBits = nullptr;
    HBITMAP target = dib(w, h, &targetBits);
    HBITMAP skin = dib(8, 6, &skinBits);  // smaller than the face: mode 0 leaves the rest alone
    auto* under = static_cast<uint32_t*>(targetBits);
    auto* colours = static_cast<uint32_t*>(skinBits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            under[y * w + x] = ((x + y) & 1) ? 0x00C0A080 : 0x00203040;  // a checkerboard
    // Each skin pixel gets its own colour, so a shifted copy would show. The largest addition is
    // 47 * 3 = 141, which stays within the blue byte.
    for (int i = 0; i < 48; ++i)
        colours[i] = 0x00135700 + static_cast<uint32_t>(i * 3);
    // The mask: 1-bit rows of 16 bits, a bit set (white) where the face shows what lies under it.
    WORD maskRows[6] = {0xF000, 0x0F00, 0xAA00, 0x5500, 0xFF00, 0x0000};
    // CreateBitmap wants each row padded to 16 bits, so a row of 8 pixels takes two bytes, the
    // second one padding. The high byte goes first because the leftmost pixel is the top bit of
    // the first byte: 0xF000 becomes F0 00.
    BYTE maskBytes[12];
    for (int r = 0; r < 6; ++r) {
        maskBytes[2 * r] = static_cast<BYTE>(maskRows[r] >> 8);
        maskBytes[2 * r + 1] = static_cast<BYTE>(maskRows[r]);
    }
    HBITMAP mask = CreateBitmap(8, 6, 1, 1, maskBytes);
    std::vector<uint32_t> before(under, under + w * h);

    CxSkinButton button;
    // The button holds the mask from here on, so it is not among the handles deleted below.
    button.m_bMask.Attach(mask);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // The face runs from (2, 1) to (12, 8), 10 × 7 pixels, and the 8 × 6 skin fills only its top
    // left part.
    button.DrawBitmap(dc, skin, CxSkinButton::Natural, RECT{2, 1, 2 + w - 2, 1 + h - 1});
    // GDI may batch drawing, so it is flushed before the pixels are read straight from memory.
    GdiFlush();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t expected = before[y * w + x];
            int sx = x - 2, sy = y - 1;
            if (sx >= 0 && sy >= 0 && sx < 8 && sy < 6) {
                uint32_t b = colours[sy * 8 + sx];
                // Column 0 of the mask is bit 15 of the row word, hence 15 - sx.
                uint32_t m = (maskRows[sy] >> (15 - sx)) & 1 ? 0xFFFFFF : 0;
                // Where m is all ones this gives back the old pixel, and where m is 0 it gives b.
                // In mask row 0, 0xF000, columns 0 to 3 keep the checkerboard and columns 4 to 7
                // take the skin: target pixel (6, 1) becomes 0x13570C.
                expected = ((expected ^ b) & m) ^ b;
            }
            EXPECT_EQ(under[y * w + x] & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
        }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(skin);
}

TEST(StaticTrans, ThePictureShowsBetweenTheLetters)
{
    ps::fs::ScopedTestRoot root;
    // Each 8-pixel row is padded to 16 bits, so every second byte is filler.
    const BYTE stripes[] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0};  // 8 × 8, 1 bit
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, stripes);
    WNDCLASSW cls{};
    cls.lpfnWndProc = &DefWindowProcW;  // its background: the striped class brush
    cls.hbrBackground = CreatePatternBrush(pattern);
    cls.lpszClassName = u"StripedHost";
    RegisterClassW(&cls);
    HWND host = CreateWindowExW(0, u"StripedHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 60, nullptr, nullptr, nullptr, nullptr);
    CWnd parent;  // a window of the class layer, which offers its children their colour requests
    parent.SubclassWindow(host);
    auto makeText = [&](int x) {
        return CreateWindowExW(0, u"Static", u"Il", WS_CHILD | WS_VISIBLE, x, 8, 48, 40, host, nullptr, nullptr, nullptr);
    };
    CStaticTrans transparent;
    transparent.SubclassWindow(makeText(0));
    makeText(60);  // a plain static beside it paints its own background
    std::string png = ps::ui::snapshotBytes(host);
    ps::ole::DecodedPicture shot = ps::ole::decodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(shot.ok());
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF; };
    int stripesInTransparent = 0, stripesInPlain = 0;
    for (int y = 8; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // The pattern: black where a bit is 0 (the low nibble of each row), white where it is 1.
            uint32_t stripe = (x % 8) < 4 ? 0xFFFFFF : 0x000000;
            // Only white stripe pixels count, since a black one could just as well be part of a
            // letter.
            stripesInTransparent += at(x, y) == stripe && stripe == 0xFFFFFF;
            stripesInPlain += at(60 + x, y) == stripe && stripe == 0xFFFFFF;
        }
    // Half of the 48 × 40 area, 960 pixels, is white stripe. Asking for more than 480 leaves room
    // for the letters that cover some of it.
    EXPECT_GT(stripesInTransparent, 48 * 40 / 4);
    EXPECT_EQ(stripesInPlain, 0);
    // The child goes before its parent, whose destruction would take the child's window with it.
    transparent.DestroyWindow();
    parent.DestroyWindow();
    DeleteObject(cls.hbrBackground);
    DeleteObject(pattern);
}

}  // namespace
