// Activation contexts: a module's manifest chooses the common controls its dialogs get. Here every
// control version is the same, so a context is a handle that is handed out and released, nothing more.
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x00000008;
inline constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x00000080;

struct ACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;             // the module file holding the manifest
    WORD wProcessorArchitecture;
    WORD wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;       // the manifest resource (2 for a library's own)
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
static_assert(sizeof(ACTCTXW) == 56 && offsetof(ACTCTXW, lpResourceName) == 32);

extern "C" {
// A context handle; INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a null or short record or
// one without a source.
HANDLE CreateActCtxW(const ACTCTXW* context);
void ReleaseActCtx(HANDLE context);
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
}
