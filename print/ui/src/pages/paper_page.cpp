// The paper page: its state, the lists, the refresh and the handlers that keep paper, media type,
// paper source and two-sided printing compatible.
#include "driverui/paper_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "driverui/favourites.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_measure.h"
#include "driverui/paper_rules.h"
#include "driverui/settings.h"
#include "driverui/ui_language.h"
#include "gdi/devmode.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "paper_page_steps.h"
#include "wide_text.h"

namespace driverui {

// Runs the paper page, keeping paper size, media type, source and two-sided printing consistent in
// both the controls and the settings. Each change handler compares the new choice with the stored
// one, asks PaperRules or the tables whether it is allowed, and then either restores the old entry
// or stores the new value. RefreshPaperPage goes the other way and rebuilds the controls from the
// settings, repairing values that do not fit. Entries are matched to settings through their item
// data, so the lists must be filled before a refresh. The last accepted paper is kept here for the
// whole process, as a fallback for that repair.
std::atomic<SHORT> LastPaperChoice{9};

namespace {

constexpr int kMinimumDropWidth = 180;
constexpr UINT kMillimetresName = 191;
constexpr UINT kInchesName = 192;
constexpr SHORT kManualChoice = 1;
constexpr int kManualEntry = 1;   // entry 2 of the source list

// A control that the page does not have is skipped.
void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

LRESULT send(const DlgCtrl& list, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageW(list.window, message, wParam, lParam);
}

// The data is attached at the position the list returns, since a sorted list may not put the new
// entry last. A negative result means nothing was added.
int addItem(const DlgCtrl& list, const std::u16string& text, LONG data)
{
    LRESULT at = send(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) send(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    return static_cast<int>(at);
}

// These are the Windows paper codes, 9 for A4 and 1 for Letter.
SHORT localePaper() { return IsMetricLocale() ? 9 : 1; }

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
LONG roundHalfUp(double value) { return static_cast<LONG>(std::floor(value + 0.5)); }

// Only these media types leave the source list to the user; any other holds it on the manual feed.
bool isOpenMedia(LONG media) { return media == 1 || media == 256 || media == 264; }

// The source list held on the manual feed: entry 2, "SourceTray" 1, dmDefaultSource 4, icon 1450.
void forceManualSource(PaperPageState* state, UiContext* ctx)
{
    send(state->sourceList, CB_SETCURSEL, kManualEntry);
    state->sourceList.Enable(false);
    show(state->page, kSourceIcon, true);
    ctx->settings.dmPrivate.SourceTray = kManualChoice;
    ApplySourceTray(kManualChoice, ctx);
}

// The source list's entry for a "SourceTray" value: entry 2 for 1, entry 3 for 5, entry 1 otherwise.
int sourceEntry(SHORT tray) { return tray == 1 ? 1 : tray == 5 ? 2 : 0; }

// "SourceTray" from a source choice: the choice for 1 to 5, else 0.
SHORT SourceTrayFromChoice(SHORT choice) { return choice >= 1 && choice <= 5 ? choice : 0; }

void tellChanged(const PaperPageState* state) { TellSheetChanged(state->page); }

}  // namespace

PaperPageState* GetPaperPageState() { return PageStateOf<PaperPageState>(PageCell::Paper); }

// Dots are taken at 600 to the inch. A width of 5100 dots in inches becomes 850 hundredths and
// reads 8.50; 4961 dots in millimetres become 2100 tenths and read 210.0.
std::u16string CustomPaperSizeText(const CUSTOMPAPER& paper, std::u16string_view unitName, bool decimalComma)
{
    // "(%d.%02d × %d.%02d %s)" in hundredths of an inch, "(%d.%01d × %d.%01d %s)" in tenths of a millimetre.
    const bool inches = paper.unit == 2;
    const LONG scale = inches ? 100 : 10;
    auto amount = [&](LONG dots) {
        const LONG n = roundHalfUp(inches ? dots * 100.0 / 600 : dots * 10 * 25.4 / 600);
        std::string fraction = std::to_string(n % scale);
        // The remainder loses its leading zero as a number: 805 hundredths split into 8 and 5,
        // which must read 8.05 and not 8.5.
        if (inches && fraction.size() < 2) fraction.insert(0, "0");
        std::string text = std::to_string(n / scale) + (decimalComma ? "," : ".") + fraction;
        return std::u16string(text.begin(), text.end());
    };
    // An inch length from 8409 dots on is shown as 8402 dots, so it never reads more than 14.00.
    const LONG length = inches && paper.height >= 8409 ? 8402 : paper.height;
    return u"(" + amount(paper.width) + u" \u00d7 " + amount(length) + u" " + std::u16string(unitName) + u")";
}

// The measure is truncated to three decimals of a millimetre before the rounding to tenths. For
// example, 5100 dots are 215.9 mm and give 2159.
SHORT CustomPaperWidthTenths(const CUSTOMPAPER& paper)
{
    return static_cast<SHORT>(roundHalfUp(10 * MeasureToMillimetres({600, kMeasureDots, paper.exactWidth, 2})));
}

// One decimal makes TruncateMeasure return the value as it is, so here only the final rounding
// applies: 6600 dots are 279.4 mm and give 2794.
SHORT CustomPaperLengthTenths(const CUSTOMPAPER& paper)
{
    return static_cast<SHORT>(roundHalfUp(10 * MeasureToMillimetres({600, kMeasureDots, paper.exactHeight, 1})));
}

// Standard papers come first, then the custom ones. The name ids run parallel to the size table,
// so a row added to one needs its partner at the same index in the other. The paper code stored
// with each entry is what the handlers and the refresh search for.
void FillPaperSizeList(PaperPageState* state)
{
    const UiContext* ctx = ContextOfDialog(state->page);
    send(state->paperList, CB_RESETCONTENT);
    for (size_t row = 0; row < kPaperSizeTable.size(); ++row)
        addItem(state->paperList, LoadResText(ctx, kPaperNameIds[row], 256), kPaperSizeTable[row].paperCode);
    const std::vector<CUSTOMPAPER> papers = ListCustomPapers();
    int widest = 0;
    // Only custom papers are measured, so a list without them needs no device context and takes
    // the minimum width.
    HDC dc = papers.empty() ? nullptr : GetDC(state->paperList.window);
    for (const CUSTOMPAPER& paper : papers) {
        const std::u16string unit = LoadResText(ctx, paper.unit == 2 ? kInchesName : kMillimetresName, 256);
        std::u16string text = std::u16string(fieldText(paper.name, std::size(paper.name))) + CustomPaperSizeText(paper, unit, DecimalComma());
        text = text.substr(0, 255);
        addItem(state->paperList, text, static_cast<LONG>(paper.paperCode));
        SIZE extent{};
        if (dc && GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent)) widest = std::max<int>(widest, extent.cx);
    }
    if (dc) ReleaseDC(state->paperList.window, dc);
    // A widest text of 250 pixels gives a drop width of 220, while anything up to 210 gives the
    // minimum of 180.
    send(state->paperList, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(widest - 30, kMinimumDropWidth)));
}

