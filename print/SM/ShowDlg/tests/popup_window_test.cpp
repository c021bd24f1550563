// The pop-up window in this process on a virtual clock, through the test driver: its place and slide,
// its keys and hit test, the monitor's messages, its commands, the texts and timer of a refresh, the link
// and the picture. The picture plays on its own thread (threads: also in the TSan tree).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/status_file.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "profile/profile.h"
#include "showdlg/showdlg_dlg.h"
#include "showdlg/showdlg_ids.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

namespace uitest = ps::ui::test;
constexpr char16_t kPrinter[] = u"Page  Marks";  // two blanks stay in the title
constexpr ps::clock::FileTime kStart = 133'000'000'000'000'000ULL;

// With a buffer size of 0, LoadStringW copies nothing: it stores a pointer to the resource text
// itself and returns its length. That text need not end in a null, so the string is built from the
// length. A missing id gives an empty string.
std::u16string resourceString(HMODULE module, UINT id)
{
    const WCHAR* text = nullptr;
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

class PopupWindow : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may take both libraries
    // and the window class as present.
    void SetUp() override
    {
        // Auto: the slide's 200 ms pass while the window thread waits for them.
        ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
        // Function statics: the libraries load for the first test and stay loaded, so every later
        // test in the process gets the same handles.
        static HMODULE language = LoadLibraryW(u"StatusWatchenus.dll");  // beside the test program
        static HMODULE pictures = LoadLibraryW(u"StatusWatchgifrc.dll");
        ASSERT_NE(language, nullptr);
        ASSERT_NE(pictures, nullptr);
        language_ = language;
        AfxSetResourceHandle(language);
        g_hPictureLibrary = pictures;
        g_bPercentFirst = false;
        // The class outlives a test, so a later SetUp in the same process finds it registered
        // already. GetLastError is read only when the registration has just failed.
        ASSERT_TRUE(RegisterShowDlgClass() || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
        file_ = statusfile::BuildStatusPaths().file;
        ps::debug::clear();
    }
    // The window goes first, then its C++ object, and only then the real clock returns, so no
    // pop-up lives on across the change of clock. Tests that closed or reset the pop-up themselves
    // are covered by the two null checks.
    void TearDown() override
    {
        if (popup_ && popup_->m_hWnd) popup_->DestroyWindow();
        popup_.reset();
        ps::clock::useReal();
    }
    // Creates the pop-up from whatever the section holds at that moment, so keys meant for the
    // first refresh must be set before the call. The fixture owns the object; the reference is
    // good until popup_ is reset or open() is called again.
    CShowDlgDlg& open()
    {
        popup_ = std::make_unique<CShowDlgDlg>(kPrinter);
        EXPECT_TRUE(popup_->Create(IDD_SHOWDLG));
        uitest::pump();
        return *popup_;
    }
    void set(const char16_t* key, const char16_t* value) { statusfile::WriteStatusKey(file_, kPrinter, key, value); }
    // A null key name deletes the whole section, not one entry.
    void clearSection() { WritePrivateProfileStringW(kPrinter, nullptr, nullptr, file_.c_str()); }
    // Needs an open pop-up, as does text(): both go through popup_ without a check.
    LRESULT send(UINT message, WPARAM wParam) { return SendMessageW(popup_->m_hWnd, message, wParam, 0); }
    std::u16string text(int id) { return uitest::text(uitest::control(popup_->m_hWnd, id)); }
    std::u16string string(UINT id) { return resourceString(language_, id); }
    // Gives "(none)" for an absent key, which lets a test tell "never written" from a stored
    // value.
    std::string section(const char16_t* key)
    {
        return ps::to_utf8(statusfile::ReadStatusText(file_, kPrinter, key, u"(none)", 259));
    }

    // Declared first, so it is built before SetUp asks for the status path and destroyed after the
    // pop-up.
    ps::fs::ScopedTestRoot root_;
    HMODULE language_ = nullptr;
    std::u16string file_;
    std::unique_ptr<CShowDlgDlg> popup_;
};

TEST_F(PopupWindow, SlidesInAtTheWorkAreaCornerWithThePrinterInItsTitle)
{
    CShowDlgDlg& popup = open();
    HWND hwnd = popup.m_hWnd;
    EXPECT_EQ(uitest::topLevel(u"ShowDlg", std::u16string(kPrinter) + string(IDS_TITLE_SUFFIX)), hwnd);
    RECT work{}, placed{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd, &placed);
    // The right edge stops two pixels short of the work area; the bottom edge lies flush with it.
    EXPECT_EQ(placed.right, work.right - 2);
    EXPECT_EQ(placed.bottom, work.bottom);
    RECT fresh{};  // the size the template gives, unchanged by the placing
    // A second window from the same template, with no dialog procedure to move or resize it, gives
    // the size to compare with.
    HWND probe = CreateDialogParamW(language_, MAKEINTRESOURCEW(IDD_SHOWDLG), nullptr, nullptr, 0);
    GetWindowRect(probe, &fresh);
    DestroyWindow(probe);
    EXPECT_EQ(placed.right - placed.left, fresh.right - fresh.left);
    EXPECT_EQ(placed.bottom - placed.top, fresh.bottom - fresh.top);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // The pop-up is made topmost and then released again, so it comes to the front without staying
    // above other windows. The style shows the end state; the debug text below shows both steps.
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "SetWindowPos(%p): HWND_TOPMOST\nSetWindowPos(%p): HWND_NOTOPMOST\nAnimateWindow(%p, 200, 0x40008)\n",
                  static_cast<void*>(hwnd), static_cast<void*>(hwnd), static_cast<void*>(hwnd));
    std::string sink = ps::debug::contents();
    // The comparison starts at the first SetWindowPos and covers just the expected length. Text
    // before and after is ignored, but the three calls must follow each other directly and in this
    // order, with the animation last.
    size_t at = sink.find("SetWindowPos(");
    ASSERT_NE(at, std::string::npos) << sink;
    EXPECT_EQ(sink.substr(at, std::strlen(expected)), expected);
}

