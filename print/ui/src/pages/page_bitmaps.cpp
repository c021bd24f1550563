// Pictures of the pages: a bitmap stretched into a rectangle, and one with magenta transparent.
#include "driverui/page_utilities.h"
#include "driverui/ui_language.h"
#include "gdi/records.h"
#include "ui/images.h"

namespace driverui {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kStretchColourOnColour = 3;

// A memory DC holding one bitmap for as long as it lives.
class SelectedBitmap {
public:
    SelectedBitmap(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like))
    {
        if (dc_) old_ = SelectObject(dc_, bitmap);
    }
    ~SelectedBitmap()
    {
        if (!dc_) return;
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

bool sizeOf(HBITMAP bitmap, int& width, int& height)
{
    BITMAP info{};
    if (!bitmap || GetObjectW(bitmap, sizeof info, &info) == 0) return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return width > 0 && height > 0;
}

}  // namespace

int StretchDrawBitmap(HDC dc, HBITMAP bitmap, const RECT* target, COLORREF)
{
    int width = 0, height = 0;
    if (!dc || !target || !sizeOf(bitmap, width, height)) return 1;
    SelectedBitmap source(dc, bitmap);
    if (!source.dc()) return 1;
    SetStretchBltMode(dc, kStretchColourOnColour);
    SetBkColor(dc, kWhite);
    SetTextColor(dc, kBlack);
    // Under the right-to-left layout the mirrored picture is taken two columns wider, as the pictures
    // were drawn for it.
    int sourceWidth = width + (RightToLeftUi() ? 2 : 0);
    StretchBlt(dc, target->left, target->top, target->right - target->left, target->bottom - target->top, source.dc(), 0, 0,
               sourceWidth, height, SRCCOPY);
    return 1;
}

namespace {

// Bitmap `id` of `library` at its own size, `centred` in `box` or at its top-left corner.
void drawBitmapInBox(HDC dc, HMODULE library, int id, const RECT& box, bool centred)
{
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    if (!bitmap) return;
    BITMAP size{};
    GetObjectW(bitmap, sizeof size, &size);
    LONG left = box.left;
    LONG top = box.top;
    if (centred) {
        left += (box.right - box.left - size.bmWidth) / 2;
        top += (box.bottom - box.top - size.bmHeight) / 2;
    }
    const RECT target{left, top, left + size.bmWidth, top + size.bmHeight};
    StretchDrawBitmap(dc, bitmap, &target, 0);
    DeleteObject(bitmap);
}

}  // namespace

void DrawCentredBitmap(HDC dc, HMODULE library, int id, const RECT& box) { drawBitmapInBox(dc, library, id, box, true); }

void DrawCornerBitmap(HDC dc, HMODULE library, int id, const RECT& box) { drawBitmapInBox(dc, library, id, box, false); }

int DrawTransparentBitmap(HDC dc, HBITMAP bitmap, const RECT* target)
{
    int width = 0, height = 0;
    if (!dc || !target || !sizeOf(bitmap, width, height)) return 1;
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return 1;
    {
        SelectedBitmap picture(dc, bitmap);
        SelectedBitmap maskDc(dc, mask);
        if (picture.dc() && maskDc.dc()) {
            // The mask: 1 where the picture is magenta.
            SetBkColor(picture.dc(), kMagenta);
            BitBlt(maskDc.dc(), 0, 0, width, height, picture.dc(), 0, 0, SRCCOPY);
            // The picture's magenta turned black: AND with the mask read as 1 → black, 0 → white.
            SetBkColor(picture.dc(), kBlack);
            SetTextColor(picture.dc(), kWhite);
            BitBlt(picture.dc(), 0, 0, width, height, maskDc.dc(), 0, 0, SRCAND);
            // The target keeps its pixels under the mask's 1s and is cleared elsewhere, then the picture
            // is added there.
            const int targetWidth = target->right - target->left, targetHeight = target->bottom - target->top;
            SetBkColor(dc, kWhite);
            SetTextColor(dc, kBlack);
            StretchBlt(dc, 0, 0, targetWidth, targetHeight, maskDc.dc(), 0, 0, width, height, SRCAND);
            StretchBlt(dc, 0, 0, targetWidth, targetHeight, picture.dc(), 0, 0, width, height, SRCPAINT);
        }
    }
    DeleteObject(mask);
    return 1;
}

}  // namespace driverui
