// WaitForSingleObject and WaitForMultipleObjects on events, mutexes, threads and processes.
#pragma once

#include "base/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;  // the access right a wait needs
// WAIT_TIMEOUT (258) is in base/errors.h: the platform uses the one value as result and error.

extern "C" {
// WAIT_OBJECT_0 (or WAIT_ABANDONED for a mutex whose owner died), WAIT_TIMEOUT, or WAIT_FAILED with
// the last error set (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Wait-any gives WAIT_OBJECT_0 + i (or WAIT_ABANDONED_0 + i) for the lowest satisfied index i; wait-all
// takes every object at once or none. At most MAXIMUM_WAIT_OBJECTS handles.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// As WaitForMultipleObjects; `alertable` is accepted, and since nothing queues asynchronous procedure
// calls here the wait never ends with WAIT_IO_COMPLETION.
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL alertable);
}
