// Favourite settings on the general page: the store's list in box 1009, applying, saving, deleting and
// the defaults. Each operation makes its own store, which reads and writes the settings file whole.
#include "driverui/favourites.h"

#include <algorithm>
#include <string>

#include "base/message_box.h"
#include "driverui/page_utilities.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"
#include "favourite_name.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Keeps named copies of a whole UiContext in a store and lets the general page's combo box pick,
// save and delete them. OnFavouritesBox receives the box's notifications and passes a selection on
// to ApplyFavourite, which loads the record into the page's context and refreshes the page.
// FavouritesBootstrap has to run before FillFavouritesList, so that the default favourite is in
// the store when the names are listed. The box, the context's favourite name and the store must
// agree, since RefreshGeneralPage falls back to the custom name when the context's name is not in
// the box. `lastFavouriteName` and `closeUp` in the page state carry information from one
// notification to the next.
constexpr UINT kDefaultFavourite = 202;
constexpr UINT kLocaleFavourite = 304;
constexpr int kCustomPaperLimit = 16;

// TrimBlanks works in place on a terminated buffer and leaves the string's length alone.
// Rebuilding from c_str() cuts the result at the first terminator, so later comparisons see the
// true length.
std::u16string trimmed(std::u16string text)
{
    text.push_back(u'\0');
    TrimBlanks(text.data());
    return std::u16string(text.c_str());
}

// A message of the favourites: caption and text from the context's library, OK.
void message(HWND owner, const UiContext* ctx, UINT captionId, UINT textId, UINT flags = MB_OK)
{
    std::u16string caption = LoadResText(ctx, captionId, 512), text = LoadResText(ctx, textId, 5112);
    MessageBoxW(owner, text.c_str(), caption.c_str(), BoxFlags(flags));
}

// `complete` turns false when the store hands over a different number of names than `count`.
// Callers then stop rather than act on a partial list.
std::vector<std::u16string> storedNames(SaveSettingStore& store, int count, bool& complete)
{
    NameList list;
    int read = store.GetNames(&list, count);
    complete = read == count;
    std::vector<std::u16string> names;
    for (int i = 0; i < read; ++i) names.emplace_back(list[i]);
    return names;
}

// Every record of a store that reads back whole, in the store's order.
template <class Record>
std::vector<Record> storedRecords(SettingStore&& store)
{
    // The rvalue reference binds to the caller's own store object, so the derived store is used
    // without being sliced or copied. Records that cannot be read are left out, and the result may
    // be shorter than the store's count.
    std::vector<Record> records;
    int count = store.GetNames(nullptr, 0);
    if (count <= 0) return records;
    NameList names;
    int read = store.GetNames(&names, count);
    for (int i = 0; i < read; ++i) {
        Record record{};
        if (store.Get(names[i], &record, sizeof record)) records.push_back(record);
    }
    return records;
}

// In the DEVMODE paper codes, 9 is A4 and 1 is Letter.
SHORT localePaper() { return IsMetricLocale() ? 9 : 1; }

void setCaretToEnd(HWND box, size_t length)
{
    // The low word is the start of the selection and the high word its end, where 0xFFFF means the
    // end of the text. For a length of 7 the selection runs from 7 to the end, which is empty and
    // leaves the caret there.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(length), 0xFFFF));
}

}  // namespace

std::vector<CUSTOMPAPER> ListCustomPapers() { return storedRecords<CUSTOMPAPER>(CusPaperSettingStore()); }

std::vector<WatermarkData> ListStoredWatermarks()
{
    WatermarkSettingStore store;
    // An empty store is first given the built-in watermarks 0 to 3 under their names.
    if (store.GetCount() == 0)
        for (int i = 0; i < 4; ++i) {
            const WatermarkData preset = WatermarkPreset(i);
            store.Add(preset.PageWMName, &preset, sizeof preset);
        }
    // std::move is only a cast here: storedRecords reads this very store, including any presets
    // just added.
    return storedRecords<WatermarkData>(std::move(store));
}

