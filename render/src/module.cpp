// The renderer module's entry point; everything else it exports comes from render_core.
#include "base/types.h"
#include "module/library.h"

namespace {
HMODULE g_instance = nullptr;  // the module, as the loader handed it over
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    return TRUE;
}