// Only paper code 11, A5, leaves the feed direction open. For other papers this also writes
// FeedOrient back to 1, so it must run after dmPaperSize has its final value.
void UpdateFeedOrient(PaperPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    if (ctx->settings.dmPublic.dmPaperSize == 11) {
        state->feedGroup.Enable(true);
        state->feedGroup.Select(oem.FeedOrient == 1 ? kFeedOrient1 : kFeedOrient2);
        show(state->page, kFeedIcon, false);
    } else {
        oem.FeedOrient = 1;
        state->feedGroup.Select(kFeedOrient1);
        state->feedGroup.Enable(false);
        show(state->page, kFeedIcon, true);
    }
}

// The paper is settled first because the source, media and feed steps all depend on it. The
// function can change the settings as well as the controls.
void RefreshPaperPage(PaperPageState* state)
{
    UiContext* ctx = ContextOfDialog(state->page);
    if (!ctx) return;
    DEVMODEW& dm = ctx->settings.dmPublic;
    OEMDEV& oem = ctx->settings.dmPrivate;
    PaperRules rules(ctx);

    // A result of -1 means paper and two-sided setting agree. On a conflict the paper gives way,
    // to the last accepted one or to that of the locale, and dmDuplex stays.
    if (rules.CheckPaperDuplex(dm.dmPaperSize, dm.dmDuplex) != -1) {
        const SHORT last = LastPaperChoice.load();
        dm.dmPaperSize = last > 0 ? last : localePaper();
        if (ResourcesOf(ctx)) rules.WarnPaperDuplex(state->page, dm.dmPaperSize);
    }
    // A stored code may have no entry, such as that of a custom paper that is not in the list; the
    // locale's paper then takes its place.
    int entry = FindItemByData(state->paperList, dm.dmPaperSize);
    if (entry < 0) {
        dm.dmPaperSize = localePaper();
        entry = FindItemByData(state->paperList, dm.dmPaperSize);
    }
    send(state->paperList, CB_SETCURSEL, static_cast<WPARAM>(entry));

    const bool restricted = rules.IsSourceRestricted(dm.dmPaperSize) == 1;
    if (!restricted) {
        send(state->sourceList, CB_SETCURSEL, static_cast<WPARAM>(sourceEntry(oem.SourceTray)));
        state->sourceList.Enable(true);
        show(state->page, kSourceIcon, false);
    } else {
        forceManualSource(state, ctx);
    }
    // The media type is judged after the paper and can only narrow the result: a type that is not
    // open forces the manual feed even where the paper allows other sources. For an open type, the
    // enabled state of the list shows whether the paper has already forced it.
    if (isOpenMedia(dm.dmMediaType)) {
        if (IsWindowEnabled(state->sourceList.window)) {
            send(state->sourceList, CB_SETCURSEL, static_cast<WPARAM>(sourceEntry(oem.SourceTray)));
            // This brings dmDefaultSource back in line with SourceTray.
            ApplySourceTray(oem.SourceTray, ctx);
        }
    } else {
        forceManualSource(state, ctx);
    }

    send(state->mediaList, CB_RESETCONTENT);
    // Without all media types only the first two rows of the table are offered, and the icon
    // beside the list is shown.
    const size_t offered = state->allMediaTypes ? kMediaList.size() : 2;
    for (size_t i = 0; i < offered; ++i) addItem(state->mediaList, LoadResText(ctx, kMediaList[i].stringId, 256), kMediaList[i].mediaType);
    show(state->page, kMediaIcon, !state->allMediaTypes);
    send(state->mediaList, CB_SETCURSEL, static_cast<WPARAM>(FindItemByData(state->mediaList, dm.dmMediaType)));
    // A refused media change disabled the list; the refresh offers it again.
    state->mediaList.Enable(true);

    // A mode that is not in the list shows the first entry, but the stored value stays.
    SelectComboByData(state->page, kPrintModeList, oem.PrintModeType);
    UpdateFeedOrient(state, ctx);
}

