// Job files and job ids shared by every process of the root.
#include "jobs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/case_map.h"
#include "base/errors.h"
#include "fs/atomic_file.h"
#include "fs/paths.h"

namespace ps::spool {
namespace {

// Keeps live jobs as one small file each in a shared folder, so that processes can list each
// other's jobs. A job takes its id from newJobId, is written under that id by saveJob, and ends
// with removeJob. Listing doubles as cleanup, since it deletes the files of processes that are
// gone. The id counter is a file of its own, read and advanced under a file lock.
std::filesystem::path jobFile(DWORD id) { return jobsFolder() / (std::to_string(id) + ".job"); }

// Signal 0 only tests for existence; EPERM means the process exists but belongs to another user. A
// record with process 0 counts as alive.
bool processAlive(DWORD pid) { return pid == 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

std::filesystem::path jobsFolder()
{
    auto folder = ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\PRINTERS");
    if (!folder) return {};
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    return *folder;
}

DWORD newJobId()
{
    auto counter = ps::fs::systemDir("spool") / "next-job-id";
    int fd = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return ps::fail<DWORD>(0, ps::errnoToWin32(errno));
    ::flock(fd, LOCK_EX);
    char text[16] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    DWORD id = 0;
    // An empty or unreadable counter leaves id at 0, which the next line turns into 1.
    if (n > 0) std::from_chars(text, text + n, id);
    if (id == 0 || id > 99999999) id = 1;  // ids stay short; a wrapped id is free again by then
    // Skip ids whose job is still live.
    while (std::filesystem::exists(jobFile(id))) id = id >= 99999999 ? 1 : id + 1;
    // After 99999999 the file holds 100000000, which the next caller turns back into 1.
    std::string next = std::to_string(id + 1);
    bool ok = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
    // Saved now because unlocking and closing may overwrite errno.
    int err = errno;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!ok) return ps::fail<DWORD>(0, ps::errnoToWin32(err));
    return id;
}

bool saveJob(const JobRecord& job) { return ps::fs::replaceFile(jobFile(job.id), formatJobFile(job), 0600); }

void removeJob(DWORD id)
{
    std::error_code ec;
    std::filesystem::remove(jobFile(id), ec);
}

std::vector<JobRecord> liveJobs(std::u16string_view printer)
{
    std::vector<JobRecord> jobs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(jobsFolder(), ec)) {
        if (entry.path().extension() != ".job") continue;
        std::string text;
        if (!ps::fs::readWholeFile(entry.path(), text)) continue;
        auto job = parseJobFile(text);
        if (!job) continue;
        // Tested before the printer filter, so a dead job is removed whichever queue was asked
        // for.
        if (!processAlive(job->process)) {
            std::filesystem::remove(entry.path(), ec);
            continue;
        }
        if (ps::equalNoCase(job->printer, printer)) jobs.push_back(std::move(*job));
    }
    std::sort(jobs.begin(), jobs.end(), [](const JobRecord& a, const JobRecord& b) { return a.id < b.id; });
    return jobs;
}

}  // namespace ps::spool
