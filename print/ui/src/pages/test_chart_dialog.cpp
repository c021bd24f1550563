// The test chart dialog (1137): pairs a colour of the screen with a patch of a printed chart. The user
// prints the chart of 121 numbered patches, picks a colour with the eyedropper (press on picture 1569
// and drag over any point of the screen) or types it, and names the patch that matches; OK stores the
// colour, the patch number and the patch's colour.
#include <algorithm>
#include <string>

#include "base/message_box.h"
#include "base/text.h"
#include "driverui/page_marks.h"
#include "driverui/page_utilities.h"
#include "driverui/printer_data.h"
#include "driverui/quality_page.h"
#include "gdi/gdi.h"
#include "spool/winspool.h"
#include "ui/common_controls.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/paint.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/window.h"

namespace driverui {

namespace {

// The edits, the spins and the colourEdits and colourSpins arrays of the state all go in the order
// red, green, blue; the loops match them by index.
constexpr int kRedEdit = 1534, kGreenEdit = 1537, kBlueEdit = 1540;
constexpr int kRedSpin = 1535, kGreenSpin = 1538, kBlueSpin = 1541;
constexpr int kPatchEdit = 1572;
constexpr int kSwatch = 1567;
constexpr int kEyedropper = 1569;
constexpr int kPrintChart = 1571;
constexpr int kEyedropperPicture = 1095;
constexpr int kPickingCursor = 2004;
// The middle of the chart: row 5, column 5 gives 11 × 5 + 5 = 60, whose colour is RGB(255, 40,
// 40).
constexpr int kDefaultPatch = 60;

constexpr ControlNumber kLabels[] = {{1, 1115},    {2, 1116},    {9, 1041},    {10, 6524},   {1571, 6765}, {1532, 6703},
                                     {1560, 6704}, {1533, 6705}, {1536, 6706}, {1539, 6707}, {1542, 6708}, {1545, 6709},
                                     {1548, 6710}, {1561, 6711}, {1551, 6712}, {1554, 6713}, {1557, 6714}};

// Row-major, 11 rows of 11: red 255, green 8 × column, blue 8 × row. Every writer writes the same values.
COLORREF ChartColourTable[kChartPatches];

// Rows and columns run from 0 to 10, so green and blue stay within 0 to 80. Patch 27 is row 2,
// column 5 and has the colour RGB(255, 40, 16).
COLORREF chartColour(int row, int column) { return RGB(255, 8 * column, 8 * row); }

// Filled when the dialog starts, so that SaveTestChart can look up a patch's colour even if no
// chart is printed in this session. The index is the number printed beside the patch.
void FillChartColourTable()
{
    for (int row = 0; row < 11; ++row)
        for (int column = 0; column < 11; ++column) ChartColourTable[11 * row + column] = chartColour(row, column);
}

// The edit's text as an unsigned number: 0 for a text that is none.
UINT readUnsigned(const IntEdit& edit)
{
    WCHAR text[16] = {};
    GetWindowTextW(edit.window, text, 16);
    int value = 0;
    // Text the edit cannot read and negative numbers both become 0, so callers need to check the
    // upper bound alone.
    return edit.GetValue(&value, text) == 1 && value >= 0 ? static_cast<UINT>(value) : 0;
}

COLORREF editedColour(const TestChartDlgState* state)
{
    // The mask keeps a channel inside its byte, since three typed digits reach 999: a value of 300
    // would come out as 44 here. SaveTestChart clamps instead.
    auto byte = [&](int i) { return readUnsigned(state->colourEdits[i]) & 0xFF; };
    return RGB(byte(0), byte(1), byte(2));
}

// A rectangle filled with the colour, outline included (a one-pixel pen and a brush of the colour).
void colourRectangle(HDC dc, COLORREF colour, const RECT& r)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old pen and brush go back first, because a GDI object must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void repaintSwatch(HWND dialog)
{
    // The swatch is owner-drawn: the invalidation leads to a WM_DRAWITEM, and TestChartDrawItem
    // then reads the colour from the edits. The edits must therefore hold the new colour by the
    // time it is painted.
    if (HWND swatch = GetDlgItem(dialog, kSwatch)) InvalidateRect(swatch, nullptr, TRUE);
}

void showColour(TestChartDlgState* state, COLORREF colour)
{
    state->colourEdits[0].SetValue(GetRValue(colour));
    state->colourEdits[1].SetValue(GetGValue(colour));
    state->colourEdits[2].SetValue(GetBValue(colour));
}

// The state outlasts a single run of the dialog, so each edit and spin is replaced by a fresh
// object before it is attached; otherwise values of an earlier run could linger.
void InitTestChartDlg(TestChartDlgState* state, HWND dialog, UiContext* ctx)
{
    constexpr int edits[3] = {kRedEdit, kGreenEdit, kBlueEdit};
    constexpr int spins[3] = {kRedSpin, kGreenSpin, kBlueSpin};
    // TestChartDlgProc drops messages whose window is not this one, so nothing but WM_INITDIALOG
    // is handled until this is set.
    state->dialog = dialog;
    state->picking = 0;
    state->pickingCursor = LoadCursorW(reinterpret_cast<HINSTANCE>(ctx->bitmapLibrary), MAKEINTRESOURCEW(kPickingCursor));
    // The stored colour is a COLORREF with red in the lowest byte; 0x002850FF would fill the edits
    // with 255, 80 and 40.
    const DWORD picked = ctx->settings.dmPrivate.RedTargetColor;
    const UINT values[3] = {GetRValue(picked), GetGValue(picked), GetBValue(picked)};
    for (int i = 0; i < 3; ++i) {
        IntEdit& edit = state->colourEdits[i];
        edit = IntEdit();
        edit.Attach(dialog, edits[i]);
        edit.range = {0, 255};
        edit.maxLength = 3;
        state->colourSpins[i] = IntSpin();
        state->colourSpins[i].Attach(dialog, spins[i]);
        // edit is a reference into the state, so the address handed to the spin stays good as long
        // as the state does.
        state->colourSpins[i].SetBuddy(&edit);
        // The limit holds for typing and counts characters, not value: 999 still fits. The range
        // is enforced when the focus leaves the edit and again on OK.
        SendMessageW(edit.window, EM_LIMITTEXT, 3, 0);
        SetDlgItemInt(dialog, edits[i], values[i], FALSE);
        // The low word is the upper limit and the high word the lower one, so this range runs from
        // 255 to 0. The up arrow moves towards 0 and reports a negative delta, which is what
        // OnColourSpin tests for.
        SendMessageW(state->colourSpins[i].window, UDM_SETRANGE, 0, MAKELPARAM(0, 255));
        SendMessageW(state->colourSpins[i].window, UDM_SETPOS, 0, static_cast<LPARAM>(values[i]));
    }
    state->patchEdit = IntEdit();
    state->patchEdit.Attach(dialog, kPatchEdit);
    state->patchEdit.maxLength = 3;
    SendMessageW(state->patchEdit.window, EM_LIMITTEXT, 3, 0);
    // No range is set for the patch edit here; SaveTestChart checks the number against the size of
    // the chart.
    SetDlgItemInt(dialog, kPatchEdit, static_cast<UINT>(ctx->settings.dmPrivate.RedLevel), FALSE);
}

void TestChartInitDialog(TestChartDlgState* state, HWND dialog, UiContext* ctx)
{
    if (std::u16string title = LoadResText(ctx, 6702, 512); !title.empty()) SetWindowTextW(dialog, title.c_str());
    SetControlTexts(dialog, ResourcesOf(ctx), kLabels);
    InitTestChartDlg(state, dialog, ctx);
    FillChartColourTable();
}

void TestChartDrawItem(const TestChartDlgState* state, UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    if (item->CtlID == kSwatch) {
        colourRectangle(item->hDC, editedColour(state), item->rcItem);
    } else if (item->CtlID == kEyedropper) {
        // Loaded afresh for each paint and, being loaded without LR_SHARED, owned by this
        // function, which deletes it below.
        auto* picture = static_cast<HBITMAP>(LoadImageW(reinterpret_cast<HINSTANCE>(ctx->bitmapLibrary),
                                                        MAKEINTRESOURCEW(kEyedropperPicture), IMAGE_BITMAP, 0, 0, 0));
        if (!picture) return;
        BITMAP size{};
        GetObjectW(picture, sizeof(size), &size);
        // The target takes the bitmap's own size from the item's top left corner, so the picture
        // is not scaled to the control.
        const RECT target{item->rcItem.left, item->rcItem.top, item->rcItem.left + size.bmWidth, item->rcItem.top + size.bmHeight};
        DrawTransparentBitmap(item->hDC, picture, &target);
        DeleteObject(picture);
    }
}

// The chart's own settings: one colour copy, portrait, simplex, full size, one page per sheet, no
// booklet, poster, marks or watermark.
XPSDEVMODE chartSettings(const XPSDEVMODE& settings)
{
    // Works on a copy, so the settings in the user's context stay as they are after the print.
    XPSDEVMODE chart = settings;
    DEVMODEW& pub = chart.dmPublic;
    pub.dmColor = 2;
    pub.dmCopies = 1;
    pub.dmCollate = 0;
    pub.dmOrientation = 1;
    pub.dmDuplex = 1;
    pub.dmScale = 100;
    OEMDEV& oem = chart.dmPrivate;
    oem.ReversePrint = 0;
    oem.BookletPrint = 0;
    oem.MultipleUp = 1;
    oem.PosterPrint = 0;
    oem.QROpen = 0;
    oem.QualityChinaRed = 0;
    oem.TraceTextSwitch = 0;
    oem.Switch5036 = 0;
    oem.Switch5198 = 0;
    oem.WatermarkData.PageWMIndex = 0;
    oem.WatermarkData.PageWMFlag = 0;
    return chart;
}

// Lays out the patches inside margins of a tenth on each side. A patch is a square of side f, 5%
// of the short side; columns are 1.5 f apart and rows g apart. On 2100 × 2970 pixels f is 105, g
// is 227.1 and the first patch starts at (210, 297); the last one ends at (1890, 2673), a tenth
// short of both far edges. Horizontal positions use the short side, which relies on the portrait
// setting from chartSettings.
void drawChart(HDC dc, int width, int height)
{
    const double shortSide = std::min(width, height), longSide = std::max(width, height);
    const double f = shortSide * 0.8 * 0.0625;
    const double g = (longSide * 0.8 - f) / 10;
    const double x0 = shortSide * 0.1, y0 = longSide * 0.1;
    const RECT clip{0, 0, width, height};
    for (int row = 0; row <= 10; ++row) {
        const int top = static_cast<int>(row * g + y0);
        const int bottom = top + static_cast<int>(f);
        for (int column = 0; column <= 10; ++column) {
            const int number = 11 * row + column;
            const COLORREF colour = chartColour(row, column);
            ChartColourTable[number] = colour;
            const int left = static_cast<int>(column * 1.5 * f + x0);
            colourRectangle(dc, colour, RECT{left, top, left + static_cast<int>(f), bottom});
            const std::u16string text = ps::to_utf16(std::to_string(number));
            // With top-left alignment the number starts at the patch's lower left corner and hangs
            // below it, in the gap before the next row. Clipping confines it to the printable
            // area.
            ExtTextOutW(dc, left, bottom, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        }
    }
}

}  // namespace

// Prints one page straight to the queue through a device context of its own. Each failure on the
// way, such as no context, no device context or a refused document, ends quietly without a
// message.
void PrintTestChart(HWND dialog)
{
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx) return;
    XPSDEVMODE chart = chartSettings(ctx->settings);
    // queue points into this buffer, and so do the device and port names used below, so info must
    // live until the document has been started.
    PrinterInfoBuffer info = GetPrinterInfo(ctx->printer, 2);
    const auto* queue = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    // The queue's full name comes first because dmDeviceName has room for 32 characters including
    // the terminator and may hold a shortened name.
    const WCHAR* device = queue && queue->pPrinterName ? queue->pPrinterName : chart.dmPublic.dmDeviceName;
    HDC dc = CreateDCW(u"WINSPOOL", device, nullptr, &chart.dmPublic);
    if (!dc) return;
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    const int shortSide = std::min(width, height);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, -height, nullptr);
    SetViewportExtEx(dc, width, -height, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // MM_TEXT makes one logical unit one device pixel with y growing downwards, as the coordinates
    // in drawChart expect.
    SetMapMode(dc, MM_TEXT);
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    HPEN framePen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, framePen);
    // 15 points when the short side is 21 cm. A quality that is no resolution takes the DC's.
    const int dpi = ctx->settings.dmPublic.dmPrintQuality > 0 ? ctx->settings.dmPublic.dmPrintQuality : GetDeviceCaps(dc, LOGPIXELSY);
    // dpi / 2.54 × 21 is the number of pixels in 21 cm, about 4961 at 600 dpi. A short side of
    // 4961 pixels thus gives 150 tenths of a point and a narrower page a proportionally smaller
    // font. The test on dpi keeps the division from hitting zero.
    const int tenths = dpi > 0 ? static_cast<int>(150.0 * shortSide / (dpi / 2.54 * 21)) : 150;
    HFONT font = CreateWatermarkFont(dc, u"\u5B8B\u4F53", tenths, 0, 0);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    DOCINFOW doc{sizeof(DOCINFOW), u" ", queue ? queue->pPortName : nullptr, u"RAW", 0};
    // EndPage and EndDoc are called just for a page and a document that did start.
    if (StartDocW(dc, &doc) > 0) {
        if (StartPage(dc) > 0) {
            drawChart(dc, width, height);
            EndPage(dc);
        }
        EndDoc(dc);
    }
    // The pen and the font are deselected and the device context is deleted before the two objects
    // are.
    SelectObject(dc, oldPen);
    if (oldFont) SelectObject(dc, oldFont);
    DeleteDC(dc);
    DeleteObject(framePen);
    if (font) DeleteObject(font);
}

