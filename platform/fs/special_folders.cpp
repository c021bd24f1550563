// The Windows places inside the root: temporary folder and names, Windows and system folders, shell folders.
#include "fs/special_folders.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "host_name.h"

namespace {

constexpr int kCsidlFlagMask = 0xFF00;

std::u16string profileFolder() { return u"C:\\Users\\" + ps::fs::userName(); }

// The folder of a CSIDL, without a trailing separator.
std::optional<std::u16string> folderOf(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA: return profileFolder() + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return profileFolder() + u"\\AppData\\Local";
    case CSIDL_DESKTOPDIRECTORY: return profileFolder() + u"\\Desktop";
    case CSIDL_PERSONAL: return profileFolder() + u"\\Documents";
    case CSIDL_MYPICTURES: return profileFolder() + u"\\Pictures";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return u"C:\\Users\\Public\\Desktop";
    case CSIDL_COMMON_APPDATA: return u"C:\\ProgramData";
    case CSIDL_WINDOWS: return u"C:\\Windows";
    case CSIDL_SYSTEM: return u"C:\\Windows\\System32";
    case CSIDL_PROGRAM_FILES: return u"C:\\Program Files";
    case CSIDL_PROGRAM_FILESX86: return u"C:\\Program Files (x86)";
    default: return std::nullopt;
    }
}

// Creates a Windows folder and its parents; false with the last error set.
bool makeFolders(std::u16string_view windowsPath)
{
    auto host = ps::fs::toHostPath(windowsPath);
    if (!host) return false;
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
    if (ec) return ps::setLastErrorFromErrno(ec.value()), false;
    return true;
}

bool folderExists(std::u16string_view windowsPath)
{
    auto host = ps::fs::toHostPath(windowsPath);
    std::error_code ec;
    return host && std::filesystem::is_directory(*host, ec);
}

std::u16string hex(UINT value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", value);
    return ps::to_utf16(digits);
}

// Copies a name into the caller's MAX_PATH buffer; false (ERROR_BUFFER_OVERFLOW) when it cannot fit.
bool copyName(std::u16string_view name, LPWSTR out)
{
    if (name.size() >= static_cast<size_t>(MAX_PATH)) return ps::fail(false, ERROR_BUFFER_OVERFLOW);
    std::memcpy(out, name.data(), name.size() * sizeof(WCHAR));
    out[name.size()] = 0;
    return true;
}

}  // namespace

extern "C" DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    std::u16string temp = profileFolder() + u"\\AppData\\Local\\Temp";
    makeFolders(temp);  // the folder the platform promises; removed by a cleanup, it comes back
    return ps::fs::detail::copyOrNeeded(temp + u"\\", size, buffer);
}

extern "C" UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName)
{
    if (!path || !tempFileName) return ps::fail(0u, ERROR_INVALID_PARAMETER);
    std::u16string folder(ps::wview(path));
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder.push_back(u'\\');
    std::u16string start = folder + std::u16string(ps::wview(prefix).substr(0, 3));
    unique &= 0xFFFF;  // the platform uses only the low 16 bits
    if (unique != 0) return copyName(start + hex(unique) + u".tmp", tempFileName) ? unique : 0;

    if (!folderExists(folder)) {
        if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_INVALID_NAME) SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // Start from the clock, as the platform does, and take the first number whose file can be created
    // new: the exclusive create makes the choice safe between processes.
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    UINT first = static_cast<UINT>((now.tv_nsec / 1000 + ::getpid()) & 0xFFFF);
    if (first == 0) first = 1;
    UINT number = first;
    do {
        std::u16string name = start + hex(number) + u".tmp";
        if (name.size() >= static_cast<size_t>(MAX_PATH)) return ps::fail(0u, ERROR_BUFFER_OVERFLOW);
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            copyName(name, tempFileName);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
        number = number == 0xFFFF ? 1 : number + 1;
    } while (number != first);
    return ps::fail(0u, ERROR_FILE_EXISTS);
}

namespace {

struct WindowsFolderOverride {
    std::mutex lock;
    std::optional<std::u16string> folder;
};
WindowsFolderOverride& windowsFolderOverride()
{
    static auto* o = new WindowsFolderOverride;
    return *o;
}

}  // namespace

void ps::fs::overrideWindowsDirectory(std::optional<std::u16string> folder)
{
    auto& o = windowsFolderOverride();
    std::lock_guard guard(o.lock);
    o.folder = std::move(folder);
}

extern "C" UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    auto& o = windowsFolderOverride();
    std::u16string folder;
    {
        std::lock_guard guard(o.lock);
        folder = o.folder.value_or(u"C:\\Windows");
    }
    return ps::fs::detail::copyOrNeeded(folder, size, buffer);
}

extern "C" UINT GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    return ps::fs::detail::copyOrNeeded(u"C:\\Windows\\System32", size, buffer);
}

extern "C" HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path)
{
    if (!path) return E_INVALIDARG;
    auto folder = folderOf(csidl & ~kCsidlFlagMask);
    if (!folder) return E_INVALIDARG;
    if ((csidl & CSIDL_FLAG_CREATE) && !makeFolders(*folder)) return HRESULT_FROM_WIN32(GetLastError());
    if (!copyName(*folder, path)) return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
    // The name is given even when the folder is missing; S_FALSE says so.
    return folderExists(*folder) ? S_OK : S_FALSE;
}

extern "C" BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create)
{
    HRESULT hr = SHGetFolderPathW(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path);
    if (hr != S_OK) {
        if (hr == S_FALSE) SetLastError(ERROR_FILE_NOT_FOUND);
        else if (hr == E_INVALIDARG) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
