// A push-scan registration library double: its two registration entry points log their call.
#include "base/debug.h"
#include "base/types.h"

extern "C" {

[[gnu::visibility("default")]] HRESULT DllRegisterServer()
{
    OutputDebugStringA("Vindle: DllRegisterServer\n");
    return 0;
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer()
{
    OutputDebugStringA("Vindle: DllUnregisterServer\n");
    return 0;
}
}
