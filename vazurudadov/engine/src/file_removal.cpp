// Files the package copied into Windows folders: the copy lists of this Windows generation and the
// TWAIN files.
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "setup/cfg_paths.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/removal.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"

namespace ps::setup {

namespace {

// A copied file, under its Windows name or as the loader file a module was copied to.
void deleteCopy(const std::u16string& path)
{
    DeleteFileW(path.c_str());
    DeleteFileW((path + u".so").c_str());
}

}  // namespace

void DeleteCopiedFiles()
{
    OutputDebugStringW(u"pause wia services for delete");
    const std::u16string style = GetStyleSwitch();
    for (const char16_t* group : {cfg::kCommonGroup, cfg::kBitnessGroup})
        for (const auto& entry : copyListEntries(style, group))
            for (const auto& file : entry.files) deleteCopy(joinPath(entry.folder, fileNamePart(file)));
}

void DeleteTwainFiles()
{
    // The places the install copied them to: the Windows folder's drive followed by each destination
    // name, with each source file's name below it.
    const std::u16string base(folderPart(windowsFolder()));
    std::vector<CfgRecord> sources, targets;
    CfgGetFileList(cfg::kTwainSourceFile, u"", sources);
    CfgGetFileList(cfg::kTwainDstName, u"", targets);
    for (const auto& target : targets) {
        std::u16string folder = joinPath(base, ps::wview(target.text));
        if (folder == base) continue;
        for (const auto& source : sources) {
            std::u16string name(fileNamePart(replaceSystembit(ps::wview(source.text))));
            if (!name.empty()) deleteCopy(joinPath(folder, name));
        }
    }
}

}  // namespace ps::setup
