// Critical sections: recursive locks private to the process.
#pragma once

#include "base/types.h"

// Opaque, the platform's size; it holds the lock itself, so it must not be moved once initialised.
struct CRITICAL_SECTION {
    alignas(8) BYTE opaque[40];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40);

extern "C" {
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
}
