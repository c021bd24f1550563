// The custom paper dialog: the stored papers in the name box, the edited paper's width and length in
// the dialog's unit, saving, deleting, and the chosen paper made the settings' current paper.
#include "driverui/custom_paper_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "driverui/favourites.h"
#include "driverui/numeric_text.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_measure.h"
#include "driverui/paper_page.h"
#include "driverui/paper_table.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"
#include "driverui/settings_file.h"
#include "driverui/ui_language.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// These ids tie the code to the dialog's controls; CustomPaperCommand switches on them, and the
// spin ids are also matched against WM_NOTIFY's idFrom.
constexpr int kNameBox = 1009;
constexpr int kWidthEdit = 1358;
constexpr int kLengthEdit = 1442;
constexpr int kWidthSpin = 1270;
constexpr int kLengthSpin = 1273;
constexpr int kSave = 1421;
constexpr int kDelete = 1417;
constexpr int kMillimetres = 1110;
constexpr int kInches = 1111;
constexpr int kDefaultsButton = 1064;
constexpr int kHelpButton = 1112;
// Caps the number of stored papers: SaveCustomPaper warns and stops at this count, and
// NextCustomPaperCode returns -1 from it on.
constexpr int kMaxPapers = 16;
constexpr int kMinimumDropWidth = 180;
constexpr size_t kNameLength = 24;

// Pairs of control id and text resource id, loaded once by CustomPaperInitDialog. Controls 1268
// and 1271 get their millimetre texts here; ShowUnitChoice runs afterwards and replaces them when
// the unit is inches, so that order must stay.
constexpr ControlNumber kLabels[] = {{IDOK, 1115}, {IDCANCEL, 1116}, {1112, 1041}, {1267, 1304}, {1109, 1305},
                                     {1165, 1194}, {1110, 1307},     {1111, 1306}, {1064, 1011}, {1268, 1189},
                                     {1271, 1191}, {1420, 1194},     {1421, 1080}, {1417, 1081}};
// Pairs of control id and help value, handed to ShowControlHelp on WM_HELP.
constexpr ControlNumber kHelp[] = {{1009, 1141}, {1421, 1141}, {1417, 1141}, {1110, 1142},
                                   {1111, 1142}, {1358, 1142}, {1442, 1142}, {1064, 2003}};

// Depends on state->dialog, so it can be called only after CustomPaperInitDialog has set that
// handle.
UiContext* contextOf(const CustomPaperDlgState* state) { return ContextOfDialog(state->dialog); }

void enable(HWND dialog, int id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// An empty text is skipped, so a string resource that fails to load leaves the control with the
// text it already had.
void setText(HWND dialog, int id, const std::u16string& text)
{
    if (HWND control = GetDlgItem(dialog, id); control && !text.empty()) SetWindowTextW(control, text.c_str());
}

// Adding a half before floor rounds to the nearest whole dot, ties going up: 4960.6 gives 4961 and
// 2.5 gives 3. The rounded value goes to the record's whole-number width and height, while
// exactWidth and exactHeight keep the fraction.
LONG roundHalfUp(double value) { return static_cast<LONG>(std::floor(value + 0.5)); }

// Used for text going into the edits: "210.0" becomes "210,0" when DecimalComma() holds.
// ReadEditsIntoRecord converts the other way before parsing, so both must follow the same flag.
std::u16string withDecimalComma(std::u16string text)
{
    if (DecimalComma())
        for (char16_t& c : text)
            if (c == u'.') c = u',';
    return text;
}

// "%.Nf" of a value with the unit's decimals, with a comma under the language's flag.
std::u16string formatted(double value, int decimals)
{
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, "%.*f", decimals, value);
    std::string text = narrow;
    return withDecimalComma(std::u16string(text.begin(), text.end()));
}

std::u16string paperName(const CUSTOMPAPER& paper) { return std::u16string(fieldText(paper.name, std::size(paper.name))); }

// Copies the first paper with this code into `out`. On a miss `out` stays untouched, which callers
// rely on when they pass state->edited directly.
bool findStored(const std::vector<CUSTOMPAPER>& papers, LONG code, CUSTOMPAPER& out)
{
    for (const CUSTOMPAPER& paper : papers)
        if (static_cast<LONG>(paper.paperCode) == code) {
            out = paper;
            return true;
        }
    return false;
}