TEST_F(PopupWindow, KeysChangeNothingAndAPressInsideDragsIt)
{
    HWND hwnd = open().m_hWnd;
    RECT before{};
    GetWindowRect(hwnd, &before);
    // The keys go to the window with the focus, so without this the loop would prove nothing about
    // the pop-up.
    SetFocus(hwnd);
    // The dialog manager normally turns Escape and Enter into the cancel and OK commands, which
    // would close a plain dialog.
    for (const char* name : {"Escape", "Enter", "Space", "F1"}) {
        ASSERT_TRUE(uitest::key(name));
        EXPECT_TRUE(IsWindow(hwnd)) << name;
        EXPECT_TRUE(IsWindowVisible(hwnd)) << name;
    }
    EXPECT_EQ(section(statusfile::key::ShowDlgAgain), "(none)");

    // A press anywhere inside is a press on the caption, which the window system turns into a move.
    RECT client{};
    GetClientRect(hwnd, &client);
    // WM_NCHITTEST carries screen coordinates, so both client points are converted before they are
    // packed.
    POINT middle{client.right / 2, client.bottom / 2}, corner{1, 1};
    ClientToScreen(hwnd, &middle);
    ClientToScreen(hwnd, &corner);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCAPTION);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCAPTION);
    // Five pixels outside the top left corner: the caption answer must end at the window's edge.
    EXPECT_NE(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(before.left - 5, before.top - 5)), HTCAPTION);
    // The move follows the pointer until the button comes up: once the move has begun, the pointer goes
    // 30 left and 20 up and the button is released.
    static WNDPROC original;
    // Static because the replacement procedure is a lambda converted to a plain function pointer,
    // which cannot capture. It must be filled before the procedure is swapped, since the next
    // message already uses it.
    original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The system sends this when its modal move loop starts. The move and the release are
        // posted, so the loop itself picks them up and ends; without the release, the press below
        // would stay inside the loop.
        if (m == WM_ENTERSIZEMOVE) {
            POINT p{};
            GetCursorPos(&p);
            SetCursorPos(p.x - 30, p.y - 20);
            PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, 0);
            PostMessageW(w, WM_LBUTTONUP, 0, 0);
        }
        return CallWindowProcW(original, w, m, wp, lp);
    }));
    uitest::press(hwnd, POINT{client.right / 2, client.bottom / 2});
    // The window's own procedure goes back before TearDown destroys the window.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RECT after{};
    GetWindowRect(hwnd, &after);
    // The window moves by the pointer's distance, 30 left and 20 up, and the width check shows
    // that it was moved and not resized.
    EXPECT_EQ(after.left, before.left - 30);
    EXPECT_EQ(after.top, before.top - 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// A wParam of 1 closes the pop-up even with run mode "1". A wParam of 0 closes it when the run
// mode is absent or "0", and leaves it open when it is "1".
TEST_F(PopupWindow, CloseRequestClosesUnlessTheUserAskedForThePopup)
{
    struct Case {
        WPARAM wParam;
        const char16_t* runMode;  // null: absent
        bool stays;
    };
    for (Case c : {Case{1, u"1", false}, Case{0, u"1", true}, Case{0, nullptr, false}, Case{0, u"0", false}}) {
        // Removes the run mode and status of the previous case, which would otherwise decide this
        // one.
        clearSection();
        if (c.runMode) set(statusfile::key::RunMode, c.runMode);
        HWND hwnd = open().m_hWnd;
        set(statusfile::key::Status, u"126");
        send(WM_SD_CLOSE, c.wParam);
        uitest::pump();
        EXPECT_EQ(IsWindow(hwnd) != FALSE, c.stays) << c.wParam;
        // The status was written after the window opened, so the new title proves that a refused
        // close request reads the file again.
        if (c.stays) {
            EXPECT_EQ(text(IDC_TITLE), string(1025)) << "refreshed";
        }
        popup_.reset();
    }
}

TEST_F(PopupWindow, StatusChangeRefreshesAndAnUnchangedFileSetsNoText)
{
    open();
    // An empty section shows the fallback title.
    EXPECT_EQ(text(IDC_TITLE), string(7016));
    EXPECT_EQ(text(IDC_PRINTER), kPrinter);
    EXPECT_EQ(text(1005), string(1005));
    EXPECT_EQ(text(1023), string(1010));
    set(statusfile::key::Status, u"240");
    set(statusfile::key::ValueCode, u"131");
    set(statusfile::key::KTonerRemain, u"40");
    ps::debug::clear();
    // The file stays the same between the passes, so the second refresh finds the texts already in
    // place. Each pass has its own spy, which starts with no messages.
    for (WPARAM wParam : {0, 1}) {
        uitest::Spy spy(nullptr);
        send(WM_SD_STATUS_CHANGE, wParam);
        if (wParam == 0) {
            EXPECT_EQ(text(IDC_TITLE), string(1045));
            EXPECT_EQ(text(IDC_DESCRIPTION), string(1046));
            // Only K is stored. That is enough for the percent form, and the three missing values
            // leave nothing between the colon and the percent sign.
            EXPECT_EQ(text(IDC_TONER), string(5000) + u":%  " + string(5001) + u":%  " + string(5002) + u":%  " +
                                           string(5003) + u":40%");
            EXPECT_FALSE(spy.of(WM_SETTEXT).empty());
        } else {
            EXPECT_TRUE(spy.of(WM_SETTEXT).empty()) << "the second refresh of the same file";
        }
    }
    // Both messages ran a refresh, one line each; the second merely had no text to set.
    EXPECT_EQ(ps::debug::contents(), "------I am SD-------\n------I am SD-------\n");
}

TEST_F(PopupWindow, TooTallDescriptionRunsTheTimerUntilAShortOne)
{
    CShowDlgDlg& popup = open();
    std::u16string forty;
    for (int i = 0; i < 40; ++i) forty += u"line\n";
    EXPECT_TRUE(popup.IsDescriptionTooTall(forty.c_str()));
    EXPECT_FALSE(popup.IsDescriptionTooTall(u"one line"));

    // The description control made one line high: the toner state's two lines no longer fit.
    HWND description = uitest::control(popup.m_hWnd, IDC_DESCRIPTION);
    RECT area{};
    GetWindowRect(description, &area);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates. The rectangle is mapped as two points.
    MapWindowPoints(nullptr, popup.m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    MoveWindow(description, area.left, area.top, area.right - area.left, 20, TRUE);

    uitest::Spy spy(popup.m_hWnd);
    set(statusfile::key::Status, u"4");
    set(statusfile::key::TonerStatus, u"1-0-0-0");
    send(WM_SD_STATUS_CHANGE, 0);
    ASSERT_EQ(text(IDC_DESCRIPTION), string(3008) + u"\n" + string(2003));
    spy.clear();
    // Two ticks in 3600 ms mean a period above 1200 and at most 1800 ms, so the 1800 ms step
    // further down holds at least one more tick.
    uitest::advance(3600);
    auto ticks = spy.of(WM_TIMER);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].wParam, kDescriptionTimer);
    {
        uitest::Spy texts(nullptr);
        uitest::advance(1800);
        EXPECT_TRUE(texts.of(WM_SETTEXT).empty()) << "a tick changes nothing";
    }
    set(statusfile::key::Status, u"126");
    send(WM_SD_STATUS_CHANGE, 0);
    // Cleared after the refresh, so a tick from before the short description cannot count against
    // it.
    spy.clear();
    uitest::advance(3600);
    EXPECT_TRUE(spy.of(WM_TIMER).empty());
}

