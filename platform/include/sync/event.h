// Events, manual or auto reset; named events are shared within the process.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "sync/wait.h"

inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;

extern "C" {
// An existing name gives the existing event with ERROR_ALREADY_EXISTS (its reset mode and state kept).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);  // ERROR_FILE_NOT_FOUND when absent
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
}