// The custom-settings name (or "Untitled") as the name of a new paper.
std::u16string newPaperName(const UiContext* ctx) { return CustomSettingsName(ctx).substr(0, kNameLength); }

void setName(CUSTOMPAPER& paper, std::u16string_view name) { copyWide(paper.name, std::size(paper.name), name.substr(0, kNameLength - 1)); }

// ---- Units

void ShowUnitChoice(CustomPaperDlgState* state)
{
    // Reads state->unit, where 1 means millimetres and 2 inches, so a caller changing the unit has
    // to store it first.
    const UiContext* ctx = contextOf(state);
    const bool mm = state->unit == 1;
    // CheckRadioButton clears the whole id range from kMillimetres to kInches before checking one,
    // so the two ids must stay next to each other.
    CheckRadioButton(state->dialog, kMillimetres, kInches, mm ? kMillimetres : kInches);
    const std::u16string unitName = LoadResText(ctx, mm ? 191 : 192, 256);
    setText(state->dialog, 1274, unitName);
    setText(state->dialog, 1275, unitName);
    setText(state->dialog, 1268, LoadResText(ctx, mm ? 1189 : 1190, 256));
    setText(state->dialog, 1271, LoadResText(ctx, mm ? 1191 : 1192, 256));
}

// Millimetres are edited with one decimal and inches with two; the permitted ranges come from the
// same unit. It has to run again whenever the unit changes, or the edits would check inch values
// against millimetre limits. The spins receive pointers to edits inside the state, so the state
// must stay in place while the dialog is in use.
void setRanges(CustomPaperDlgState* state)
{
    const int decimals = state->unit == 1 ? 1 : 2;
    state->widthEdit.range = PaperWidthRange(state->unit);
    state->lengthEdit.range = PaperHeightRange(state->unit);
    state->widthEdit.decimals = state->lengthEdit.decimals = decimals;
    state->widthSpin.SetBuddy(&state->widthEdit);
    state->lengthSpin.SetBuddy(&state->lengthEdit);
}

// The edited paper's width and length as texts in `unit`.
void sizeTexts(const CUSTOMPAPER& paper, LONG unit, std::u16string& width, std::u16string& length)
{
    WCHAR text[64];
    if (unit == 1) {
        width = withDecimalComma(FormatMeasureMm({600, kMeasureDots, paper.exactWidth, 1}, text));
        length = withDecimalComma(FormatMeasureMm({600, kMeasureDots, paper.exactHeight, 1}, text));
        return;
    }
    // The length shown in inches is capped: a record longer than 14 inches appears as 14.00, while
    // its exactHeight is left as it is. The width has no such cap, and neither has the millimetre
    // form.
    width = withDecimalComma(FormatMeasureInch({600, kMeasureDots, paper.exactWidth, 2}, text));
    const PaperMeasure lengthMeasure{600, kMeasureDots, paper.exactHeight, 2};
    length = MeasureToInches(lengthMeasure) > 14 ? withDecimalComma(u"14.00") : withDecimalComma(FormatMeasureInch(lengthMeasure, text));
}