// Prepares the context and the store before the list is filled. A context that bears the default
// name but differs in paper, duplex or source is renamed to the custom name first, so the default
// name is not shown for altered settings. Next the default record is added if the store lacks it,
// and last the name the context came with.
void FavouritesBootstrap(GeneralPageState*, UiContext* ctx)
{
    const UiContext* defaults = DefaultUiContext();
    const std::u16string defaultName = defaults ? favouriteName(defaults).substr(0, 259) : LoadResText(ctx, kDefaultFavourite, 260);
    const std::u16string custom = CustomSettingsName(ctx);
    const DEVMODEW& dm = ctx->settings.dmPublic;
    if (favouriteName(ctx) == defaultName &&
        (dm.dmPaperSize != localePaper() || dm.dmDuplex != 1 || dm.dmDefaultSource != 7))
        setFavouriteName(ctx, custom, 255);
    SaveSettingStore store;
    // The record read here is thrown away; the call only tests whether the name exists.
    if (defaults && !store.Get(defaultName.c_str(), std::make_unique<UiContext>().get(), sizeof(UiContext)))
        store.Add(defaultName.c_str(), defaults, sizeof(UiContext));
    // A name the incoming record carries is stored again only when the store could have saved it: a
    // valid, non-empty name while the store has room. Documents would otherwise grow every user's file.
    const std::u16string incoming = favouriteName(ctx);
    auto scratch = std::make_unique<UiContext>();
    if (incoming != custom && !store.Get(incoming.c_str(), scratch.get(), sizeof(UiContext)) && !incoming.empty() &&
        IsValidName(incoming.c_str()) && store.GetCount() < store.GetLimit())
        store.Add(incoming.c_str(), ctx, sizeof(UiContext));
}

void FillFavouritesList(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    SaveSettingStore store;
    if (!store.Reset()) return;
    int count = store.GetCount();
    if (count == 0) {
        const std::u16string name = favouriteName(ctx);
        // This branch fills an empty store with the current context as its first favourite. A name
        // longer than 32 characters is not stored, and the box then stays as it was.
        if (name.size() > 32) return;
        if (!store.Add(name.c_str(), ctx, sizeof(UiContext))) return;
        store.SetCurrent(name.c_str(), ctx, sizeof(UiContext));
        count = 1;
    }
    bool complete = false;
    std::vector<std::u16string> names = storedNames(store, count, complete);
    // The box is reset only after all names have been read, so a failed read leaves the old list
    // in place.
    if (!complete) return;
    HWND box = state->favourites.window;
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(state->page);
    LONG widest = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // CB_INSERTSTRING places each name at its given index without sorting, so rows follow the
        // store's order. RefreshGeneralPage relies on positions, because it enables deletion only
        // for rows above 0.
        SendMessageW(box, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(names[i].c_str()));
        SIZE extent{};
        if (dc && GetTextExtentPoint32W(dc, names[i].c_str(), static_cast<int>(names[i].size()), &extent))
            widest = std::max(widest, extent.cx);
    }
    if (dc) ReleaseDC(state->page, dc);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // The drop-down is never narrower than 150: a widest name of 250 gives 220, while one of 100
    // would give 70 and so becomes 150.
    SendMessageW(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max<LONG>(widest - 30, 150)), 0);
}