namespace {

// Without a parameter there is nowhere to store anything, so the dialog just closes. Otherwise
// this is the one place where the edits reach the settings, which is why Cancel needs no undo.
void SaveTestChart(TestChartDlgState* state)
{
    if (!state->param) {
        EndDialog(state->dialog, 1);
        return;
    }
    UiContext* ctx = state->param->ctx;
    UINT values[3];
    // Clamped, not masked as in editedColour: a value of 300 is stored as 255.
    for (int i = 0; i < 3; ++i) values[i] = std::min(readUnsigned(state->colourEdits[i]), 255u);
    OEMDEV& oem = ctx->settings.dmPrivate;
    oem.RedTargetColor = RGB(values[0], values[1], values[2]);
    WCHAR text[16] = {};
    GetWindowTextW(state->patchEdit.window, text, 16);
    int patch = 0;
    // An unreadable text or a number outside 0 to 120 falls back to the middle patch. This also
    // keeps the table lookup below within bounds.
    if (state->patchEdit.GetValue(&patch, text) != 1 || patch < 0 || patch >= kChartPatches) patch = kDefaultPatch;
    oem.RedLevel = patch;
    oem.RedLevelValue = ChartColourTable[patch];
    // Tells the caller that the settings differ; RunQualityDialog passes the parameter on to
    // AfterQualityDialog.
    state->param->changed = 1;
    EndDialog(state->dialog, 1);
}

void TestChartCommand(TestChartDlgState* state, HWND dialog, UiContext* ctx, int id, int code)
{
    switch (id) {
    case IDOK: SaveTestChart(state); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    case 9: ShowContextHelp(dialog, 9107, ctx->driverName); break;
    case 10:
        // The default button touches the edits alone; the settings change if the user then chooses
        // OK.
        showColour(state, RGB(255, 0, 0));
        state->patchEdit.SetValue(kDefaultPatch);
        break;
    case kRedEdit:
    case kGreenEdit:
    case kBlueEdit:
        // Every change repaints the swatch, but gaps and values over 255 are corrected on losing
        // the focus, so an edit may be empty while the user is typing. The correction goes over
        // all three edits, whichever one sent the notification.
        if (code == EN_CHANGE) repaintSwatch(dialog);
        if (code == EN_KILLFOCUS)
            for (IntEdit& edit : state->colourEdits) {
                if (GetWindowTextLengthW(edit.window) == 0) edit.SetValue(0);
                else if (readUnsigned(edit) > 255) edit.SetValue(255);
            }
        break;
    case kPrintChart: PrintTestChart(dialog); break;
    default: break;
    }
}

void OnColourSpin(TestChartDlgState* state, const NMUPDOWN* change)
{
    const int id = static_cast<int>(change->hdr.idFrom);
    for (int i = 0; i < 3; ++i)
        if (state->colourSpins[i].id == id) state->colourSpins[i].Step(change->iDelta < 0);
}

// The words are read as signed because the mouse is captured while picking and may be left of or
// above the dialog: 0xFFF6 means -10, not 65526.
POINT screenPoint(HWND dialog, LPARAM lParam)
{
    POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ClientToScreen(dialog, &at);
    return at;
}

void OnPickPress(TestChartDlgState* state, HWND dialog, LPARAM lParam)
{
    RECT picture{};
    HWND eyedropper = GetDlgItem(dialog, kEyedropper);
    // The picture's rectangle comes in screen coordinates, so the mouse position is converted
    // before the two are compared.
    if (!eyedropper || !GetWindowRect(eyedropper, &picture) || !PtInRect(&picture, screenPoint(dialog, lParam))) return;
    // The cursor is saved on the first press alone; a second save while picking would keep the
    // picking cursor as the one to restore.
    if (!state->picking) state->savedCursor = SetCursor(state->pickingCursor);
    state->picking = 1;
    // The capture lets the dialog receive moves and the release from any point of the screen, not
    // just from above its own window.
    SetCapture(dialog);
}

void OnPickMove(TestChartDlgState* state, HWND dialog, WPARAM keys, LPARAM lParam)
{
    // Both are needed: a drag that began elsewhere in the dialog has the button down but is not a
    // pick.
    if (!(keys & MK_LBUTTON) || !state->picking) return;
    const POINT at = screenPoint(dialog, lParam);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    // The edits come first, since the repaint of the swatch reads its colour from them.
    showColour(state, colour);
    repaintSwatch(dialog);
}

void OnPickRelease(TestChartDlgState* state)
{
    // A release without a preceding pick must not restore a cursor left over from an earlier one.
    if (!state->picking) return;
    SetCursor(state->savedCursor);
    state->picking = 0;
    ReleaseCapture();
}

}  // namespace

