// The open-file dialog, the bitmap-file check and debug output of the pages.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "base/debug.h"
#include "base/errors.h"
#include "driverui/page_utilities.h"
#include "fs/files.h"
#include "ui/common_dialogs.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Asks the user for a file, checks whether a file is an acceptable bitmap, and sends formatted
// text to the debugger. The three functions share no state and can be called in any order. Each
// reports failure through its return value, and the bitmap check also tells a file that is too
// large from one that is not a bitmap.
constexpr LONGLONG kLargestBitmapFile = 30LL * 1024 * 1024;
constexpr size_t kFirstDebugBuffer = 1024;
constexpr int kDebugTries = 10;   // 1,024 doubling up to 524,288 characters

}  // namespace

// The path works both ways: its text on entry is the starting folder, and the chosen name replaces
// it only when the dialog succeeds. After a cancel it is unchanged.
BOOL BrowseOpenFile(HWND owner, int, WCHAR (&path)[256], const WCHAR* filter)
{
    WCHAR chosen[520] = {};
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrFile = chosen;
    request.nMaxFile = 519;
    request.lpstrInitialDir = path;
    request.Flags = kBrowseOpenFlags;
    if (!GetOpenFileNameW(&request)) return FALSE;
    copyWide(path, 256, fieldText(chosen, 520));
    return TRUE;
}

// Returns 0 for an acceptable file, 1 for one that is missing, unreadable or without the "BM"
// signature, and 2 for one above the limit. Exactly 31,457,280 bytes still gives 0.
int CheckBitmapFile(const WCHAR* path)
{
    if (!path) return 1;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    LARGE_INTEGER size{};
    char magic[2] = {};
    DWORD read = 0;
    bool sized = GetFileSizeEx(file, &size);
    // ReadFile can succeed with fewer bytes than asked, so the count is tested too; a one-byte
    // file fails here.
    bool readable = sized && size.QuadPart > 0 && ReadFile(file, magic, 2, &read, nullptr) && read == 2;
    CloseHandle(file);
    if (!readable || magic[0] != 'B' || magic[1] != 'M') return 1;
    return size.QuadPart > kLargestBitmapFile ? 2 : 0;
}

BOOL DbgPrintA(const char* format, ...)
{
    if (!format) return FALSE;
    size_t size = kFirstDebugBuffer;
    std::unique_ptr<char[]> buffer;
    bool fitted = false;
    for (int attempt = 0; attempt < kDebugTries; ++attempt, size *= 2) {
        buffer.reset(new (std::nothrow) char[size + 1]);
        if (!buffer) return FALSE;
        va_list args;
        // The argument list is started afresh on each pass, because vsnprintf uses it up.
        va_start(args, format);
        int n = std::vsnprintf(buffer.get(), size, format, args);
        va_end(args);
        if (n < 0) return FALSE;
        // The count excludes the terminator, so 1,023 characters fit the first buffer and 1,024
        // need the next one.
        if (static_cast<size_t>(n) < size) {
            fitted = true;
            break;
        }
        if (attempt + 1 == kDebugTries) break;   // written cut, from the largest buffer
    }
    OutputDebugStringA(buffer.get());
    return fitted ? TRUE : FALSE;
}

}  // namespace driverui
