// DrvDocumentPropertySheets and DrvDevicePropertySheets: the sheets' pages built from the page tables,
// their header, result and end; and the document settings answered without a sheet.
#include "driverui/property_sheets.h"

#include <memory>
#include <mutex>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "driverui/commit_devmode.h"
#include "driverui/exports.h"
#include "driverui/page_services.h"
#include "driverui/page_utilities.h"
#include "driverui/resource_library.h"
#include "driverui/settings.h"
#include "driverui/ui_language.h"
#include "ui/messages.h"
#include "module/activation.h"
#include "module/library.h"
#include "module/resources.h"

using namespace driverui;

namespace driverui {

namespace {

// Answers the print system's two property-sheet calls, acting on the reason given with each. At
// init a context is made for the printer, the page table's rows are added through the sheet's own
// function, and ownership of the context passes into the sheet's UserData. Later calls find it
// there to fill the header, commit the settings and finally release it. The pages hold a plain
// pointer to the same context, so it has to outlive them. A document call without a sheet only
// reports a size or merges settings.
constexpr int kMaxDevicePages = 2;

// The module-wide resource library of the sheets, loaded for a driver name when there is none.
HMODULE sheetLibrary(const UiContext& ctx)
{
    // Test and load happen under one lock, so two sheets opening at once cannot both load the
    // library. If the handle is still null afterwards, the next call tries again.
    static std::mutex lock;
    static HMODULE library = nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (!library) {
        LoadUiResourceLibrary(ctx.driverName, library);
        if (library) SetProcessResourceModule(library);
    }
    return library;
}

// The pages of `table` added through the sheet's service function; the number added, stopping at
// the first page the sheet refuses.
template <size_t N>
int addPages(UiContext& ctx, PROPSHEETUI_INFO& info, const std::array<PageDef, N>& table, int limit)
{
    HMODULE library = sheetLibrary(ctx);
    HANDLE actCtx = CreateUiActivationContext();
    std::vector<std::u16string> titles;
    // Reserving N keeps earlier titles in place as more are added, so a pszTitle already handed
    // out stays valid until this function returns.
    titles.reserve(N);
    int added = 0;
    for (const PageDef& row : table) {
        if (added >= limit) break;
        // A row without its dialog template in the library is passed over and does not count
        // towards the limit: with a limit of 2 and the first of three rows missing, the second and
        // third are added.
        if (!library || !FindResourceW(library, MAKEINTRESOURCEW(row.templateId), RT_DIALOG)) continue;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.dwFlags = PSP_USEICONID | PSP_HASHELP;
        std::optional<std::u16string> title = ctx.resources ? ctx.resources->loadString(row.titleId) : std::nullopt;
        if (title) {
            titles.push_back(title->substr(0, 255));
            page.pszTitle = titles.back().c_str();
            page.dwFlags |= PSP_USETITLE;
        }
        if (actCtx != INVALID_HANDLE_VALUE) {
            page.dwFlags |= PSP_USEFUSIONCONTEXT;
            page.hActCtx = actCtx;
        }
        page.hInstance = reinterpret_cast<HINSTANCE>(library);
        page.pszTemplate = MAKEINTRESOURCEW(row.templateId);
        page.pfnDlgProc = row.dialogProc;
        page.lParam = reinterpret_cast<LPARAM>(&ctx);
        // One page carries the callback, so the commit in PropSheetPageCallback runs for one
        // release and not for every page. The test uses the count, as earlier rows may have been
        // passed over.
        if (added == 0) {
            page.dwFlags |= PSP_USECALLBACK;
            page.pfnCallback = PropSheetPageCallback;
        }
        if (info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0) <= 0)
            break;
        ++added;
    }
    return added;
}

void fillHeader(PROPSHEETUI_INFO& info, LPARAM headerParam, LPWSTR printerName, const UiContext* ctx)
{
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(headerParam);
    if (!header) return;
    header->Flags = PSUIHDRF_PROPTITLE;
    header->pTitle = printerName;
    header->hInst = reinterpret_cast<HINSTANCE>(ctx ? sheetLibrary(*ctx) : nullptr);
    header->IconID = kSheetIconId;
    (void)info;
}

}  // namespace

UINT PropSheetPageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    // Returning 0 here would keep the page from being created.
    if (message == PSPCB_CREATE) return 1;
    if (message == PSPCB_RELEASE) {
        auto* ctx = page ? reinterpret_cast<UiContext*>(page->lParam) : nullptr;
        // The pointer is the one addPages stored in lParam, so the context must still exist when
        // the page is released.
        if (ctx && ctx->committed) CommitDevMode(nullptr, ctx);
        return 1;
    }
    return 0;
}

