// The system's common dialogs, headless: the open and save file dialogs, the folder browser and the
// HTML help viewer. Each is recorded (and written to the debug sink) and answered from a queue that
// tests and UI scripts fill.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/records.h"
#include "base/types.h"
#include "ole/objbase.h"
#include "ui/messages.h"

// ---- Open and save file dialogs
using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;        // pairs of description and pattern, each terminated, then a terminator
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;         // 1-based
    LPWSTR lpstrFile;           // in: the initial file name; out: the chosen path
    DWORD nMaxFile;             // characters
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, lpstrFile) == 48 && offsetof(OPENFILENAMEW, Flags) == 96 &&
              offsetof(OPENFILENAMEW, pvReserved) == 136);
using LPOPENFILENAMEW = OPENFILENAMEW*;
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = offsetof(OPENFILENAMEW, pvReserved);

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
inline constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;
inline constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
inline constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// CommDlgExtendedError
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// ---- Folder browser
// Item lists are byte-packed, as the shell declares them.
#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;    // bytes of this item, cb included
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
static_assert(sizeof(SHITEMID) == 3 && sizeof(ITEMIDLIST) == 3);
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;  // MAX_PATH characters
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
static_assert(sizeof(BROWSEINFOW) == 64 && offsetof(BROWSEINFOW, lpfn) == 40 && offsetof(BROWSEINFOW, iImage) == 56);
using LPBROWSEINFOW = BROWSEINFOW*;

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x00000002;
inline constexpr UINT BIF_STATUSTEXT = 0x00000004;
inline constexpr UINT BIF_EDITBOX = 0x00000010;
inline constexpr UINT BIF_VALIDATE = 0x00000020;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;
inline constexpr UINT BIF_USENEWUI = 0x00000050;
inline constexpr UINT BIF_NONEWFOLDERBUTTON = 0x00000200;
inline constexpr UINT BIF_BROWSEFORCOMPUTER = 0x00001000;
inline constexpr UINT BIF_BROWSEFORPRINTER = 0x00002000;

// Callback messages, and the messages the callback may send to the browser window.
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_VALIDATEFAILEDW = 4;
inline constexpr UINT BFFM_IUNKNOWN = 5;
inline constexpr UINT BFFM_ENABLEOK = WM_USER + 101;
inline constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
inline constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;
inline constexpr UINT BFFM_SETOKTEXT = WM_USER + 105;
inline constexpr UINT BFFM_SETEXPANDED = WM_USER + 106;

// ---- The shell's allocator
struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T size) = 0;
    virtual void* Realloc(void* block, SIZE_T size) = 0;
    virtual void Free(void* block) = 0;
    virtual SIZE_T GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

// ---- HTML help
inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_HELP_FINDER = 0x0000;
inline constexpr UINT HH_DISPLAY_TOC = 0x0001;
inline constexpr UINT HH_DISPLAY_INDEX = 0x0002;
inline constexpr UINT HH_DISPLAY_SEARCH = 0x0003;
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;
inline constexpr UINT HH_CLOSE_ALL = 0x0012;

extern "C" {
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The reason the last file dialog of the thread returned FALSE; 0 when the user cancelled.
DWORD CommDlgExtendedError();
// The chosen folder as an item list the caller frees with CoTaskMemFree, or null on cancel.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);  // path: MAX_PATH characters
void ILFree(PIDLIST_ABSOLUTE pidl);
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);
// A special folder (fs/special_folders.h CSIDL_*) as an item list of the folder browser's layout, which
// SHGetPathFromIDListW reads; the caller frees it through SHGetMalloc's allocator or CoTaskMemFree.
// E_INVALIDARG for a folder the system does not have.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* pidl);
// The shell's allocator: one process-wide object whose Free is CoTaskMemFree. S_OK.
HRESULT SHGetMalloc(struct IMalloc** malloc);
// Recorded in the debug sink as "HtmlHelpW owner=0x<hex> file="<file>" command=0x<hex> data=0x<hex>";
// no viewer opens, so the answer is null.
HWND HtmlHelpW(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data);
}

namespace ps::ui::common_dialog {

// Answers for the coming file and folder dialogs, taken in order by any thread: a Windows path that
// the user picks, or a cancel. With no answer queued, a dialog is cancelled.
void queuePath(std::u16string windowsPath);
void queueCancel();
void clearAnswers();
// Takes the next answer for a selection dialog of another component (the TWAIN source chooser): the
// text queued, or none for a queued cancel or an empty queue.
std::optional<std::u16string> takeAnswer();

// A dialog as it was shown and answered.
enum class Kind { OpenFile, SaveFile, BrowseFolder };
struct Record {
    Kind kind = Kind::OpenFile;
    HWND owner = nullptr;
    std::u16string title;
    std::vector<std::pair<std::u16string, std::u16string>> filters;  // description, pattern
    DWORD filterIndex = 0;
    std::u16string initialFolder;  // lpstrInitialDir, or the folder BFFM_SETSELECTIONW chose
    std::u16string initialFile;    // lpstrFile as it came in
    DWORD flags = 0;               // OFN_* or BIF_*
    std::u16string answer;         // the chosen path; empty when cancelled
};
std::vector<Record> records();
void clearRecords();

}  // namespace ps::ui::common_dialog