TEST_F(PopupWindow, CommandsHideForGoodMinimiseOrDoNothing)
{
    for (int command : {IDC_CLOSE_HIDE, IDC_HIDE}) {
        // The first pass leaves ShowDlgAgain at "1", which would let the second pass without the
        // command having stored anything.
        clearSection();
        HWND hwnd = open().m_hWnd;
        send(WM_COMMAND, command);
        uitest::pump();
        EXPECT_FALSE(IsWindow(hwnd)) << command;
        EXPECT_EQ(section(statusfile::key::ShowDlgAgain), "1") << command;
        popup_.reset();
    }
    // Without this the last check would find the "1" stored by the loop: neither doing nothing nor
    // minimising may write that key.
    clearSection();
    HWND hwnd = open().m_hWnd;
    send(WM_COMMAND, IDC_NOTHING);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    send(WM_COMMAND, IDC_MINIMISE);
    EXPECT_TRUE(IsIconic(hwnd));
    set(statusfile::key::Status, u"126");
    send(WM_SD_STATUS_CHANGE, 0);
    EXPECT_EQ(text(IDC_TITLE), string(1025)) << "refreshes while minimised";
    EXPECT_EQ(section(statusfile::key::ShowDlgAgain), "(none)");
}

TEST_F(PopupWindow, LinkOpensOnlyOnItsTextWithTheHandCursorOverIt)
{
    CShowDlgDlg& popup = open();
    HWND link = uitest::control(popup.m_hWnd, IDC_LINK);
    UpdateWindow(popup.m_hWnd);
    uitest::pump();
    EXPECT_EQ(text(IDC_LINK), string(IDS_LINK));
    RECT area{};
    GetClientRect(link, &area);
    const POINT onText{3, 3}, beside{area.right - 3, 3};
    // The second move arrives with the pointer already over the text; the hand must stay.
    uitest::move(link, onText);
    uitest::move(link, onText);
    // LoadCursorW returns the shared system cursor, so comparing handles is enough.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    uitest::move(link, beside);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    SIZE extent = popup.Link().TextExtent();
    // These two checks give the points their meaning: there is text to hit, and the point three
    // pixels from the right edge lies past its end.
    ASSERT_GT(extent.cx, 0);
    ASSERT_LT(extent.cx, area.right - 3) << "the control is wider than its text";

    ps::debug::clear();
    uitest::press(link, beside);
    uitest::release(link, beside);
    EXPECT_EQ(ps::debug::contents().find("ShellExecute: open"), std::string::npos);
    uitest::press(link, onText);
    uitest::release(link, onText);
    std::string sink = ps::debug::contents();
    // Position 0 means that nothing was written before the link opened; the search from 1 then
    // rules out a second opening.
    EXPECT_EQ(sink.find("ShellExecute: open \"" + ps::to_utf8(string(IDS_LINK)) + "\""), 0u) << sink;
    EXPECT_EQ(sink.find("ShellExecute:", 1), std::string::npos) << "once";
}

