// The names of saved pages and documents in the user's save folder.
#pragma once

#include <string>

#include "base/types.h"
#include "push_event.h"
#include "relay_flags.h"

namespace scanrelay {

// The extension of a page saver type ("wmf" .. "ofd"); empty for an unlisted type.
std::u16string_view FileExtension(PageFileType type);

// The process's naming state: the ordinary names' counter and the QT4410 duplex numbering.
struct FileNameState {
    int counter = 0;          // 0 .. 999
    std::u16string duplexBase;
    int fronts = 0;
    int backs = 0;
};

struct FileNameRequest {
    LPCWSTR folder = nullptr;
    PageFileType saveType = PageFileType::Pdf;  // the job's save type
    int source = 0;
    int frontCount = 0;       // pages before the manual-duplex turn, 0 without one
    bool firstPage = false;   // the job's first page
};

// 1 with the name (the file is created empty, so that no other job takes it); -55 when the folder can't
// be written or no number is left.
int GetFilePathForScanRelay(std::u16string& name, const FileNameRequest& request, const RelayFlags& flags,
                            FileNameState& state);

}  // namespace scanrelay
