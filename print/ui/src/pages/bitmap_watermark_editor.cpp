// The bitmap watermark editor: the name, the path of a .bmp file chosen with the open-file dialog and
// the transparency, with the page preview; OK checks both again, stores the record and makes it current.
#include <algorithm>
#include <string>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "driverui/favourites.h"
#include "driverui/field_access.h"
#include "driverui/page_marks.h"
#include "driverui/page_utilities.h"
#include "driverui/settings.h"
#include "driverui/watermark_editors.h"
#include "driverui/watermark_page.h"
#include "fs/special_folders.h"
#include "gdi/devmode.h"
#include "ui/dialog.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Edits a working copy of one watermark record, held in the dialog's state until OK. WM_INITDIALOG
// keeps the parameter, stores the context in the window and fills the record from a preset or from
// the current settings. A chosen file and the transparency box change the record at once and
// repaint the preview, while the name stays in its edit field until it is saved. Saving checks the
// name first and the path second, then writes the stored list and last the settings, so a refusal
// leaves both as they were.
struct Pair {
    int control;
    UINT value;
};
constexpr Pair kLabels[] = {{1208, 1161}, {1209, 1158}, {1165, 1153}, {1206, 1160}, {IDOK, 1115}, {IDCANCEL, 1116}, {1112, 1041}};
// Characters a watermark name may not contain; OnBitmapNameChange tests for them at every change
// of the field.
constexpr std::u16string_view kRefused = u"<>(),;?:|\\/'.\"*";
// A filter is a list of description and pattern pairs, each string ended by a null. The literal's
// own terminator supplies the second null that closes the list.
constexpr char16_t kBitmapFilter[] = u"bitmap file (*.bmp)\0*.bmp\0";

void enable(HWND dialog, int id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void show(HWND dialog, int id, bool visible)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

// Strips ordinary and ideographic spaces (U+3000) from both ends and keeps those inside. A field
// of nothing but blanks gives an empty string, which the name check refuses.
std::u16string trimmedText(const PlainEditField& field)
{
    WCHAR buffer[260] = {};
    const_cast<PlainEditField&>(field).GetText(buffer);
    std::u16string_view text(buffer);
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\u3000')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\u3000')) text.remove_suffix(1);
    return std::u16string(text);
}

// The value is set to 1, portrait, again after a failure, so that nothing a failed read left
// behind is used.
SHORT orientationOf(UiContext* ctx)
{
    SHORT orientation = 1;
    if (FAILED(GetPublicField(ctx, DM_ORIENTATION, &orientation))) orientation = 1;
    return orientation;
}

// Only marks the visible preview as out of date. The drawing follows with WM_DRAWITEM, which reads
// state->record, so the record has to be changed before this call.
void repaint(BitmapWatermarkState* state)
{
    if (HWND preview = GetDlgItem(state->dialog, state->previewId)) InvalidateRect(preview, nullptr, TRUE);
}

// The warnings of the checks: texts and caption from the context's library, the warning icon.
void ShowBitmapWatermarkError(HWND dialog, UiContext* ctx, UINT textId)
{
    const std::u16string text = LoadResText(ctx, textId, 2560);
    const std::u16string caption = LoadResText(ctx, 2000, 256);
    MessageBoxW(dialog, text.c_str(), caption.c_str(), BoxFlags(MB_ICONWARNING));
}

// Remembers the last name without a refused character and puts it back when one appears: with
// "Draft" remembered, typing "Draft?" shows "Draft" again. An empty name is not remembered, so
// clearing the field keeps the earlier text at hand.
void OnBitmapNameChange(BitmapWatermarkState* state)
{
    const std::u16string name = trimmedText(state->nameField);
    if (name.empty()) {
        SetFocus(state->nameField.window);
        return;
    }
    if (name.find_first_of(kRefused) == std::u16string::npos) {
        state->lastName = name.substr(0, 259);
        return;
    }
    SetWindowTextW(state->nameField.window, state->lastName.c_str());
    SetFocus(state->nameField.window);
}

