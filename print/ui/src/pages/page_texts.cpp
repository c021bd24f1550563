// Texts of the pages: where they are loaded from, the message boxes in the user's reading direction,
// the fixed warnings and the settings operations that rest on resource strings.
#include <atomic>
#include <cstdio>
#include <string>

#include "base/message_box.h"
#include "driverui/page_services.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "driverui/settings.h"
#include "driverui/ui_language.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Loads the strings of the pages and builds message boxes, control texts and a few settings from
// them. Strings come from the resources of a dialog's context when it has any, otherwise from
// those of the process. The context is reached through the dialog's user data, which
// AttachPageContext must fill before the lookups by window can find it. The message boxes take
// their strings from the process resources and pass their flags through BoxFlags for the reading
// direction. The module handle here is the only state the functions share.
std::atomic<HMODULE> processModule{nullptr};

constexpr UINT kWarningCaption = 2000;
constexpr UINT kErrorCaption = 2070;
constexpr UINT kPaperWarningCaption = 5004;
constexpr UINT kCustomSettingsName = 268;
constexpr UINT kFirstPaperName = 108;
constexpr UINT kBuiltinWatermarkName = 265;

// The capacity limits caption and text alike, so a longer string is loaded only up to that size.
int box(HWND owner, UINT captionId, UINT textId, int capacity, UINT flags)
{
    const UiResources* library = ProcessUiResources();
    std::u16string caption = LoadResText(library, captionId, capacity);
    std::u16string text = LoadResText(library, textId, capacity);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), BoxFlags(flags));
}

// The fixed warnings pass their text through "%s" into 260 characters under caption 5004.
void fixedWarning(HWND owner, UINT textId)
{
    std::u16string text = LoadResText(ProcessUiResources(), textId, 256);
    ShowPaperWarning(owner, text.c_str());
}

}  // namespace

// Gives null for a null window and also for a dialog whose user data has not been set yet, so
// callers have to test the result.
UiContext* ContextOfDialog(HWND dialog)
{
    return dialog ? reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)) : nullptr;
}

// The init parameter of a property page points to its PROPSHEETPAGEW, whose lParam carries the
// context. Without one, the user data is left as it was and null is returned.
UiContext* AttachPageContext(HWND page, LPARAM initParam)
{
    auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(initParam);
    auto* ctx = sheetPage ? reinterpret_cast<UiContext*>(sheetPage->lParam) : nullptr;
    if (ctx) SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    return ctx;
}

// The result points into the context or the process resources and is not owned by the caller; it
// must not outlive a context it came from.
const UiResources* ResourcesOf(const UiContext* ctx)
{
    if (ctx && ctx->resources) return ctx->resources.get();
    return ProcessUiResources();
}

const UiResources* ResourcesOf(HWND dialog) { return ResourcesOf(ContextOfDialog(dialog)); }

// The string is first made as large as the capacity so it can serve as the buffer, then cut to the
// length that was loaded. A length of 0 gives an empty string, which callers treat as a missing
// text.
std::u16string LoadResText(const UiResources* library, UINT id, int capacity)
{
    std::u16string text(static_cast<size_t>(capacity), u'\0');
    text.resize(static_cast<size_t>(LoadResString(library, id, text.data(), capacity)));
    return text;
}

std::u16string LoadResText(const UiContext* ctx, UINT id, int capacity) { return LoadResText(ResourcesOf(ctx), id, capacity); }

