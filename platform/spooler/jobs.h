// The live jobs of every process: one job file each in C:\Windows\System32\spool\PRINTERS.
#pragma once

#include <filesystem>
#include <vector>

#include "job_file.h"

namespace ps::spool {

// The host folder of the job files (and of "<job id>.prn" outputs), created on first use.
std::filesystem::path jobsFolder();

// A new job id, unique among all processes of the root; 0 with the last error on failure.
DWORD newJobId();

bool saveJob(const JobRecord& job);
void removeJob(DWORD id);

// The queue's live jobs in id order. A job whose process has died is removed on the way: nobody
// will ever end it.
std::vector<JobRecord> liveJobs(std::u16string_view printer);

}  // namespace ps::spool
