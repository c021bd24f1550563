// COM as the shell link needs it: initialisation counted per thread, and the one class it creates.
#include "base/types.h"
#include "shell/shell_link.h"

namespace ps::shell {
// Counts COM initialisations per thread and creates shell links only while the count is above
// zero. CoInitializeEx checks its flags and then uses CoInitialize's counter, which CoUninitialize
// lowers and CoCreateInstance tests before comparing the class id.
HRESULT createShellLink(REFIID iid, void** object);
}

namespace {

thread_local int t_initialised = 0;

}  // namespace

extern "C" HRESULT CoInitialize(LPVOID) { return t_initialised++ == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    // The apartment bit is required, so 0, the multithreaded model, is refused.
    if (coInit & ~(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) || !(coInit & COINIT_APARTMENTTHREADED))
        return E_INVALIDARG;
    return CoInitialize(reserved);
}

extern "C" void CoUninitialize()
{
    // An unmatched call must not push the count below zero, or CoCreateInstance's test for 0 would
    // miss it.
    if (t_initialised > 0) --t_initialised;
}

extern "C" HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initialised == 0) return CO_E_NOTINITIALIZED;
    if (outer) return static_cast<HRESULT>(0x80040110);  // CLASS_E_NOAGGREGATION
    if (!(clsid == CLSID_ShellLink)) return REGDB_E_CLASSNOTREG;
    return ps::shell::createShellLink(iid, object);
}
