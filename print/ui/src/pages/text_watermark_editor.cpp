// The text watermark editor: the text and its unique name, face, size, style, angle, shade and position,
// the run-time stamp items, with the page preview; OK stores the record and makes it current.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "driverui/favourites.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/page_marks.h"
#include "driverui/page_utilities.h"
#include "driverui/settings.h"
#include "driverui/ui_language.h"
#include "driverui/watermark_editors.h"
#include "driverui/watermark_page.h"
#include "gdi/devmode.h"
#include "nls/locale.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "watermark_fonts.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Ties a control to the string resource with its caption, both for the editor and for the stamp
// items dialog at the end.
struct Pair {
    int control;
    UINT value;
};
constexpr Pair kLabels[] = {{1482, 1238}, {1387, 1239}, {1240, 1314}, {1125, 1315}, {1153, 1153}, {1166, 1154},
                            {1220, 1156}, {1221, 1157}, {1219, 1226}, {1230, 1168}, {1214, 1229}, {1430, 1311},
                            {1431, 1312}, {1432, 1313}, {1433, 1313}, {1451, 1124}, {IDOK, 1115}, {IDCANCEL, 1116},
                            {1112, 1041}};
// Goes with the strings from 243 on: 243 names size 24 and 252 names size 288. FillFontSizeList
// walks both by the same index, so an entry added here needs its string and a longer loop.
constexpr int kSizes[] = {24, 36, 44, 54, 72, 88, 114, 140, 200, 288};
// What InitTextWatermarkDlg switches off when a watermark may be looked at but not changed.
constexpr int kViewDisabled[] = {1173, 1218, 1228, 1229, 1240, 1243, 1244, 1482, 1387, 1125, 1009, 1010, 1393,
                                 1237, 1239, 1238, 1245};
// The row of a control is the index into the two arrays of help contexts: 1237 is in row 3, giving
// 1193 for a new watermark and 5004 for a stored one. Short rows are filled up with zeros, which
// the WM_HELP loop skips.
constexpr int kHelpControls[5][5] = {{1173}, {1218}, {1228}, {1240, 1125, 1237, 1239}, {1010, 1243, 1244, 1009, 1393}};
constexpr UINT kNewHelp[5] = {1190, 1191, 1192, 1193, 1194};
constexpr UINT kEditHelp[5] = {5001, 5002, 5003, 5004, 5005};
// The language ids of Chinese for Taiwan, China, Hong Kong, Singapore and Macao; FillFontFaceList
// compares the system language with them.
constexpr LANGID kChineseLanguages[] = {0x0404, 0x0804, 0x0C04, 0x1004, 0x1404};
constexpr char16_t kChineseFace[] = u"微软雅黑";

