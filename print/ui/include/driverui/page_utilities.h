// The services that every page and dialog of the document sheet shares beside the page states and
// the commit: context help, combo boxes from tables of strings, bitmaps, message boxes in the user's
// reading direction, settings operations, information icons and tooltips, files, debug output and
// modal dialogs from the resource library.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/types.h"
#include "driverui/ui_context.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace driverui {

class UiResources;

// ---- Where the texts come from

// The context a page or dialog keeps as its window's DWLP_USER; null before WM_INITDIALOG.
UiContext* ContextOfDialog(HWND dialog);
// At a page's WM_INITDIALOG: the context its sheet page carries, kept as the page's DWLP_USER; null,
// and nothing kept, when the sheet page has none.
UiContext* AttachPageContext(HWND page, LPARAM initParam);
// The library of the dialog's context, else the process-wide one; null when neither is loaded.
const UiResources* ResourcesOf(HWND dialog);
const UiResources* ResourcesOf(const UiContext* ctx);
// String `id` of the library (or of the context's library) as LoadResString copies it into a buffer
// of `capacity` characters.
std::u16string LoadResText(const UiResources* library, UINT id, int capacity);
std::u16string LoadResText(const UiContext* ctx, UINT id, int capacity);
// One control of a page or dialog with a number for it: the id of its text, or its help context.
struct ControlNumber {
    int control;
    UINT value;
};
// Each row's control is given its text of `library` (at most 512 characters); a control whose text is
// empty or missing keeps the template's.
void SetControlTexts(HWND dialog, const UiResources* library, std::span<const ControlNumber> texts);
// The process-wide resource library module (templates, icon 1077); null before a sheet loaded it.
HMODULE ProcessResourceModule();
void SetProcessResourceModule(HMODULE module);

// ---- Help

// The help file (printer driver directory + "\3\" + BuildHelpFileName) at `contextId` with HtmlHelpW:
// HH_HELP_CONTEXT, or HH_DISPLAY_TOPIC for id 0. Always 1.
int ShowContextHelp(HWND owner, DWORD contextId, const WCHAR* driverName);
// WM_HELP: ShowContextHelp for each row whose control is the one `help` is asked for; nothing without it.
void ShowControlHelp(HWND owner, const HELPINFO* help, std::span<const ControlNumber> contexts,
                     const WCHAR* driverName);

// ---- Combo boxes and owner-drawn items

// One row of a combo table: the item's text id, a value this service does not read, the item data.
struct ComboItemDef {
    LONG stringId;
    LONG second;
    SHORT data;
};
static_assert(sizeof(ComboItemDef) == 12);

// Empties the box, inserts the rows' texts (at most 255 characters) with their item data
// (sign-extended) and selects `selection` (-1: none).
void FillComboFromTable(HWND dialog, int controlId, int count, const ComboItemDef* rows, int selection);
// Selects the entry whose item data is `value`: its index, or -1 with entry 0 selected.
int SelectComboByData(HWND dialog, int controlId, LONG value);
// Item height of an owner-drawn list: 12 points at the screen's resolution, at least 16 pixels.
void MeasureListItem(HWND dialog, MEASUREITEMSTRUCT* item);

// ---- Bitmaps

// The whole bitmap stretched into `target` (COLORONCOLOR, white background, black text, SRCCOPY); the
// source is two columns wider under the right-to-left flag. `colour` changes nothing. Always 1.
int StretchDrawBitmap(HDC dc, HBITMAP bitmap, const RECT* target, COLORREF colour);
// Bitmap `id` of `library` at its own size in the middle of `box`; nothing when the library lacks it.
void DrawCentredBitmap(HDC dc, HMODULE library, int id, const RECT& box);
// The same at the top-left corner of `box`.
void DrawCornerBitmap(HDC dc, HMODULE library, int id, const RECT& box);
// The bitmap with magenta transparent, stretched to target's size at (0, 0): its magenta pixels turn
// black in the bitmap itself, a 1-bit mask of them is drawn with SRCAND and the bitmap with SRCPAINT.
int DrawTransparentBitmap(HDC dc, HBITMAP bitmap, const RECT* target);

// ---- Message boxes

