// The settings file's place, whole-file reads and writes, and the structure every store relies on.
#include "driverui/settings_file.h"
#include "settings_lists.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "base/errors.h"
#include "fs/atomic_file.h"
#include "fs/cfile.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"

namespace driverui {

namespace {

// Locates the user's settings file, creates it when absent, and reads or writes it as one whole
// tree. GetSettingsFilePath makes the folders and remembers the path, ReadSettingsFile parses the
// file, and WriteSettingsFile composes the tree and replaces the file. ResetSettingsLists ties
// them together under an update lock and makes sure the wanted lists exist. Reading and writing
// take no UpdateLock of their own here, so whoever changes the file holds one across both.
constexpr std::string_view kVersion{"1.001\0", 6};

struct PathBuffer {
    std::mutex lock;
    std::u16string path;
};

PathBuffer& pathBuffer()
{
    static PathBuffer buffer;
    return buffer;
}

bool makeFolder(const std::u16string& folder)
{
    // A folder that is already there counts as success.
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::unique_ptr<CfgObject> newTree()
{
    auto root = std::make_unique<CfgObject>();
    root->name = "cfgobj";
    root->type = "null";
    auto version = kVersion;
    // The stored value is six bytes, five characters and the terminator. ResetSettingsLists looks
    // for this entry to recognise a usable file.
    AddCfgChild(*root, u"version", "string",
                std::span(reinterpret_cast<const BYTE*>(version.data()), version.size()));
    return root;
}

bool createFile(const std::u16string& path)
{
    FILE* f = _wfopen(path.c_str(), u"ab");
    if (!f) return false;
    std::fclose(f);
    return WriteSettingsFile(SettingsFile{path, newTree()}) == TRUE;
}

bool fileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::u16string GetSettingsFilePath()
{
    WCHAR appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return {};
    std::u16string folder(appData);
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    folder += u"\\VEXO";
    // CreateDirectoryW makes one level at a time, so the parent has to exist before the folder
    // below it.
    if (!makeFolder(folder)) return {};
    folder += u"\\krm7300\\";
    if (!makeFolder(folder)) return {};
    std::u16string path = folder + u"krm7300gdisettings.dat";
    // Leaves room for the terminator: with a MAX_PATH of 260, a path of 259 characters passes and
    // one of 260 is refused.
    if (path.size() >= MAX_PATH) return {};
    std::lock_guard guard(pathBuffer().lock);
    // Reached only with a complete path, so a failed call keeps the one remembered earlier.
    pathBuffer().path = path;
    return path;
}

// Returns a copy taken under the lock; it is empty until GetSettingsFilePath has succeeded once.
std::u16string LastSettingsFilePath()
{
    std::lock_guard guard(pathBuffer().lock);
    return pathBuffer().path;
}

std::optional<SettingsFile> ReadSettingsFile(const std::u16string& path)
{
    if (path.empty()) return std::nullopt;
    // Reading has a side effect: a missing file is created with a tree that holds only the
    // version.
    if (!fileExists(path) && !createFile(path)) return std::nullopt;
    FILE* f = _wfopen(path.c_str(), u"r+b");
    if (!f) return std::nullopt;
    // Takes the file in blocks, so 2500 bytes arrive as 1024, 1024 and 452, and an entry may
    // straddle two of them.
    CfgReader reader;
    std::array<BYTE, 1024> block;
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) reader.feed(std::span(block.data(), got));
    std::fclose(f);
    return SettingsFile{path, reader.finish()};
}

BOOL WriteSettingsFile(const SettingsFile& file)
{
    if (!file.root) return FALSE;
    auto host = ps::fs::toHostPath(file.path);
    if (!host) return FALSE;
    std::vector<BYTE> bytes = ComposeCfgFile(*file.root);
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ps::fs::replaceFile(*host, view) ? TRUE : FALSE;
}

BOOL ResetSettingsLists(std::initializer_list<std::u16string_view> lists)
{
    std::u16string path = GetSettingsFilePath();
    auto host = ps::fs::toHostPath(path);
    if (!host) return FALSE;
    ps::fs::UpdateLock lock(*host);
    auto file = ReadSettingsFile(path);
    if (!file) return FALSE;
    if (!file->root || !FindCfgChild(*file->root, u"version")) {
        // Empty, foreign or damaged: start a new file.
        DeleteFileW(path.c_str());
        // With the old file gone, this read creates a fresh one and returns its tree.
        file = ReadSettingsFile(path);
        if (!file || !file->root) return FALSE;
    }
    CfgObject* uiParam = FindCfgChild(*file->root, u"UIParam");
    if (!uiParam) uiParam = AddCfgChild(*file->root, u"UIParam", "null", {});
    // Adds only the lists that are missing, so repeated calls keep stored records.
    for (std::u16string_view list : lists)
        if (!FindCfgChild(*uiParam, list)) AddCfgChild(*uiParam, list, "null", {});
    return WriteSettingsFile(*file);
}

BOOL ResetSettingsFile()
{
    return ResetSettingsLists({u"savesetting", u"cursetting", u"cuspapersetting", u"watermarksetting"});
}

}  // namespace driverui