TEST_F(PopupWindow, PicturePlaysAndAMissingOneKeepsIt)
{
    set(statusfile::key::Status, u"240");
    set(statusfile::key::ValueCode, u"131");  // picture 1220: an animation
    CShowDlgDlg& popup = open();
    CPictureEx& picture = popup.Picture();
    ASSERT_TRUE(picture.IsGIF());
    EXPECT_EQ(picture.Frames().size(), 3u);
    EXPECT_TRUE(picture.IsPlaying());
    // Loading a picture must not leave the picture library as the resource source, or the next
    // texts would be looked up there.
    EXPECT_EQ(AfxGetResourceHandle(), language_) << "the language library is the source again";

    set(statusfile::key::Status, u"8");
    set(statusfile::key::ValueCode, u"128");  // picture 1214: left out of the library
    send(WM_SD_STATUS_CHANGE, 0);
    EXPECT_EQ(text(IDC_TITLE), string(4001)) << "the next string still loads";
    // The three frames of the earlier animation are still there and still playing, although the
    // texts have moved on to the new status.
    EXPECT_EQ(picture.Frames().size(), 3u);
    EXPECT_TRUE(picture.IsPlaying());

    set(statusfile::key::ValueCode, u"2");  // picture 1200: a still one
    send(WM_SD_STATUS_CHANGE, 0);
    EXPECT_FALSE(picture.IsPlaying()) << "the animation stopped for the still picture";
    // The count differs from the animation's three, so the old frames were replaced and not just
    // halted.
    EXPECT_NE(picture.Frames().size(), 3u);
    EXPECT_EQ(picture.GetSize().cx, 64);
}