LONG QueryDocumentSettings(DOCUMENTPROPERTYHEADER* header)
{
    if (!header) return -1;
    header->cbOut = sizeof(XPSDEVMODE);
    // Mode 0 or no output buffer is a question about size: the caller gets the byte count and
    // needs no context for it.
    if (header->fMode == 0 || !header->pdmOut) return sizeof(XPSDEVMODE);
    std::unique_ptr<UiContext> ctx = GetUiContext(header->hPrinter, header->pdmIn);
    if (!ctx) return -1;
    if (header->fMode & (DM_UPDATE | DM_COPY)) MergeDevMode(&ctx->settings, header->pdmIn, header->pdmOut, header->cbOut);
    ReleaseUiContext(std::move(ctx));
    return 1;
}

}  // namespace driverui

namespace {

UiContext* contextOf(const PROPSHEETUI_INFO& info) { return reinterpret_cast<UiContext*>(info.UserData); }

void destroy(PROPSHEETUI_INFO& info, bool releasePages)
{
    // Ownership comes back from UserData, which is cleared at once so that no later call finds the
    // released context.
    std::unique_ptr<UiContext> ctx(contextOf(info));
    info.UserData = 0;
    if (releasePages) ReleasePageStates();
    ReleaseUiContext(std::move(ctx));
}

// A new sheet's context with its pages added: 1, or -1 without a context or without any page.
template <size_t N>
LONG initSheet(PROPSHEETUI_INFO& info, void* header, std::unique_ptr<UiContext> ctx, bool deviceSheet, bool noPermission,
               const std::array<PageDef, N>& table, int limit)
{
    if (!ctx) return -1;
    ctx->deviceSheet = deviceSheet ? 1 : 0;
    ctx->noPermission = noPermission ? 1 : 0;
    // Copied before any page is added, so it keeps the settings as they were before a page could
    // change them.
    if (noPermission) ctx->initialSettings = std::make_shared<const XPSDEVMODE>(ctx->settings);
    ctx->sheet = info.hComPropSheet;
    ctx->sheetFunction = reinterpret_cast<void*>(info.pfnComPropSheet);
    // UserData is not set yet, so no destroy call could find this context; it has to be released
    // here.
    if (addPages(*ctx, info, table, limit) == 0) {
        ReleaseUiContext(std::move(ctx));
        return -1;
    }
    ctx->propertyHeader = header;
    // From here UserData is the context's only owner, until destroy takes it back.
    info.UserData = reinterpret_cast<ULONG_PTR>(ctx.release());
    info.Result = 0;
    return 1;
}

}  // namespace

extern "C" LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param)
{
    char trace[160];
    std::snprintf(trace, sizeof trace,
                  "DrvDocumentPropertySheets test struct alignment\nsizeof(XPSDEVMODE) is %d\nsizeof(DEVMODE) is %d\n"
                  "sizeof(OEMDEV) is %d\n",
                  static_cast<int>(sizeof(XPSDEVMODE)), static_cast<int>(sizeof(DEVMODEW)), static_cast<int>(sizeof(OEMDEV)));
    OutputDebugStringA(trace);
    // Without a sheet the parameter is itself the document header; with one, the header comes from
    // lParamInit and the parameter's meaning depends on the reason.
    if (!info) return QueryDocumentSettings(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param));
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (!header) return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return initSheet(*info, header, GetUiContext(header->hPrinter, header->pdmIn), false,
                         (header->fMode & DM_NOPERMISSION) != 0, kDocumentPages, static_cast<int>(kDocumentPages.size()));
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        fillHeader(*info, param, header->pszPrinterName, contextOf(*info));
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        destroy(*info, true);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        CommitDevMode(nullptr, contextOf(*info));
        if (auto* result = reinterpret_cast<SETRESULT_INFO*>(param)) info->Result = static_cast<ULONG_PTR>(result->Result);
        return 1;
    default:
        return -1;
    }
}

extern "C" LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param)
{
    if (!info) return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header) return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        // A device header carries no input settings, hence the null. The limit counts pages really
        // added, not rows tried.
        return initSheet(*info, header, GetUiContext(header->hPrinter, nullptr), true,
                         (header->Flags & DPS_NOPERMISSION) != 0, kDevicePages, kMaxDevicePages);
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        fillHeader(*info, param, header->pszPrinterName, contextOf(*info));
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        destroy(*info, false);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        if (auto* result = reinterpret_cast<SETRESULT_INFO*>(param)) info->Result = static_cast<ULONG_PTR>(result->Result);
        CommitDevMode(nullptr, contextOf(*info));
        return 1;
    default:
        return -1;
    }
}
