// The end of a multi-page PDF or OFD job: the temporary JPEG pages merged into one document in the save
// folder, the back pages of a manual-duplex job put in their places.
#pragma once

#include <string>
#include <vector>

#include "file_names.h"
#include "push_event.h"
#include "relay_flags.h"

namespace scanrelay {

struct MergeJob {
    std::u16string saveFolder;
    PushJob job;         // the page size in pixels, the resolution, the source
    int frontCount = 0;  // pages before the manual-duplex turn, 0 without one
};

// The pages in reading order: the n fronts (scan order) and the backs (last sheet first) taken in
// turns, front 1 with the last listed back; when one side runs out the other follows in its order.
std::vector<std::u16string> DuplexOrder(const std::vector<std::u16string>& pages, int fronts);

// 0 when the document was written: the list then holds it alone and the temporary pages are gone. -1
// when it was not: no document stays, and the pages are kept in the save folder as JPEG files under
// their own names, which the list then holds.
int CreatePdfFromJpg(std::vector<std::u16string>& pages, const MergeJob& merge, const RelayFlags& flags,
                     FileNameState& names);
int CreateOfdFromJpg(std::vector<std::u16string>& pages, const MergeJob& merge, const RelayFlags& flags,
                     FileNameState& names);

}  // namespace scanrelay
