// Activation contexts as handles: created from a module's manifest record, released, (de)activated.
#include "module/activation.h"

#include "base/errors.h"
#include "base/handle.h"

namespace {
// Issues handles for activation contexts that hold no state: creation checks the structure's size
// and source but reads no manifest, activation passes the handle value back as the cookie, and
// deactivation ignores its arguments.
class ActivationContext : public ps::KernelObject {};
}  // namespace

extern "C" HANDLE CreateActCtxW(const ACTCTXW* context)
{
    if (!context || context->cbSize < sizeof(ACTCTXW) || (!context->lpSource && !(context->dwFlags & ACTCTX_FLAG_HMODULE_VALID)))
        return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    return ps::insertHandle(std::make_shared<ActivationContext>());
}

extern "C" void ReleaseActCtx(HANDLE context)
{
    // A handle that does not look up as an activation context is left open.
    if (ps::lookupHandleAs<ActivationContext>(context)) CloseHandle(context);
}

extern "C" BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie)
{
    if (cookie) *cookie = reinterpret_cast<ULONG_PTR>(context);
    return TRUE;
}

extern "C" BOOL DeactivateActCtx(DWORD, ULONG_PTR) { return TRUE; }