// The face: every bitmap the window names loads from the language library, and an erase stretches the
// background bitmap over the whole client area, its corners onto the client's corners.
TEST_F(PopupWindow, BackgroundBitmapCoversTheClientArea)
{
    for (UINT id : {135u, 136u, 137u, 143u, 144u, 145u, 146u, 147u}) {
        HBITMAP bitmap = LoadBitmapW(language_, MAKEINTRESOURCEW(id));
        EXPECT_NE(bitmap, nullptr) << "bitmap " << id;
        if (bitmap) DeleteObject(bitmap);
    }
    HWND hwnd = open().m_hWnd;
    RECT client{};
    GetClientRect(hwnd, &client);
    BITMAPINFO bi{};
    // The negative height makes the rows run from the top down, like the client area.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC window = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSurface = SelectObject(window, surface);
    // Red marks what the erase leaves untouched: the count at the end must be 0. This relies on
    // the stretched background having no pure red pixel of its own.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(window, &client, red);
    DeleteObject(red);
    // A non-zero answer tells the system that the background is done, so it does not paint its own
    // over it.
    EXPECT_NE(SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(window), 0), 0);

    HBITMAP background = LoadBitmapW(language_, MAKEINTRESOURCEW(IDB_POPUP_BACKGROUND));
    ASSERT_NE(background, nullptr);
    BITMAP info{};
    GetObjectW(background, sizeof info, &info);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, background);
    EXPECT_EQ(GetPixel(window, 0, 0), GetPixel(source, 0, 0));
    EXPECT_EQ(GetPixel(window, client.right - 1, client.bottom - 1),
              GetPixel(source, info.bmWidth - 1, info.bmHeight - 1));
    int redLeft = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) redLeft += GetPixel(window, x, y) == RGB(255, 0, 0);
    EXPECT_EQ(redLeft, 0);
    // A bitmap cannot be deleted while it is selected into a device context, so the old objects go
    // back first.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(background);
    SelectObject(window, oldSurface);
    DeleteDC(window);
    DeleteObject(surface);
}

}  // namespace
