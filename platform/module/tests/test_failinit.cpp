// FailInit.dll: a module whose DllMain refuses the attach.
#include "base/debug.h"
#include "module/library.h"

extern "C" [[gnu::visibility("default")]] BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH) OutputDebugStringA("FailInit: detach\n");
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
