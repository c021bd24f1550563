// The record of one live job, kept as a small text file that every process can list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"
#include "base/types.h"

namespace ps::spool {

struct JobRecord {
    DWORD id = 0;
    std::u16string printer;
    std::u16string document;
    std::u16string user;
    std::u16string machine;
    std::u16string datatype = u"RAW";
    DWORD status = 0;    // JOB_STATUS_*
    DWORD pages = 0;     // pages ended so far
    DWORD process = 0;   // the host process that spools it; its death ends the job
    SYSTEMTIME submitted{};
};

// "Key=Value" lines in UTF-8. The parser takes any bytes and answers nullopt for a record that is not
// whole: the file is written by other processes and may be cut by a crash.
std::string formatJobFile(const JobRecord& job);
std::optional<JobRecord> parseJobFile(std::string_view text);

}  // namespace ps::spool
