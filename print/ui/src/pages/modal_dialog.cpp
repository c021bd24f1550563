// Modal dialogs from the resource library, run inside this library's activation context so that they
// get the common controls its manifest names.
#include <mutex>
#include <string>

#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "driverui/resource_library.h"
#include "driverui/ui_language.h"
#include "module/activation.h"

namespace driverui {

namespace {

std::mutex activationLock;
HANDLE activation = INVALID_HANDLE_VALUE;

}  // namespace

HANDLE CreateUiActivationContext()
{
    std::lock_guard<std::mutex> g(activationLock);
    if (activation != INVALID_HANDLE_VALUE) return activation;
    std::u16string self = OwnFolder() + std::u16string(kModuleBaseName) + u".dll";
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = self.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(2);
    activation = CreateActCtxW(&request);
    return activation;
}

INT_PTR RunModalDialog(HMODULE library, int templateId, HWND owner, DLGPROC proc, LPARAM param)
{
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(CreateUiActivationContext(), &cookie)) return -1;
    INT_PTR result = DialogBoxParamW(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEW(templateId), owner, proc, param);
    DeactivateActCtx(0, cookie);
    return result;
}

}  // namespace driverui
