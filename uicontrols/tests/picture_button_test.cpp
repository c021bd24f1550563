// Image buttons driven through the input path: which picture shows after each step, for a plain
// button, one without a pressed picture, a selected one and one whose hover a linked picture owns.
#include "uicontrols/picture_button.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/test_root.h"
#include "gdiplus/gdiplus.h"
#include "ole/decoded_picture.h"
#include "uicontrols/gdiplus_bitmap.h"
#include "uicontrols/picture_ex.h"
#include "ui/snapshot.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

constexpr UINT kNormal = 11, kHover = 12, kPressed = 13, kSelected = 14;
constexpr uint32_t kRed = 0xC80000, kGreen = 0x00C800, kBlue = 0x0000C8, kYellow = 0xC8C800;
const uint32_t kFace = 0xF0F0F0;  // the static host's background, the button-face colour

enum class Step { MoveIn, MoveOut, Press, Release, Select, LinkedLeave };

struct Row {
    const char* what;
    UINT pressed;      // the pressed image, 0 for none
    bool noMove;       // CPicButtonNoMove with a linked picture
    std::vector<std::pair<Step, uint32_t>> steps;  // each step and the colour shown after it
};

class PictureButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartup(&token_, &input_, nullptr);
        host_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(host_);
        GdiplusShutdown(token_);
    }
    // The colour at a point of the host window as a person would see it now.
    uint32_t shownAt(int x, int y)
    {
        std::string png = ps::ui::snapshotBytes(host_);
        ps::ole::DecodedPicture picture =
            ps::ole::decodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        return picture.pixels.at(static_cast<size_t>(y) * picture.width + x) & 0xFFFFFF;
    }

    ps::fs::ScopedTestRoot root_;
    Gdiplus::GdiplusStartupInput input_;
    ULONG_PTR token_ = 0;
    HWND host_ = nullptr;
};

TEST_F(PictureButtons, StateImagesFollowMouseAndOwner)
{
    const std::vector<Row> rows = {
        {"plain", kPressed, false,
         {{Step::MoveIn, kGreen}, {Step::Press, kBlue}, {Step::Release, kGreen}, {Step::MoveOut, kRed}}},
        {"no pressed picture: a click never changes the look", 0, false,
         {{Step::MoveIn, kGreen}, {Step::Press, kGreen}, {Step::Release, kGreen}, {Step::MoveOut, kRed}}},
        {"selected keeps its picture", kPressed, false,
         {{Step::Select, kYellow}, {Step::MoveIn, kYellow}, {Step::Press, kYellow}, {Step::Release, kYellow},
          {Step::MoveOut, kYellow}}},
        {"no-move keeps hover until the linked picture reports the pointer gone", kPressed, true,
         {{Step::MoveIn, kGreen}, {Step::MoveOut, kGreen}, {Step::LinkedLeave, kRed}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<CPicButton> button = row.noMove ? std::make_unique<CPicButtonNoMove>() : std::make_unique<CPicButton>();
        HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 1, 1, host_, nullptr,
                                     nullptr, nullptr);
        ASSERT_TRUE(button->SubclassWindow(child));
        button->m_nImageKind = 0;
        button->m_nNormalId = kNormal;
        button->m_nHoverId = kHover;
        button->m_nPressedId = row.pressed;
        button->m_nSelectedId = kSelected;
        CPictureEx picture;
        HWND pictureWindow = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 40, 0, 10, 10, host_,
                                             nullptr, nullptr, nullptr);
        picture.SubclassWindow(pictureWindow);
        if (row.noMove) {
            picture.m_pLinkedButton = static_cast<CPicButtonNoMove*>(button.get());
            picture.m_rcLinkedHome = RECT{10, 10, 18, 16};
        }
        test::pump();  // the first paint gives the kind-0 button its picture's size
        EXPECT_EQ(shownAt(12, 12), kRed);
        EXPECT_EQ(shownAt(18, 12), kFace);  // 8 × 6 from (10, 10)
        EXPECT_EQ(shownAt(17, 15), kRed);  // the kind-0 button took the picture's 8 × 6 size
        for (auto [step, colour] : row.steps) {
            switch (step) {
            case Step::MoveIn: test::move(child, POINT{2, 2}); break;
            case Step::MoveOut: test::move(host_, POINT{55, 35}); break;
            case Step::Press: test::press(child, POINT{2, 2}); break;
            case Step::Release: test::release(child, POINT{2, 2}); break;
            case Step::Select: button->m_bSelected = TRUE; break;
            case Step::LinkedLeave:
                test::move(pictureWindow, POINT{2, 2});
                test::move(host_, POINT{55, 35});
                break;
            }
            test::pump();
            EXPECT_EQ(shownAt(12, 12), colour) << static_cast<int>(step);
        }
        picture.DestroyWindow();
        button->DestroyWindow();
    }
}

TEST_F(PictureButtons, ResourceHolderReportsSizeAndRefusesWhatIsNoPicture)
{
    CGdiPlusBitmapResource holder;
    ASSERT_TRUE(holder.Load(kHover));
    int w = 0, h = 0;
    holder.GetSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    EXPECT_FALSE(holder.Load(999));
    holder.GetSize(w, h);
    EXPECT_EQ(w, 0);
    int kept = -1;
    GetImageResourceSize(kNormal, 0, &w, &h);
    EXPECT_EQ(w, 8);
    GetImageResourceSize(kNormal, 5, &kept, &kept);  // another kind reports nothing
    EXPECT_EQ(kept, -1);
}

TEST_F(PictureButtons, ImageResourceSizeOfEachKind)
{
    // Kind 1 reads a bitmap resource (the skin's 16 × 8 bitmaps), kind 0 a "PNG" one; a kind that
    // finds no picture of its type under the id leaves the outputs as they are.
    struct Case {
        UINT id;
        int kind;
        int width, height;  // -1: nothing reported
    };
    const Case cases[] = {
        {21, 1, 16, 8}, {24, 1, 16, 8}, {kNormal, 0, 8, 6},
        {kNormal, 1, -1, -1},  // a "PNG" resource is no bitmap resource
        {21, 0, -1, -1},       // and a bitmap resource no "PNG" one
        {999, 1, -1, -1}, {21, 2, -1, -1},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        GetImageResourceSize(c.id, c.kind, &w, &h);
        EXPECT_EQ(w, c.width) << c.id << " kind " << c.kind;
        EXPECT_EQ(h, c.height) << c.id << " kind " << c.kind;
    }
    int w = -1;
    GetImageResourceSize(21, 1, &w, nullptr);  // either output may be left out
    EXPECT_EQ(w, 16);
}

}  // namespace
