// The general page: its state, initialisation, refresh and the two-sided rules.
#include "driverui/general_page.h"

#include <string>

#include "base/errors.h"
#include "driverui/favourites.h"
#include "driverui/field_access.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_rules.h"
#include "driverui/special_model.h"
#include "gdi/devmode.h"
#include "ui/images.h"
#include "favourite_name.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Runs the general page: binds its controls, shows the context's settings in them and keeps
// two-sided printing consistent with media, paper and layout. InitGeneralPage attaches the
// controls first, then fills the favourites and calls RefreshGeneralPage, which later callers use
// again after each change to the context. The refresh also corrects the context, for example the
// copy count, collation and an unknown favourite name. The order of the ids in this array fixes
// which element of the state's `buttons` belongs to which control.
constexpr int kButtonIds[8] = {kPrintMode1, kPrintMode0, kPrintMode2, kCollate, kReverseOrder, 1422, 1463, 1464};
constexpr UINT kFavouriteFor304 = 304;

constexpr ControlNumber kLabels[] = {
    {1181, 1201}, {1182, 1202}, {1018, 1006}, {1008, 1010}, {1242, 290}, {1243, 291}, {1244, 292},
    {1463, 1463}, {1464, 1465}, {1395, 1324}, {1396, 1325}, {1397, 1326}, {1394, 1327}, {1240, 300},
    {1125, 301},  {1241, 302},  {1398, 303},  {1064, 1011}, {1414, 1093}, {1422, 1334},
};

void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

// The duplex picture of 1453 for the record's duplex, orientation, colour and booklet printing.
int duplexPictureId(const UiContext* ctx, SHORT duplex)
{
    const DEVMODEW& dm = ctx->settings.dmPublic;
    const bool portrait = dm.dmOrientation == 1, colour = dm.dmColor == DMCOLOR_COLOR;
    const bool booklet = ctx->settings.dmPrivate.BookletPrint != 0;
    static constexpr int kPictures[2][2][4] = {
        // d = 1, d = 2, other with booklet, other without
        {{1068, 1065, 1093, 1066}, {1082, 1080, 1091, 1081}},   // landscape: monochrome, colour
        {{631, 902, 1094, 905}, {1085, 1088, 1092, 1090}},      // portrait: monochrome, colour
    };
    // Example: portrait, colour and duplex 2 select row [1][1], column 1, which is picture 1088.
    // With duplex 3 and no booklet the column is 3 and the picture 1090.
    int column = duplex == 1 ? 0 : duplex == 2 ? 1 : booklet ? 2 : 3;
    return kPictures[portrait ? 1 : 0][colour ? 1 : 0][column];
}

bool mediaRefusesTwoSided(LONG mediaType)
{
    // Media without a row in the table is not refused.
    int row = MediaRowOf(mediaType);
    return row >= 0 && kMediaDuplexTable[row][1] == 0;
}

}  // namespace

// Looks the control up by its position in kButtonIds. An id that is not listed yields the first
// button, so callers must pass one of those eight.
RadioList& GeneralPageState::button(int controlId)
{
    for (int i = 0; i < 8; ++i)
        if (kButtonIds[i] == controlId) return buttons[i];
    return buttons[0];
}

GeneralPageState* GetGeneralPageState() { return PageStateOf<GeneralPageState>(PageCell::General); }

// The context is looked up through the page window, so `state->page` must be set before any
// function that relies on this one. Callers test the result for null.
UiContext* GeneralPageContext(const GeneralPageState* state) { return state ? ContextOfDialog(state->page) : nullptr; }

