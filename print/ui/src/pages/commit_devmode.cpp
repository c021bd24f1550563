// CommitDevMode: the pages' edits taken into the settings and, for a document sheet, into the caller's
// output record, with the sheet told that this page has nothing left to apply.
#include "driverui/commit_devmode.h"

#include "base/errors.h"
#include "driverui/general_page.h"
#include "driverui/option_model.h"
#include "driverui/page_services.h"
#include "driverui/settings.h"
#include "spool/compstui.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr SHORT kDuplexBooklet = 5;   // dmDuplex 5 is the driver's own booklet duplex

}  // namespace

BOOL CommitDevMode(HWND page, UiContext* ctx)
{
    if (!ctx) return FALSE;
    if (GeneralPageState* general = GetGeneralPageState(); general && general->holder) {
        OptionModelHolder* holder = general->holder.get();
        holder->pageTag = ctx->activePage;
        if (OptionModel::Sync(holder, ctx->activePage, ctx) == 4) {
            // The settings no longer match the snapshot: the general page stops showing the favourite.
            MarkSettingsModified(general);
            if (holder->model) holder->model->Reload(ctx);
        }
    }
    if (ctx->settings.dmPublic.dmDuplex == kDuplexBooklet) ctx->settings.dmPrivate.Duplex = kDuplexBooklet;
    ctx->committed = 1;
    if (page) {
        SetLastError(0);
        if (!SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR) && GetLastError() != 0) return TRUE;
        SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
    if (ctx->deviceSheet) return TRUE;
    auto* header = static_cast<DOCUMENTPROPERTYHEADER*>(ctx->propertyHeader);
    if (header && (header->fMode & (DM_UPDATE | DM_COPY)) && header->pdmOut) {
        // A caller that asked for read-only settings gets the record as the sheet began with it.
        const XPSDEVMODE* settings = ctx->noPermission && ctx->initialSettings ? ctx->initialSettings.get() : &ctx->settings;
        // A record that could not be written is not reported to the sheet as done.
        if (!MergeDevMode(settings, header->pdmIn, header->pdmOut, header->cbOut)) return FALSE;
    }
    if (auto service = reinterpret_cast<PFNCOMPROPSHEET>(ctx->sheetFunction))
        service(ctx->sheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(ctx->sheet), CPSUI_OK);
    return TRUE;
}

}  // namespace driverui
