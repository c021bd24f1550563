// The copy rule of setup and the loader rule for modules.
#include "setup/file_copy.h"

#include "base/text.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "setup/cfg_paths.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

namespace {

// The search's first hit for an exact name (no wildcards in it): the folder part kept, the last
// component as the search spells it.
std::optional<std::u16string> searchFirst(const std::u16string& name)
{
    // The search call would expand these characters and return some other file that fits the
    // pattern.
    if (name.find_first_of(u"*?") != std::u16string::npos) return std::nullopt;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(name.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    // Only the first hit is needed. Its data is already in the local structure, so the handle can
    // be closed before the data is read.
    FindClose(find);
    // A folder of the same name does not count as a package file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    std::u16string_view folder = folderPart(name);
    return folder.empty() ? std::u16string(data.cFileName) : joinPath(folder, data.cFileName);
}

}  // namespace

std::optional<std::u16string> findPackageFile(std::u16string_view windowsName)
{
    std::u16string name(windowsName);
    if (auto found = searchFirst(name)) return found;
    return searchFirst(name + u".so");
}

// Unlike findPackageFile this always returns a name: the given one when neither form exists.
// Folders count as existing here.
std::u16string existingForm(std::u16string_view windowsName)
{
    std::u16string name(windowsName);
    if (!PathFileExistsW(name.c_str()) && PathFileExistsW((name + u".so").c_str())) return name + u".so";
    return name;
}

bool fileExists(std::u16string_view windowsName) { return findPackageFile(windowsName).has_value(); }

bool copyFileWithRetry(std::u16string_view source, std::u16string_view target)
{
    std::u16string from(source), to(target);
    // FALSE means that an existing target is overwritten.
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    bool copied = CopyFileW(from.c_str(), to.c_str(), FALSE);
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return copied;
}

// The target takes the name of the file that was found, so a module found as "ui.dll.so" keeps its
// ".so" in the new folder.
bool copyIntoFolder(std::u16string_view source, std::u16string_view targetFolder)
{
    auto found = findPackageFile(source);
    if (!found) return false;
    return copyFileWithRetry(*found, joinPath(targetFolder, fileNamePart(*found)));
}

bool copyToName(std::u16string_view source, std::u16string_view target)
{
    auto found = findPackageFile(source);
    if (!found) return false;
    bool asLoaderFile = found->size() > 3 && found->ends_with(u".so") && !std::u16string_view(source).ends_with(u".so");
    return copyFileWithRetry(*found, asLoaderFile ? std::u16string(target) + u".so" : std::u16string(target));
}

bool copyToNameRestartable(std::u16string_view source, std::u16string_view target)
{
    auto found = findPackageFile(source);
    if (!found) return false;
    bool asLoaderFile = found->size() > 3 && found->ends_with(u".so") && !std::u16string_view(source).ends_with(u".so");
    std::u16string to = asLoaderFile ? std::u16string(target) + u".so" : std::u16string(target);
    // The target is named as in copyToName, but the copy is tried once and in restartable mode,
    // which lets an interrupted copy be resumed.
    return CopyFileExW(found->c_str(), to.c_str(), nullptr, nullptr, nullptr, COPY_FILE_RESTARTABLE) != FALSE;
}

std::vector<CopyListEntry> copyListEntries(std::u16string_view style, std::u16string_view group)
{
    // The first three characters are the drive with its backslash: "C:\Windows" gives "C:\".
    std::u16string drive = windowsFolder().substr(0, 3);
    std::vector<CfgRecord> list;
    CfgGetFileList(std::u16string(cfg::kCopyFiles) + std::u16string(style) + std::u16string(group), u"ID", list);
    std::vector<CopyListEntry> entries;
    for (const auto& entry : list) {
        std::vector<CfgRecord> files;
        // The attribute of a list entry is the key to its source files, while its text is the
        // target folder below the drive.
        CfgGetRecord(cfg::kCopyFilesSource, entry.attribute, files);
        // The reference stays valid because nothing else is added to the vector while the files
        // are filled in. An entry without files is kept with an empty list.
        auto& out = entries.emplace_back(CopyListEntry{joinPath(drive, entry.text), {}});
        for (const auto& file : files) out.files.push_back(replaceSystembit(file.text));
    }
    return entries;
}

}  // namespace ps::setup
