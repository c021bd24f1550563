// After a scan job: mail the files, or open the output file and/or the save folder with the files selected.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "scanbench/save_settings.h"

namespace scanbench {

struct AfterScanJob {
    const ImgSaveSettings& settings;
    const std::vector<std::u16string>& files;   // the job's files, as listed while saving
    std::u16string outputPath;
    int saveType = 0;
};

// The file the user gets for a listed path: for the office formats the document the OCR program wrote
// (the extension replaced by the chosen one, "PDF" for type 12), otherwise the path itself.
std::u16string deliveredPath(const std::u16string& listed, int saveType, std::u16string_view extension);

// " " then `"<file>" ` for every file: a mail program's command line.
std::u16string mailParameters(const AfterScanJob& job);

// 0 with `folder` (260 characters) holding the path up to its last backslash or slash; -1 without one.
int GetFolderOfPath(const WCHAR* path, WCHAR* folder);

// Starts File Prefix + "mail.exe" beside the program, hidden, with `parameters` as its command line.
BOOL StartMailHelper(const std::u16string& parameters);

// 0 when a mail program was started, -1 otherwise.
int SentToEmail(const AfterScanJob& job);

// The user's after-scan choice: mail first (and only), else open the file, then the folder.
void DoAfterScan(const AfterScanJob& job);

}  // namespace scanbench
