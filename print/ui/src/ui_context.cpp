// Making a UI context for a printer: the queue's names and flags, the defaults, the resource
// libraries, and the queue's and the caller's settings merged in.
#include "driverui/ui_context.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/text.h"
#include "driverui/field_access.h"
#include "driverui/page_services.h"
#include "driverui/printer_data.h"
#include "driverui/resource_library.h"
#include "driverui/settings.h"
#include "module/library.h"
#include "spool/winspool.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Assembles the context that the settings pages work on and keeps one shared copy of the defaults.
// GetUiContext reads the queue, writes defaults, loads the libraries, then merges the queue's
// settings and after them the caller's. InitUiContextDefaults also refreshes the shared copy under
// defaultLock, and DefaultUiContext returns a plain pointer to it. A finished context goes back
// through ReleaseUiContext, which frees its two library handles.
constexpr DWORD kNetworkAttribute = 0x10;  // PRINTER_ATTRIBUTE_NETWORK
constexpr UINT kFavouriteNameId = 202;

std::mutex defaultLock;
// Kept for the library's life, as the general page reads it any time; released when the library goes.
std::unique_ptr<UiContext> defaultContext;

void clearCustomPapers(UiContext& ctx) { std::memset(ctx.settings.dmPrivate.CustomPaperSize, 0, sizeof ctx.settings.dmPrivate.CustomPaperSize); }

}  // namespace

void InitUiContextDefaults(UiContext& ctx)
{
    BuildOemDevFieldTable(&ctx);
    ctx.activePage = 0;
    SetPublicDefaults(&ctx.settings.dmPublic, ctx.driverName);
    // Private defaults are written only if the announced extra size matches the structure.
    if (ctx.settings.dmPublic.dmDriverExtra == sizeof(OEMDEV)) SetPrivateDefaults(&ctx.settings.dmPrivate, ctx.driverName);
    {
        std::lock_guard<std::mutex> g(defaultLock);
        // Allocated once and then overwritten in place, so pointers handed out earlier stay valid
        // while the contents follow the latest call. If allocation fails, there is simply no
        // default context.
        if (!defaultContext) defaultContext.reset(new (std::nothrow) UiContext());
        if (defaultContext) {
            defaultContext->settings = ctx.settings;
            defaultContext->fieldTable = ctx.fieldTable;
            std::memcpy(defaultContext->driverName, ctx.driverName, sizeof ctx.driverName);
            defaultContext->printer = ctx.printer;
        }
    }
    // Comes after the copy above, so the default context keeps the "Custom n" slots and only the
    // working one loses them.
    clearCustomPapers(ctx);
}

// Null until InitUiContextDefaults has run.
const UiContext* DefaultUiContext()
{
    std::lock_guard<std::mutex> g(defaultLock);
    return defaultContext.get();
}

std::unique_ptr<UiContext> GetUiContext(HANDLE printer, const DEVMODEW* callerDevMode)
{
    std::unique_ptr<UiContext> ctx(new (std::nothrow) UiContext());
    if (!ctx) return nullptr;
    ctx->printer = printer;
    // The queue's driver name and settings point into this buffer, so it must live until the
    // merges are done.
    PrinterInfoBuffer buffer = GetPrinterInfo(printer, 2);
    if (!buffer) return nullptr;
    const auto* queue = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    std::u16string_view driver = ps::wview(queue->pDriverName);
    // The name and its terminator must fit the field; a longer one fails the call instead of being
    // cut.
    if (driver.size() + 1 > MAX_PATH) return nullptr;
    copyWide(ctx->driverName, MAX_PATH, driver);
    InitUiContextDefaults(*ctx);

    LoadUiResourceLibrary(ctx->driverName, ctx->resourceLibrary);
    if (const auto& open = settingsServices().openResources) {
        std::shared_ptr<const UiResources> strings(open(ctx->driverName));
        ctx->resources = strings;
        // Shared ownership lets the strings outlive this context for process-wide use.
        if (strings) SetProcessUiResources(strings);
    }
    ctx->bitmapLibrary = LoadPictureLibrary();
    // Pictures are required, while a missing string library is tolerated. The other handle is
    // freed by hand because this path does not pass through ReleaseUiContext.
    if (!ctx->bitmapLibrary) {
        if (ctx->resourceLibrary) FreeLibrary(ctx->resourceLibrary);
        return nullptr;
    }
    if (PrinterInfoBuffer info4 = GetPrinterInfo(printer, 4))
        ctx->networkPrinter = (reinterpret_cast<const PRINTER_INFO_4W*>(info4.get())->Attributes & kNetworkAttribute) ? 1 : 0;

    MergeCallerDevMode(&ctx->settings, queue->pDevMode);
    MergeCallerDevMode(&ctx->settings, callerDevMode);
    // Done after both merges, so neither can bring colour back for a driver without the prefix.
    if (!driver.starts_with(kColourDriverPrefix)) ctx->settings.dmPublic.dmColor = DMCOLOR_MONOCHROME;
    if (ctx->settings.dmPrivate.FavoriteName[0] == u'\0') {
        WCHAR name[256] = {};
        LoadResString(ctx->resources.get(), kFavouriteNameId, name, 256);
        copyWide(ctx->settings.dmPrivate.FavoriteName, std::size(ctx->settings.dmPrivate.FavoriteName), ps::wview(name));
    }
    // Cleared a second time because the merges may have brought paper slots in.
    clearCustomPapers(*ctx);
    return ctx;
}

void ReleaseUiContext(std::unique_ptr<UiContext> ctx)
{
    if (!ctx) return;
    if (ctx->resourceLibrary) FreeLibrary(ctx->resourceLibrary);
    if (ctx->bitmapLibrary) FreeLibrary(ctx->bitmapLibrary);
}

}  // namespace driverui
