// Feeds arbitrary bytes to the job-file reader; a record it accepts must survive writing and reading again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "job_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Job files are a few hundred bytes; 64 KiB leaves room for long names without slowing the search.
    if (size > 65536) return 0;
    auto job = ps::spool::parseJobFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!job) return 0;
    auto again = ps::spool::parseJobFile(ps::spool::formatJobFile(*job));
    if (!again || again->id != job->id || again->status != job->status || again->pages != job->pages) std::abort();
    return 0;
}