void ApplyFavourite(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    // Tells the CBN_CLOSEUP branch of OnFavouritesBox that a selection was made, so it does not
    // put the previous name back into the box.
    state->closeUp = 1;
    WCHAR selected[256];
    if (GetSelectedText(state->favourites, selected, 256) < 0) {
        state->saveButton.Enable(false);
        return;
    }
    const std::u16string name = trimmed(selected);
    if (name.empty()) {
        message(state->page, ctx, 2060, 2064);
        return;
    }
    SaveSettingStore store;
    if (!store.Get(name.c_str(), ctx, sizeof(UiContext))) {
        message(state->page, ctx, 2060, 2062);
        return;
    }
    // The stored record brings its own favourite name along. Writing the chosen name over it lets
    // RefreshGeneralPage find the matching row.
    setFavouriteName(ctx, name, 255);
    DEVMODEW& dm = ctx->settings.dmPublic;
    // Codes from 288 up are looked up among the stored custom papers, of which only the first 16
    // count. If the paper has since been removed from the store, the locale's A4 or Letter takes
    // its place.
    if (dm.dmPaperSize >= 288) {
        std::vector<CUSTOMPAPER> papers = ListCustomPapers();
        if (papers.size() > kCustomPaperLimit) papers.resize(kCustomPaperLimit);
        bool stored = std::any_of(papers.begin(), papers.end(),
                                  [&](const CUSTOMPAPER& p) { return static_cast<LONG>(p.paperCode) == dm.dmPaperSize; });
        if (!stored) dm.dmPaperSize = localePaper();
    }
    std::vector<WatermarkData> marks = ListStoredWatermarks();
    WatermarkData& current = ctx->settings.dmPrivate.WatermarkData;
    // A favourite may refer to a watermark that is no longer stored; the first stored one then
    // replaces it. With no watermarks at all the record's own is kept.
    if (!marks.empty() &&
        std::none_of(marks.begin(), marks.end(), [&](const WatermarkData& m) { return m.PageWMIndex == current.PageWMIndex; }))
        current = marks.front();
    RefreshGeneralPage(state);
    copyWide(state->lastFavouriteName, MAX_PATH, name);
    // The locale favourite takes its paper from the current locale, not from the stored record.
    // Sizes are in tenths of a millimetre: 2100 by 2970 for A4, 2159 by 2794 for Letter.
    // RefreshGeneralPage may have enabled the delete button for this row, so it is disabled again
    // afterwards.
    if (name == LoadResText(ctx, kLocaleFavourite, 260)) {
        const bool metric = IsMetricLocale();
        dm.dmPaperSize = metric ? 9 : 1;
        dm.dmPaperWidth = metric ? 2100 : 2159;
        dm.dmPaperLength = metric ? 2970 : 2794;
        state->deleteButton.Enable(false);
    }
    state->saveButton.Enable(false);
    TellSheetChanged(state->page);
    if (state->holder && state->holder->model) state->holder->model->Reload(ctx);
    if (HWND picture = GetDlgItem(state->page, kCollatePicture)) InvalidateRect(picture, nullptr, TRUE);
}

// Stores the current context under the name typed in the box. The name, the room in the store and
// the user's consent to replace an existing favourite are all settled before the context or the
// store is changed.
void SaveFavourite(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    HWND box = state->favourites.window;
    const std::u16string name = trimmed(boxText(box));
    if (name.empty()) {
        message(state->page, ctx, 2000, 2062);
        return;
    }
    SaveSettingStore store;
    int count = store.GetCount();
    if (count == store.GetLimit()) {
        message(state->page, ctx, 2000, 2061);
        return;
    }
    if (count > 0) {
        bool complete = false;
        std::vector<std::u16string> names = storedNames(store, count, complete);
        if (!complete) return;
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            std::u16string caption = LoadResText(ctx, 2000, 512), text = LoadResText(ctx, 2063, 5112);
            if (MessageBoxW(state->page, text.c_str(), caption.c_str(), BoxFlags(MB_ICONWARNING | MB_YESNO)) != IDYES) return;
            LRESULT at = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
            if (at >= 0) SendMessageW(box, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
            // The old row has gone, so the count drops with it and the name is inserted again at
            // the end: with 5 rows, one is deleted, 4 remain and the new row gets index 4.
            --count;
        }
    }
    // The name is set in the context before the Add, so the stored record carries it as well.
    setFavouriteName(ctx, name, 31);
    if (!store.Add(name.c_str(), ctx, sizeof(UiContext))) return;
    SendMessageW(box, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(count), 0);
    state->saveButton.Enable(false);
    state->deleteButton.Enable(true);
    TellSheetChanged(state->page);
}

