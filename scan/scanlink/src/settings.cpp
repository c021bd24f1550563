// GetIniPath and the configuration reads.
#include "settings.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/text.h"
#include "debug_print.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "module/library.h"
#include "profile/profile.h"

// Derives the configuration file's path from the library's own file name and reads texts, flags
// and integers from it. GetIniPath does the finding and, as a side effect, stores the model folder
// name in g_twainFolder, which the one-argument modelKey later puts into key names. GetIniPath or
// Config::find must therefore run before that modelKey is used. A Config holds only the path, so
// each read asks the profile functions again.
WCHAR g_twainFolder[50] = {};

namespace scanlink {
namespace {

std::atomic<HMODULE> self{nullptr};
std::mutex overrideLock;
// Empty means no override, and ownModulePath then asks Windows. It is read and written under
// overrideLock.
std::u16string modulePathOverride;

// The last component of a folder path without its trailing backslash.
std::u16string_view lastComponent(std::u16string_view folder)
{
    // "C:\A\B" gives "B", and a text without a backslash comes back whole. A trailing backslash
    // would give an empty name, so callers pass folders without one.
    size_t cut = folder.find_last_of(u'\\');
    return cut == std::u16string_view::npos ? folder : folder.substr(cut + 1);
}

void setTwainFolder(std::u16string_view name)
{
    // Cuts at 49 characters so that the terminator fits in the 50-element array.
    size_t n = std::min<size_t>(name.size(), 49);
    std::copy_n(name.data(), n, g_twainFolder);
    g_twainFolder[n] = 0;
}

}  // namespace

HMODULE moduleOfThisCode() { return self.load(); }
void setModuleOfThisCode(HMODULE module) { self.store(module); }

std::u16string ownModulePath()
{
    {
        std::lock_guard lock(overrideLock);
        if (!modulePathOverride.empty()) return modulePathOverride;
    }
    WCHAR path[260];
    DWORD n = GetModuleFileNameW(moduleOfThisCode(), path, 260);
    // A return of 260 or more means the path was cut off, so it counts as unknown, as a failure
    // does, instead of giving a wrong file name.
    return n == 0 || n >= 260 ? std::u16string() : std::u16string(path, n);
}

void setOwnModulePathForTest(std::u16string path)
{
    std::lock_guard lock(overrideLock);
    modulePathOverride = std::move(path);
}

Config Config::find()
{
    WCHAR path[260];
    GetIniPath(path);
    return Config(path);
}

std::u16string Config::text(const char16_t* section, const std::u16string& key, DWORD size) const
{
    std::u16string buffer(size, u'\0');
    // The returned count excludes the terminator, so the resize leaves exactly the text. A size of
    // 50 gives at most 49 characters.
    DWORD n = GetPrivateProfileStringW(section, key.c_str(), u"", buffer.data(), size, path_.c_str());
    buffer.resize(n);
    return buffer;
}

bool Config::flag(const char16_t* section, const std::u16string& key) const { return text(section, key) == u"TRUE"; }

int32_t Config::integer(const char16_t* section, const std::u16string& key, int32_t fallback) const
{
    // The call returns an unsigned value; the cast restores a negative fallback such as -1.
    return static_cast<int32_t>(GetPrivateProfileIntW(section, key.c_str(), fallback, path_.c_str()));
}

std::u16string modelKey(std::u16string_view pattern) { return modelKey(pattern, g_twainFolder); }

std::u16string modelKey(std::u16string_view pattern, std::u16string_view folder)
{
    std::u16string key(pattern);
    // Only the first "%s" is replaced: "IsPlatformL(%s)" with folder "ABC" gives
    // "IsPlatformL(ABC)". A pattern without it is returned unchanged.
    if (size_t at = key.find(u"%s"); at != std::u16string::npos) key.replace(at, 2, folder);
    return key;
}

}  // namespace scanlink

void GetIniPath(WCHAR* out)
{
    // Cleared first, so the early return for an unknown module path leaves an empty string;
    // g_twainFolder then keeps its earlier value.
    out[0] = 0;
    WCHAR windows[260];
    UINT n = GetWindowsDirectoryW(windows, 260);
    if (n == 0 || n >= 260) windows[0] = 0;
    std::u16string module = scanlink::ownModulePath();
    DebugPrintA("GetIniPath: module path %s", scanlink::utf8(module).c_str());
    if (module.empty()) return;
    size_t slash = module.find_last_of(u'\\');
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : module.substr(0, slash);
    std::u16string file = slash == std::u16string::npos ? module : module.substr(slash + 1);
    scanlink::setTwainFolder(scanlink::lastComponent(folder));
    // "<prefix>lldx64.dll" finds "<prefix>.ini": the file name less its ten-character tail.
    std::u16string name = file.size() > 10 ? file.substr(0, file.size() - 10) : std::u16string();
    std::u16string path = std::u16string(windows) + u"\\" + name + u".ini";
    if (path.size() > 259) path.resize(259);
    std::copy(path.begin(), path.end(), out);
    out[path.size()] = 0;

    // A library installed into the system folder takes the first push folder that exists as its model.
    WCHAR system[260];
    UINT s = GetSystemDirectoryW(system, 260);
    std::u16string_view systemName = s && s < 260 ? scanlink::lastComponent(std::u16string_view(system, s)) : u"";
    std::u16string_view twain(g_twainFolder);
    // Compares the first eight characters, with case. Names shorter than that never match, and the
    // model folder stays the library's own folder name.
    if (systemName.size() < 8 || twain.size() < 8 || twain.substr(0, 8) != systemName.substr(0, 8)) return;
    scanlink::Config config(path);
    // Numbering starts at 1 and the first empty entry ends the list: with Push1 and Push3 only,
    // Push3 is not read. If no listed folder exists, g_twainFolder keeps the system folder's name.
    for (int i = 1;; ++i) {
        std::u16string value = config.text(u"ScanRelay", u"Push" + ps::to_utf16(std::to_string(i)), 50);
        if (value.empty()) break;
        DebugPrintA("seaching the twain folder, no1=%s", scanlink::utf8(value).c_str());
        std::u16string candidate = std::u16string(windows) + u"\\twain_32\\VEXO\\" + value + u"\\";
        DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            scanlink::setTwainFolder(value);
            break;
        }
    }
}
