// The watermark store's rules shared by the watermark page and its editors, and the page's list.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "driverui/favourites.h"
#include "driverui/page_utilities.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"
#include "driverui/watermark_page.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Keeps the stored watermark records, the list box that shows them and the watermark held in the
// print settings in step. Filling the list sorts the records by id and writes a changed order back
// to the store, so that a later selection can use a store position as a list row. A click goes the
// other way, from the row's text through the stored record into the settings. A nonzero poster
// setting excludes watermarks and turns their controls off.
std::u16string_view nameOf(const WatermarkData& record) { return fieldText(record.PageWMName, 33); }

int selectedIndex(const WatermarkPageState* state)
{
    return static_cast<int>(SendMessageW(state->list.window, LB_GETCURSEL, 0, 0));
}

}  // namespace

SHORT NextWatermarkId()
{
    // Starting from 0 gives an empty store the id 1. Stored ids 1, 3 and 7 give 8, so gaps below
    // the largest id are not filled.
    SHORT largest = 0;
    for (const WatermarkData& record : ListStoredWatermarks()) largest = std::max(largest, record.PageWMIndex);
    return static_cast<SHORT>(largest + 1);
}

BOOL AddStoredWatermark(const WatermarkData& record)
{
    // The name is the key and the raw bytes of the struct are the value, so what is stored depends
    // on the layout of WatermarkData.
    return WatermarkSettingStore().Add(record.PageWMName, &record, sizeof record);
}

BOOL UpdateStoredWatermark(const WatermarkData& record)
{
    for (const WatermarkData& stored : ListStoredWatermarks())
        if (stored.PageWMIndex == record.PageWMIndex) {
            // The record is found by id but removed under its old name, so a renamed watermark
            // does not leave its former entry behind.
            WatermarkSettingStore().Delete(stored.PageWMName);
            return AddStoredWatermark(record);
        }
    return FALSE;
}

void SetCurrentWatermark(UiContext* ctx, const WatermarkData& record)
{
    if (ctx) ctx->settings.dmPrivate.WatermarkData = record;
}

std::vector<WatermarkData> FillWatermarkList(WatermarkPageState* state)
{
    // This copy stays in store order so that the comparison at the end can tell whether sorting
    // changed anything.
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    SendMessageW(state->list.window, LB_RESETCONTENT, 0, 0);
    std::vector<WatermarkData> sorted = stored;
    // Selection sort: of equal ids the first one keeps its place before the others.
    for (size_t i = 0; i < sorted.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < sorted.size(); ++j)
            if (sorted[j].PageWMIndex < sorted[smallest].PageWMIndex) smallest = j;
        if (smallest != i) std::swap(sorted[i], sorted[smallest]);
    }
    for (const WatermarkData& record : sorted) {
        const std::u16string name(nameOf(record));
        const auto index = SendMessageW(state->list.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The id is attached to the row that LB_ADDSTRING reports; a negative result means that
        // the string was not added.
        if (index >= 0) SendMessageW(state->list.window, LB_SETITEMDATA, static_cast<WPARAM>(index), record.PageWMIndex);
    }
    // The store follows the list: rewritten in id order with one write, so a failure loses nothing.
    if (!sorted.empty() && std::memcmp(sorted.data(), stored.data(), sorted.size() * sizeof(WatermarkData)) != 0)
        WatermarkSettingStore().Rewrite(sorted.data(), static_cast<int>(sorted.size()));
    return sorted;
}

int SelectStoredWatermark(WatermarkPageState* state, UiContext* ctx, SHORT id)
{
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    const std::u16string_view current = nameOf(ctx->settings.dmPrivate.WatermarkData);
    // Id and name must both match the settings, so a record that merely shares the id is not
    // selected. Using the position as the row relies on the list having been filled in the store's
    // present order.
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i].PageWMIndex == id && nameOf(stored[i]) == current) {
            SendMessageW(state->list.window, LB_SETCURSEL, i, 0);
            return 1;
        }
    return 0;
}