void TellSheetChanged(HWND page)
{
    // PSM_CHANGED tells the property sheet, which is the page's parent, that there is something to
    // apply.
    if (page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Only duplex values 2 and 3 are tested against the media. Duplex 2 with media 257 gives FALSE,
// while duplex 1 with the same media gives TRUE.
BOOL IsDuplexAllowedForMedia(SHORT duplex, SHORT mediaType)
{
    if (duplex != 2 && duplex != 3) return TRUE;
    for (SHORT refused : {2, 255, 257, 258, 259, 263, 265, 266})
        if (mediaType == refused) return FALSE;
    return TRUE;
}

void SetDuplexPicture(GeneralPageState* state, SHORT duplex)
{
    UiContext* ctx = GeneralPageContext(state);
    HWND picture = GetDlgItem(state->page, kDuplexPicture);
    if (!ctx || !picture) return;
    HANDLE bitmap = LoadImageW(reinterpret_cast<HINSTANCE>(ctx->bitmapLibrary), MAKEINTRESOURCEW(duplexPictureId(ctx, duplex)),
                               IMAGE_BITMAP, 0, 0, 0);
    auto old = reinterpret_cast<HGDIOBJ>(
        SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    // The static control hands back the picture it showed before and does not free it, so it is
    // deleted here to avoid leaking a bitmap on every refresh. The comparison protects the bitmap
    // that was just set.
    if (old && old != bitmap) DeleteObject(old);
}

// Recomputes DuplexAvailable and enables the two-sided buttons or shows why they are not offered.
void UpdateDuplexAvailability(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    state->duplexAvailable = 1;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    PaperRules rules(ctx);
    // Any one of these reasons is enough: the media, the paper, or a poster, booklet or
    // reverse-order setting. For the paper, -1 from CheckPaperDuplex is the only result that
    // leaves two-sided printing available.
    if (mediaRefusesTwoSided(ctx->settings.dmPublic.dmMediaType)) state->duplexAvailable = 0;
    else if (rules.CheckPaperDuplex(ctx->settings.dmPublic.dmPaperSize, 2) != -1) state->duplexAvailable = 0;
    else if (oem.PosterPrint || oem.BookletPrint || oem.ReversePrint) state->duplexAvailable = 0;
    state->duplexGroup.Enable(state->duplexAvailable == 1);
    // The icon explains why the buttons are disabled. Special models never show it, because their
    // two-sided controls were hidden at initialisation.
    show(state->page, kDuplexIcon, state->duplexAvailable != 1 && !IsSpecialModel(ctx->driverName));
}

// Brings the controls in line with the context. The favourite's row is searched first, since the
// box text, the delete button and the selection all depend on it.
void RefreshGeneralPage(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    HWND page = state->page;
    HWND box = state->favourites.window;
    DEVMODEW& dm = ctx->settings.dmPublic;
    OEMDEV& oem = ctx->settings.dmPrivate;

    const std::u16string favourite = favouriteName(ctx);
    int found = -1;
    LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && found < 0; ++i) {
        LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        // The extra element holds the terminator that CB_GETLBTEXT writes. It is cut off again
        // below, as the comparison would otherwise fail on length.
        std::u16string item(static_cast<size_t>(length) + 1, u'\0');
        if (SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data())) < 0) continue;
        item.resize(static_cast<size_t>(length));
        if (item == favourite) found = static_cast<int>(i);
    }
    const std::u16string custom = CustomSettingsName(ctx);
    if (favourite != custom) SetWindowTextW(box, favourite.c_str());
    // A name that is not in the list means the settings match no listed favourite, so the context
    // and the box both take the custom name.
    if (found == -1) {
        setFavouriteName(ctx, custom, 255);
        SetWindowTextW(box, custom.c_str());
    }
    // Row 0 and a name that was not found (-1) both leave deletion disabled.
    state->deleteButton.Enable(found > 0);
    if (found >= 0) SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(found), 0);

    if (dm.dmCopies < 1) dm.dmCopies = 1;
    state->copiesEdit.SetValue(dm.dmCopies);

    state->printModeGroup.Select(oem.PrintMode == 0 ? kPrintMode0 : oem.PrintMode == 1 ? kPrintMode1 : kPrintMode2);

    if (favouriteName(ctx) == LoadResText(ctx, kFavouriteFor304, 260)) {
        state->duplexGroup.Enable(true);
        for (int icon : {kDuplexIcon, kReverseIcon, kCollateIcon}) show(page, icon, false);
    }

    RadioList& collate = state->button(kCollate);
    // Booklet printing forces collation on and locks the button. The button's final state is then
    // written back to dmCollate, so the record follows what the page shows.
    if (oem.BookletPrint) {
        collate.SetChecked(true);
        collate.Enable(false);
        show(page, kCollateIcon, true);
    } else {
        collate.SetChecked(dm.dmCollate == 1);
        collate.Enable(true);
        show(page, kCollateIcon, false);
    }
    dm.dmCollate = collate.IsChecked() ? 1 : 0;

    state->button(kReverseOrder).SetChecked(oem.ReversePrint != 0);
    state->button(1422).SetChecked(oem.FinessMode != 0);

    SHORT duplex = 1;
    if (FAILED(GetPublicField(ctx, DM_DUPLEX, &duplex))) duplex = 1;
    SetDuplexPicture(state, duplex);
    // The paper page may have no state yet, hence the null tests. Its `allMediaTypes` is 1 only
    // while printing is one-sided.
    PaperPageState* paper = GetPaperPageState();
    if (duplex == 2 || duplex == 5) {
        if (paper) paper->allMediaTypes = 0;
        state->duplexGroup.Select(kLongEdge);
    } else if (duplex == 3 || duplex == 4) {
        if (paper) paper->allMediaTypes = 0;
        state->duplexGroup.Select(kShortEdge);
    } else {
        if (paper) paper->allMediaTypes = 1;
        state->duplexGroup.Select(kOneSided);
    }
    UpdateDuplexAvailability(state);
    // Reverse order is offered only for one-sided printing, and UpdateDuplexAvailability withdraws
    // two-sided printing while reverse order is set, so the two exclude each other.
    state->button(kReverseOrder).Enable(duplex <= 1);
    show(page, kReverseIcon, duplex > 1);
    ApplySourceTray(oem.SourceTray, ctx);
}