void SetControlTexts(HWND dialog, const UiResources* library, std::span<const ControlNumber> texts)
{
    for (const ControlNumber& row : texts) {
        std::u16string text = LoadResText(library, row.value, 512);
        // A missing text leaves the control with the one it already has, and a row for a control
        // that is not on the dialog is skipped.
        if (HWND control = GetDlgItem(dialog, row.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
}

HMODULE ProcessResourceModule() { return processModule.load(); }

// The exchange succeeds only while the stored handle is null, so the first module set stays for
// the life of the process and later calls change nothing, even from several threads.
void SetProcessResourceModule(HMODULE module)
{
    HMODULE none = nullptr;
    processModule.compare_exchange_strong(none, module);
}

UINT BoxFlags(UINT flags) { return RightToLeftUi() ? flags | MB_RTLREADING | MB_RIGHT : flags; }

// The text may be ten times as long as the caption, unlike the other boxes here, which load both
// with one small limit.
int ShowResMessageBox(HWND owner, int, UINT captionId, UINT textId)
{
    const UiResources* library = ProcessUiResources();
    std::u16string caption = LoadResText(library, captionId, 256);
    std::u16string text = LoadResText(library, textId, 2560);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), BoxFlags(MB_OK));
}

int ShowWarningBox(const MessageRequest* request)
{
    if (!request) return 0;
    return box(request->owner, kWarningCaption, static_cast<UINT>(request->textId), 264, MB_ICONWARNING);
}

int ShowErrorBox(const MessageRequest* request)
{
    if (!request) return 0;
    return box(request->owner, kErrorCaption, static_cast<UINT>(request->textId), 264, MB_ICONERROR);
}

// Every outcome except a clear yes counts as no, including a null request and a box that could not
// be shown.
int AskYesNo(const MessageRequest* request)
{
    if (!request) return IDNO;
    int answer = box(request->owner, kWarningCaption, static_cast<UINT>(request->textId), 264, MB_ICONWARNING | MB_YESNO);
    return answer == IDYES ? IDYES : IDNO;
}

// Text is cut to 259 characters, and null shows an empty message rather than none.
void ShowPaperWarning(HWND owner, const WCHAR* text)
{
    std::u16string shown = text ? std::u16string(text).substr(0, MAX_PATH - 1) : std::u16string();
    std::u16string caption = LoadResText(ProcessUiResources(), kPaperWarningCaption, 256);
    MessageBoxW(owner, shown.c_str(), caption.c_str(), BoxFlags(MB_ICONWARNING));
}

void WarnText5032(HWND owner) { fixedWarning(owner, 5032); }
void WarnText5047(HWND owner) { fixedWarning(owner, 5047); }
void WarnText5048(HWND owner) { fixedWarning(owner, 5048); }
void WarnText5086(HWND owner) { fixedWarning(owner, 5086); }
void WarnText5085(HWND owner) { fixedWarning(owner, 5085); }
void WarnText2067(HWND owner) { fixedWarning(owner, 2067); }
void WarnText5088(HWND owner) { fixedWarning(owner, 5088); }

// The buffer receives the same text that is shown. A kind other than 1 or 2 empties it, and the
// box still appears without a message.
void WarnPosterOrWatermark(HWND owner, int kind, WCHAR (&out)[MAX_PATH])
{
    std::u16string text;
    if (kind == 1) text = LoadResText(ProcessUiResources(), 2068, 256);
    else if (kind == 2) text = LoadResText(ProcessUiResources(), 2067, 256);
    copyWide(out, MAX_PATH, text);
    ShowPaperWarning(owner, out);
}

// The choice is an index into the table: 0 stores 7, 1 stores 4 and 5 stores 259. A choice outside
// 0 to 5 leaves the source as it was.
void ApplySourceTray(SHORT choice, UiContext* ctx)
{
    static constexpr SHORT kSources[] = {7, 4, 1, 257, 258, 259};
    if (!ctx || choice < 0 || choice > 5) return;
    ctx->settings.dmPublic.dmDefaultSource = kSources[choice];
}

// The decimal sign is read from a translated string: a comma anywhere in it means a decimal comma.
// A string that cannot be loaded has none, so the answer is then TRUE.
BOOL UsesDecimalPoint(HWND dialog)
{
    return LoadResText(ResourcesOf(dialog), kFirstPaperName, 256).find(u',') == std::u16string::npos;
}

// Returns the length of the loaded name; 0 tells CustomSettingsName to use its built-in name.
int GetCustomSettingsName(const UiContext* ctx, WCHAR (&out)[MAX_PATH])
{
    std::u16string text = LoadResText(ResourcesOf(ctx), kCustomSettingsName, MAX_PATH);
    copyWide(out, MAX_PATH, text);
    return static_cast<int>(text.size());
}

int GetCustomSettingsName(HWND dialog, WCHAR (&out)[MAX_PATH]) { return GetCustomSettingsName(ContextOfDialog(dialog), out); }

std::u16string CustomSettingsName(const UiContext* ctx)
{
    WCHAR name[MAX_PATH];
    if (GetCustomSettingsName(ctx, name) == 0) return u"Untitled";
    return std::u16string(name);
}

// Handlers in the paper page call this when the user changes a setting, so the stored favourite
// name no longer claims an unchanged favourite. The name is cut to 23 characters before it is
// copied.
void MarkCustomSettings(UiContext* ctx)
{
    if (!ctx) return;
    std::u16string name = CustomSettingsName(ctx).substr(0, 23);
    copyWide(ctx->settings.dmPrivate.FavoriteName, std::size(ctx->settings.dmPrivate.FavoriteName), name);
}

// The comparison is exact, including case, and the resource string is loaded with a capacity of
// 32, so a longer one could not match in full.
BOOL EqualsResString(const WCHAR* text, const WatermarkDlgParam* param)
{
    if (!text || !param) return FALSE;
    return LoadResText(ResourcesOf(param->ctx), kBuiltinWatermarkName, 32) == std::u16string_view(text) ? TRUE : FALSE;
}

}  // namespace driverui
