// Temporary files of the document writers.
#include "temp_file.h"

#include "base/text.h"
#include "fs/special_folders.h"
#include "log.h"

namespace imgwriter {

// Makes the writers' temporary files: tempFolder supplies the directory and makeTempFile has the
// system create a file in it.
std::optional<std::u16string> tempFolder()
{
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    // A result above MAX_PATH is the size needed, not a length written.
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    return std::u16string(folder, n);
}

std::optional<std::u16string> makeTempFile(const char16_t* prefix)
{
    const auto folder = tempFolder();
    if (!folder) {
        log("GetTempPath Fail!");
        return std::nullopt;
    }
    WCHAR name[MAX_PATH + 1] = {};
    // Zero lets the system pick an unused number and create the file.
    if (GetTempFileNameW(folder->c_str(), prefix, 0, name) == 0) {
        log("GetTempFileName Fail!");
        return std::nullopt;
    }
    return std::u16string(name, ps::wlen(name));
}

}  // namespace imgwriter
