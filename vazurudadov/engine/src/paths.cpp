// The join rule and the Windows places setup builds its paths from.
#include "setup/paths.h"

#include <mutex>

#include "fs/special_folders.h"
#include "module/library.h"
#include "spool/winspool.h"

namespace ps::setup {

namespace {

// Holds the path given to setProgramPath. While it is empty, programPath asks the system instead.
struct ProgramPathState {
    std::mutex lock;
    std::u16string standIn;
};
ProgramPathState& programPathState()
{
    // The object is never deleted, so it stays usable for code that runs during static
    // destruction.
    static auto* s = new ProgramPathState;
    return *s;
}

std::u16string fixedBuffer(UINT (*get)(LPWSTR, UINT))
{
    WCHAR buffer[MAX_PATH] = {};
    UINT n = get(buffer, MAX_PATH);
    // Zero means failure, and a value of MAX_PATH or more is the size that would have been needed;
    // both give an empty string.
    return n && n < MAX_PATH ? std::u16string(buffer, n) : std::u16string();
}

}  // namespace

std::u16string joinPath(std::u16string_view a, std::u16string_view b)
{
    while (!b.empty() && b.front() == u'\\') b.remove_prefix(1);
    if (b.empty()) return std::u16string(a);
    if (a.empty()) return std::u16string(b);
    while (a.size() > 1 && a.back() == u'\\') a.remove_suffix(1);
    std::u16string joined(a);
    if (joined.back() != u'\\') joined += u'\\';
    joined += b;
    return joined;
}

// Empty parts add nothing to the path.
std::u16string joinPath(std::u16string_view base, const std::vector<std::u16string>& parts)
{
    std::u16string path(base);
    for (const auto& part : parts) path = joinPath(path, part);
    return path;
}

// The result is a view into the argument, so the argument must outlive it. A path ending in a
// backslash gives an empty name.
std::u16string_view fileNamePart(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The separator is dropped, so C:\x gives C:, and a path without a backslash gives an empty view.
std::u16string_view folderPart(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
}

std::u16string programPath()
{
    {
        auto& s = programPathState();
        std::lock_guard guard(s.lock);
        // The inner scope releases the lock before the system call below.
        if (!s.standIn.empty()) return s.standIn;
    }
    WCHAR buffer[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so an empty string is returned rather than
    // a partial path.
    return std::u16string(buffer, n < MAX_PATH ? n : 0);
}

void setProgramPath(std::u16string path)
{
    auto& s = programPathState();
    std::lock_guard guard(s.lock);
    s.standIn = std::move(path);
}

std::u16string windowsFolder() { return fixedBuffer(&GetWindowsDirectoryW); }
std::u16string systemFolder() { return fixedBuffer(&GetSystemDirectoryW); }

std::u16string specialFolder(int csidl)
{
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) < 0) return {};
    return path;
}

std::u16string printerDriverFolder()
{
    WCHAR buffer[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed))
        return {};
    return std::u16string(buffer);
}

}  // namespace ps::setup