// An edit whose value lies below its minimum takes the focus and shows the minimum.
void putBackMinimum(NumEdit& edit, float minimum)
{
    float value = 0;
    // The small tolerance keeps float rounding from treating a value equal to the minimum as too
    // small. An edit whose text gives no value is left alone.
    if (edit.GetValue(&value) != 1 || value + 0.0001f >= minimum) return;
    SetFocus(edit.window);
    // The minimum is rounded up to the edit's decimals, because rounding down could show a number
    // that is still too small: 3.875 with two decimals goes through 387.5 and 388 to 3.88.
    const std::u16string text = formatted(std::ceil(minimum * std::pow(10.0, edit.decimals)) / std::pow(10.0, edit.decimals), edit.decimals);
    SetWindowTextW(edit.window, text.c_str());
    // Equal start and end select nothing and put the caret behind the last digit.
    SendMessageW(edit.window, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// Formats the record in the dialog's current unit, then corrects the edits that came out below
// their minimum. The corrections use the edits' ranges, so setRanges must already have run for
// this unit.
void ShowEditedPaper(CustomPaperDlgState* state)
{
    std::u16string width, length;
    sizeTexts(state->edited, state->unit, width, length);
    SetWindowTextW(state->widthEdit.window, width.c_str());
    SetWindowTextW(state->lengthEdit.window, length.c_str());
    putBackMinimum(state->widthEdit, state->widthEdit.range.minimum);
    putBackMinimum(state->lengthEdit, state->lengthEdit.range.minimum);
}

// The record keeps its size in dots, so changing the unit converts nothing in it; the texts are
// simply formatted anew. The record's own unit field also stays as it was until the paper is
// saved.
void switchUnit(CustomPaperDlgState* state, LONG unit)
{
    if (state->unit == unit) return;
    // Stored before the three calls below, since each of them reads state->unit.
    state->unit = unit;
    ShowUnitChoice(state);
    setRanges(state);
    ShowEditedPaper(state);
}

void ShowEditedPaperInOwnUnit(CustomPaperDlgState* state)
{
    // A record unit other than 2 counts as millimetres.
    const LONG own = state->edited.unit == 2 ? 2 : 1;
    std::u16string width, length;
    sizeTexts(state->edited, own, width, length);
    switchUnit(state, own);
    // switchUnit returns early, writing no text, when the dialog already shows this unit. Writing
    // both edits here makes the loaded paper appear in that case too.
    SetWindowTextW(state->widthEdit.window, width.c_str());
    SetWindowTextW(state->lengthEdit.window, length.c_str());
}

// ---- The list of stored papers

void SetPaperButtons(CustomPaperDlgState* state, bool deleteOn, bool reset)
{
    enable(state->dialog, kSave, false);
    enable(state->dialog, kDelete, deleteOn);
    if (reset) SetWindowTextW(state->nameBox.window, CustomSettingsName(contextOf(state)).c_str());
}

// Fills the name box from the store and returns the number of stored papers. With an empty store
// it returns before clearing the list, so a caller that removed the last paper must take its row
// out itself.
int ReloadCustomPaperList(CustomPaperDlgState* state)
{
    const std::vector<CUSTOMPAPER> papers = ListCustomPapers();
    if (papers.empty()) {
        SetPaperButtons(state, false, true);
        return 0;
    }
    HWND box = state->nameBox.window;
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(state->dialog);
    int widest = 0;
    for (const CUSTOMPAPER& paper : papers) {
        const std::u16string name = paperName(paper);
        LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Each row carries its paper code as item data; SelectCurrentCustomPaper and OnNamePicked
        // find papers through it. The index returned by CB_ADDSTRING is used because a sorting box
        // may place the row anywhere; a negative result means the row was not added.
        if (at >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(paper.paperCode));
        SIZE extent{};
        if (dc && GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent)) widest = std::max<int>(widest, extent.cx);
    }
    if (dc) ReleaseDC(state->dialog, dc);
    // The dropped width follows the widest name but does not go below 180 - 30 = 150.
    SendMessageW(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(widest, kMinimumDropWidth) - 30), 0);
    enable(state->dialog, kSave, false);
    enable(state->dialog, kDelete, true);
    return static_cast<int>(papers.size());
}

