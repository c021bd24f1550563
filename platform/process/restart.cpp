// The restart registration: nothing restarts here, so the registration is recorded for tests to read.
#include "process/restart.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"

extern "C" HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags)
{
    std::u16string line = commandLine ? commandLine : u"";
    if (line.size() >= RESTART_MAX_CMD_LINE) return E_INVALIDARG;
    OutputDebugStringW(ps::format(u"RegisterApplicationRestart: %s %u\n", line.c_str(), flags).c_str());
    return S_OK;
}
