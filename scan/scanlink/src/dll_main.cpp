// The loader's entry point: the library notes its own handle, by which it finds its file name (and
// so its configuration) and the image library beside it.
#include "module/library.h"
#include "settings.h"

extern "C" [[gnu::visibility("default")]] BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) scanlink::setModuleOfThisCode(module);
    if (reason == DLL_PROCESS_DETACH) scanlink::setModuleOfThisCode(nullptr);
    return TRUE;
}