// Nothing is stored until the two-sided check has passed, so a refused paper only needs its old
// list entry back. After that the source is settled, then the paper, and the feed direction last
// because it reads the new paper code.
void OnPaperSizeChange(PaperPageState* state, UiContext* ctx)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    OEMDEV& oem = ctx->settings.dmPrivate;
    const int selected = static_cast<int>(send(state->paperList, CB_GETCURSEL));
    const int old = FindItemByData(state->paperList, dm.dmPaperSize);
    // Picking the same entry again, having no selection, or a stored paper that is not in the list
    // ends the handler without marking anything changed.
    if (old < 0 || old == selected || selected < 0) return;
    MarkCustomSettings(ctx);
    const auto code = static_cast<SHORT>(send(state->paperList, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    PaperRules rules(ctx);
    if (rules.CheckPaperDuplex(code, dm.dmDuplex) != -1) {
        if (ResourcesOf(ctx)) rules.WarnPaperDuplex(state->page, code);
        send(state->paperList, CB_SETCURSEL, static_cast<WPARAM>(old));
        return;
    }
    // The paper has passed with the present setting, but if it conflicts with two-sided value 2,
    // dmDuplex is set to 1, which is one-sided.
    if (rules.CheckPaperDuplex(code, 2) != -1) dm.dmDuplex = 1;

    SHORT choice = oem.SourceTray;
    if (rules.IsSourceRestricted(code) == 1) {
        choice = kManualChoice;
        send(state->sourceList, CB_SETCURSEL, kManualEntry);
        state->sourceList.Enable(false);
        show(state->page, kSourceIcon, true);
    } else {
        state->sourceList.Enable(true);
        show(state->page, kSourceIcon, false);
    }
    // This test follows the paper's so that it can close a source list that the paper has just
    // opened.
    if (!isOpenMedia(dm.dmMediaType)) {
        choice = kManualChoice;
        send(state->sourceList, CB_SETCURSEL, kManualEntry);
        state->sourceList.Enable(false);
        show(state->page, kSourceIcon, true);
    }
    // Values outside 1 to 5 become 0, then dmDefaultSource follows from the result: the manual
    // choice 1 stores 4, and 0 stores 7.
    oem.SourceTray = SourceTrayFromChoice(choice);
    ApplySourceTray(oem.SourceTray, ctx);

    dm.dmPaperSize = code;
    CUSTOMPAPER paper{};
    // Width and length are written only for a custom paper that is found; for a standard code the
    // paper code alone changes.
    if (code >= kFirstCustomPaperCode && FindCustomPaper(static_cast<DWORD>(code), &paper)) {
        dm.dmPaperWidth = CustomPaperWidthTenths(paper);
        dm.dmPaperLength = CustomPaperLengthTenths(paper);
    }
    // RefreshPaperPage falls back on this value, so it is set only after the paper has been
    // accepted.
    LastPaperChoice = code;
    UpdateFeedOrient(state, ctx);
    tellChanged(state);
}

// A choice that conflicts with two-sided printing is refused, while an accepted one may switch
// that printing off and force the manual source. The new type is stored last.
void OnMediaTypeChange(PaperPageState* state)
{
    UiContext* ctx = ContextOfDialog(state->page);
    if (!ctx) return;
    DEVMODEW& dm = ctx->settings.dmPublic;
    const int selected = static_cast<int>(send(state->mediaList, CB_GETCURSEL));
    if (selected < 0) return;
    const auto media = static_cast<LONG>(send(state->mediaList, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    // The value counts as 1 when the field cannot be read, so the comparison below has something
    // to work with.
    SHORT current = 1;
    if (FAILED(GetPublicField(ctx, DM_MEDIATYPE, &current))) current = 1;
    if (media == current) return;
    MarkCustomSettings(ctx);
    const int old = FindItemByData(state->mediaList, current);
    if (old < 0) return;
    // The sheet is told before the check, so a choice that is then refused also counts as a
    // change.
    tellChanged(state);
    PaperRules rules(ctx);
    if (!IsDuplexAllowedForMedia(dm.dmDuplex, static_cast<SHORT>(media))) {
        rules.WarnMediaDuplex(state->page, static_cast<SHORT>(media));
        // Only the list entry has to go back, since dmMediaType has not been written yet.
        send(state->mediaList, CB_SETCURSEL, static_cast<WPARAM>(old));
        state->mediaList.Enable(false);
        return;
    }
    // This set is narrower than the open media: type 264 keeps the source list open but still
    // turns two-sided printing off.
    if (media != 1 && media != 256) dm.dmDuplex = 1;
    if (isOpenMedia(media)) {
        // An open media type does not free the source list while the paper itself is restricted.
        if (rules.IsSourceRestricted(dm.dmPaperSize) != 1) {
            state->sourceList.Enable(true);
            show(state->page, kSourceIcon, false);
        }
    } else {
        forceManualSource(state, ctx);
    }
    dm.dmMediaType = static_cast<DWORD>(media);
    tellChanged(state);
}

// The choice is the item data, a SourceTray value, and not the position in the list; sourceEntry
// turns a stored value back into a position.
void OnPaperSourceChange(PaperPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    const int selected = static_cast<int>(send(state->sourceList, CB_GETCURSEL));
    if (selected < 0) return;
    const auto choice = static_cast<SHORT>(send(state->sourceList, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    const SHORT old = oem.SourceTray;
    if (choice == old) return;
    MarkCustomSettings(ctx);
    PaperRules rules(ctx);
    // A negative row or column means the tables do not cover that value, and an uncovered value
    // refuses nothing.
    const int paperRow = rules.PaperRow(ctx->settings.dmPublic.dmPaperSize);
    const int mediaRow = rules.MediaRow(static_cast<LONG>(ctx->settings.dmPublic.dmMediaType));
    const int column = rules.SourceColumn(choice);
    const bool paperRefuses = paperRow >= 0 && column >= 0 && !kPaperSourceTable[paperRow][column];
    const bool mediaRefuses = mediaRow >= 0 && column >= 0 && !kMediaSourceTable[mediaRow][column];
    if (paperRefuses || mediaRefuses) {
        // Both reasons are passed, so the warning can tell a refusal by the paper from one by the
        // media type, or report the two together.
        if (ResourcesOf(ctx)) rules.WarnSource(state->page, paperRefuses ? 1 : 0, mediaRefuses ? 1 : 0);
        send(state->sourceList, CB_SETCURSEL, static_cast<WPARAM>(sourceEntry(old)));
    } else {
        oem.SourceTray = choice;
        ApplySourceTray(choice, ctx);
    }
    InvalidateRect(state->sourceList.window, nullptr, TRUE);
    tellChanged(state);
}

// Choosing the direction already stored does nothing, so the settings are not marked as custom for
// it.
void OnFeedOrient(PaperPageState* state, UiContext* ctx, SHORT orient)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    if (oem.FeedOrient == orient) return;
    MarkCustomSettings(ctx);
    state->feedGroup.Select(orient == 1 ? kFeedOrient1 : kFeedOrient2);
    oem.FeedOrient = orient;
    tellChanged(state);
}

// The paper defaults; true when any of them changed.
bool ResetPaperDefaults(UiContext* ctx)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    OEMDEV& oem = ctx->settings.dmPrivate;
    // The comparison has to come before the assignments, which would otherwise hide every
    // difference. The field dmDefaultSource is not written here; ShowPaperDefaults sets it.
    const bool changed = oem.SourceTray != 0 || oem.PrintModeType != 2 || dm.dmMediaType != 1 || oem.FeedOrient != 1 ||
                         dm.dmPaperSize != localePaper();
    oem.SourceTray = 0;
    oem.PrintModeType = 2;
    dm.dmMediaType = 1;
    oem.FeedOrient = 1;
    dm.dmPaperSize = localePaper();
    return changed;
}

// Entries are selected by position, not by data. The paper list must therefore begin with code 1
// at position 0 and code 9 at position 1, as the codes stored beside them show.
void ShowPaperDefaults(PaperPageState* state, UiContext* ctx)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    send(state->mediaList, CB_SETCURSEL, 0);
    const SHORT plain = 1;
    SetPublicField(ctx, DM_MEDIATYPE, &plain);
    tellChanged(state);
    const bool metric = IsMetricLocale();
    send(state->paperList, CB_SETCURSEL, metric ? 1 : 0);
    dm.dmPaperSize = metric ? 9 : 1;
    tellChanged(state);
    send(state->sourceList, CB_SETCURSEL, 0);
    state->sourceList.Enable(true);
    show(state->page, kSourceIcon, false);
    // The value 7 is what ApplySourceTray stores for choice 0, so it agrees with the SourceTray
    // set next.
    dm.dmDefaultSource = 7;
    ctx->settings.dmPrivate.SourceTray = 0;
    tellChanged(state);
    UpdateFeedOrient(state, ctx);
}

// The lists are rewritten only if a setting differed from its default. The refresh comes last,
// because it applies the paper and media rules to the values just restored. Focus returns to the
// button in either case.
void OnPaperDefaults(PaperPageState* state, UiContext* ctx)
{
    if (ResetPaperDefaults(ctx)) {
        ShowPaperDefaults(state, ctx);
        tellChanged(state);
        RefreshPaperPage(state);
    }
    SetFocus(GetDlgItem(state->page, kPaperDefaults));
    tellChanged(state);
}

// The mode is stored before the refresh, which reads it back to select the entry and also rechecks
// the other settings of the page.
void OnPrintModeChange(PaperPageState* state, UiContext* ctx)
{
    const int selected = static_cast<int>(send(state->printModeList, CB_GETCURSEL));
    if (selected < 0) return;
    ctx->settings.dmPrivate.PrintModeType = static_cast<SHORT>(send(state->printModeList, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    RefreshPaperPage(state);
}

}  // namespace driverui