void enable(HWND dialog, int id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void show(HWND dialog, int id, bool visible)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

// The preview is owner-drawn from state->record, so callers change the record first and then call
// this. previewId names whichever of the two previews suits the orientation.
void repaint(TextWatermarkState* state)
{
    if (HWND preview = GetDlgItem(state->dialog, state->previewId)) InvalidateRect(preview, nullptr, TRUE);
}

// U+3000 is the ideographic space, which East Asian input methods produce.
bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// Strips both ends and leaves blanks inside the text alone; a text of nothing but blanks becomes
// empty.
std::u16string trimmed(std::u16string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return std::u16string(text.substr(first, last - first));
}

// The capacity counts the terminator, so at most capacity - 1 characters come back. A null control
// gives an empty string.
std::u16string windowText(HWND control, int capacity)
{
    std::u16string text(static_cast<size_t>(capacity), u'\0');
    const int n = control ? GetWindowTextW(control, text.data(), capacity) : 0;
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

// An integer of the box's form: optional minus, then digits.
bool parseInteger(std::u16string_view text, int* out)
{
    if (text.empty()) return false;
    size_t i = text[0] == u'-' ? 1 : 0;
    // A lone minus is refused, and so are more than six digits, which keeps the value at 999999 or
    // less and far from overflowing an int.
    if (i == text.size() || text.size() - i > 6) return false;
    int value = 0;
    for (; i < text.size(); ++i) {
        // On failure out is left untouched, so callers can preset the value they want for a bad
        // text. A plus sign or a blank counts as bad too.
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
    }
    *out = text[0] == u'-' ? -value : value;
    return true;
}

// The last argument asks for a signed number; the cast keeps the bits, so -90 is shown as -90.
void setInt(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

SHORT orientationOf(UiContext* ctx)
{
    SHORT orientation = 1;
    // If the field cannot be read, the page is taken as portrait.
    if (FAILED(GetPublicField(ctx, DM_ORIENTATION, &orientation))) orientation = 1;
    return orientation;
}

// Searches by the item's data and not by its text, so it works in any language. Without a match
// the selection is cleared, which shows that the stored value is not in the list.
void selectByData(const DlgCtrl& list, int value)
{
    const auto count = SendMessageW(list.window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list.window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendMessageW(list.window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    SendMessageW(list.window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void FillFontSizeList(HWND dialog, UiContext* ctx)
{
    HWND box = GetDlgItem(dialog, 1010);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    auto add = [box](const std::u16string& text, int data) {
        const auto index = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The data goes to the row the box reports, which stays right even if the box sorts its
        // entries. It is the number that later lands in PageWMSize.
        if (index >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    };
    add(u"12", 12);
    for (int i = 0; i < 10; ++i) add(LoadResText(ctx, static_cast<UINT>(243 + i), 256), kSizes[i]);
}

void ShowTextWatermarkValues(TextWatermarkState* state)
{
    const WatermarkData& w = state->record;
    // Position 5 means centred; every other value is treated as the custom position.
    CheckDlgButton(state->dialog, 1240, w.PageWMPosition == 5 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(state->dialog, 1125, w.PageWMPosition == 5 ? BST_UNCHECKED : BST_CHECKED);
    selectByData(state->sizeList, w.PageWMSize);
    selectByData(state->shadeList, w.BrushSwitch);
    setInt(state->dialog, 1237, w.PositionX);
    setInt(state->dialog, 1239, w.PositionY);
}

// Rebuilds the controls of the state, which outlasts the dialog, then fills the lists and shows
// the record. It expects state->record to be in place already.
void AttachTextWatermarkControls(TextWatermarkState* state, HWND dialog, UiContext* ctx)
{
    state->xEdit = NumEdit();
    state->yEdit = NumEdit();
    state->angleEdit = NumEdit();
    for (NumEdit* edit : {&state->xEdit, &state->yEdit}) {
        // The limits lie a thousandth outside 0 to 100, so that both end values pass a float
        // comparison; the angle's limits do the same for -90 and 90.
        edit->range = {100.001f, -0.001f};
        edit->maxLength = 3;
    }
    state->angleEdit.range = {90.0001f, -90.0001f};
    state->angleEdit.maxLength = 3;
    state->xEdit.Attach(dialog, 1237);
    state->yEdit.Attach(dialog, 1239);
    state->angleEdit.Attach(dialog, 1228);
    state->xSpin = FloatSpin();
    state->xSpin.Attach(dialog, 1238);
    state->xSpin.SetBuddy(&state->xEdit);
    state->ySpin = FloatSpin();
    state->ySpin.Attach(dialog, 1245);
    state->ySpin.SetBuddy(&state->yEdit);
    state->angleSpin = FloatSpin();
    state->angleSpin.SetBuddy(&state->angleEdit);
    state->nameField = EditField();
    state->nameField.Attach(dialog, 1173);
    // The limit that EditField::Validate checks, here for the name and below for the text.
    state->nameField.limit = 32;
    state->textField = EditField();
    state->textField.Attach(dialog, 1218);
    state->textField.limit = 60;
    state->sizeList.Attach(dialog, 1010);
    state->shadeList.Attach(dialog, 1393);
    state->positionGroup = RadioList();
    state->positionGroup.Attach(dialog, 1240);
    state->customChoice = RadioList();
    state->customChoice.Attach(dialog, 1125);
    state->centreChoice = RadioList();
    state->centreChoice.Attach(dialog, 1240);
    if (state->param && state->param->mode == 0) {
        // A new watermark starts from a preset, whose id must give way to an unused one before the
        // record is stored. isNew then steers the view mode, the naming and the choice between
        // adding and updating.
        state->record.PageWMIndex = NextWatermarkId();
        state->isNew = 1;
    } else {
        state->isNew = 0;
    }
    // The name is derived from the text, so its field starts out disabled in both modes.
    enable(dialog, 1173, false);
    FillFontSizeList(dialog, ctx);
    HWND shades = GetDlgItem(dialog, 1393);
    SendMessageW(shades, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 5; ++i) {
        // Strings 413 to 417 name the shades 0 to 4; the index becomes the item data and later the
        // BrushSwitch value.
        const std::u16string text = LoadResText(ctx, static_cast<UINT>(413 + i), 256);
        const auto index = SendMessageW(shades, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (index >= 0) SendMessageW(shades, CB_SETITEMDATA, static_cast<WPARAM>(index), i);
    }
    // Comes after the lists are filled, because selectByData looks for the rows by their data.
    ShowTextWatermarkValues(state);
}

void SetPositionControls(HWND dialog, bool custom)
{
    for (int id : {1237, 1239, 1238, 1245}) enable(dialog, id, custom);
}

// Stored watermarks with an id below 4 can be viewed but not edited. A new one is exempt whatever
// its id.
bool viewMode(const TextWatermarkState* state) { return !state->isNew && state->record.PageWMIndex < 4; }

// Sets the dialog up from a working copy of the record. The order matters: the record decides the
// title, AttachTextWatermarkControls then sets isNew, and the font list and the view mode depend
// on that. Nothing reaches the settings before SaveTextWatermark.
void InitTextWatermarkDlg(TextWatermarkState* state, HWND dialog, UiContext* ctx)
{
    // Set before anything else because the helpers find their controls through it. Filling an edit
    // can also send EN_CHANGE back into the procedure during the set-up, and that handler needs
    // the window and the record.
    state->dialog = dialog;
    state->record = state->param->mode == 0 ? WatermarkPreset(4) : ctx->settings.dmPrivate.WatermarkData;
    // 1119 is the title for a new watermark, 1120 for one that can be edited and 1125 for one that
    // can just be viewed.
    const UINT title = state->param->mode == 0 ? 1119 : state->record.PageWMIndex >= 4 ? 1120 : 1125;
    if (std::u16string text = LoadResText(ctx, title, 256); !text.empty()) SetWindowTextW(dialog, text.c_str());
    for (const Pair& label : kLabels) {
        std::u16string text = LoadResText(ctx, label.value, 256);
        if (HWND control = GetDlgItem(dialog, label.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
    AttachTextWatermarkControls(state, dialog, ctx);
    WatermarkData& w = state->record;
    const bool portrait = orientationOf(ctx) == 1;
    // The template has a preview for each orientation; one is shown and the other hidden, and the
    // paint and repaint code follow previewId.
    state->previewId = portrait ? kPortraitPreview : kLandscapePreview;
    show(dialog, kPortraitPreview, portrait);
    show(dialog, kLandscapePreview, !portrait);
    if (portrait) enable(dialog, kLandscapePreview, false);
    SendMessageW(state->nameField.window, EM_LIMITTEXT, 28, 0);
    state->nameField.SetText(w.PageWMName);
    SendMessageW(state->textField.window, EM_LIMITTEXT, 28, 0);
    state->textField.SetText(w.PageWMText);
    // What OnStampBox puts back if the stamps are switched off while the text field is empty.
    state->savedText = std::u16string(fieldText(w.PageWMText, 65)).substr(0, 27);
    state->lastName = std::u16string(fieldText(w.PageWMName, 33));
    state->fonts = AcquireWatermarkFontList();
    // A missing font list gives an empty box. The typeface is passed by reference, so the call may
    // choose a face for a new record.
    FillFontFaceList(dialog, w.PageWMTypeface, state->fonts ? SortedTrueTypeFaces(*state->fonts) : std::vector<std::u16string>{},
                     state->isNew != 0, GetSystemDefaultLangID());
    SendMessageW(state->angleEdit.window, EM_LIMITTEXT, 3, 0);
    setInt(dialog, 1228, w.PageWMAngle);
    // Here the upper limit 90 is in the low word, so the up arrow reports a positive delta. The
    // position spins work the other way round, and OnUpDown allows for this.
    SendMessageW(GetDlgItem(dialog, 1229), UDM_SETRANGE, 0, MAKELONG(90, static_cast<WORD>(-90)));
    SendMessageW(GetDlgItem(dialog, 1229), UDM_SETPOS, 0, w.PageWMAngle);
    const bool centred = w.PageWMPosition == 5;
    CheckDlgButton(dialog, 1240, centred ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 1125, centred ? BST_UNCHECKED : BST_CHECKED);
    SetPositionControls(dialog, !centred);
    CheckDlgButton(dialog, 1243, w.PageWMBold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 1244, w.PageWMItalic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 1482, w.AutoText ? BST_CHECKED : BST_UNCHECKED);
    enable(dialog, 1387, w.AutoText != 0);
    SetFocus(state->textField.window);
    if (viewMode(state)) {
        // Must follow SetPositionControls, which may just have enabled the coordinate controls
        // that this loop disables.
        for (int id : kViewDisabled) enable(dialog, id, false);
        SendMessageW(state->textField.window, EM_SETREADONLY, TRUE, 0);
    } else {
        enable(dialog, 1173, false);
        enable(dialog, 1218, true);
        SendMessageW(state->textField.window, EM_SETREADONLY, FALSE, 0);
        for (int id : {1228, 1229, 1240, 1243, 1244, 1482, 1125, 1009, 1010, 1393}) enable(dialog, id, true);
    }
    SendMessageW(state->textField.window, EM_SETSEL, 0, -1);
}

// Gives the two style boxes fonts that show their effect, bold for 1243 and bold italic for 1244.
// The state owns the fonts until WM_DESTROY deletes them, since a control does not take over a
// font it is sent.
void CreateBoxFonts(TextWatermarkState* state)
{
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dpi this is
    // -(12 × 96) / 88 = -13.
    const int height = -(12 * GetDeviceCaps(screen, LOGPIXELSY)) / 88;
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 2; ++i) {
        LOGFONTW font{};
        font.lfHeight = height;
        font.lfWeight = 700;
        font.lfItalic = i == 1 ? 1 : 0;
        font.lfCharSet = DEFAULT_CHARSET;
        copyWide(font.lfFaceName, 32, u"MS Shell Dlg(8)");
        state->boxFonts[i] = CreateFontIndirectW(&font);
        if (HWND box = GetDlgItem(state->dialog, i == 0 ? 1243 : 1244))
            SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(state->boxFonts[i]), TRUE);
    }
}

// Runs at each change of the text. An empty text just disables OK and leaves the record alone, so
// the last text that was not empty stays there for OnStampBox to fall back on. Otherwise the text
// and a name made from it go into the record.
void OnWatermarkTextChange(TextWatermarkState* state)
{
    WCHAR buffer[260];
    state->textField.GetText(buffer);
    const std::u16string text(buffer);
    if (text.empty()) {
        enable(state->dialog, IDOK, false);
        return;
    }
    enable(state->dialog, IDOK, true);
    copyWide(state->record.PageWMText, 65, std::u16string_view(text).substr(0, 64));
    const std::u16string name = MakeUniqueWatermarkName(state, text);
    copyWide(state->record.PageWMName, 33, std::u16string_view(name).substr(0, 32));
    SetWindowTextW(state->nameField.window, name.c_str());
    repaint(state);
}

// The stricter check for when the field loses the focus and for OK: unlike the handler for single
// changes, it sends the focus back if the trimmed text is empty or too long, and it leaves the
// record as it was.
void CommitWatermarkText(TextWatermarkState* state)
{
    // With the focus on Cancel nothing is checked, as a bad text would otherwise pull the focus
    // away from the button.
    if (GetFocus() == GetDlgItem(state->dialog, IDCANCEL)) return;
    WCHAR buffer[260];
    if (state->textField.GetText(buffer) == 0) {
        SetFocus(state->textField.window);
        return;
    }
    // Validate lets 60 characters through, so the cut to 63 below does not shorten a text that got
    // this far.
    if (state->textField.Validate() != 1) return;
    const std::u16string text(buffer);
    copyWide(state->record.PageWMText, 65, std::u16string_view(text).substr(0, 63));
    copyWide(state->record.PageWMName, 33, std::u16string_view(MakeUniqueWatermarkName(state, text)).substr(0, 31));
    repaint(state);
}

// Follows the typing. Half-finished input is tolerated, so the box may differ from the record
// until OnAngleKillFocus brings them together.
void OnAngleChange(TextWatermarkState* state)
{
    const std::u16string text = windowText(state->angleEdit.window, 8);
    // An emptied box keeps the previous angle for now.
    if (text.empty()) return;
    SHORT& angle = state->record.PageWMAngle;
    int value = 0;
    if (parseInteger(text, &value) && value != 0) {
        // Just the record is clamped: after typing 120 the angle is 90 while the box still reads
        // 120.
        angle = static_cast<SHORT>(std::clamp(value, -90, 90));
    } else if (text == u"0" || text == u"-") {
        // A minus may be the start of a negative number, so it stays in the box and counts as 0.
        angle = 0;
    } else if (text == u"--" || text == u"---") {
        // Writing to the box can bring this handler back with the new text. Both a single minus
        // and an empty text return without another write, so the recursion ends.
        SetWindowTextW(state->angleEdit.window, u"-");
        angle = 0;
    } else {
        // Other input, such as 1a or 00, empties the box and keeps the previous angle.
        SetWindowTextW(state->angleEdit.window, u"");
        return;
    }
    repaint(state);
}

void OnAngleKillFocus(TextWatermarkState* state)
{
    const std::u16string text = windowText(state->angleEdit.window, 8);
    // The preset survives if the box is empty, which makes the angle -90. A text that is no
    // number, such as a lone minus, gives 0.
    int value = -90;
    if (!text.empty() && !parseInteger(text, &value)) value = 0;
    value = std::clamp(value, -90, 90);
    state->record.PageWMAngle = static_cast<SHORT>(value);
    setInt(state->dialog, 1228, value);
    repaint(state);
}

// Settles a coordinate when its edit loses the focus: bad or empty text becomes 0 and 250 becomes
// 100. The corrected number is written back to the edit in each case, but the preview is repainted
// just for a real change.
void OnPositionKillFocus(TextWatermarkState* state, int id)
{
    int value = 0;
    if (!parseInteger(windowText(GetDlgItem(state->dialog, id), 8), &value)) value = 0;
    value = std::clamp(value, 0, 100);
    setInt(state->dialog, id, value);
    SHORT& field = id == 1237 ? state->record.PositionX : state->record.PositionY;
    if (field != value) {
        field = static_cast<SHORT>(value);
        repaint(state);
    }
}

// Sets both buttons itself, as each is the other's opposite. Choosing the centre also resets the
// coordinates to 50, so a later switch to the custom position starts from there.
void OnPositionChoice(TextWatermarkState* state, int id)
{
    HWND dialog = state->dialog;
    WatermarkData& w = state->record;
    const bool custom = id == 1125;
    CheckDlgButton(dialog, 1240, custom ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, 1125, custom ? BST_CHECKED : BST_UNCHECKED);
    if (custom) {
        w.PageWMPosition = 10;
    } else {
        w.PageWMPosition = 5;
        w.PositionX = w.PositionY = 50;
    }
    setInt(dialog, 1237, w.PositionX);
    setInt(dialog, 1239, w.PositionY);
    SetPositionControls(dialog, custom);
    repaint(state);
}

void OnStampBox(TextWatermarkState* state)
{
    HWND dialog = state->dialog;
    WatermarkData& w = state->record;
    const bool on = IsDlgButtonChecked(dialog, 1482) == BST_CHECKED;
    w.AutoText = on ? 1 : 0;
    if (on) {
        // Remembers the text while there is one, so that it can come back if the user empties the
        // field and then turns the stamps off.
        if (w.PageWMText[0]) state->savedText = std::u16string(fieldText(w.PageWMText, 65)).substr(0, 63);
        enable(dialog, 1387, true);
    } else {
        enable(dialog, 1387, false);
        // Without stamps the watermark consists of its text alone, so an empty field gets the
        // remembered text back.
        if (windowText(state->textField.window, 64).empty()) {
            SetWindowTextW(state->textField.window, state->savedText.c_str());
            copyWide(w.PageWMText, 65, state->savedText);
            enable(dialog, IDOK, false);
        } else {
            enable(dialog, IDOK, true);
        }
    }
    repaint(state);
}

// The dialog gets a pointer to the working record and writes to it on OK; changed tells whether
// anything differs.
void OnStampItems(TextWatermarkState* state, UiContext* ctx)
{
    StampItemsParam param{0, ctx->settings.dmPrivate.BookletPrint, &state->record, ctx->driverName};
    RunModalDialog(ctx->resourceLibrary, kStampItemsTemplate, state->dialog, StampItemsDlgProc, reinterpret_cast<LPARAM>(&param));
    if (param.changed) {
        const WatermarkData& w = state->record;
        // A watermark needs some content: one stamp item or a text that is not empty is enough to
        // enable OK.
        const bool any = w.StampDate || w.StampTime || w.StampPageNumber || w.StampComputerName || w.StampPrinterName ||
                         w.StampUserName || !windowText(state->textField.window, 64).empty();
        enable(state->dialog, IDOK, any);
    }
    repaint(state);
}

// A name borne by another stored watermark (in edit mode the edited one does not count).
bool IsNameTaken(const TextWatermarkState* state, std::u16string_view name)
{
    for (const WatermarkData& stored : ListStoredWatermarks()) {
        if (!state->isNew && stored.PageWMIndex == state->record.PageWMIndex) continue;
        // The comparison is exact, so names that differ in case count as different.
        if (fieldText(stored.PageWMName, 33) == name) return true;
    }
    return false;
}

// Checks the name, stores the record and makes it the current watermark. A refused name leaves the
// dialog open with the focus in the name field.
void SaveTextWatermark(TextWatermarkState* state, UiContext* ctx)
{
    HWND dialog = state->dialog;
    // With poster printing on, nothing is stored and the settings keep their watermark; the dialog
    // still ends with 1.
    if (ctx->settings.dmPrivate.PosterPrint != 0) {
        if (ProcessResourceModule()) WarnText2067(dialog);
        EndDialog(dialog, 1);
        return;
    }
    WCHAR name[260];
    state->nameField.GetText(name);
    MessageRequest request{dialog, 2040};
    if (EqualsResString(name, state->param)) {
        ShowWarningBox(&request);
        SetFocus(state->nameField.window);
        return;
    }
    if (!ListStoredWatermarks().empty() && IsNameTaken(state, name)) {
        ShowErrorBox(&request);
        SetFocus(state->nameField.window);
        return;
    }
    const BOOL stored = state->isNew ? AddStoredWatermark(state->record) : UpdateStoredWatermark(state->record);
    // A failed add is reported, yet the record still becomes the current watermark below, so it
    // can be used without being in the store.
    if (state->isNew && !stored) {
        MessageRequest full{dialog, kWatermarkStoreFull};
        ShowErrorBox(&full);
    }
    // The working copy reaches the settings here and nowhere else in the editor, so Cancel simply
    // drops it.
    ctx->settings.dmPrivate.WatermarkData = state->record;
    EndDialog(dialog, 1);
}

void TextWatermarkCommand(TextWatermarkState* state, UiContext* ctx, int id, UINT code)
{
    HWND dialog = state->dialog;
    WatermarkData& w = state->record;
    switch (id) {
    case 1009:
        if (code == CBN_SELCHANGE) {
            WCHAR face[64] = {};
            const auto row = SendMessageW(GetDlgItem(dialog, 1009), CB_GETCURSEL, 0, 0);
            // The length is checked first because CB_GETLBTEXT copies without a bound. Up to 63
            // characters fit beside the terminator.
            if (row >= 0 && SendMessageW(GetDlgItem(dialog, 1009), CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0) < 64) {
                SendMessageW(GetDlgItem(dialog, 1009), CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(face));
                // The field takes 31 characters and a terminator.
                copyWide(w.PageWMTypeface, 32, std::u16string_view(face).substr(0, 31));
                w.FaceChosen = 1;
                repaint(state);
            }
        }
        break;
    case 1010:
    case 1393:
        if (code == CBN_SELCHANGE) {
            // The two lists share this code because both keep the value to store as item data: the
            // size in one, the shade in the other.
            const DlgCtrl& list = id == 1010 ? state->sizeList : state->shadeList;
            const auto row = SendMessageW(list.window, CB_GETCURSEL, 0, 0);
            if (row >= 0) {
                const auto data = static_cast<SHORT>(SendMessageW(list.window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
                (id == 1010 ? w.PageWMSize : w.BrushSwitch) = data;
                repaint(state);
            }
        }
        break;
    case 1243:
    case 1244:
        (id == 1243 ? w.PageWMBold : w.PageWMItalic) = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        repaint(state);
        break;
    case 1125:
    case 1240: OnPositionChoice(state, id); break;
    case 1173:
        if (code == EN_CHANGE) {
            const std::u16string text = windowText(state->nameField.window, 100);
            // The limit counts UTF-8 bytes, not characters: nine Chinese characters of three bytes
            // make 27 and fit, a tenth makes 30 and does not. The last accepted name is then put
            // back.
            if (ps::to_utf8(text).size() > 28) SetWindowTextW(state->nameField.window, state->lastName.c_str());
            else state->lastName = text;
        } else if (code == EN_KILLFOCUS && state->nameField.Validate() == 1) {
            WCHAR name[260];
            state->nameField.GetText(name);
            copyWide(w.PageWMName, 33, std::u16string_view(name).substr(0, 31));
        }
        break;
    case 1218:
        if (code == EN_CHANGE) OnWatermarkTextChange(state);
        else if (code == EN_KILLFOCUS) CommitWatermarkText(state);
        break;
    case 1228:
        if (code == EN_CHANGE) OnAngleChange(state);
        else if (code == EN_KILLFOCUS) OnAngleKillFocus(state);
        break;
    case 1237:
    case 1239:
        // While the user types, the edit is just filtered; the record gets the coordinate when the
        // focus leaves.
        if (code == EN_CHANGE) (id == 1237 ? state->xEdit : state->yEdit).Filter();
        else if (code == EN_KILLFOCUS) OnPositionKillFocus(state, id);
        break;
    case 1482: OnStampBox(state); break;
    case 1387: OnStampItems(state, ctx); break;
    case 1112: ShowContextHelp(dialog, state->isNew ? 4300 : 4100, ctx->driverName); break;
    case IDOK:
        // Pressing Enter triggers OK without moving the focus, so no EN_KILLFOCUS has settled the
        // text yet; it has to be done here before saving.
        CommitWatermarkText(state);
        SaveTextWatermark(state, ctx);
        break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    default: break;
    }
}

// Steps the edit beside the arrow that was clicked, then reads the number back from that edit, so
// the record holds what the user sees.
void OnUpDown(TextWatermarkState* state, const NMUPDOWN* change)
{
    const int id = static_cast<int>(change->hdr.idFrom);
    FloatSpin* spin = id == 1229 ? &state->angleSpin : id == 1238 ? &state->xSpin : id == 1245 ? &state->ySpin : nullptr;
    if (!spin) return;
    // The sign is reversed for the angle because its range runs upwards, while the position spins
    // have their upper limit at 0 by default. An up click gives true in all three cases. A step
    // that reports nothing done leaves the record alone.
    if (!spin->Step(id == 1229 ? change->iDelta > 0 : change->iDelta < 0)) return;
    int value = 0;
    if (!parseInteger(windowText(spin->buddy->window, 8), &value)) value = 0;
    (id == 1229 ? state->record.PageWMAngle : id == 1238 ? state->record.PositionX : state->record.PositionY) =
        static_cast<SHORT>(value);
    repaint(state);
}

void DrawTextWatermarkItem(TextWatermarkState* state, UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    // previewId belongs to the visible preview, so the hidden one of the other orientation is not
    // drawn.
    if (static_cast<int>(item->CtlID) == state->previewId) {
        WCHAR printer[MAX_PATH] = {};
        GetPrinterName(ctx->printer, printer);
        const WatermarkData copy = state->record;
        PaintWatermarkPreview(item->hDC, item->rcItem, orientationOf(ctx), ctx->settings.dmPublic.dmColor == 2, copy, printer);
        return;
    }
    // Each row pairs an owner-drawn control with the bitmap it shows.
    const int pictures[3][2] = {{1417, 4053}, {1418, 4054}, {1434, 4052}};
    for (const auto& row : pictures) {
        if (static_cast<int>(item->CtlID) == row[0]) DrawCornerBitmap(item->hDC, ctx->bitmapLibrary, row[1], item->rcItem);
    }
}

}  // namespace

// Returns 1 for a trimmed text of 1 to limit characters. Otherwise it returns -1 and also moves
// the focus to the field, so it must not be called as a mere query.
int EditField::Validate()
{
    WCHAR text[260];
    const int length = GetText(text);
    if (length > 0 && length <= limit) return 1;
    SetFocus(window);
    return -1;
}

// Returns the length after trimming, so a field of blanks counts as empty. The buffer always fits,
// as at most 259 characters are read.
int EditField::GetText(WCHAR (&buffer)[260])
{
    const std::u16string text = trimmed(windowText(window, 260));
    copyWide(buffer, 260, text);
    return static_cast<int>(text.size());
}

void EditField::SetText(const WCHAR* text)
{
    if (text) SetWindowTextW(window, text);
}

// Unlike EditField::GetText this keeps blanks at both ends, and they count towards the length.
int PlainEditField::GetText(WCHAR (&buffer)[260])
{
    const std::u16string text = windowText(window, 260);
    copyWide(buffer, 260, text);
    return static_cast<int>(text.size());
}

TextWatermarkState* GetTextWatermarkState() { return PageStateOf<TextWatermarkState>(PageCell::TextWatermarkEditor); }

// Uses the text itself as the name unless another stored watermark has it, then tries ~1 to ~31:
// with DRAFT taken the result is DRAFT~1, or DRAFT~2 if that is taken too. If all are taken, the
// text comes back unchanged and IsNameTaken refuses it on saving.
std::u16string MakeUniqueWatermarkName(const TextWatermarkState* state, std::u16string_view text)
{
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    const bool editing = !state->isNew;
    const SHORT editedId = state->record.PageWMIndex;
    auto borne = [&stored](std::u16string_view name) {
        return std::any_of(stored.begin(), stored.end(), [name](const WatermarkData& r) { return fieldText(r.PageWMName, 33) == name; });
    };
    // An edited watermark whose text is the stored one keeps its name, so opening and saving it
    // does not rename it.
    for (const WatermarkData& r : stored)
        if (editing && r.PageWMIndex == editedId && fieldText(r.PageWMText, 65) == text) return std::u16string(fieldText(r.PageWMName, 33));
    for (const WatermarkData& r : stored) {
        if (editing && r.PageWMIndex == editedId) continue;
        if (fieldText(r.PageWMName, 33) != text) continue;
        for (int n = 1; n <= 31; ++n) {
            // Names are cut to 31 characters. The 28 that the text field lets the user type leave
            // just enough room for the longest suffix, ~31.
            const std::u16string candidate = (std::u16string(text) + u"~" + ps::to_utf16(std::to_string(n))).substr(0, 31);
            if (!borne(candidate)) return candidate;
            // The candidate is in use, but if its owner is the edited watermark itself, it may be
            // kept.
            if (editing)
                for (const WatermarkData& own : stored)
                    if (own.PageWMIndex == editedId && fieldText(own.PageWMName, 33) == candidate) return candidate;
        }
    }
    return std::u16string(text.substr(0, 31));
}

// Fills the box and selects the record's face. faceName is the record's own field, and it is
// changed in one case: a new watermark on a Chinese system gets kChineseFace, provided that face
// is in the list.
int FillFontFaceList(HWND dialog, WCHAR (&faceName)[32], const std::vector<std::u16string>& faces, bool isNew,
                     LANGID systemLanguage)
{
    HWND box = GetDlgItem(dialog, 1009);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& face : faces) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    if (isNew && std::find(std::begin(kChineseLanguages), std::end(kChineseLanguages), systemLanguage) != std::end(kChineseLanguages) &&
        std::find(faces.begin(), faces.end(), kChineseFace) != faces.end())
        copyWide(faceName, 32, kChineseFace);
    if (!faceName[0]) {
        // Without a face the first row is selected, but the record's face stays empty until the
        // user picks one.
        SendMessageW(box, CB_SETCURSEL, 0, 0);
        return 1;
    }
    const auto found = std::find(faces.begin(), faces.end(), fieldText(faceName, 32));
    // The index in faces serves as the row number, so the box has to keep the order in which the
    // faces were added. A face that is not in the list leaves nothing selected.
    SendMessageW(box, CB_SETCURSEL, found == faces.end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found - faces.begin()), 0);
    return 1;
}

INT_PTR TextWatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TextWatermarkState* state = GetTextWatermarkState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        // The window keeps the context for the shared services; the state keeps the parameter.
        state->param = reinterpret_cast<WatermarkDlgParam*>(lParam);
        UiContext* ctx = state->param ? state->param->ctx : nullptr;
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
        if (!ctx) return 0;
        InitTextWatermarkDlg(state, dialog, ctx);
        // Needs state->dialog to find the two boxes, so it follows the set-up.
        CreateBoxFonts(state);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    // Drops messages that arrive before the set-up or belong to another window.
    if (!ctx || state->dialog != dialog) return 0;
    switch (message) {
    case WM_COMMAND: TextWatermarkCommand(state, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == UDN_DELTAPOS) OnUpDown(state, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_DRAWITEM: DrawTextWatermarkItem(state, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        // Searches all rows for the control; zero is skipped because it is padding and not an id.
        for (int group = 0; help && group < 5; ++group)
            for (int control : kHelpControls[group])
                if (control && control == help->iCtrlId)
                    ShowContextHelp(dialog, state->isNew ? kNewHelp[group] : kEditHelp[group], ctx->driverName);
        return 0;
    }
    case WM_DESTROY:
        for (HFONT& font : state->boxFonts) {
            if (font) DeleteObject(font);
            // The state is used again by the next dialog, so a deleted font must not stay behind
            // and be deleted twice.
            font = nullptr;
        }
        state->fonts.reset();
        return 0;
    default: return 0;
    }
}

// ---- The stamp items dialog

namespace {

// Goes in the order of stampField and not by number: entry 2, the page number, is box 1488. The
// loops match the two by index.
constexpr int kStampBoxes[6] = {1483, 1484, 1488, 1485, 1486, 1487};

// The pointer leads into w itself, so writing through it changes the record that was passed.
SHORT* stampField(WatermarkData& w, int i)
{
    SHORT* fields[6] = {&w.StampDate, &w.StampTime, &w.StampPageNumber, &w.StampPrinterName, &w.StampComputerName, &w.StampUserName};
    return fields[i];
}

// The boxes work on copy, and the caller's record is written on OK alone.
struct StampItemsDlgState {
    StampItemsParam* param = nullptr;
    WatermarkData copy{};
};
thread_local StampItemsDlgState t_stamps;

}  // namespace

INT_PTR StampItemsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    StampItemsDlgState& s = t_stamps;
    if (message == WM_INITDIALOG) {
        s.param = reinterpret_cast<StampItemsParam*>(lParam);
        if (!s.param || !s.param->record) return 0;
        const UiResources* library = ResourcesOf(static_cast<const UiContext*>(nullptr));
        constexpr Pair texts[] = {{1483, 1233}, {1484, 1232}, {1488, 1234}, {1485, 1235}, {1486, 1236}, {1487, 1237},
                                  {1489, 1231}, {IDOK, 1115},  {IDCANCEL, 1116}, {1112, 1041}};
        if (std::u16string title = LoadResText(library, 1230, 256); !title.empty()) SetWindowTextW(dialog, title.c_str());
        for (const Pair& t : texts)
            if (HWND control = GetDlgItem(dialog, t.control)) SetWindowTextW(control, LoadResText(library, t.value, 256).c_str());
        s.copy = *s.param->record;
        for (int i = 0; i < 6; ++i) CheckDlgButton(dialog, kStampBoxes[i], *stampField(s.copy, i) ? BST_CHECKED : BST_UNCHECKED);
        // Page numbers cannot be chosen while booklet printing is on.
        enable(dialog, 1488, s.param->booklet == 0);
        return 0;
    }
    if (!s.param || !s.param->record) return 0;
    if (message == WM_HELP) {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        const int id = help ? help->iCtrlId : 0;
        // The time has a context of its own, date and page number share one, and so do the three
        // names. Zero means the control has no help.
        const DWORD context = id == 1484 ? 1195 : (id == 1483 || id == 1488) ? 1196 : (id >= 1485 && id <= 1487) ? 1197 : 0;
        if (context) ShowContextHelp(dialog, context, s.param->driverName);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    // A click updates the working copy at once. Ids that belong to no box match nothing here and
    // go on to the buttons below.
    for (int i = 0; i < 6; ++i)
        if (id == kStampBoxes[i]) *stampField(s.copy, i) = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
    if (id == IDOK) {
        // The comparison has to come before the copy overwrites the record, or no difference would
        // be found. Ticking a box and clearing it again leaves changed at 0.
        for (int i = 0; i < 6; ++i)
            if (*stampField(s.copy, i) != *stampField(*s.param->record, i)) s.param->changed = 1;
        *s.param->record = s.copy;
        EndDialog(dialog, 1);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
    } else if (id == 1112) {
        ShowContextHelp(dialog, 0, s.param->driverName);
    }
    return 0;
}

}  // namespace driverui
