// Threads: creation (optionally suspended), identities, exit codes and priorities.
#pragma once

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_IDLE = -15;

inline constexpr DWORD ES_SYSTEM_REQUIRED = 0x00000001;
inline constexpr DWORD ES_DISPLAY_REQUIRED = 0x00000002;
inline constexpr DWORD ES_AWAYMODE_REQUIRED = 0x00000040;
inline constexpr DWORD ES_CONTINUOUS = 0x80000000;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

extern "C" {
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);  // the previous suspend count, or (DWORD)-1
DWORD GetCurrentThreadId();         // distinct among the live threads of every process
DWORD GetCurrentProcessId();
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);  // STILL_ACTIVE while it runs
// Accepted and remembered, with no effect on scheduling: nothing here depends on priorities.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Keeps the machine awake while a job runs: nothing here sleeps, so only the flags are remembered
// (per thread, as the caller's thread sets them); the previous flags are returned.
DWORD SetThreadExecutionState(DWORD flags);
}

namespace ps::sync {
// Test hook: the next CreateThread of the process fails with ERROR_NOT_ENOUGH_MEMORY.
void failNextCreateThread();
}  // namespace ps::sync
