// The status-file path and folder every writer of the program shares.
#include "statusmonitor/query_state.h"

namespace {
std::u16string& filePath()
{
    static std::u16string path;
    return path;
}
std::u16string& folderPath()
{
    static std::u16string folder;
    return folder;
}
}  // namespace

const std::u16string& StatusFilePath() { return filePath(); }
void SetStatusFilePath(std::u16string path) { filePath() = std::move(path); }
const std::u16string& StatusFolderPath() { return folderPath(); }
void SetStatusFolderPath(std::u16string folder) { folderPath() = std::move(folder); }