void DeleteFavourite(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    HWND box = state->favourites.window;
    const std::u16string name = trimmed(boxText(box));
    if (name.empty()) return;
    SaveSettingStore store;
    int count = store.GetCount();
    // The last remaining favourite cannot be deleted, so the store is not emptied from here.
    if (count <= 1) {
        MessageBoxW(state->page, u"The default settings can not be deleted", u"Error", BoxFlags(MB_OK));
        return;
    }
    bool complete = false;
    std::vector<std::u16string> names = storedNames(store, count, complete);
    if (!complete) {
        MessageBoxW(state->page, u"Get setting error", u"Error", BoxFlags(MB_OK));
        return;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) return;
    store.Delete(name.c_str());
    LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (selected >= 0) SendMessageW(box, CB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    // The context still bears the deleted name. The refresh no longer finds it in the box and
    // switches both the context and the box to the custom name.
    RefreshGeneralPage(state);
    TellSheetChanged(state->page);
}

// Copies only copies, duplex, collation, print quality, FinessMode and ReversePrint from the
// stored default. Paper, source, watermark and the rest of the context stay as they are.
void RestoreDefaultSettings(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    const std::u16string defaultName = LoadResText(ctx, kDefaultFavourite, 260);
    setFavouriteName(ctx, defaultName, 255);
    SaveSettingStore store;
    auto scratch = std::make_unique<UiContext>();
    // Without the default favourite nothing is restored; the name and the buttons still follow.
    if (store.Get(defaultName.c_str(), scratch.get(), sizeof(UiContext))) {
        DEVMODEW& dm = ctx->settings.dmPublic;
        const DEVMODEW& from = scratch->settings.dmPublic;
        dm.dmCopies = from.dmCopies;
        dm.dmDuplex = from.dmDuplex;
        // Duplex is kept in both the public and the private part, and the two have to be written
        // together to stay equal.
        ctx->settings.dmPrivate.Duplex = from.dmDuplex;
        dm.dmCollate = from.dmCollate;
        dm.dmPrintQuality = from.dmPrintQuality;
        ctx->settings.dmPrivate.FinessMode = scratch->settings.dmPrivate.FinessMode;
        ctx->settings.dmPrivate.ReversePrint = scratch->settings.dmPrivate.ReversePrint;
        // The print mode is set to 0 whatever the stored default holds.
        ctx->settings.dmPrivate.PrintMode = 0;
    }
    if (boxText(state->favourites.window) != defaultName) MarkCustomSettings(ctx);
    state->saveButton.Enable(false);
    state->deleteButton.Enable(false);
    RefreshGeneralPage(state);
}

void OnFavouritesBox(GeneralPageState* state, UINT code)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    HWND box = state->favourites.window;
    switch (code) {
    case CBN_SELCHANGE: ApplyFavourite(state); break;
    case CBN_KILLFOCUS: {
        std::u16string text = boxText(box);
        // A box left empty gets back the last name that was applied, typed or set by the page.
        if (text.empty()) {
            text = state->lastFavouriteName;
            SetWindowTextW(box, text.c_str());
            setCaretToEnd(box, text.size());
        }
        if (text == CustomSettingsName(ctx)) state->saveButton.Enable(false);
        break;
    }
    case CBN_EDITCHANGE: {
        std::u16string text = trimmed(boxText(box));
        if (text.empty()) {
            state->saveButton.Enable(false);
            state->deleteButton.Enable(false);
            break;
        }
        // Forbidden characters are taken out and the box is rewritten with the caret at the end.
        // The branch stops there, so the buttons and the last name keep their state for this
        // change.
        if (!IsValidName(text.c_str())) {
            text.push_back(u'\0');
            RemoveForbiddenChars(text.data());
            text = text.c_str();
            SetWindowTextW(box, text.c_str());
            setCaretToEnd(box, text.size());
            break;
        }
        // These two reserved names cannot be saved from the box. Other valid names are remembered,
        // so that CBN_KILLFOCUS can restore them.
        if (text == LoadResText(ctx, kLocaleFavourite, 260) || text == CustomSettingsName(ctx)) {
            state->saveButton.Enable(false);
        } else {
            copyWide(state->lastFavouriteName, MAX_PATH, text);
            state->saveButton.Enable(true);
        }
        state->deleteButton.Enable(false);
        if (state->holder && state->holder->model) state->holder->model->Reload(ctx);
        break;
    }
    case CBN_DROPDOWN: state->closeUp = 0; break;
    case CBN_CLOSEUP:
        // `closeUp` is 0 from the moment the list drops until ApplyFavourite sets it. If it is
        // still 0 here, nothing was applied, and the context's name replaces whatever the box
        // shows.
        if (state->closeUp) {
            state->closeUp = 0;
        } else {
            SetWindowTextW(box, favouriteName(ctx).c_str());
            InvalidateRect(box, nullptr, TRUE);
        }
        break;
    case CBN_SELENDCANCEL: {
        WCHAR selected[256];
        if (GetSelectedText(state->favourites, selected, 256) >= 0 && trimmed(selected) == LoadResText(ctx, kDefaultFavourite, 260)) {
            state->saveButton.Enable(false);
            state->deleteButton.Enable(false);
        }
        break;
    }
    default: break;
    }
}

}  // namespace driverui
