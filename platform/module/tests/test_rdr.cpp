// TESTrdr.dll: a module that reports its attach and detach and exports one function by name and ordinal.
#include "base/debug.h"
#include "module/library.h"
#include "module/ordinals.h"

extern "C" {

[[gnu::visibility("default")]] BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    OutputDebugStringA(reason == DLL_PROCESS_ATTACH ? "TESTrdr: attach\n" : "TESTrdr: detach\n");
    return TRUE;
}

[[gnu::visibility("default")]] int TestRdrAnswer() { return 42; }

[[gnu::visibility("default")]] extern const PsOrdinalExport PsOrdinalExports[] = {{1, "TestRdrAnswer"}, {0, nullptr}};

}
