// The layout page's preview (control 1067): a picture of the library chosen by layout kind, colour,
// orientation, pages per sheet, order and border, drawn with the print density, the half turn and the
// scaling applied to a private copy of its pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "driverui/field_access.h"
#include "driverui/layout_page.h"
#include "driverui/ui_language.h"
#include "gdi/devmode.h"
#include "ui/images.h"

namespace driverui {

namespace {

// Booklet and poster pictures: monochrome portrait, monochrome landscape, colour portrait, colour
// landscape.
constexpr int kBookletPictures[4] = {1075, 1074, 1084, 1083};
// The row is the poster type, 0 to 2, and the columns run as in kBookletPictures.
constexpr int kPosterPictures[3][4] = {{1060, 1058, 1471, 1470}, {1070, 719, 1077, 1076}, {1072, 1071, 1079, 1078}};
constexpr int kOnePagePictures[2] = {888, 886};   // portrait, landscape

// Pages per sheet: four blocks of 20 (no border portrait, no border landscape, border portrait, border
// landscape); in a block four entries for each of 2, 4, 8 and 16 per sheet indexed by the order (less 2
// from 4 per sheet on), then four entries of the poster picture of the block's orientation.
constexpr int kNupPictures[80] = {
    847, 839, 0, 0, 835, 857, 851, 876, 831, 800, 813, 812, 860, 874, 846, 879, 1471, 1471, 1471, 1471,
    809, 875, 0, 0, 830, 807, 850, 877, 798, 842, 815, 790, 777, 773, 775, 771, 1470, 1470, 1470, 1470,
    871, 862, 0, 0, 829, 801, 853, 864, 794, 786, 795, 803, 826, 849, 866, 878, 1471, 1471, 1471, 1471,
    883, 868, 0, 0, 832, 820, 814, 843, 869, 838, 791, 818, 778, 774, 776, 772, 1470, 1470, 1470, 1470,
};

// Indexed by level less 1. ComposePreview lightens below level 3, so it uses the steps 80 and 70.
constexpr int kLightenSteps[9] = {80, 70, 60, 50, 40, 30, 20, 10, 5};
// Indexed by level less 1 as well. ComposePreview darkens above level 3, so its first step is 15,
// for level 4.
constexpr int kDarkenSteps[10] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45};

// Rows of a 24-bit DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
// takes 16.
int strideOf(int width) { return (3 * width + 3) & ~3; }

// Adds `change` to every byte of the non-white pixels inside the picture's border.
void adjust(BYTE* pixels, int change, int width, int height)
{
    const int stride = strideOf(width);
    // Three rows at one end and two at the other stay untouched, as do the first three pixels of
    // each row, so the picture's frame keeps its colour.
    for (int r = 3; r < height - 2; ++r) {
        BYTE* row = pixels + static_cast<size_t>(r) * static_cast<size_t>(stride);
        for (int j = 9; j < stride - 6; j += 3) {
            // The stride includes padding, so this stops the loop before it treats padding bytes
            // as a pixel.
            if (j + 2 >= 3 * width) break;
            const int grey = (30 * row[j] + 59 * row[j + 1] + 11 * row[j + 2] + 50) / 100;
            // White paper must stay white when the print is darkened. The rounding lets almost
            // white pixels count too: bytes 255, 255, 251 still give 255, while 254 in all three
            // gives 254 and is adjusted.
            if (grey == 255) continue;
            // Clamping keeps a sum from wrapping round in the byte: 200 + 80 becomes 255, not 24.
            for (int k = 0; k < 3; ++k) row[j + k] = static_cast<BYTE>(std::clamp(row[j + k] + change, 0, 255));
        }
    }
}

SHORT shortAt(const OEMDEV& oem, size_t offset)
{
    SHORT value = 0;
    // Copying the bytes avoids reading through a SHORT pointer at an offset that may not be
    // aligned for it.
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&oem) + offset, sizeof value);
    return value;
}

}  // namespace

// Turns a paper source into the small choice number kept in the view; CoverSourceBin goes the
// other way. The five listed sources survive the round trip, for example 257 to 3 and back. Any
// other becomes choice 0, which returns as 7.
SHORT CoverSourceChoice(SHORT bin)
{
    switch (bin) {
    case 1: return 2;
    case 4: return 1;
    case 257: return 3;
    case 258: return 4;
    case 259: return 5;
    default: return 0;
    }
}

// The inverse of CoverSourceChoice. The two switches have to be changed together, or a source
// would come back as a different one.
SHORT CoverSourceBin(SHORT choice)
{
    switch (choice) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 257;
    case 4: return 258;
    case 5: return 259;
    default: return 7;
    }
}

