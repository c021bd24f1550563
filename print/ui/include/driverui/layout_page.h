// The layout page (template 626): pages per sheet with their order and border, poster and booklet
// printing, scaling, orientation, the half turn and zero margins, with the layout preview of control
// 1067 and the booklet settings dialog behind button 1389.
#pragma once

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/ui_context.h"
#include "gdi/gdi.h"
#include "ui/controls.h"

namespace driverui {

// The calling thread's layout page record (cell 2).
class LayoutPageState : public PageState {
public:
    IntEdit scaleEdit;              // 1025: 25 to 400 per cent, at most 3 characters
    DlgCtrl nupList;                // 1044
    DlgCtrl orderList;              // 1046
    DlgCtrl borderList;             // 1393
    DlgCtrl posterList;             // 1048
    CheckList orientGroup;          // 1125: 1240 landscape, 1125 portrait
    RadioList orientButtons[2];
    CheckList kindGroup;            // 1477: 1477 normal, 1478 poster, 1479 booklet
    RadioList kindButtons[3];
    RadioList rotateBox;            // 1415
    RadioList zeroMarginBox;        // 1417
    RadioList cropMarksBox;         // 1416
    SliderCtrl densitySlider;       // never attached: the template has no density control
    IntEdit densityEdit;
    BYTE posterAvailable = 1;
    BYTE bookletAvailable = 1;
    HWND page = nullptr;
    HWND tooltips[4] = {};          // of the icons 6846 (trace mark), 1452 (scaling), 1482 (poster), 1481 (booklet)
};

LayoutPageState* GetLayoutPageState();

// The page's steps, for the page procedure and for tests that reach rules no click can.
void RefreshLayoutPage(LayoutPageState* state);
void OnLayoutKindChange(LayoutPageState* state, int controlId);

// Control ids of template 626.
inline constexpr int kScaleEdit = 1025;
inline constexpr int kNupList = 1044;
inline constexpr int kPageOrderList = 1046;
inline constexpr int kPageBorderList = 1393;
inline constexpr int kPosterTypeList = 1048;
inline constexpr int kLayoutLandscape = 1240;
inline constexpr int kLayoutPortrait = 1125;
inline constexpr int kLayoutNormal = 1477;
inline constexpr int kLayoutPoster = 1478;
inline constexpr int kLayoutBooklet = 1479;
inline constexpr int kRotate180Box = 1415;
inline constexpr int kCropMarksBox = 1416;
inline constexpr int kZeroMarginBox = 1417;
inline constexpr int kBookletSettings = 1389;
inline constexpr int kLayoutPreview = 1067;
inline constexpr int kLayoutDefaults = 1064;
inline constexpr int kTraceMarkIcon = 6846;
inline constexpr int kScalingIcon = 1452;
inline constexpr int kPosterIcon = 1482;
inline constexpr int kBookletIcon = 1481;
inline constexpr int kBookletTemplate = 1071;

// ---- The preview

// A snapshot of the layout and booklet fields of a context's settings.
struct LayoutView {
    SHORT booklet;
    SHORT binding;
    SHORT printCover;
    SHORT coverOutside;
    SHORT backCoverOutside;
    SHORT coverInside;
    SHORT backCoverInside;
    SHORT coverType;
    SHORT coverSource;              // source choice 0..5 of the stored bin
    SHORT poster;
    SHORT posterType;
    SHORT cropMarks;
    SHORT rotate;
    DWORD outputSize;
    SHORT duplexIndex;
    SHORT pagesPerSheet;
    SHORT pageBorder;
    SHORT pageOrder;
    SHORT mediaType;
    SHORT paperSize;
};

// E_FAIL without a context or a view, else S_OK.
HRESULT ReadLayoutView(UiContext* ctx, LayoutView* view);
// 2 → 1, 4 → 2, 8 → 3, 16 → 4, anything else → 0.
int NupIndex(SHORT pagesPerSheet);
// The picture of the preview for dmColor `colour` and dmOrientation `orientation`; 0 for none.
int PreviewPictureId(const LayoutView& view, SHORT colour, SHORT orientation);
// The stored source bin as a source choice of the paper page, and a choice as its bin.
SHORT CoverSourceChoice(SHORT bin);
SHORT CoverSourceBin(SHORT choice);

void DrawLayoutPreview(HWND page, UiContext* ctx, const DRAWITEMSTRUCT* item, const LayoutView* view);
// The picture drawn at the rectangle's left-top corner, with the density level (3: unchanged), a half
// turn when `turn` is set and the content scaled by `scale` per cent inside its outline.
void ComposePreview(HDC target, HBITMAP picture, RECT rect, SHORT level, SHORT turn, SHORT scale);
// The density steps on a 24-bit bottom-up pixel buffer of width × height.
void LightenPreview(BYTE* pixels, SHORT level, int width, int height);
void DarkenPreview(BYTE* pixels, SHORT level, int width, int height);
// The picture's rows into `pixels` as a 24-bit bottom-up DIB; the lines copied.
int ReadPreviewPixels(HDC dc, HBITMAP picture, int width, int height, BYTE* pixels, BITMAPINFO* info);

// ---- The booklet settings dialog (template 1071)

// The dialog's parameter: set when OK wrote the settings.
struct BookletDlgParam {
    BYTE changed;
    UiContext* ctx;
};

// The calling thread's booklet dialog record (cell 10); it outlives the dialog.
class BookletDlgState : public PageState {
public:
    HWND dialog = nullptr;
    DlgCtrl bindingList;            // 1479
    DlgCtrl coverTypeList;          // 1009
    DlgCtrl coverSourceList;        // 1393
    RadioList boxes[5];             // 1394 print cover, 1395, 1396, 1397, 1398
    LayoutView view{};
    HWND tooltips[2] = {};          // of the icons 1446 (cover type) and 1450 (cover source)
    BookletDlgParam* param = nullptr;   // the open dialog's parameter; its window keeps the context
};

BookletDlgState* GetBookletDlgState();
INT_PTR BookletPosterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace driverui
