// The library's entry point as the loader calls it.
#include "module/library.h"
#include "module_self.h"

// The loader's entry point: the library only notes its own handle, by which it finds the zip library in
// its folder. All work happens in the exports, on the caller's thread.
extern "C" [[gnu::visibility("default")]] BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) imgwriter::setModuleOfThisCode(module);
    if (reason == DLL_PROCESS_DETACH) imgwriter::setModuleOfThisCode(nullptr);
    return TRUE;
}