// Copies the settings into a plain view, so that PreviewPictureId can choose a picture without the
// context. Just the cover source is translated on the way; the other values are taken over
// unchecked, and range checks are left to the reader of the view.
HRESULT ReadLayoutView(UiContext* ctx, LayoutView* view)
{
    if (!ctx || !view) return E_FAIL;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    view->booklet = oem.BookletPrint;
    view->binding = oem.BookletBinding;
    view->printCover = oem.BookletPrintCover;
    // The cover sides by their places: their names in the field table are cut alike.
    view->coverOutside = shortAt(oem, kBookletPrintOnCoverOutsideOffset);
    view->backCoverOutside = shortAt(oem, kBookletPrintOnBackCoverOutsideOffset);
    view->coverInside = shortAt(oem, kBookletPrintOnCoverInsideOffset);
    view->backCoverInside = shortAt(oem, kBookletPrintOnBackCoverInsideOffset);
    view->coverType = oem.BookletCoverType;
    view->coverSource = CoverSourceChoice(oem.BookletCoverSource);
    view->poster = oem.PosterPrint;
    view->posterType = oem.PosterType;
    view->cropMarks = oem.CropMarks;
    view->rotate = oem.Rotate;
    view->outputSize = static_cast<DWORD>(oem.OutputSize);
    view->duplexIndex = oem.DuplexIndex;
    view->pagesPerSheet = oem.MultipleUp;
    view->pageBorder = oem.PageBorder;
    view->pageOrder = oem.PageOrder;
    view->mediaType = static_cast<SHORT>(ctx->settings.dmPublic.dmMediaType);
    view->paperSize = ctx->settings.dmPublic.dmPaperSize;
    return S_OK;
}

// The result is 1-based so that 0 can mean "no block of its own", which PreviewPictureId shows as
// one page per sheet.
int NupIndex(SHORT pagesPerSheet)
{
    switch (pagesPerSheet) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
    }
}

// Returns 0 when there is no picture, and the caller then draws nothing. Booklet wins over poster,
// and both win over pages per sheet. A colour booklet in landscape takes column 2 + 1 = 3, picture
// 1083.
int PreviewPictureId(const LayoutView& view, SHORT colour, SHORT orientation)
{
    // The tables hold monochrome and colour, portrait and landscape only.
    if (orientation != 1 && orientation != 2) return 0;
    const int landscape = orientation == 2 ? 1 : 0;
    if (view.booklet != 0 || view.poster != 0) {
        if (colour != 1 && colour != 2) return 0;
        const int column = (colour == 2 ? 2 : 0) + landscape;
        if (view.booklet != 0) return kBookletPictures[column];
        return view.posterType >= 0 && view.posterType <= 2 ? kPosterPictures[view.posterType][column] : 0;
    }
    // 22 per sheet is accepted by the record but has no picture of its own.
    if (view.pagesPerSheet == 22) return 0;
    const int nup = NupIndex(view.pagesPerSheet);
    if (nup == 0) return kOnePagePictures[landscape];
    // From 4 per sheet on the stored orders begin at 2, so 2 to 5 become the table's 0 to 3.
    const int order = nup == 1 ? view.pageOrder : view.pageOrder - 2;
    if (order < 0 || order > 3) return 0;
    const int block = (view.pageBorder != 0 ? 2 : 0) + landscape;
    // With 4 per sheet, order 2, a border and portrait, the block is 2 and nup is 2: 2 * 20 + 1 *
    // 4 + 0 = 44, picture 829. For 2 per sheet the entries of orders 2 and 3 are 0, meaning no
    // picture.
    return kNupPictures[block * 20 + (nup - 1) * 4 + order];
}

// A level outside 1 to 9 leaves the pixels as they are, which also keeps the table index in range.
void LightenPreview(BYTE* pixels, SHORT level, int width, int height)
{
    if (!pixels || level < 1 || level > 9) return;
    adjust(pixels, kLightenSteps[level - 1], width, height);
}

void DarkenPreview(BYTE* pixels, SHORT level, int width, int height)
{
    if (!pixels || level < 1 || level > 10) return;
    adjust(pixels, -kDarkenSteps[level - 1], width, height);
}

// The caller's buffer must hold the padded row length times the height. The positive height asks
// for a bottom-up DIB, so row 0 in the buffer is the lowest line of the picture. The filled header
// is reused later to draw the same pixels.
int ReadPreviewPixels(HDC dc, HBITMAP picture, int width, int height, BYTE* pixels, BITMAPINFO* info)
{
    *info = BITMAPINFO{};
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return GetDIBits(dc, picture, 0, static_cast<UINT>(height), pixels, info, DIB_RGB_COLORS);
}