void MarkSettingsModified(GeneralPageState* state)
{
    UiContext* ctx = GeneralPageContext(state);
    if (!ctx) return;
    HWND box = state->favourites.window;
    const std::u16string custom = CustomSettingsName(ctx);
    // Once the box shows the custom name there is nothing left to do, so this can be called on
    // every change. Otherwise the box, the remembered name and the context all switch to the
    // custom name together.
    if (boxText(box) == custom) return;
    state->saveButton.Enable(false);
    state->deleteButton.Enable(false);
    SetWindowTextW(box, custom.c_str());
    copyWide(state->lastFavouriteName, MAX_PATH, custom);
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(custom.size()), 0xFFFF));
    setFavouriteName(ctx, custom, 255);
}

// Page initialisation (WM_INITDIALOG), after the settings consistency step.
void InitGeneralPage(HWND page, GeneralPageState* state, UiContext* ctx)
{
    std::u16string title = LoadResText(ctx, 1089, 512);
    if (!title.empty()) SetWindowTextW(page, title.c_str());
    SetControlTexts(page, ResourcesOf(ctx), kLabels);
    FavouritesBootstrap(state, ctx);
    // Must come before FillFavouritesList and RefreshGeneralPage, because both find their context
    // through this window.
    state->page = page;
    for (int i = 0; i < 3; ++i) {
        ShowInfoIcon(page, kDuplexIcon + i);
        state->tooltips[i] = CreateControlTooltip(page, kDuplexIcon + i);
    }
    if (IsSpecialModel(ctx->driverName))
        for (int id : {1395, kOneSided, kLongEdge, kShortEdge, kDuplexPicture, kDuplexIcon}) show(page, id, false);

    state->copiesSpin.Attach(page, kCopiesSpin);
    state->copiesEdit.Attach(page, kCopiesEdit);
    // The limits lie just outside 1 and 999, so both end values fall within the range.
    state->copiesEdit.range = {999.0001f, 0.9999f};
    state->copiesEdit.negativeAllowed = 0;
    state->copiesEdit.maxLength = 3;
    state->copiesSpin.SetBuddy(&state->copiesEdit);

    state->saveButton.Attach(page, kSaveFavourite);
    state->deleteButton.Attach(page, kDeleteFavourite);
    state->favourites.Attach(page, kFavouritesBox);
    // Limits what the user can type to 16 characters; text set by the program may be longer.
    SendMessageW(state->favourites.window, CB_LIMITTEXT, 16, 0);

    // Each group is rebuilt: a page opened again on this thread binds the same records afresh.
    state->duplexGroup = CheckList();
    state->printModeGroup = CheckList();
    for (RadioList& b : state->buttons) b = RadioList();
    const int duplexIds[3] = {kOneSided, kLongEdge, kShortEdge};
    for (int i = 0; i < 3; ++i) {
        // A fresh RadioList drops the binding to a page window from an earlier opening before the
        // new one is attached.
        state->duplexButtons[i] = RadioList();
        state->duplexButtons[i].Attach(page, duplexIds[i]);
    }
    show(page, 1414, false);
    state->duplexGroup.Attach(page, kOneSided);
    for (RadioList& b : state->duplexButtons) AddMember(state->duplexGroup, &b);
    state->printModeGroup.Attach(page, kPrintMode0);
    for (int i = 0; i < 8; ++i) state->buttons[i].Attach(page, kButtonIds[i]);
    AddMember(state->printModeGroup, &state->button(kPrintMode0));
    AddMember(state->printModeGroup, &state->button(kPrintMode1));
    AddMember(state->printModeGroup, &state->button(kPrintMode2));
    // The third print mode stays a member of the group, so RefreshGeneralPage can still select it,
    // but it is disabled and hidden.
    state->button(kPrintMode2).Enable(false);
    show(page, kPrintMode2, false);
    for (int id : {1463, 1464, 1422}) show(page, id, false);

    FillFavouritesList(state);
    state->saveButton.Enable(false);
    state->deleteButton.Enable(false);
    state->closeUp = 0;
    RefreshGeneralPage(state);
    // Taken after the refresh, so the remembered name is what the box really shows. It is the text
    // restored when the user empties the box and leaves it.
    copyWide(state->lastFavouriteName, MAX_PATH, boxText(state->favourites.window));
    if (!state->holder) {
        state->holder = std::make_unique<OptionModelHolder>();
        state->holder->window = page;
    }
    // A model left from an earlier opening is kept and reloaded from the context instead of being
    // built again.
    if (!state->holder->model) state->holder->model = std::make_unique<OptionModel>(ctx);
    else state->holder->model->Reload(ctx);
    state->holder->pageTag = 1;
    ctx->activePage = 1;
    // This changes the window class, not only this page: with no class cursor, Windows no longer
    // sets one by itself as the mouse moves over windows of the class.
    SetClassLongPtrW(page, GCL_HCURSOR, 0);
}

}  // namespace driverui