// Selects the row whose code equals the settings' dmPaperSize, so that field must be up to date
// before the call. Without a match the first row is taken; with no stored papers, Delete is
// disabled and the name box gets the custom-settings name.
void SelectCurrentCustomPaper(CustomPaperDlgState* state)
{
    const UiContext* ctx = contextOf(state);
    const int entry = FindItemByData(state->nameBox, ctx->settings.dmPublic.dmPaperSize);
    if (entry >= 0) {
        SendMessageW(state->nameBox.window, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        SetPaperButtons(state, true, false);
        return;
    }
    SendMessageW(state->nameBox.window, CB_SETCURSEL, 0, 0);
    const bool any = !ListCustomPapers().empty();
    SetPaperButtons(state, any, !any);
}

// Picks the record to edit in three steps: the stored paper with the settings' current code, else
// the first stored paper, else a new one of 210 x 297 mm. The settings themselves are not changed
// here.
void LoadEditedPaper(CustomPaperDlgState* state)
{
    const UiContext* ctx = contextOf(state);
    const std::vector<CUSTOMPAPER> papers = ListCustomPapers();
    if (findStored(papers, ctx->settings.dmPublic.dmPaperSize, state->edited)) return;
    if (!papers.empty()) {
        state->edited = papers.front();
        return;
    }
    CUSTOMPAPER paper{};
    const double width = MeasureToDots({600, kMeasureMillimetres, 210, 2}), length = MeasureToDots({600, kMeasureMillimetres, 297, 2});
    paper.exactWidth = static_cast<FLOAT>(width);
    paper.exactHeight = static_cast<FLOAT>(length);
    paper.width = static_cast<WORD>(roundHalfUp(width));
    paper.height = static_cast<WORD>(roundHalfUp(length));
    setName(paper, newPaperName(ctx));
    // Reached only with an empty store, where NextCustomPaperCode returns kFirstCustomPaperCode.
    paper.paperCode = static_cast<DWORD>(NextCustomPaperCode());
    paper.unit = static_cast<DWORD>(state->unit);
    state->edited = paper;
}

// Makes the edited record the settings' current paper. Code, width and length are written together
// so that the code does not stand beside another paper's size; DEVMODE holds the sizes in tenths
// of a millimetre, so 210 mm is 2100.
void ApplyEditedPaper(CustomPaperDlgState* state)
{
    DEVMODEW& dm = contextOf(state)->settings.dmPublic;
    dm.dmPaperSize = static_cast<SHORT>(state->edited.paperCode);
    dm.dmPaperWidth = CustomPaperWidthTenths(state->edited);
    dm.dmPaperLength = CustomPaperLengthTenths(state->edited);
}

// ---- Editing

// The edits' numbers into the record's sizes; false (record untouched) when either is no number.
bool ReadEditsIntoRecord(CustomPaperDlgState* state, CUSTOMPAPER& paper)
{
    // Both numbers are collected before the record is written, so a valid width followed by an
    // unreadable length does not leave a half-updated paper.
    double values[2] = {};
    HWND edits[2] = {state->widthEdit.window, state->lengthEdit.window};
    for (int i = 0; i < 2; ++i) {
        WCHAR text[260] = {};
        GetWindowTextW(edits[i], text, 260);
        TrimBlanks(text);
        // strtod is to see a point, so a comma typed under the language's flag is turned back
        // first: "210,5" is parsed as 210.5.
        if (DecimalComma()) CommaToPoint(text);
        if (!text[0] || !IsDecimalNumber(text)) return false;
        const std::u16string s(text);
        values[i] = std::strtod(std::string(s.begin(), s.end()).c_str(), nullptr);
    }
    const double width = MeasureToDots({600, state->unit, values[0], 1}), length = MeasureToDots({600, state->unit, values[1], 1});
    paper.exactWidth = static_cast<FLOAT>(width);
    paper.exactHeight = static_cast<FLOAT>(length);
    paper.width = static_cast<WORD>(roundHalfUp(width));
    paper.height = static_cast<WORD>(roundHalfUp(length));
    return true;
}

// Runs when an edit loses the focus. `width` tells which side of the record the edit is compared
// with. A blank edit is filled with its minimum, rounded up as in putBackMinimum, and then goes
// through the same checks as typed text.
void OnSizeEdited(CustomPaperDlgState* state, ClampingNumEdit& edit, bool width)
{
    WCHAR text[260] = {};
    GetWindowTextW(edit.window, text, 260);
    TrimBlanks(text);
    if (!text[0]) {
        const std::u16string minimum = formatted(std::ceil(edit.range.minimum * std::pow(10.0, edit.decimals)) / std::pow(10.0, edit.decimals), edit.decimals);
        SetWindowTextW(edit.window, minimum.c_str());
    }
    // A result of -1 brings the focus back to this edit and leaves the record unchanged.
    if (edit.Validate() == -1) {
        SetFocus(edit.window);
        return;
    }
    float value = 0;
    if (edit.GetValue(&value) != 1) return;
    edit.SetValue(value);
    const double exact = width ? state->edited.exactWidth : state->edited.exactHeight;
    // Leaving an edit without having changed its size ends here. Otherwise merely tabbing through
    // the edits would drop the picked paper's name and disable Delete.
    if (MeasureEquals({600, state->unit, value, 1}, {600, kMeasureDots, exact, 1})) return;
    ReadEditsIntoRecord(state, state->edited);
    // The size no longer matches the stored paper, so its name is taken away and Delete goes off;
    // the user has to enter a name before saving.
    SetPaperButtons(state, false, true);
}

// A successful step counts as a size change, like typing one: the name is reset and both edits are
// read into the record. When Step returns false, name, buttons and record stay as they are.
void OnSpin(CustomPaperDlgState* state, const NMUPDOWN* change)
{
    FloatSpin& spin = change->hdr.idFrom == kWidthSpin ? state->widthSpin : state->lengthSpin;
    // Moving the focus first makes an edit that was being typed in send EN_KILLFOCUS, so
    // OnSizeEdited has handled its text before the step is taken.
    SetFocus(spin.window);
    if (!spin.Step(change->iDelta < 0)) return;
    SetPaperButtons(state, false, true);
    ReadEditsIntoRecord(state, state->edited);
}

// Loads the picked paper and makes it the settings' current paper at once, without waiting for OK;
// OnCancel puts the opening values back.
void OnNamePicked(CustomPaperDlgState* state)
{
    WCHAR text[260] = {};
    // On CBN_SELCHANGE the box's edit field does not yet hold the new choice, so the name is read
    // from the selected row instead of the window text.
    if (GetSelectedText(state->nameBox, text, 260) < 0 || TrimBlanks(text)[0] == u'\0') return;
    const int entry = static_cast<int>(SendMessageW(state->nameBox.window, CB_GETCURSEL, 0, 0));
    const auto code = static_cast<LONG>(SendMessageW(state->nameBox.window, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    // The store is read again by code. If the paper is no longer there, the record, edits and
    // settings keep their values.
    if (!findStored(ListCustomPapers(), code, state->edited)) return;
    ShowEditedPaperInOwnUnit(state);
    ApplyEditedPaper(state);
    enable(state->dialog, kDelete, true);
    enable(state->dialog, kSave, false);
}

// The display name of a built-in paper: its resource string up to its "(".
bool isBuiltinPaperName(const UiContext* ctx, const std::u16string& name)
{
    for (UINT id : kPaperNameIds) {
        std::u16string text = LoadResText(ctx, id, 256);
        if (size_t bracket = text.find(u'('); bracket != std::u16string::npos) text.resize(bracket);
        if (text == name) return true;
    }
    return false;
}

// Decides from the typed name which buttons are usable. Delete is disabled for a blank or accepted
// name, because typing a name does not pick a stored paper.
void OnNameEdited(CustomPaperDlgState* state)
{
    const UiContext* ctx = contextOf(state);
    WCHAR text[260] = {};
    GetWindowTextW(state->nameBox.window, text, 260);
    TrimBlanks(text);
    if (!text[0]) {
        enable(state->dialog, kSave, false);
        enable(state->dialog, kDelete, false);
        return;
    }
    // The custom-settings name stands for a paper not yet named, so Save is not offered for it.
    if (CustomSettingsName(ctx) == text) {
        enable(state->dialog, kSave, false);
        return;
    }
    // Forbidden characters are removed from the box right away. Replacing the text moves the caret
    // to the start, so an empty selection at the end lets typing continue there.
    if (!IsValidName(text)) {
        RemoveForbiddenChars(text);
        SetWindowTextW(state->nameBox.window, text);
        const auto length = static_cast<WORD>(std::u16string_view(text).size());
        SendMessageW(state->nameBox.window, CB_SETEDITSEL, 0, MAKELPARAM(length, length));
        return;
    }
    // A custom paper may not take a built-in paper's name, so Save stays off while the two are
    // equal.
    const bool builtin = isBuiltinPaperName(ctx, text);
    enable(state->dialog, kSave, !builtin);
    enable(state->dialog, kDelete, false);
}

// ---- Storing

void SaveCustomPaper(CustomPaperDlgState* state)
{
    WCHAR text[260] = {};
    if (GetWindowTextW(state->nameBox.window, text, 260) < 0) return;
    TrimBlanks(text);
    const std::u16string name = text;
    if (name.empty()) {
        SetFocus(state->nameBox.window);
        return;
    }
    if (name.size() > kNameLength) return;
    CusPaperSettingStore store;
    const std::vector<CUSTOMPAPER> papers = ListCustomPapers();
    if (static_cast<int>(papers.size()) >= kMaxPapers) {
        MessageRequest warning{state->dialog, 5008};
        ShowWarningBox(&warning);
        return;
    }
    // -1 stands for "no paper of this name". A match keeps the existing paper's code after the
    // user agrees to replace it, so settings that refer to that code still find a paper; a new
    // name gets a free code.
    LONG code = -1;
    for (const CUSTOMPAPER& paper : papers)
        if (paperName(paper) == name) code = static_cast<LONG>(paper.paperCode);
    if (code != -1) {
        MessageRequest question{state->dialog, 5010};
        if (AskYesNo(&question) != IDYES) return;
    } else {
        code = NextCustomPaperCode();
    }
    // Code, unit and name are set before Add, since the whole record is stored as one block of
    // bytes.
    state->edited.paperCode = static_cast<DWORD>(code);
    state->edited.unit = static_cast<DWORD>(state->unit);
    setName(state->edited, name);
    if (!store.Add(name.c_str(), &state->edited, sizeof state->edited)) return;
    // The settings come first: SelectCurrentCustomPaper looks for the row by dmPaperSize and would
    // otherwise select the paper used before the save.
    ApplyEditedPaper(state);
    ReloadCustomPaperList(state);
    SelectCurrentCustomPaper(state);
}

// Deletes the stored paper named in the box, then moves the dialog and settings to the first
// remaining paper, or to a standard size when none is left.
void DeleteCustomPaper(CustomPaperDlgState* state)
{
    UiContext* ctx = contextOf(state);
    DEVMODEW& dm = ctx->settings.dmPublic;
    WCHAR text[260] = {};
    if (GetWindowTextW(state->nameBox.window, text, 260) < 0) return;
    TrimBlanks(text);
    if (!text[0]) return;
    CusPaperSettingStore store;
    if (!store.Delete(text)) return;
    const LRESULT entry = SendMessageW(state->nameBox.window, CB_GETCURSEL, 0, 0);
    // Needed for the last paper: ReloadCustomPaperList leaves the box's rows alone when the store
    // is empty, so the deleted name would stay in the list.
    if (entry >= 0) SendMessageW(state->nameBox.window, CB_DELETESTRING, static_cast<WPARAM>(entry), 0);
    // If the current code is still the one the dialog opened with, Cancel must not bring it back.
    // The flag stays set until the dialog is opened again.
    if (!state->resetOnCancel && dm.dmPaperSize == state->openingPaper) state->resetOnCancel = true;
    if (ReloadCustomPaperList(state) > 0) {
        // Set before the calls below, because LoadEditedPaper and SelectCurrentCustomPaper both
        // search by this code; ApplyEditedPaper then adds the matching width and length.
        dm.dmPaperSize = static_cast<SHORT>(ListCustomPapers().front().paperCode);
        LoadEditedPaper(state);
        SelectCurrentCustomPaper(state);
        ShowEditedPaperInOwnUnit(state);
        ApplyEditedPaper(state);
    } else {
        // 9 is DMPAPER_A4 and 1 is DMPAPER_LETTER. The store is empty now, so LoadEditedPaper
        // builds a new record instead of finding one.
        dm.dmPaperSize = IsMetricLocale() ? 9 : 1;
        LoadEditedPaper(state);
        ShowEditedPaperInOwnUnit(state);
    }
}

// Returns the edited record to 216 x 356 mm or 8.50 x 14.00 inches, depending on the locale. The
// settings are not written here.
void ResetCustomPaper(CustomPaperDlgState* state)
{
    // Comes first because the measures below are given in state->unit.
    switchUnit(state, IsMetricLocale() ? 1 : 2);
    const bool mm = state->unit == 1;
    const double width = MeasureToDots({600, state->unit, mm ? 216.0 : 8.50, 2});
    const double length = MeasureToDots({600, state->unit, mm ? 356.0 : 14.00, 2});
    state->edited.exactWidth = static_cast<FLOAT>(width);
    state->edited.exactHeight = static_cast<FLOAT>(length);
    state->edited.width = static_cast<WORD>(roundHalfUp(width));
    state->edited.height = static_cast<WORD>(roundHalfUp(length));
    setName(state->edited, newPaperName(contextOf(state)));
    state->edited.paperCode = static_cast<DWORD>(NextCustomPaperCode());
    ShowUnitChoice(state);
    ShowEditedPaper(state);
    setRanges(state);
}

// Picking, saving and deleting write to the settings immediately, so Cancel has to put the opening
// paper back. Papers already saved to or deleted from the store stay that way.
void OnCancel(CustomPaperDlgState* state)
{
    DEVMODEW& dm = contextOf(state)->settings.dmPublic;
    if (!state->resetOnCancel) {
        dm.dmPaperWidth = state->openingWidth;
        dm.dmPaperLength = state->openingLength;
        dm.dmPaperSize = state->openingPaper;
    } else {
        // The deleted paper's size must not stay behind the code of A4 or Letter.
        const bool mm = state->unit == 1;
        // In tenths of a millimetre, A4 is 2100 x 2970; Letter's 8.5 x 11 inches are 8.5 * 254 =
        // 2159 and 11 * 254 = 2794.
        dm.dmPaperSize = mm ? 9 : 1;
        dm.dmPaperWidth = mm ? 2100 : 2159;
        dm.dmPaperLength = mm ? 2970 : 2794;
    }
    EndDialog(state->dialog, 0);
}

// ---- Opening

void InitCustomPaperDlg(CustomPaperDlgState* state, UiContext* ctx)
{
    const DEVMODEW& dm = ctx->settings.dmPublic;
    // Taken before anything else can change the settings; OnCancel restores these three values.
    state->openingWidth = dm.dmPaperWidth;
    state->openingLength = dm.dmPaperLength;
    state->openingPaper = dm.dmPaperSize;
    state->resetOnCancel = false;
    // New objects replace whatever the state held, so no window handle or buddy from before
    // remains when the controls are attached.
    state->widthSpin = FloatSpin();
    state->lengthSpin = FloatSpin();
    state->widthEdit = ClampingNumEdit();
    state->lengthEdit = ClampingNumEdit();
    state->widthSpin.Attach(state->dialog, kWidthSpin);
    state->lengthSpin.Attach(state->dialog, kLengthSpin);
    state->widthEdit.Attach(state->dialog, kWidthEdit);
    state->lengthEdit.Attach(state->dialog, kLengthEdit);
    state->widthEdit.maxLength = state->lengthEdit.maxLength = 7;
    if (dm.dmPaperSize < kFirstCustomPaperCode) {
        state->unit = IsMetricLocale() ? 1 : 2;
    } else {
        CUSTOMPAPER stored{};
        // A stored paper opens in its own unit. Any unit other than 1, or a code that is not in
        // the store, gives inches.
        state->unit = findStored(ListCustomPapers(), dm.dmPaperSize, stored) && stored.unit == 1 ? 1 : 2;
    }
    setRanges(state);
    state->nameBox = DlgCtrl();
    state->nameBox.Attach(state->dialog, kNameBox);
    state->nameBoxParent = state->dialog;
    SendMessageW(state->nameBox.window, CB_LIMITTEXT, 16, 0);
    ReloadCustomPaperList(state);
    // Called directly, as is setRanges above, because switchUnit does nothing when the paper's
    // unit equals the one just chosen.
    ShowUnitChoice(state);
    LoadEditedPaper(state);
    ShowEditedPaperInOwnUnit(state);
    SelectCurrentCustomPaper(state);
}

BOOL CustomPaperInitDialog(HWND dialog, CustomPaperDlgState* state, UiContext* ctx)
{
    // Set before InitCustomPaperDlg, whose helpers reach the context through this handle.
    state->dialog = dialog;
    if (std::u16string title = LoadResText(ctx, 294, 256); !title.empty()) SetWindowTextW(dialog, title.c_str());
    for (const ControlNumber& label : kLabels) setText(dialog, label.control, LoadResText(ctx, label.value, 256));
    SendDlgItemMessageW(dialog, kWidthEdit, EM_LIMITTEXT, 6, 0);
    SendDlgItemMessageW(dialog, kLengthEdit, EM_LIMITTEXT, 6, 0);
    if (!ResetSettingsFile()) {
        MessageBoxW(dialog, u"Initialize paper error.", u"Paper", BoxFlags(MB_ICONERROR));
        return FALSE;
    }
    InitCustomPaperDlg(state, ctx);
    return TRUE;
}

void CustomPaperCommand(CustomPaperDlgState* state, int id, UINT code)
{
    switch (id) {
    case kNameBox:
        if (code == CBN_SELCHANGE) OnNamePicked(state);
        else if (code == CBN_EDITCHANGE) OnNameEdited(state);
        break;
    case kWidthEdit:
    case kLengthEdit: {
        ClampingNumEdit& edit = id == kWidthEdit ? state->widthEdit : state->lengthEdit;
        // While typing, Filter handles each change; the range check waits until the focus leaves,
        // since a number still being typed may be below the minimum for a moment.
        if (code == EN_KILLFOCUS) OnSizeEdited(state, edit, id == kWidthEdit);
        else if (code == EN_CHANGE) edit.Filter();
        break;
    }
    case kMillimetres: switchUnit(state, 1); break;
    case kInches: switchUnit(state, 2); break;
    case kSave: SaveCustomPaper(state); break;
    case kDelete: DeleteCustomPaper(state); break;
    case kDefaultsButton: ResetCustomPaper(state); break;
    case kHelpButton: ShowContextHelp(state->dialog, 5100, contextOf(state)->driverName); break;
    case IDOK:
        // An enabled Save button means a typed name is waiting to be stored, so OK saves it first.
        // The dialog ends with 1 here and with 0 from OnCancel.
        if (HWND save = GetDlgItem(state->dialog, kSave); save && IsWindowEnabled(save)) SaveCustomPaper(state);
        EndDialog(state->dialog, 1);
        break;
    case IDCANCEL: OnCancel(state); break;
    default: break;
    }
}

}  // namespace

CustomPaperDlgState* GetCustomPaperDlgState() { return PageStateOf<CustomPaperDlgState>(PageCell::CustomPaperDialog); }

// Returns the lowest unused code from kFirstCustomPaperCode up to 351, so the code of a deleted
// paper is used again: with the first and third codes taken, the second is returned. The result is
// -1 when the store is full or no code is free.
LONG NextCustomPaperCode()
{
    const std::vector<CUSTOMPAPER> papers = ListCustomPapers();
    if (papers.empty()) return kFirstCustomPaperCode;
    if (static_cast<int>(papers.size()) >= kMaxPapers) return -1;
    for (LONG code = kFirstCustomPaperCode; code <= 351; ++code) {
        CUSTOMPAPER unused{};
        if (!findStored(papers, code, unused)) return code;
    }
    return -1;
}

// Handles the dialog's messages on one shared state. The context arrives as the WM_INITDIALOG
// parameter and must be non-null.
INT_PTR CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CustomPaperDlgState* state = GetCustomPaperDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        auto* ctx = reinterpret_cast<UiContext*>(lParam);
        if (!ctx) return FALSE;
        // Stored before the init call, because the code run from there already asks
        // ContextOfDialog for it.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return CustomPaperInitDialog(dialog, state, ctx);
    }
    UiContext* ctx = ContextOfDialog(dialog);
    // Windows sends some messages before WM_INITDIALOG, when no context is set yet. The handle
    // comparison keeps messages of another window from acting on this state.
    if (!ctx || state->dialog != dialog) return 0;
    switch (message) {
    case WM_COMMAND: CustomPaperCommand(state, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The notification code is checked before the cast, since lParam points to an NMUPDOWN
        // only for UDN_DELTAPOS.
        if (header && header->code == UDN_DELTAPOS && (header->idFrom == kWidthSpin || header->idFrom == kLengthSpin))
            OnSpin(state, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_HELP: ShowControlHelp(dialog, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    default: return 0;
    }
}

}  // namespace driverui