void InitBitmapWatermarkDlg(BitmapWatermarkState* state, HWND dialog, UiContext* ctx)
{
    const bool isNew = state->param->mode == 0;
    if (std::u16string title = LoadResText(ctx, isNew ? 1177 : 1175, 256); !title.empty()) SetWindowTextW(dialog, title.c_str());
    for (const Pair& label : kLabels) {
        std::u16string text = LoadResText(ctx, label.value, 256);
        if (HWND control = GetDlgItem(dialog, label.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
    // Both preview controls are in the dialog, one for each orientation. previewId records the one
    // shown, and repaint and the drawing code work with that one.
    const bool portrait = orientationOf(ctx) == 1;
    state->previewId = portrait ? kPortraitPreview : kLandscapePreview;
    show(dialog, kPortraitPreview, portrait);
    show(dialog, kLandscapePreview, !portrait);
    if (portrait) enable(dialog, kLandscapePreview, false);
    // A new watermark starts from preset 5; otherwise the current settings' watermark is edited,
    // and it brings the index by which it is later found in the stored list.
    state->record = isNew ? WatermarkPreset(5) : ctx->settings.dmPrivate.WatermarkData;
    // Set before the fields are filled, because the dialog procedure drops messages of a window
    // other than this one, and notifications from the fields would be lost.
    state->dialog = dialog;
    state->pathField = PlainEditField();
    state->pathField.Attach(dialog, 1207);
    state->nameField = PlainEditField();
    state->nameField.Attach(dialog, 1173);
    // The path cannot be typed; it changes through the browse button, where the file is checked
    // first.
    state->pathField.Enable(false);
    // The limit holds for typing and pasting. Text set by the program is not cut by it, so a
    // longer stored name still appears whole.
    SendMessageW(state->nameField.window, EM_LIMITTEXT, 28, 0);
    state->nameField.SetText(state->record.PageWMName);
    SendMessageW(state->pathField.window, EM_LIMITTEXT, 260, 0);
    state->pathField.SetText(state->record.PageWMFileName);
    CheckDlgButton(dialog, 1209, state->record.PageWMTransparent ? BST_CHECKED : BST_UNCHECKED);
}

// Takes over a file only when CheckBitmapFile gives 0. Any other result shows a message, 5083 for
// 2 and 5084 for the rest, and leaves field and record as they were.
void OnBrowse(BitmapWatermarkState* state, UiContext* ctx)
{
    WCHAR path[256] = {};
    GetWindowsDirectoryW(path, 256);
    if (!BrowseOpenFile(state->dialog, 0, path, kBitmapFilter)) return;
    switch (CheckBitmapFile(path)) {
    case 0:
        SetWindowTextW(state->pathField.window, path);
        copyWide(state->record.PageWMFileName, 260, std::u16string_view(path));
        repaint(state);
        break;
    case 2: {
        MessageRequest request{state->dialog, 5083};
        ShowWarningBox(&request);
        break;
    }
    default: {
        MessageRequest request{state->dialog, 5084};
        ShowWarningBox(&request);
        break;
    }
    }
    (void)ctx;
}

void SaveBitmapWatermark(BitmapWatermarkState* state, UiContext* ctx)
{
    HWND dialog = state->dialog;
    // Poster printing rules out a watermark here: the dialog closes before anything is checked or
    // stored.
    if (ctx->settings.dmPrivate.PosterPrint != 0) {
        if (ProcessResourceModule()) {
            WCHAR out[MAX_PATH] = {};
            WarnPosterOrWatermark(dialog, 2, out);
        }
        EndDialog(dialog, 1);
        return;
    }
    switch (CheckBitmapWatermarkName(state)) {
    case -1:
    case -2:
    case -4:
        ShowBitmapWatermarkError(dialog, ctx, 2040);
        SetFocus(state->nameField.window);
        return;
    // The name belongs to another stored watermark that may be replaced. Yes goes on to the path
    // check; any other answer returns to the name field.
    case -3: {
        MessageRequest question{dialog, 5010};
        if (AskYesNo(&question) != IDYES) {
            SetFocus(state->nameField.window);
            return;
        }
        break;
    }
    default: break;
    }
    if (CheckBitmapPath(state) != 1) {
        ShowBitmapWatermarkError(dialog, ctx, 2045);
        SetFocus(state->pathField.window);
        return;
    }
    WatermarkData& w = state->record;
    const std::u16string name = trimmedText(state->nameField);
    const std::u16string path = trimmedText(state->pathField);
    w.PageWMFlag = 2;
    // The cuts leave one place for the terminator: 259 of 260 characters for the path, 32 of 33
    // for the name.
    copyWide(w.PageWMFileName, 260, std::u16string_view(path).substr(0, 259));
    copyWide(w.PageWMName, 33, std::u16string_view(name).substr(0, 32));
    // An edited record keeps its index, which identifies the entry to update. A new one needs a
    // fresh index before it is added; if adding fails, the dialog stays open and the settings keep
    // their old watermark.
    if (state->param->mode != 0) {
        UpdateStoredWatermark(w);
    } else {
        w.PageWMIndex = NextWatermarkId();
        if (!AddStoredWatermark(w)) return;
    }
    ctx->settings.dmPrivate.WatermarkData = w;
    EndDialog(dialog, 1);
}

void DrawBitmapWatermarkItem(BitmapWatermarkState* state, UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    if (static_cast<int>(item->CtlID) == state->previewId) {
        WCHAR printer[MAX_PATH] = {};
        GetPrinterName(ctx->printer, printer);
        // The preview paints from a copy, so the record being edited is not touched by the
        // drawing.
        const WatermarkData copy = state->record;
        PaintWatermarkPreview(item->hDC, item->rcItem, orientationOf(ctx), ctx->settings.dmPublic.dmColor == 2, copy, printer);
        return;
    }
    // Each row pairs a control with the number of the bitmap drawn in it.
    const int pictures[2][2] = {{1435, 4055}, {1436, 4056}};
    for (const auto& row : pictures) {
        if (static_cast<int>(item->CtlID) == row[0]) DrawCornerBitmap(item->hDC, ctx->bitmapLibrary, row[1], item->rcItem);
    }
}

}  // namespace

BitmapWatermarkState* GetBitmapWatermarkState() { return PageStateOf<BitmapWatermarkState>(PageCell::BitmapWatermarkEditor); }

// Returns 1 for a usable name, -2 for an empty one, -1 for a match with the resource string, -4
// for a built-in watermark's name and -3 for another stored one's. The first stored match decides.
// While editing, the record's own index is skipped, so an unchanged "Draft" gives 1, whereas a new
// watermark called "Draft" gives -3.
int CheckBitmapWatermarkName(const BitmapWatermarkState* state)
{
    const std::u16string name = trimmedText(state->nameField);
    if (name.empty()) return -2;
    if (EqualsResString(name.c_str(), state->param)) return -1;
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    const bool editing = state->param && state->param->mode != 0;
    for (const WatermarkData& r : stored) {
        if (editing && r.PageWMIndex == state->record.PageWMIndex) continue;
        if (fieldText(r.PageWMName, 33) != name) continue;
        // The built-in watermarks are never replaced: the no-watermark record would leave the list for good.
        return r.PageWMIndex >= 0 && r.PageWMIndex <= 3 ? -4 : -3;
    }
    return 1;
}

// Accepts only a full path with a drive: "C:\a.bmp" goes on to the file check, "\\server\a.bmp"
// gives -5. The length is tested first because the next tests read the second and third
// characters. A file that fails its check gives -6.
int CheckBitmapPath(const BitmapWatermarkState* state)
{
    const std::u16string path = trimmedText(state->pathField).substr(0, 259);
    if (path.size() < 3 || path[1] != u':' || (path[2] != u'\\' && path[2] != u'/')) return -5;
    return CheckBitmapFile(path.c_str()) != 0 ? -6 : 1;
}

INT_PTR BitmapWatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    BitmapWatermarkState* state = GetBitmapWatermarkState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        // The window keeps the context for the shared services; the state keeps the parameter.
        state->param = reinterpret_cast<WatermarkDlgParam*>(lParam);
        UiContext* ctx = state->param ? state->param->ctx : nullptr;
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
        if (ctx) InitBitmapWatermarkDlg(state, dialog, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx || state->dialog != dialog) return 0;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (id == 1173 && code == EN_CHANGE) OnBitmapNameChange(state);
        else if (id == 1208) OnBrowse(state, ctx);
        else if (id == 1209) {
            state->record.PageWMTransparent = IsDlgButtonChecked(dialog, 1209) == BST_CHECKED ? 1 : 0;
            repaint(state);
        } else if (id == 1112) ShowContextHelp(dialog, state->param->mode == 0 ? 9102 : 4100, ctx->driverName);
        else if (id == IDOK) SaveBitmapWatermark(state, ctx);
        else if (id == IDCANCEL) EndDialog(dialog, 0);
        return 0;
    }
    case WM_DRAWITEM: DrawBitmapWatermarkItem(state, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        if (!help) return 0;
        const bool isNew = state->param->mode == 0;
        const int id = help->iCtrlId;
        // The group is added to a base number that depends on the mode: the browse button 1208 is
        // group 1, so it opens 1196 for a new watermark and 5007 for an edited one.
        const int group = id == 1173 ? 0 : (id == 1207 || id == 1208) ? 1 : id == 1209 ? 2 : -1;
        if (group >= 0) ShowContextHelp(dialog, static_cast<DWORD>((isNew ? 1195 : 5006) + group), ctx->driverName);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace driverui
