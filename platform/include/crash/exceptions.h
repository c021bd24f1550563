// Unhandled exceptions: the filter a program installs for the faults nothing else handles, and the records
// it is given. A fault here is a signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE) that ends the process by default.
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;

// A filter's answers.
inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;      // the process ends (here: as the signal ends it)
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;      // the default handling: the process ends
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;  // the faulting instruction runs again

inline constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;  // a nested exception's record; always null here
    PVOID ExceptionAddress;             // the faulting instruction
    DWORD NumberParameters;
    // For an access violation or in-page error: [0] 0 read, 1 write; [1] the address that was accessed.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
static_assert(sizeof(EXCEPTION_RECORD) == 152);
static_assert(offsetof(EXCEPTION_RECORD, ExceptionAddress) == 16 && offsetof(EXCEPTION_RECORD, NumberParameters) == 24 &&
              offsetof(EXCEPTION_RECORD, ExceptionInformation) == 32);
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

// The processor state at the fault: the host's ucontext_t here, which callers pass on but never read.
struct CONTEXT;
using PCONTEXT = CONTEXT*;

struct EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
};
static_assert(sizeof(EXCEPTION_POINTERS) == 16);
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);

extern "C" {
// Installs the filter (null: none) and returns the previous one. The first call takes over the four fault
// signals for the whole process; the filter then runs on the faulting thread inside the signal handler. A
// filter that has not returned within a few seconds (a lock the faulting code held) ends the process.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
}
