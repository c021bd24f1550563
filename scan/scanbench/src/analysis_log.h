// The page analysis's own diagnostic log: "scanlld_debug.log" in the temporary folder, one time-stamped line
// per step of the blank-page test and the card deskew.
#pragma once

namespace scanbench {

// Appends "<yyyy-mm-dd  hh:mm:ss> ----><text>" with a line end; a log that cannot be opened is skipped.
[[gnu::format(printf, 1, 2)]] void analysisLog(const char* format, ...);

}  // namespace scanbench
