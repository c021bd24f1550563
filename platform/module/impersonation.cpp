// RevertToPrinterSelf and ImpersonatePrinterClient as recorded no-ops.
#include "spool/impersonation.h"

#include "base/debug.h"
#include "base/errors.h"

namespace {
int clientToken;  // its address is the one token handed out
}

extern "C" HANDLE RevertToPrinterSelf()
{
    OutputDebugStringA("spoolss: RevertToPrinterSelf\n");
    return static_cast<HANDLE>(&clientToken);
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE token)
{
    OutputDebugStringA("spoolss: ImpersonatePrinterClient\n");
    if (token != static_cast<HANDLE>(&clientToken)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return TRUE;
}
