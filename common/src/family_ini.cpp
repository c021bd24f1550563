// The family ini's path.
#include "common/family_ini.h"

#include "fs/special_folders.h"
#include "module/library.h"

namespace common {

// Builds an ini path from a program's own file name: the last tailLength characters go, and the
// rest plus .ini lands in the Windows folder. With a tail of 8, C:\P\abcTool.exe gives
// C:\Windows\abc.ini. A name no longer than the tail gives an empty path.
std::u16string familyIniPath(std::u16string_view windowsFolder, std::u16string_view modulePath, size_t tailLength)
{
    size_t slash = modulePath.rfind(u'\\');
    if (slash == std::u16string_view::npos) return {};
    std::u16string_view name = modulePath.substr(slash + 1);
    if (name.size() <= tailLength) return {};
    std::u16string path(windowsFolder);
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name.substr(0, name.size() - tailLength);
    path += u".ini";
    return path;
}

void GetIniFilePath(WCHAR* buffer, size_t tailLength)
{
    constexpr size_t kChars = 260;
    buffer[0] = u'\0';
    WCHAR module[kChars] = {};
    WCHAR windows[kChars] = {};
    if (!GetModuleFileNameW(nullptr, module, kChars) || !GetWindowsDirectoryW(windows, kChars)) return;
    std::u16string path = familyIniPath(windows, module, tailLength);
    // Exactly 260 characters would leave no room for the terminator; buffer then stays empty.
    if (path.size() >= kChars) return;
    path.copy(buffer, path.size());
    buffer[path.size()] = u'\0';
}

}  // namespace common
