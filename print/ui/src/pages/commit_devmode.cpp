// CommitDevMode: the pages' edits taken into the settings and, for a document sheet, into the caller's
// output record, with the sheet told that this page has nothing left to apply.
#include "driverui/commit_devmode.h"

#include "base/errors.h"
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

// The general page's state holds the option model holder; CommitDevMode only reads it.
class GeneralPageHolder : public PageState, public OptionModelHolder {};

}  // namespace

BOOL CommitDevMode(HWND page, UiContext* ctx)
{
    if (!ctx) return FALSE;
    if (auto* general = PageStateOf<GeneralPageHolder>(PageCell::General); general && general->model) {
        general->pageTag = ctx->activePage;
        if (OptionModel::Sync(general, ctx->activePage, ctx) == 4) {
            // The settings no longer match the snapshot: the sheet learns that the general page changed.
            if (general->window) SendMessageW(GetParent(general->window), PSM_CHANGED, reinterpret_cast<WPARAM>(general->window), 0);
            general->model->Reload(ctx);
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
        // A record that could not be written is not reported to the sheet as done.
        if (!MergeDevMode(&ctx->settings, header->pdmIn, header->pdmOut, header->cbOut)) return FALSE;
    }
    if (auto service = reinterpret_cast<PFNCOMPROPSHEET>(ctx->sheetFunction))
        service(ctx->sheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(ctx->sheet), CPSUI_OK);
    return TRUE;
}

}  // namespace driverui
