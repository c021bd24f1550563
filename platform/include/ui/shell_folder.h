// The desktop folder's name parsing and "open the folder with these items selected": item lists that hold
// Windows paths; the selection is recorded in the debug sink, since nothing here can show a folder.
#pragma once

#include "ole/objbase.h"
#include "ui/common_dialogs.h"

using PIDLIST_RELATIVE = ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;
using PCUITEMID_CHILD_ARRAY = const PCUITEMID_CHILD*;
struct IBindCtx;

inline constexpr IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IShellFolder : IUnknown {
    // A Windows path of an existing file or folder to an item list the caller frees with ILFree;
    // E_INVALIDARG for a null name or out pointer, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a path that
    // names nothing. Bind context and attributes are not used.
    virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bindContext, LPWSTR displayName, ULONG* eaten,
                                     PIDLIST_RELATIVE* pidl, ULONG* attributes) = 0;

protected:
    ~IShellFolder() = default;
};

extern "C" {
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// Writes `SHOpenFolderAndSelectItems "<folder>": "<item>" "<item>" ...` (Windows paths) to the debug sink
// and answers S_OK; E_INVALIDARG for a null folder or a count without items.
HRESULT SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE folder, UINT count, PCUITEMID_CHILD_ARRAY items, DWORD flags);
}
