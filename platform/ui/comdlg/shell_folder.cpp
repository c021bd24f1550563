// The desktop folder's name parsing and the recorded folder selection.
#include "ui/shell_folder.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "comdlg_private.h"
#include "fs/folders.h"

namespace {

// Turns the name of an existing path into a one-item list holding that path, and logs requests to
// show items in a folder instead of opening one.
class DesktopFolder final : public ps::com::Object<IShellFolder, IID_IShellFolder> {
public:
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten, PIDLIST_RELATIVE* pidl,
                             ULONG*) override
    {
        if (!displayName || !pidl) return E_INVALIDARG;
        *pidl = nullptr;
        const std::u16string path = displayName;
        // The output is already null here, so a caller that ignores the error finds no stale list.
        if (path.empty() || !PathFileExistsW(path.c_str())) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *pidl = ps::ui::detail::makeItemList(path);
        if (!*pidl) return E_OUTOFMEMORY;
        // The whole name is always consumed, so the count is its full length; it is written only
        // on success.
        if (eaten) *eaten = static_cast<ULONG>(path.size());
        return S_OK;
    }
};

}  // namespace

extern "C" HRESULT SHGetDesktopFolder(IShellFolder** folder)
{
    if (!folder) return E_INVALIDARG;
    *folder = new DesktopFolder;
    return S_OK;
}

extern "C" HRESULT SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE folder, UINT count, PCUITEMID_CHILD_ARRAY items, DWORD)
{
    // A null item array is accepted when count is 0; the line then names just the folder.
    if (!folder || (count && !items)) return E_INVALIDARG;
    std::string line = "SHOpenFolderAndSelectItems \"" + ps::to_utf8(ps::ui::detail::pathOf(folder)) + "\":";
    for (UINT i = 0; i < count; ++i) line += " \"" + ps::to_utf8(ps::ui::detail::pathOf(items[i])) + "\"";
    ps::debug::write(line + "\n");
    return S_OK;
}
