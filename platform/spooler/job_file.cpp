// Job files: writing and reading the "Key=Value" lines of a live job.
#include "job_file.h"

#include <charconv>

#include "base/format.h"
#include "base/text.h"

namespace ps::spool {
namespace {

// Texts are kept on one line: a document name with a line break cannot split the record. A NUL, which
// no name of the platform holds, would cut the value short where it is written, so it becomes a blank
// too.
std::string oneLine(std::u16string_view text)
{
    std::string out = ps::to_utf8(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return out;
}

bool readNumber(std::string_view text, DWORD& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool readTime(std::string_view text, SYSTEMTIME& t)
{
    // 2024-06-17T17:19:30.123 (UTC)
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.')
        return false;
    DWORD v[7];
    const std::pair<size_t, size_t> fields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
    for (int i = 0; i < 7; ++i)
        if (!readNumber(text.substr(fields[i].first, fields[i].second), v[i])) return false;
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
    t = SYSTEMTIME{static_cast<WORD>(v[0]), static_cast<WORD>(v[1]), 0, static_cast<WORD>(v[2]),
                   static_cast<WORD>(v[3]), static_cast<WORD>(v[4]), static_cast<WORD>(v[5]), static_cast<WORD>(v[6])};
    return true;
}

}  // namespace

std::string formatJobFile(const JobRecord& job)
{
    std::string text = ps::format("JobId=%lu\nPrinter=%s\nDocument=%s\nUser=%s\nMachine=%s\nDatatype=%s\nStatus=%lu\n"
                                  "Pages=%lu\nProcess=%lu\n",
                                  job.id, oneLine(job.printer).c_str(), oneLine(job.document).c_str(),
                                  oneLine(job.user).c_str(), oneLine(job.machine).c_str(), oneLine(job.datatype).c_str(),
                                  job.status, job.pages, job.process);
    // A record read from a file without the time has none to write: "0000-00-00" would be refused on
    // the next reading and lose the whole job.
    const SYSTEMTIME& t = job.submitted;
    if (t.wMonth != 0)
        text += ps::format("Submitted=%04u-%02u-%02uT%02u:%02u:%02u.%03u\n", t.wYear, t.wMonth, t.wDay, t.wHour,
                           t.wMinute, t.wSecond, t.wMilliseconds);
    return text + "End=1\n";
}

std::optional<JobRecord> parseJobFile(std::string_view text)
{
    JobRecord job;
    bool haveId = false, havePrinter = false, complete = false;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = line.substr(0, eq);
        std::string_view value = line.substr(eq + 1);
        bool ok = true;
        if (key == "JobId") ok = haveId = readNumber(value, job.id) && job.id != 0;
        else if (key == "Printer") havePrinter = !(job.printer = ps::to_utf16(value)).empty();
        else if (key == "Document") job.document = ps::to_utf16(value);
        else if (key == "User") job.user = ps::to_utf16(value);
        else if (key == "Machine") job.machine = ps::to_utf16(value);
        else if (key == "Datatype") job.datatype = ps::to_utf16(value);
        else if (key == "Status") ok = readNumber(value, job.status);
        else if (key == "Pages") ok = readNumber(value, job.pages);
        else if (key == "Process") ok = readNumber(value, job.process);
        else if (key == "Submitted") ok = readTime(value, job.submitted);
        else if (key == "End") complete = value == "1";
        // other keys belong to later versions and are skipped
        if (!ok) return std::nullopt;
    }
    if (!haveId || !havePrinter || !complete) return std::nullopt;
    return job;
}

}  // namespace ps::spool
