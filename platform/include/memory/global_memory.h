// Global and local memory: fixed blocks whose handle is their address, movable blocks behind a locked handle.
#pragma once

#include "base/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// GlobalFlags results.
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GMEM_DISCARDED = 0x4000;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LMEM_MODIFY = 0x0080;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

// Every failure returns null (GlobalFree: the handle it could not free) and sets the last error:
// ERROR_NOT_ENOUGH_MEMORY for an allocation that fails (or is made to fail, see alloc_faults.h),
// ERROR_INVALID_HANDLE for a handle or address that is not a live block (a double free included),
// ERROR_NOT_LOCKED for an unlock of a movable block that is not locked, ERROR_DISCARDED for a lock of
// a movable block of size 0.
//
// GlobalReAlloc never moves a fixed block unless GMEM_MOVEABLE is passed (it then returns the new
// address); it grows one in place only within its first size. A movable block keeps its handle and
// may move while unlocked, or while locked when GMEM_MOVEABLE is passed. GMEM_MODIFY is accepted and
// changes nothing. GlobalUnlock of a fixed block returns TRUE.
extern "C" {
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL handle);
BOOL GlobalUnlock(HGLOBAL handle);
HGLOBAL GlobalFree(HGLOBAL handle);
SIZE_T GlobalSize(HGLOBAL handle);
HGLOBAL GlobalHandle(LPCVOID address);
UINT GlobalFlags(HGLOBAL handle);

// The local calls share the global blocks: one kind of memory serves both, as on the platform.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalReAlloc(HLOCAL handle, SIZE_T bytes, UINT flags);
LPVOID LocalLock(HLOCAL handle);
BOOL LocalUnlock(HLOCAL handle);
HLOCAL LocalFree(HLOCAL handle);
SIZE_T LocalSize(HLOCAL handle);
HLOCAL LocalHandle(LPCVOID address);
UINT LocalFlags(HLOCAL handle);
}
