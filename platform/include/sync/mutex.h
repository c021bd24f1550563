// Mutexes: recursive ownership, abandoned when the owner dies; named ones shared by every process of the root.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "sync/wait.h"

inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;

extern "C" {
// Names: "Local\X" (also plain "X") and "Global\X" are two namespaces; a further "\" fails with
// ERROR_PATH_NOT_FOUND. An existing name gives a handle with ERROR_ALREADY_EXISTS and no ownership.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);  // ERROR_FILE_NOT_FOUND when absent
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);  // ERROR_NOT_OWNER (288) from a thread that does not own it

// Security descriptors are accepted and carried; named objects here grant every process access.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
}