// Works on a copy of the pixels and an off-screen canvas, then copies the finished image to the
// target in one step. The order is mirror, density, half turn, scaling. The picture itself is not
// changed and still belongs to the caller.
void ComposePreview(HDC target, HBITMAP picture, RECT rect, SHORT level, SHORT turn, SHORT scale)
{
    BITMAP size{};
    if (!picture || GetObjectW(picture, sizeof size, &size) == 0 || size.bmWidth <= 0 || size.bmHeight <= 0) return;
    const int w = size.bmWidth, h = size.bmHeight, stride = strideOf(w);
    HDC dc = CreateCompatibleDC(target);
    if (!dc) return;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * static_cast<size_t>(h) + 2048);
    // Made compatible with the target and not with the new memory DC, whose initial bitmap is
    // monochrome and would give a canvas without colour.
    HBITMAP canvas = CreateCompatibleBitmap(target, rect.right - rect.left, rect.bottom - rect.top);
    if (!canvas) {
        DeleteDC(dc);
        return;
    }
    BITMAPINFO info{};
    ReadPreviewPixels(dc, picture, w, h, pixels.data(), &info);
    if (RightToLeftUi()) {
        std::vector<BYTE> mirrored(pixels.size());
        for (int r = 0; r < h; ++r) {
            const BYTE* from = pixels.data() + static_cast<size_t>(r) * stride;
            BYTE* to = mirrored.data() + static_cast<size_t>(r) * stride;
            // Whole pixels of three bytes are moved, so the columns are reversed while the colour
            // order within each pixel is kept.
            for (int x = 0; x < w; ++x) std::memcpy(to + 3 * x, from + 3 * (w - 1 - x), 3);
        }
        pixels.swap(mirrored);
    }
    // Level 3 is the neutral density and changes nothing.
    if (level < 3) LightenPreview(pixels.data(), level, w, h);
    else if (level > 3) DarkenPreview(pixels.data(), level, w, h);
    HGDIOBJ old = SelectObject(dc, canvas);
    if (turn != 0) {
        StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        // Negative extents mirror the copy on both axes, which together makes a half turn.
        StretchBlt(dc, rect.right - 1, rect.bottom - 1, rect.left - rect.right, rect.top - rect.bottom, dc, 0, 0,
                   rect.right - rect.left, rect.bottom - rect.top, SRCCOPY);
        GetDIBits(dc, canvas, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    }
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (scale == 100) {
        StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // The page's outline keeps its size: the picture's own border turns white, the content is
        // scaled, and a one-pixel frame is drawn around the whole rectangle.
        for (int r = 0; r < h; ++r) {
            BYTE* row = pixels.data() + static_cast<size_t>(r) * stride;
            if (r <= 2 || r >= h - 2) {
                std::memset(row, 255, static_cast<size_t>(3 * w));
            } else {
                // Just the first and the last pixel of the row are whitened; the content between
                // them stays.
                std::memset(row, 255, 3);
                std::memset(row + 3 * (w - 1), 255, 3);
            }
        }
        // The content is anchored at the top-left corner and sized in whole numbers: a width of
        // 101 at 50 percent gives 50. Above 100 percent the canvas cuts off what no longer fits.
        StretchDIBits(dc, 0, 0, w * scale / 100, h * scale / 100, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 0, 0, nullptr);
        // The frame runs to w - 1 and h - 1, the last column and row still inside the picture.
        LineTo(dc, w - 1, 0);
        LineTo(dc, w - 1, h - 1);
        LineTo(dc, 0, h - 1);
        LineTo(dc, 0, 0);
        SelectObject(dc, pen);
    }
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dc, 0, 0, SRCCOPY);
    // The canvas has to leave the DC before it is deleted, because GDI does not delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

void DrawLayoutPreview(HWND, UiContext* ctx, const DRAWITEMSTRUCT* item, const LayoutView* view)
{
    if (!ctx || !item || !view) return;
    SHORT orientation = 1;
    if (FAILED(GetPublicField(ctx, DM_ORIENTATION, &orientation))) orientation = 1;
    const int id = PreviewPictureId(*view, ctx->settings.dmPublic.dmColor, orientation);
    if (id == 0) return;
    auto picture = static_cast<HBITMAP>(
        LoadImageW(reinterpret_cast<HINSTANCE>(ctx->bitmapLibrary), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    if (!picture) return;
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    // The rectangle takes the picture's size, not the control's, so the picture is drawn
    // unstretched from the control's top-left corner.
    const RECT rect{item->rcItem.left, item->rcItem.top, item->rcItem.left + size.bmWidth, item->rcItem.top + size.bmHeight};
    const OEMDEV& oem = ctx->settings.dmPrivate;
    // Toner saving overrides the chosen thickness and uses level 1, the strongest lightening.
    const SHORT level = oem.TonerSavingMode != 0 ? 1 : oem.Thickness;
    ComposePreview(item->hDC, picture, rect, level, oem.Rotate180, static_cast<SHORT>(oem.ScaleRadio & 0xFFFF));
    DeleteObject(picture);
}

}  // namespace driverui