TestChartDlgState* GetTestChartDlgState() { return PageStateOf<TestChartDlgState>(PageCell::TestChartDialog); }

INT_PTR TestChartDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TestChartDlgState* state = GetTestChartDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        state->param = reinterpret_cast<QualityDlgParam*>(lParam);
        UiContext* ctx = state->param ? state->param->ctx : nullptr;
        // The window carries the context for the shared helpers. If it is null, the set-up is
        // skipped.
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
        if (ctx) TestChartInitDialog(state, dialog, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx || state->dialog != dialog) return 0;
    switch (message) {
    case WM_COMMAND: TestChartCommand(state, dialog, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_DRAWITEM: TestChartDrawItem(state, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // NMUPDOWN begins with the NMHDR, so the cast is valid once the code shows which structure
        // arrived.
        if (header && header->code == UDN_DELTAPOS) OnColourSpin(state, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_LBUTTONDOWN: OnPickPress(state, dialog, lParam); return 0;
    case WM_MOUSEMOVE: OnPickMove(state, dialog, wParam, lParam); return 0;
    case WM_LBUTTONUP: OnPickRelease(state); return 0;
    case WM_SETCURSOR:
        if (state->picking && state->pickingCursor) {
            SetCursor(state->pickingCursor);
            // A dialog procedure gives its answer to this message through DWLP_MSGRESULT. TRUE
            // stops further handling, which would otherwise put the default cursor back.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return 0;
    default: return 0;
    }
}

}  // namespace driverui
