// SHBrowseForFolderW: a hidden browser window the caller's callback talks to (BFFM_INITIALIZED,
// BFFM_SETSELECTIONW, BFFM_SELCHANGED), answered from the common dialogs' queue with a folder that
// exists; folders travel as item lists that hold their Windows path.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "comdlg_private.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "ui/window.h"

namespace {

using ps::ui::detail::makeItemList;
using ps::ui::detail::pathOf;

// Runs a folder choice without user input and supplies the item lists and allocator it depends on.
// SHBrowseForFolderW creates a window, points its user data at a Browser on the stack and swaps in
// browserProc, so the caller's callback can send selection messages back while the call runs. The
// queued answer is then checked, reported to the callback, turned into an item list and recorded
// before the window is destroyed. Item lists, SHGetMalloc and CoTaskMemFree share the C heap, so a
// list made here can be freed through any of them.
struct Browser {
    const BROWSEINFOW* info = nullptr;
    std::u16string selection;
    WNDPROC base = nullptr;
};

void selectionChanged(HWND hwnd, Browser& b, const std::u16string& path)
{
    b.selection = path;
    if (!b.info->lpfn) return;
    // The list lives only for the callback: it is freed as soon as the callback returns, so a
    // callback that needs the path later must copy it.
    PIDLIST_ABSOLUTE pidl = makeItemList(path);
    b.info->lpfn(hwnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl), b.info->lParam);
    CoTaskMemFree(pidl);
}

LRESULT browserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Without a Browser there is no base procedure to forward to, so the default one handles the
    // message.
    if (!b) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case BFFM_SETSELECTIONW:
        // wParam TRUE: lParam is a path; FALSE: an item list.
        selectionChanged(hwnd, *b, wParam ? std::u16string(ps::wview(reinterpret_cast<LPCWSTR>(lParam)))
                                          : pathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam)));
        return 0;
    case BFFM_SETSTATUSTEXTW:
    case BFFM_ENABLEOK:
    case BFFM_SETOKTEXT:
    case BFFM_SETEXPANDED: return 0;
    default: return CallWindowProcW(b->base, hwnd, message, wParam, lParam);
    }
}

bool isFolder(const std::u16string& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// A zero size still asks for one byte, so a null result means failure and nothing else.
extern "C" void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }

extern "C" void CoTaskMemFree(void* block) { std::free(block); }

extern "C" void ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

namespace {

// The shell's one allocator; it lives as long as the process, so references do not end it.
class ShellMalloc final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = riid == IID_IUnknown ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
    // Works on blocks from CoTaskMemAlloc because those come from malloc.
    void* Realloc(void* block, SIZE_T size) override { return std::realloc(block, size); }
    void Free(void* block) override { CoTaskMemFree(block); }
    // Minus one, here and in DidAlloc, is IMalloc's way of saying that the answer cannot be
    // determined.
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

}  // namespace

extern "C" HRESULT SHGetMalloc(IMalloc** malloc)
{
    if (!malloc) return E_INVALIDARG;
    static ShellMalloc shared;
    *malloc = &shared;
    return S_OK;
}

// On success the caller owns the list and frees it; on a failed lookup the output stays null.
extern "C" HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* pidl)
{
    if (!pidl) return E_INVALIDARG;
    *pidl = nullptr;
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(owner, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return E_INVALIDARG;
    *pidl = makeItemList(path);
    return *pidl ? S_OK : E_OUTOFMEMORY;
}

extern "C" BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path)
{
    if (!pidl || !path) return FALSE;
    std::u16string p = pathOf(pidl);
    // The limit leaves room for the terminator: at most 259 units are copied into a buffer that
    // must hold MAX_PATH, 260. An empty path counts as failure too.
    if (p.empty() || p.size() >= MAX_PATH) {
        path[0] = 0;
        return FALSE;
    }
    std::copy(p.begin(), p.end(), path);
    path[p.size()] = 0;
    return TRUE;
}

extern "C" PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info)
{
    using namespace ps::ui;
    if (!info) return nullptr;
    Browser browser;
    browser.info = info;
    browser.selection = pathOf(info->pidlRoot);
    HWND hwnd = CreateWindowExW(0, u"#32770", info->lpszTitle ? info->lpszTitle : u"Browse For Folder", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                0, 0, 320, 400, info->hwndOwner, nullptr, nullptr, nullptr);
    if (hwnd) {
        // The user data must be set before the procedure is swapped, because browserProc reads it
        // on every message.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&browser));
        browser.base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(browserProc)));
        // The callback may send BFFM_SETSELECTIONW from here, so this runs before the record reads
        // the selection as its initial folder.
        if (info->lpfn) info->lpfn(hwnd, BFFM_INITIALIZED, 0, info->lParam);
    }
    common_dialog::Record record;
    record.kind = common_dialog::Kind::BrowseFolder;
    record.owner = info->hwndOwner;
    record.title = ps::wview(info->lpszTitle);
    record.initialFolder = browser.selection;
    record.flags = info->ulFlags;
    std::optional<std::u16string> answer = detail::takeDialogAnswer();
    // The browser shows only folders that exist: any other answer cannot be picked.
    if (answer && !isFolder(*answer)) answer.reset();
    PIDLIST_ABSOLUTE chosen = nullptr;
    if (answer) {
        if (hwnd) selectionChanged(hwnd, browser, *answer);
        // A second list, since selectionChanged frees its own; this one passes to the caller.
        chosen = makeItemList(*answer);
        record.answer = *answer;
        if (info->pszDisplayName) {
            size_t slash = answer->find_last_of(u"\\/");
            std::u16string name = slash == std::u16string::npos || slash + 1 == answer->size() ? *answer : answer->substr(slash + 1);
            size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
            std::copy_n(name.begin(), n, info->pszDisplayName);
            info->pszDisplayName[n] = 0;
        }
    }
    detail::recordDialog(record);
    if (hwnd) {
        // The base procedure goes back first, so the messages sent during destruction no longer
        // reach browserProc.
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(browser.base));
        DestroyWindow(hwnd);
    }
    return chosen;
}

// One item holding the path's UTF-16 code units, then the list's terminating empty item.
PIDLIST_ABSOLUTE ps::ui::detail::makeItemList(std::u16string_view path)
{
    size_t bytes = path.size() * sizeof(WCHAR);
    // The size field is 16 bits and counts itself, so the longest path is 32766 units: 65532 bytes
    // plus 2.
    if (bytes + sizeof(USHORT) > 0xFFFF) return nullptr;
    auto cb = static_cast<USHORT>(bytes + sizeof(USHORT));
    // For C:\A, 4 units take 8 bytes, cb is 10 and the block 12, with the terminating zero size at
    // offset 10.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
    if (!block) return nullptr;
    std::memcpy(block, &cb, sizeof cb);
    std::memcpy(block + sizeof cb, path.data(), bytes);
    USHORT end = 0;
    std::memcpy(block + cb, &end, sizeof end);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

std::u16string ps::ui::detail::pathOf(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl) return {};
    USHORT cb = 0;
    std::memcpy(&cb, pidl, sizeof cb);
    // A bare terminator has size 0; returning here also keeps the subtraction below from wrapping
    // around. A size of 10 gives (10 - 2) / 2 = 4 units.
    if (cb < sizeof(USHORT)) return {};
    std::u16string path((cb - sizeof(USHORT)) / sizeof(WCHAR), u'\0');
    std::memcpy(path.data(), reinterpret_cast<const BYTE*>(pidl) + sizeof(USHORT), path.size() * sizeof(WCHAR));
    return path;
}
