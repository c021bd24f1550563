// Process heap and private heaps: HeapAlloc, HeapReAlloc, HeapFree and HeapSize.
#pragma once

#include "base/types.h"

inline constexpr DWORD HEAP_NO_SERIALIZE = 0x1;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x4;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x8;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x10;

// Heap blocks are fixed memory (they count as "fixed" for fault injection). A failed allocation
// returns null with ERROR_NOT_ENOUGH_MEMORY (no exception is ever raised); freeing an address that
// is not a live block of that heap fails with ERROR_INVALID_PARAMETER and frees nothing.
extern "C" {
HANDLE GetProcessHeap();
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);  // frees every block left in the heap; the process heap stays
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);  // (SIZE_T)-1 for an unknown block
}
