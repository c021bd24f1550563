// The process's own folder inside the temporary folder, "ScanLink-<process id>": two processes that
// scan two scanners at once never write each other's page files. Scanner objects and their pools hold
// a use of it; the last use removes it (unless "Save Images" keeps the files).
#pragma once

#include <string>

namespace scanlink {

class TempFolderUse {
public:
    TempFolderUse();
    ~TempFolderUse();
    TempFolderUse(const TempFolderUse&) = delete;
    TempFolderUse& operator=(const TempFolderUse&) = delete;

    // The folder with a trailing backslash, made at first use; the temporary folder itself when it
    // cannot be made.
    std::u16string path() const;
};

}  // namespace scanlink