void UpdateWatermarkButtons(WatermarkPageState* state, SHORT id, SHORT poster)
{
    HWND page = state->page;
    auto enable = [page](int control, bool on) {
        if (HWND window = GetDlgItem(page, control)) EnableWindow(window, on ? TRUE : FALSE);
    };
    auto show = [page](int control, bool on) {
        if (HWND window = GetDlgItem(page, control)) ShowWindow(window, on ? SW_SHOW : SW_HIDE);
    };
    auto uncheck = [page](int control) { CheckDlgButton(page, control, BST_UNCHECKED); };
    // With a poster set the id no longer matters: the function returns before any of the id rules
    // below can enable a control again.
    if (poster != 0) {
        for (int control : {kWatermarkList, kNewTextWatermark, kNewBitmapWatermark, kEditWatermark, kDeleteWatermark})
            enable(control, false);
        uncheck(kFirstPageOnlyBox);
        enable(kFirstPageOnlyBox, false);
        show(kPosterWatermarkIcon, true);
        return;
    }
    show(kPosterWatermarkIcon, false);
    for (int control : {kWatermarkList, kNewTextWatermark, kNewBitmapWatermark}) enable(control, true);
    // An id of 0 or less leaves nothing to edit, delete or limit to the first page, though
    // choosing or creating a watermark stays possible.
    if (id <= 0) {
        enable(kEditWatermark, false);
        enable(kDeleteWatermark, false);
        uncheck(kFirstPageOnlyBox);
        enable(kFirstPageOnlyBox, false);
        return;
    }
    enable(kFirstPageOnlyBox, true);
    enable(kEditWatermark, true);
    // Ids 1 to 3 can be opened but not deleted, and the button's caption differs for them: id 3
    // loads string 1335 and disables Delete, id 4 loads string 1300 and enables it.
    const std::u16string text = LoadResText(ContextOfDialog(page), id <= 3 ? 1335 : 1300, 256);
    SetDlgItemTextW(page, kEditWatermark, text.c_str());
    enable(kDeleteWatermark, id >= 4);
}

void RefreshWatermarkSelection(WatermarkPageState* state, UiContext* ctx)
{
    const OEMDEV& oem = ctx->settings.dmPrivate;
    const SHORT id = oem.WatermarkData.PageWMIndex;
    const SHORT poster = oem.PosterPrint;
    // Row -1 clears the list box selection, so no watermark appears chosen while a poster is set.
    SendMessageW(state->list.window, LB_SETCURSEL, static_cast<WPARAM>(poster != 0 ? -1 : id), 0);
    UpdateWatermarkButtons(state, id, poster);
    CheckDlgButton(state->page, kFirstPageOnlyBox, oem.FirstPageOnly != 0 ? BST_CHECKED : BST_UNCHECKED);
}

int OnWatermarkListSelect(WatermarkPageState* state, UiContext* ctx, SHORT currentId)
{
    const int index = selectedIndex(state);
    if (index < 0) return -1;
    WCHAR text[64] = {};
    const auto length = SendMessageW(state->list.window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXT also writes a terminator, so 63 characters is the longest text that fits the
    // buffer. The test catches the negative LB_ERR too.
    if (length <= 0 || length >= 64) return -1;
    SendMessageW(state->list.window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    if (stored.empty()) return -1;
    int result = -1;
    for (const WatermarkData& record : stored)
        if (nameOf(record) == std::u16string_view(text)) {
            result = record.PageWMIndex;
            break;
        }
    // An unknown name gives -1, and picking the current watermark again returns its id; neither
    // touches the settings.
    if (result < 0 || result == currentId) return result;
    size_t found = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i].PageWMIndex == result) {
            found = i;
            break;
        }
    // Only ids above 0 conflict with a poster. The choice is then dropped: the first row is
    // selected, the first stored record goes into the settings and 0 is returned in place of the
    // clicked id.
    if (stored[found].PageWMIndex > 0 && ctx->settings.dmPrivate.PosterPrint != 0) {
        if (ProcessResourceModule()) {
            WCHAR out[MAX_PATH] = {};
            WarnPosterOrWatermark(state->page, 2, out);
        }
        SendMessageW(state->list.window, LB_SETCURSEL, 0, 0);
        SetCurrentWatermark(ctx, stored.front());
        return 0;
    }
    SetCurrentWatermark(ctx, stored[found]);
    return result;
}

}  // namespace driverui
