// uictl gallery: every shared control in the states a person wants to look at, each snapshot a PNG.
// The pictures the controls show are drawn here and packed as a temporary resource module.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "afx/app.h"
#include "base/handle.h"
#include "clock/time.h"
#include "commands.h"
#include "fs/paths.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "gdiplus/gdiplus.h"
#include "gif_writer.h"
#include "host_window.h"
#include "memory/global_memory.h"
#include "module/resource_pack.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "uicontrols/list_ctrl_link.h"
#include "uicontrols/picture_button.h"
#include "uicontrols/picture_ex.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/images.h"
#include "ui/snapshot.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Resource ids of the gallery's pictures.
constexpr UINT kSkinNormal = 21, kSkinDown = 22, kSkinOver = 23, kSkinDisabled = 24, kSkinTile = 25, kSkinSmall = 26;
// These pictures are packed under the named type "PNG" and the skin pictures as bitmaps, so the
// two groups of ids are looked up separately.
constexpr UINT kPicNormal = 11, kPicHover = 12, kPicPressed = 13, kPicSelected = 14;
constexpr int kScale = 2;  // each pixel shown as 2 × 2

// A 32-bit top-down picture drawn by `paint` on a memory DC.
struct Picture {
    int width, height;
    // Row by row from the top with no padding: the pixel at (x, y) is pixels[y * width + x].
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

Picture drawPicture(int width, int height, const std::function<void(HDC)>& paint)
{
    BITMAPINFO info{};
    // The negative height makes the rows run top-down, so the first pixel in memory is the top
    // left one; 32-bit rows need no padding, which lets the whole picture be copied as one run.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    paint(dc);
    // GDI may batch drawing calls; without the flush the direct read of the bits below could miss
    // the last of them.
    GdiFlush();
    Picture p{width, height, {}};
    const auto* px = static_cast<const uint32_t*>(bits);
    // The bits belong to the DIB section and vanish with DeleteObject, so they are copied out
    // first.
    p.pixels.assign(px, px + static_cast<size_t>(width) * height);
    // A bitmap still selected into a DC cannot be deleted, hence the old one goes back before the
    // clean-up.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return p;
}

// FillRect leaves out the right and bottom edges, so {0, y, width, y + 1} paints exactly one row.
void fill(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A button face: a vertical blend between two colours inside a one-pixel frame.
Picture face(int width, int height, COLORREF top, COLORREF bottom, COLORREF frame)
{
    return drawPicture(width, height, [&](HDC dc) {
        for (int y = 0; y < height; ++y) {
            // Blends one colour channel by row; a COLORREF holds red at shift 0, green at 8 and
            // blue at 16. With red going from 170 to 70 over 24 rows, row 0 gives 170, row 10
            // gives 170 - 1000 / 23 = 127 and row 23 gives 70. The max keeps a face of one row
            // from dividing by zero.
            auto mix = [&](int shift) {
                int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
                return static_cast<BYTE>(a + (b - a) * y / std::max(1, height - 1));
            };
            fill(dc, RECT{0, y, width, y + 1}, RGB(mix(0), mix(8), mix(16)));
        }
        // The frame comes after the blend because it overwrites the outermost pixels of it.
        HBRUSH brush = CreateSolidBrush(frame);
        RECT all{0, 0, width, height};
        FrameRect(dc, &all, brush);
        DeleteObject(brush);
    });
}

// An image-button picture: a disc with a mark on a square ground.
Picture badge(COLORREF ground, COLORREF disc, COLORREF mark)
{
    return drawPicture(32, 32, [&](HDC dc) {
        fill(dc, RECT{0, 0, 32, 32}, ground);
        HBRUSH brush = CreateSolidBrush(disc);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        // With the null pen the disc gets no outline; the DC's first pen is kept here and put back
        // only after the mark is drawn.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 2, 2, 30, 30);
        // Takes the disc's brush out of the DC so that it can be deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        HPEN pen = CreatePen(PS_SOLID, 3, mark);
        // What this call returns is the stock null pen, not the DC's first one, so the result is
        // dropped and oldPen stays the one to restore.
        SelectObject(dc, pen);
        MoveToEx(dc, 9, 16, nullptr);
        LineTo(dc, 14, 22);
        LineTo(dc, 23, 10);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    });
}

// A bitmap resource: the packed DIB (header and bottom-up 24-bit rows) without a file header.
std::string packedDib(const Picture& p)
{
    // A positive height means bottom-up rows, the opposite of the order in Picture.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), p.width, p.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // DIB rows are padded to a multiple of four bytes: 90 pixels take 270 bytes and a stride of
    // 272, 40 pixels take 120 and need no padding.
    size_t stride = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    // The zero fill also sets the padding bytes, which the loop below does not write. A 90 by 24
    // face comes to 40 + 272 * 24 = 6568 bytes.
    std::string bytes(sizeof h + stride * p.height, '\0');
    std::memcpy(bytes.data(), &h, sizeof h);
    for (int y = 0; y < p.height; ++y) {
        // Flips the order: picture row 0 lands in the last stride, row height - 1 directly after
        // the header.
        char* row = bytes.data() + sizeof h + stride * (p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
            // A 24-bit DIB stores blue, green, red; in 0x00RRGGBB blue is the low byte.
            row[3 * x] = static_cast<char>(c & 0xFF);
            row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
    }
    return bytes;
}

// A "PNG" resource: the picture through GDI's PNG writer.
std::string pngBytes(const Picture& p, const std::filesystem::path& scratch)
{
    BITMAPINFO info{};
    // Same layout as in drawPicture, top-down and 32-bit, so the pixels go in with a single
    // memcpy.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memcpy(bits, p.pixels.data(), p.pixels.size() * 4);
    bool written = ps::gdi::writePng(bitmap, scratch);
    DeleteObject(bitmap);
    std::string error;
    // The writer works on a file, so the bytes take a detour through the scratch path, which is
    // removed whether or not the write succeeded. A failed write yields an empty string.
    std::vector<uint8_t> bytes = written ? readWholeFile(scratch, error) : std::vector<uint8_t>{};
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
    return std::string(bytes.begin(), bytes.end());
}

ps::module::PackEntry entry(WORD type, UINT id, std::string data)
{
    ps::module::PackEntry e;
    // Type 0 is this helper's sign for the named type "PNG"; another value is taken as a numeric
    // resource type.
    e.type = type ? ps::module::ResourceId{type, {}} : ps::module::ResourceId{0, u"PNG"};
    e.name = ps::module::ResourceId{static_cast<WORD>(id), {}};
    e.data = std::move(data);
    return e;
}

std::string galleryPack(const std::filesystem::path& scratch)
{
    constexpr WORD kBitmap = 2;  // RT_BITMAP
    // A checker of 4-pixel squares: the light ground first, then two dark squares on the diagonal,
    // so neighbouring tiles continue the pattern without a seam.
    Picture tile = drawPicture(8, 8, [](HDC dc) {
        fill(dc, RECT{0, 0, 8, 8}, RGB(250, 220, 120));
        fill(dc, RECT{0, 0, 4, 4}, RGB(200, 120, 40));
        fill(dc, RECT{4, 4, 8, 8}, RGB(200, 120, 40));
    });
    // A braced list is evaluated from left to right, and each pngBytes call removes its file
    // before the next begins, so all four PNG pictures can share one scratch path.
    return ps::module::writePack({
        entry(kBitmap, kSkinNormal, packedDib(face(90, 24, RGB(170, 200, 240), RGB(70, 110, 180), RGB(30, 50, 90)))),
        entry(kBitmap, kSkinDown, packedDib(face(90, 24, RGB(40, 70, 130), RGB(90, 130, 200), RGB(20, 30, 60)))),
        entry(kBitmap, kSkinOver, packedDib(face(90, 24, RGB(210, 230, 255), RGB(110, 160, 230), RGB(30, 50, 90)))),
        entry(kBitmap, kSkinDisabled, packedDib(face(90, 24, RGB(225, 225, 225), RGB(180, 180, 180), RGB(140, 140, 140)))),
        entry(kBitmap, kSkinTile, packedDib(tile)),
        entry(kBitmap, kSkinSmall, packedDib(face(40, 14, RGB(250, 200, 200), RGB(190, 60, 60), RGB(100, 20, 20)))),
        entry(0, kPicNormal, pngBytes(badge(RGB(255, 255, 255), RGB(60, 140, 60), RGB(255, 255, 255)), scratch)),
        entry(0, kPicHover, pngBytes(badge(RGB(255, 255, 255), RGB(90, 190, 90), RGB(255, 255, 255)), scratch)),
        entry(0, kPicPressed, pngBytes(badge(RGB(255, 255, 255), RGB(30, 90, 30), RGB(200, 230, 200)), scratch)),
        entry(0, kPicSelected, pngBytes(badge(RGB(255, 255, 255), RGB(220, 160, 30), RGB(255, 255, 255)), scratch)),
    });
}

// The page every control sits on: a window of the class layer, which reflects owner drawing, colour
// requests and list notices to its children, and gives the link list its cells' colours and fonts.
class GalleryPage : public CWnd {
public:
    // Not owned. It stays null on the pages without a link list, and their custom draw notices
    // then go to CWnd.
    CListCtrlLink* m_pLinks = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only a cast; lParam is a pointer to a notice just for WM_NOTIFY, so the message must be
        // tested before the header is read.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (message == WM_NOTIFY && m_pLinks && header->hwndFrom == m_pLinks->m_hWnd && header->code == NM_CUSTOMDRAW)
            return linkCellDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    LRESULT linkCellDraw(NMLVCUSTOMDRAW& cd)
    {
        // Custom draw descends by request: this answer asks for a notice per row, the next one for
        // a notice per cell, and only then are row and column both known. Without either answer
        // the cells would keep their default look.
        if (cd.nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd.nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            return CDRF_NOTIFYSUBITEMDRAW;
        COLORREF colour = 0;
        HFONT font = nullptr;
        // At the cell stage dwItemSpec is the row and iSubItem the column. A cell without a look
        // of its own is left to the control.
        if (!m_pLinks->GetCellLook(static_cast<int>(cd.nmcd.dwItemSpec), cd.iSubItem, &colour, &font))
            return CDRF_DODEFAULT;
        cd.clrText = colour;
        SelectObject(cd.nmcd.hdc, font);
        // Tells the list that the font in its DC was changed; without it the control need not
        // measure and draw with the new one.
        return CDRF_NEWFONT;
    }
};

class Gallery {
public:
    explicit Gallery(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // A picture that cannot be written is counted and the run goes on, so one bad file does not
    // cost the others; galleryCommand turns a nonzero count into exit code 1.
    int failures = 0;

    // Repaints the page and writes it as NAME.png.
    void snap(HWND page, const std::string& name)
    {
        test::pump();
        std::filesystem::path file = dir_ / (name + ".png");
        if (ps::ui::snapshot(page, file, kScale)) {
            std::printf("%s\n", file.string().c_str());
        } else {
            std::fprintf(stderr, "uictl: cannot write %s\n", file.string().c_str());
            ++failures;
        }
    }

private:
    std::filesystem::path dir_;
};

HWND child(HWND parent, const WCHAR* cls, const WCHAR* text, DWORD style, int id, RECT r)
{
    // The rectangle is in the parent's client coordinates and becomes position and size: {10, 8,
    // 100, 32} is a control of 90 by 24. For a child window the menu argument carries the control
    // id.
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Skin buttons of each kind, then each state: hover, pressed, checked, focused, latched down and
// disabled; and one push button per draw mode, the last with a mask.
void skinButtons(Gallery& g)
{
    GalleryPage page;
    page.SubclassWindow(makeHostWindow(230, 120));
    CxSkinButton check, radios[3], push;
    check.SubclassWindow(child(page.m_hWnd, u"Button", u"Check box", BS_AUTOCHECKBOX | WS_TABSTOP, 101, {10, 8, 100, 32}));
    // Only the first radio button has WS_GROUP, so the three form one group in which checking one
    // clears the others. They start at x = 10, 82 and 154, each 66 wide with a gap of 6.
    const WCHAR* radioNames[3] = {u"One", u"Two", u"Three"};
    for (int i = 0; i < 3; ++i)
        radios[i].SubclassWindow(child(page.m_hWnd, u"Button", radioNames[i],
                                       BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 111 + i,
                                       {10 + 72 * i, 44, 10 + 72 * i + 66, 68}));
    // WS_GROUP here ends the radio group before the push button. Its 90 by 24 size is that of the
    // skin bitmaps.
    push.SubclassWindow(child(page.m_hWnd, u"Button", u"Push", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 121, {10, 82, 100, 106}));
    for (CxSkinButton* b : {&check, &radios[0], &radios[1], &radios[2], &push})
        b->SetSkin(kSkinNormal, kSkinDown, kSkinOver, kSkinDisabled);
    g.snap(page.m_hWnd, "skin-normal");
    // One page passes through all the states, so the order matters: each snapshot shows what the
    // steps before it left behind.
    test::move(push.m_hWnd, POINT{20, 10});
    g.snap(page.m_hWnd, "skin-hover");
    test::press(push.m_hWnd, POINT{20, 10});
    g.snap(page.m_hWnd, "skin-pressed");
    test::release(push.m_hWnd, POINT{20, 10});
    // (200, 110) lies on the bare page, outside the five buttons, so the push button does not stay
    // in its hover state.
    test::move(page.m_hWnd, POINT{200, 110});
    test::click(check.m_hWnd);
    test::click(radios[1].m_hWnd);
    // Takes the pointer off the controls again after the clicks, so the picture shows the checked
    // state and not hovering.
    test::move(page.m_hWnd, POINT{200, 110});
    g.snap(page.m_hWnd, "skin-checked");
    push.m_nFocusRectMargin = 3;  // an owner's choice: the focus rectangle inside the face
    push.SetFocus();
    g.snap(page.m_hWnd, "skin-focus");
    push.m_nFocusRectMargin = 0;
    push.m_bLatchedDown = true;
    // Setting the field paints nothing by itself, so a repaint is asked for.
    push.Invalidate();
    g.snap(page.m_hWnd, "skin-latched");
    // The earlier states are kept: the check box and radio button "Two" are still checked and the
    // push button is still latched when they are disabled.
    for (CxSkinButton* b : {&check, &radios[0], &radios[1], &radios[2], &push})
        b->EnableWindow(FALSE);
    g.snap(page.m_hWnd, "skin-disabled");
    // The windows are destroyed while the objects attached to them are still alive, children
    // before the page.
    for (CxSkinButton* b : {&check, &radios[0], &radios[1], &radios[2], &push})
        b->DestroyWindow();
    page.DestroyWindow();

    GalleryPage modes;
    modes.SubclassWindow(makeHostWindow(250, 80));
    CxSkinButton natural, stretched, tiled, masked;
    struct Mode {
        CxSkinButton* button;
        const WCHAR* text;
        short mode;
        UINT normal;
        RECT r;
    };
    // All four buttons are 110 by 28, larger than their bitmaps, so the modes can be told apart:
    // 40 by 14 for Natural, 90 by 24 for Stretch. The 8-pixel tile fits neither side a whole
    // number of times (13.75 by 3.5).
    const Mode rows[] = {{&natural, u"Natural", CxSkinButton::Natural, kSkinSmall, {10, 8, 120, 36}},
                         {&stretched, u"Stretch", CxSkinButton::Stretch, kSkinNormal, {130, 8, 240, 36}},
                         {&tiled, u"Tile", CxSkinButton::Tile, kSkinTile, {10, 44, 120, 72}},
                         {&masked, u"Masked", CxSkinButton::Natural, kSkinSmall, {130, 44, 240, 72}}};
    int id = 131;
    for (const Mode& m : rows) {
        m.button->SubclassWindow(child(modes.m_hWnd, u"Button", m.text, BS_PUSHBUTTON, id++, m.r));
        // No pictures are given for down and hover; this page neither presses these buttons nor
        // moves the pointer over them.
        m.button->SetSkin(m.normal, 0, 0, kSkinDisabled);
        m.button->m_DrawMode = m.mode;
    }
    // The mask: white (1) where the face lets the page through, black (0) where the bitmap shows; an
    // oval of bitmap on the see-through ground.
    HBITMAP maskBitmap = CreateBitmap(40, 14, 1, 1, nullptr);
    // The mask has the 40 by 14 size of kSkinSmall, the bitmap it belongs to.
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, maskBitmap);
    // CreateBitmap without initial bits leaves the contents undefined, so the whole mask is set to
    // white before the oval is cut.
    PatBlt(maskDc, 0, 0, 40, 14, WHITENESS);
    HGDIOBJ oldBrush = SelectObject(maskDc, GetStockObject(BLACK_BRUSH));
    Ellipse(maskDc, 0, 0, 40, 14);
    SelectObject(maskDc, oldBrush);
    // A bitmap can be selected into only one DC at a time, so the mask must leave this one before
    // the button can use it.
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);
    // Attach hands the handle over to m_bMask, which is why no DeleteObject follows here.
    masked.m_bMask.Attach(maskBitmap);
    g.snap(modes.m_hWnd, "skin-modes");
    for (const Mode& m : rows)
        m.button->DestroyWindow();
    modes.DestroyWindow();
}

// Image buttons of both kinds ("PNG" pictures sized to the picture; bitmaps in a button of its own
// size) in each state, and a disabled one lightened.
void imageButtons(Gallery& g, HMODULE pictures)
{
    GalleryPage page;
    page.SubclassWindow(makeHostWindow(170, 52));
    CPicButton png, bitmap;
    png.SubclassWindow(makeStaticChild(page.m_hWnd, 141, 10, 10, 1, 1));
    // The kind decides which resource type the ids below refer to: 0 for the "PNG" entries, 1 for
    // the bitmaps. Ids and kind have to be changed together.
    png.m_nImageKind = 0;
    png.m_nNormalId = kPicNormal;
    png.m_nHoverId = kPicHover;
    png.m_nPressedId = kPicPressed;
    png.m_nSelectedId = kPicSelected;
    png.m_hImageModule = pictures;
    // 90 by 24 is the size of the skin faces, so the bitmap fills this button exactly.
    bitmap.SubclassWindow(makeStaticChild(page.m_hWnd, 142, 60, 14, 90, 24));
    bitmap.m_nImageKind = 1;
    bitmap.m_nNormalId = kSkinNormal;
    bitmap.m_nHoverId = kSkinOver;
    bitmap.m_nPressedId = kSkinDown;
    // The grey face stands in as the selected picture here, to set it apart from the other three.
    bitmap.m_nSelectedId = kSkinDisabled;
    bitmap.m_hImageModule = pictures;
    g.snap(page.m_hWnd, "image-normal");
    test::move(png.m_hWnd, POINT{5, 5});
    g.snap(page.m_hWnd, "image-hover-png");
    test::press(png.m_hWnd, POINT{5, 5});
    g.snap(page.m_hWnd, "image-pressed-png");
    test::release(png.m_hWnd, POINT{5, 5});
    // The first button is released before the pointer goes to the second, so only one of them is
    // shown hovering.
    test::move(bitmap.m_hWnd, POINT{5, 5});
    g.snap(page.m_hWnd, "image-hover-bitmap");
    test::press(bitmap.m_hWnd, POINT{5, 5});
    g.snap(page.m_hWnd, "image-pressed-bitmap");
    test::release(bitmap.m_hWnd, POINT{5, 5});
    // (165, 48) is outside both buttons, so the selected picture is taken without hover.
    test::move(page.m_hWnd, POINT{165, 48});
    png.m_bSelected = TRUE;
    bitmap.m_bSelected = TRUE;
    // The flags are plain fields, so both buttons need a repaint before the snapshot.
    png.Invalidate();
    bitmap.Invalidate();
    g.snap(page.m_hWnd, "image-selected");
    // Selection is cleared first, so the next picture shows disabling alone.
    png.m_bSelected = FALSE;
    bitmap.m_bSelected = FALSE;
    png.EnableWindow(FALSE);
    bitmap.EnableWindow(FALSE);
    g.snap(page.m_hWnd, "image-disabled");
    png.DestroyWindow();
    bitmap.DestroyWindow();
    page.DestroyWindow();
}

// A transparent static over the page's picture (a tiled bitmap), beside a plain static.
void transparentStatic(Gallery& g, HMODULE pictures)
{
    HBITMAP tile = LoadBitmapW(pictures, MAKEINTRESOURCEW(kSkinTile));
    WNDCLASSW cls{};
    cls.lpfnWndProc = &DefWindowProcW;
    // With DefWindowProcW as the window procedure, the class brush paints the background; the
    // pattern brush repeats the 8 by 8 tile over the page without any paint code.
    cls.hbrBackground = CreatePatternBrush(tile);
    cls.lpszClassName = u"UictlPicturePage";
    RegisterClassW(&cls);
    HWND host = CreateWindowExW(0, u"UictlPicturePage", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                                nullptr, nullptr);
    GalleryPage page;
    page.SubclassWindow(host);
    CStaticTrans transparent;
    transparent.SubclassWindow(child(host, u"Static", u"Transparent", 0, 151, {8, 12, 96, 30}));
    // No class object wraps this one; it is destroyed along with its parent by page.DestroyWindow.
    child(host, u"Static", u"Plain", 0, 152, {110, 12, 190, 30});
    g.snap(host, "transparent-static");
    transparent.DestroyWindow();
    page.DestroyWindow();
    DeleteObject(cls.hbrBackground);
    DeleteObject(tile);
}

// A link list before and after its first link is opened (the shell stand-in only records the open).
void linkList(Gallery& g)
{
    GalleryPage page;
    page.SubclassWindow(makeHostWindow(300, 90));
    CListCtrlLink list;
    // Set before the list is first painted, so that its custom draw notices already find their way
    // to linkCellDraw.
    page.m_pLinks = &list;
    list.SubclassWindow(child(page.m_hWnd, WC_LISTVIEWW, u"", LVS_REPORT | WS_BORDER, 161, {6, 6, 294, 84}));
    const WCHAR* titles[3] = {u"Printer", u"Web page", u"Notes"};
    // Three columns of 94 make 282, which fits the 286 pixels inside the border of the 288 wide
    // list, so no horizontal scroll bar is needed.
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, titles[c], LVCFMT_LEFT, 94);
    // Each row is added first, then its cells: link target, row, column and shown text.
    list.AddLinkItem(0, u"Office");
    list.InsertLinkItem(u"http://192.0.2.1/", 0, 1, u"192.0.2.1");
    list.InsertLinkItem(u"", 0, 2, u"first floor");
    list.AddLinkItem(1, u"Lab");
    list.InsertLinkItem(u"http://192.0.2.2/", 1, 1, u"192.0.2.2");
    list.InsertLinkItem(u"", 1, 2, u"colour");
    list.InitLinkList();
    g.snap(page.m_hWnd, "links");
    RECT cell{};
    // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: top holds the one-based
    // column, here 1 for "Web page", and left the part wanted. wParam 0 is the first row. Both
    // fields must be set before the call, which overwrites them.
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    list.SendMessage(LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    // Ten pixels in from the cell's left edge and halfway down, to land on the left-aligned link
    // text.
    POINT at{cell.left + 10, (cell.top + cell.bottom) / 2};
    // Press and release at the same point make the click that opens the link.
    test::press(list.m_hWnd, at);
    test::release(list.m_hWnd, at);
    // (298, 88) is beyond the list's right and bottom edges at 294 and 84, so the link is shown
    // visited and not under the pointer.
    test::move(page.m_hWnd, POINT{298, 88});
    g.snap(page.m_hWnd, "links-visited");
    list.DestroyWindow();
    page.DestroyWindow();
}

// An animation of three frames (disposals none, previous and background, each with its own colour
// table) on the automatic virtual clock: the page after each of its first six renders.
void animation(Gallery& g)
{
    const int w = 60, h = 40;
    testgif::FrameSpec sky;
    sky.width = w;
    sky.height = h;
    sky.palette = {0x87CEEB, 0x2E8B57};
    // Rows 0 to 28 take palette entry 0, the sky, and rows 29 to 39 entry 1, the ground: 60 * 40 =
    // 2400 indices in all.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sky.indices.push_back(y > 28 ? 1 : 0);
    sky.delay = 40;
    sky.disposal = 1;
    // The sun covers x 8 to 21 and y 4 to 17, the cloud x 30 to 51 and y 8 to 16. They do not
    // overlap, so a sun left behind by a wrong disposal would be visible beside the cloud.
    testgif::FrameSpec sun = testgif::solid(8, 4, 14, 14, 0xFFD700, 40, 3);
    testgif::FrameSpec cloud = testgif::solid(30, 8, 22, 9, 0xFFFFFF, 40, 2);
    std::vector<uint8_t> bytes = testgif::write(w, h, {0x000000}, {sky, sun, cloud});
    // A movable block has no fixed address: it is reached through GlobalLock and unlocked again
    // before the handle is passed on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);

    GalleryPage page;
    page.SubclassWindow(makeHostWindow(w + 20, h + 20));
    CPictureEx picture;
    picture.SubclassWindow(makeStaticChild(page.m_hWnd, 171, 10, 10, 1, 1));
    BOOL loaded = picture.Load(block, static_cast<DWORD>(bytes.size()));
    // Freed right after loading, on success and failure alike, so the control must not depend on
    // this block once Load has returned.
    GlobalFree(block);
    // This exit comes before the clock is switched and the event made, so only the page, and the
    // picture window with it, has to go.
    if (!loaded) {
        std::fprintf(stderr, "uictl: the gallery's animation does not load\n");
        ++g.failures;
        page.DestroyWindow();
        return;
    }
    // Must precede Draw, so the frame delays already run on virtual time; the fixed start makes
    // the run independent of the machine's clock.
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000ULL}, ps::clock::Mode::Auto);
    // Auto-reset and initially unset: each wait uses up one signal, so each turn of the loop waits
    // for a newly shown frame.
    HANDLE shown = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    picture.m_onFrameShown = [&](UINT, DWORD) { SetEvent(shown); };
    picture.Draw();
    // Six renders of three frames are two rounds, which also shows the step from the last frame
    // back to the first. The animation has to repeat, or the fourth wait would not return.
    for (int k = 0; k < 6; ++k) {
        // The animation thread waits out its frame's delay while the page is painted from its canvas.
        WaitForSingleObject(shown, INFINITE);
        g.snap(page.m_hWnd, "animation-" + std::to_string(k));
    }
    // The order matters: the animation stops first, then the callback goes, and only then is the
    // event closed, because the callback holds a reference to the local handle and signals it.
    picture.StopAnimation();
    picture.m_onFrameShown = nullptr;
    CloseHandle(shown);
    picture.UnLoad();
    picture.DestroyWindow();
    page.DestroyWindow();
    // The clock is shared by the whole process, so it is set back once the animation is gone.
    ps::clock::useReal();
}

}  // namespace

int galleryCommand(std::span<char*> args)
{
    if (args.size() != 1)
        return usageError("gallery DIR");
    std::filesystem::path dir = args[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The error code of the creation is not looked at; what counts is that the folder is there
    // now, whether new or from before. A plain file of that name ends here with exit code 2.
    if (!std::filesystem::is_directory(dir))
        return usageError("cannot make " + dir.string());
    ps::fs::initRoot();
    // The process id in the scratch name keeps two runs at the same time apart. The module lives
    // until the function returns, longer than all the controls that load pictures from it.
    TemporaryModule pictures(galleryPack(std::filesystem::temp_directory_path() /
                                         ("uictl-gallery-" + std::to_string(::getpid()) + ".png")));
    if (!pictures.get())
        return usageError("cannot load the gallery's resource module");
    AfxSetResourceHandle(pictures.get());  // the skin buttons load their bitmaps from here
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ has to be started before its objects are made and shut down after they are gone; each
    // section destroys its windows before it returns, so the shutdown can follow the last one.
    GdiplusStartup(&token, &input, nullptr);
    Gallery g(dir);
    skinButtons(g);
    imageButtons(g, pictures.get());
    transparentStatic(g, pictures.get());
    linkList(g);
    animation(g);
    GdiplusShutdown(token);
    AfxSetResourceHandle(nullptr);
    // 0 when all pictures were written, 1 when at least one failed or the animation did not load;
    // 2 is left to the usageError exits above.
    return g.failures ? 1 : 0;
}
