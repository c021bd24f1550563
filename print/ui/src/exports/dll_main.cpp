// The library's start and end.
#include "driverui/exports.h"

#include "base/errors.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" HRESULT DllCanUnloadNow() { return S_OK; }
