// The root-wide process table: one small file per started process in the root's "processes" folder,
// written by the starter, so every process of the root sees the same list. A row names the host pid
// together with the kernel's start time of that pid, so a reused pid never passes for the program.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/paths.h"
#include "process/psapi.h"
#include "process_table.h"

namespace ps::process {
namespace {

namespace stdfs = std::filesystem;

// The kernel's start time of a live (not zombie) pid, in clock ticks since boot; 0 when there is none.
unsigned long long startTimeOf(DWORD id)
{
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") return 0;
    std::string skip;
    for (int field = 4; field < 22; ++field) fields >> skip;  // fields 4..21: ppid up to itrealvalue
    unsigned long long start = 0;
    fields >> start;
    return start;
}

struct Row {
    DWORD id = 0;
    long long startedNs = 0;            // the starter's wall clock at the start: the table's order
    unsigned long long kernelStart = 0; // identifies this pid's life
    std::u16string windowsPath;
};

stdfs::path tableDir() { return fs::systemDir("processes"); }

std::optional<Row> readRow(const stdfs::path& file)
{
    std::string bytes;
    if (!fs::readWholeFile(file, bytes)) return std::nullopt;
    std::istringstream in(bytes);
    Row row;
    std::string path;
    if (!(in >> row.id >> row.startedNs >> row.kernelStart)) return std::nullopt;
    in.get();
    std::getline(in, path);
    row.windowsPath = to_utf16(path);
    return row;
}

// The rows of running processes, oldest start first; rows of ended ones are removed on the way.
std::vector<Row> liveRows()
{
    std::vector<Row> rows;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(tableDir(), ec)) {
        if (entry.path().extension() == ".tmp") continue;
        auto row = readRow(entry.path());
        if (row && row->kernelStart && startTimeOf(row->id) == row->kernelStart) {
            rows.push_back(*row);
        } else {
            stdfs::remove(entry.path(), ec);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return std::tie(a.startedNs, a.id) < std::tie(b.startedNs, b.id); });
    return rows;
}

std::optional<Row> liveRow(DWORD id)
{
    for (auto& row : liveRows())
        if (row.id == id) return row;
    return std::nullopt;
}

// What OpenProcess hands out: the row as it was when opened.
class ListedProcess final : public KernelObject {
public:
    explicit ListedProcess(Row row) : row(std::move(row)) {}
    const Row row;
};

std::u16string baseName(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The one module a listed process shows: its program.
HMODULE programModule() { return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000)); }

}  // namespace

void recordStarted(DWORD id, const std::u16string& windowsPath)
{
    auto started = std::chrono::system_clock::now().time_since_epoch();
    std::string bytes = std::to_string(id) + " " +
                        std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(started).count()) + " " +
                        std::to_string(startTimeOf(id)) + "\n" + to_utf8(windowsPath) + "\n";
    fs::replaceFile(tableDir() / std::to_string(id), bytes);
}

std::vector<TableEntry> runningProcesses()
{
    std::vector<TableEntry> entries;
    for (auto& row : liveRows()) entries.push_back({row.id, row.windowsPath});
    return entries;
}

}  // namespace ps::process

using ps::process::ListedProcess;

extern "C" BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* returned)
{
    if (!ids || !returned) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto entries = ps::process::runningProcesses();
    DWORD count = std::min<DWORD>(static_cast<DWORD>(entries.size()), bytes / sizeof(DWORD));
    for (DWORD i = 0; i < count; ++i) ids[i] = entries[i].id;
    *returned = count * sizeof(DWORD);
    return TRUE;
}

extern "C" HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    auto row = ps::process::liveRow(processId);
    if (!row) return ps::fail(HANDLE(nullptr), ERROR_INVALID_PARAMETER);
    return ps::insertHandle(std::make_shared<ListedProcess>(std::move(*row)));
}

extern "C" BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed)
{
    if (!ps::lookupHandleAs<ListedProcess>(process)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *needed = sizeof(HMODULE);
    if (modules && bytes >= sizeof(HMODULE)) modules[0] = ps::process::programModule();
    return TRUE;
}

extern "C" DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR name, DWORD size)
{
    auto listed = ps::lookupHandleAs<ListedProcess>(process);
    if (!listed) return ps::fail(DWORD(0), ERROR_INVALID_HANDLE);
    if (module && module != ps::process::programModule()) return ps::fail(DWORD(0), ERROR_INVALID_HANDLE);
    if (!name || !size) return ps::fail(DWORD(0), ERROR_INVALID_PARAMETER);
    std::u16string base = ps::process::baseName(listed->row.windowsPath);
    DWORD count = std::min<DWORD>(static_cast<DWORD>(base.size()), size - 1);
    std::memcpy(name, base.data(), count * sizeof(WCHAR));
    name[count] = 0;
    return count;
}

namespace ps::process {
bool terminateOpened(HANDLE handle, bool& wasListed)
{
    auto listed = lookupHandleAs<ListedProcess>(handle);
    wasListed = listed != nullptr;
    if (!listed) return false;
    auto now = liveRow(listed->row.id);
    if (!now || now->kernelStart != listed->row.kernelStart) return ps::fail(false, ERROR_ACCESS_DENIED);
    return ::kill(static_cast<pid_t>(now->id), SIGKILL) == 0;
}
}  // namespace ps::process