// Flags of every box of the pages: the right-to-left flags added under the right-to-left language.
UINT BoxFlags(UINT flags);

// Caption (at most 255 characters) and text (at most 2,559) from the process-wide library; no icon, OK.
int ShowResMessageBox(HWND owner, int ignored, UINT captionId, UINT textId);

struct MessageRequest {
    HWND owner;
    LONG textId;
};
// Warning (caption 2000), error (caption 2070) and yes/no question (caption 2000; IDYES or IDNO).
int ShowWarningBox(const MessageRequest* request);
int ShowErrorBox(const MessageRequest* request);
int AskYesNo(const MessageRequest* request);

// The fixed warnings, each its text id under caption 5004.
void WarnText5032(HWND owner);
void WarnText5047(HWND owner);
void WarnText5048(HWND owner);
void WarnText5086(HWND owner);
void WarnText5085(HWND owner);
void WarnText2067(HWND owner);
void WarnText5088(HWND owner);
// Kind 1: text 2068, kind 2: 2067, any other kind an empty text; the text is also left in `out`.
void WarnPosterOrWatermark(HWND owner, int kind, WCHAR (&out)[MAX_PATH]);
// A warning of the paper rules and pages: `text` (at most 259 characters) under caption 5004.
void ShowPaperWarning(HWND owner, const WCHAR* text);

// ---- Settings operations

// dmDefaultSource from a paper source choice: 0 → 7, 1 → 4, 2 → 1, 3 → 257, 4 → 258, 5 → 259; any
// other choice changes nothing.
void ApplySourceTray(SHORT choice, UiContext* ctx);
// TRUE when string 108 of the dialog's library (the first paper's name) holds no comma.
BOOL UsesDecimalPoint(HWND dialog);
// String 268, the name shown for settings that match no saved favourite; its length.
int GetCustomSettingsName(HWND dialog, WCHAR (&out)[MAX_PATH]);
int GetCustomSettingsName(const UiContext* ctx, WCHAR (&out)[MAX_PATH]);
// The custom-settings name, or "Untitled" when it yields nothing.
std::u16string CustomSettingsName(const UiContext* ctx);
// "FavoriteName" := the custom-settings name ("Untitled" when empty), at most 23 characters: the
// settings no longer claim to be a saved favourite.
void MarkCustomSettings(UiContext* ctx);

// The watermark editors' parameter: mode 0 new, 1 edit, and the context.
struct WatermarkDlgParam {
    BYTE mode;
    UiContext* ctx;
};
// TRUE when `text` equals string 265 (at most 31 characters) of the parameter's context library.
BOOL EqualsResString(const WCHAR* text, const WatermarkDlgParam* param);

// ---- Information icons and tooltips

// Gives the static the information icon (icon 1077, 18 × 18, loaded once per process) and hides it.
void ShowInfoIcon(HWND dialog, int controlId);
// A tooltip for the control whose text the dialog gives on TTN_GETDISPINFOW; null when it cannot be made.
HWND CreateControlTooltip(HWND dialog, int controlId);
// Withdraws a tip being shown (switches the tooltip off and on) while the control is enabled.
void ResetTooltip(HWND dialog, HWND tooltip, int ignored, SHORT controlId);

// ---- Files and debug output

// The open-file dialog with `filter`, the path as its initial folder; TRUE with the chosen path (at
// most 255 characters) in `path`, FALSE on cancel.
BOOL BrowseOpenFile(HWND owner, int ignored, WCHAR (&path)[256], const WCHAR* filter);
inline constexpr DWORD kBrowseOpenFlags = 0x40806;   // overwrite prompt, hide read-only, path must exist, 8.3 names
// 0: a bitmap file that can be used; 1: unreadable, empty or not beginning with "BM"; 2: over 30 MiB.
int CheckBitmapFile(const WCHAR* path);
// printf-style to the debugger output; TRUE when the whole text fitted (up to 524,288 characters).
BOOL DbgPrintA(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Modal dialogs

// DialogBoxParamW from `library` inside the module's activation context; the dialog's result, or -1
// when the activation context cannot be entered.
INT_PTR RunModalDialog(HMODULE library, int templateId, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace driverui
