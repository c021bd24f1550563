// Crash records written from an unhandled-exception filter. The record is this system's own small text (the
// process, the thread, the signal and its addresses, a backtrace), not the platform's binary dump.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "crash/exceptions.h"

enum MINIDUMP_TYPE : int {
    MiniDumpNormal = 0x0,
    MiniDumpWithDataSegs = 0x1,
    MiniDumpWithFullMemory = 0x2,
};

// The platform packs the dump records to 4 bytes: the pointer sits at offset 4.
#pragma pack(push, 4)
struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers;  // the pointers are the crashed process's own; always so here
};
#pragma pack(pop)
static_assert(sizeof(MINIDUMP_EXCEPTION_INFORMATION) == 16);
static_assert(offsetof(MINIDUMP_EXCEPTION_INFORMATION, ExceptionPointers) == 4 &&
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ClientPointers) == 12);
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

// Extra streams and progress callbacks of a dump; none is written here, so both must be null.
struct MINIDUMP_USER_STREAM_INFORMATION;
struct MINIDUMP_CALLBACK_INFORMATION;
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

extern "C" {
// Writes the record of the current process (only that one: another id fails with ERROR_NOT_SUPPORTED) to the
// file. Once the file's descriptor is found it allocates nothing and takes no lock, so a fault handler may
// call it. FALSE with the last error set: not a file handle, or the write failed.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       PMINIDUMP_EXCEPTION_INFORMATION exception, PMINIDUMP_USER_STREAM_INFORMATION userStreams,
                       PMINIDUMP_CALLBACK_INFORMATION callback);
}
