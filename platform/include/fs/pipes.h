// Anonymous pipes and the standard handles: what a started program is given as its standard input,
// output and error.
#pragma once

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

extern "C" {
// A one-way pipe: bytes written to *write are read from *read. With attributes->bInheritHandle set both
// ends can be handed to a started program (CreateProcessW, STARTF_USESTDHANDLES). `size` is a hint and
// is not used. ReadFile waits for bytes and returns what has arrived (at most what was asked); once
// every write end is closed and the pipe is empty it fails with ERROR_BROKEN_PIPE. WriteFile on a pipe
// whose read ends are all closed fails with ERROR_NO_DATA.
BOOL CreatePipe(PHANDLE read, PHANDLE write, LPSECURITY_ATTRIBUTES attributes, DWORD size);
// The process's standard input, output or error (descriptors 0, 1 and 2), inheritable; the same handle
// each time. INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for another number.
HANDLE GetStdHandle(DWORD which);
}
