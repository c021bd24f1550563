// Printer drivers: add one, read a queue's driver at levels 2 and 3, and name the driver folder.
#include <cstring>
#include <filesystem>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "buffer_packer.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "printer_handle.h"
#include "spool/winspool.h"
#include "spool_store.h"

using ps::spool::BufferPacker;
using ps::spool::DriverRecord;

namespace {

// Keeps the records of printer drivers, monitors and print processors, and tells callers where
// their files lie. Records hold bare file names; AddPrinterDriverW strips folders on the way in,
// and GetPrinterDriverW puts the environment's folder back on the way out. Environment names pass
// through environment(), which yields both the stored spelling and the folder name. Most entry
// points first refuse a stopped spooler and a named server. Results go into the caller's buffer,
// with the size needed reported through a separate argument.
constexpr std::u16string_view kX64 = u"Windows x64";
constexpr std::u16string_view kX86 = u"Windows NT x86";

// The environment's canonical name and its folder under "spool\drivers"; false for an unknown one.
bool environment(LPCWSTR given, std::u16string& name, std::u16string& folder)
{
    std::u16string_view env = ps::wview(given);
    // An empty name means x64. Names match without case but are handed on in one spelling, so
    // "WINDOWS X64" is stored and looked up as "Windows x64".
    if (env.empty() || ps::equalNoCase(env, kX64)) {
        name = kX64;
        folder = u"x64";
    } else if (ps::equalNoCase(env, kX86)) {
        name = kX86;
        folder = u"W32X86";
    } else {
        // Sets the error itself and leaves both outputs untouched, so callers just return FALSE.
        return ps::fail(false, ERROR_INVALID_ENVIRONMENT);
    }
    return true;
}

std::u16string driverFolder(std::u16string_view folder) { return u"C:\\Windows\\System32\\spool\\drivers\\" + std::u16string(folder); }

// A level-1 folder name into the caller's buffer.
BOOL folderInto(const std::u16string& path, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    *needed = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    // The size is stored before this test, so a call without a buffer learns what to allocate.
    // "C:\Windows\System32\spool\drivers\x64" has 37 characters and needs 76 bytes with its
    // terminator.
    if (!buffer || size < *needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, path.c_str(), *needed);
    return TRUE;
}

// Unset roles come back as empty names and a file may appear twice; the caller has to skip the
// empty ones.
std::vector<std::u16string> filesOf(const DriverRecord& d)
{
    std::vector<std::u16string> files{d.driverFile, d.dataFile, d.configFile, d.helpFile};
    files.insert(files.end(), d.dependentFiles.begin(), d.dependentFiles.end());
    return files;
}

// Driver files are kept by name; callers may give them with the folder they were copied to.
std::u16string fileName(LPCWSTR path)
{
    std::u16string_view p = ps::wview(path);
    // Both kinds of slash end a folder: "C:\a\b.dll" and "C:/a/b.dll" give "b.dll". A name without
    // a slash is kept whole.
    size_t slash = p.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? p : p.substr(slash + 1));
}

std::u16string inFolder(std::u16string_view folder, std::u16string_view file)
{
    // An empty name stays empty; otherwise an unset file would be reported as the bare folder.
    return file.empty() ? std::u16string() : driverFolder(folder) + u"\\3\\" + std::u16string(file);
}

// The dependent files as one run of terminated names ended by an empty one.
std::u16string multiString(const std::vector<std::u16string>& names, std::u16string_view folder)
{
    std::u16string out;
    for (const auto& n : names) {
        out += inFolder(folder, n);
        out.push_back(0);
    }
    return out;  // the packer adds the final terminator
}

}  // namespace

// Records a driver without looking at its files; the caller must have put them into the driver
// folder. Any folder in the given paths is dropped, so they are later reported under the
// environment's folder.
extern "C" BOOL AddPrinterDriverW(LPWSTR serverName, DWORD level, LPBYTE driverInfo)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    if (level != 2 && level != 3) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    if (!driverInfo) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    DRIVER_INFO_3W info{};
    // Level 2 is the leading part of level 3, so just that much is read from a level 2 caller. The
    // other fields keep their null from the initializer and are stored as unset.
    std::memcpy(&info, driverInfo, level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W));
    if (!info.pName || !*info.pName || !info.pDriverPath || !*info.pDriverPath) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    DriverRecord d;
    std::u16string folder;
    if (!environment(info.pEnvironment, d.environment, folder)) return FALSE;
    d.name = ps::wview(info.pName);
    d.driverFile = fileName(info.pDriverPath);
    d.dataFile = fileName(info.pDataFile);
    d.configFile = fileName(info.pConfigFile);
    d.helpFile = fileName(info.pHelpFile);
    d.monitor = ps::wview(info.pMonitorName);
    d.datatype = ps::wview(info.pDefaultDataType);
    // Steps from name to name until an empty one: past "a.dll" the pointer moves 6, its 5
    // characters and the terminator. A null list gives no dependents.
    for (const WCHAR* p = info.pDependentFiles; p && *p; p += ps::wlen(p) + 1) d.dependentFiles.push_back(fileName(p));
    return ps::spool::storeDriver(d) ? TRUE : FALSE;
}

extern "C" BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environmentName, DWORD level, LPBYTE buffer, DWORD size,
                                  LPDWORD needed)
{
    auto h = ps::spool::printerHandle(printer, ps::spool::PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    if (!needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (level != 2 && level != 3) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    std::u16string env, folder;
    if (!environment(environmentName, env, folder)) return FALSE;
    std::u16string queueName;
    {
        // The name is copied under the lock, and the store is searched after its release.
        std::lock_guard guard(h->lock);
        queueName = h->name;
    }
    auto queue = ps::spool::findPrinter(queueName);
    if (!queue) return ps::fail(FALSE, ERROR_INVALID_PRINTER_NAME);
    // The environment is the one asked for, so a queue whose driver is recorded for x64 alone
    // fails here when asked for x86.
    auto d = ps::spool::findDriver(queue->driver, env);
    if (!d) return ps::fail(FALSE, ERROR_UNKNOWN_PRINTER_DRIVER);
    // Generic over the structure, so both levels fill their shared fields with the same code.
    auto common = [&](auto& info, BufferPacker& out) {
        // Matches the "3" folder that inFolder puts into the paths.
        info.cVersion = 3;
        info.pName = out.string(d->name);
        info.pEnvironment = out.string(d->environment);
        info.pDriverPath = out.string(inFolder(folder, d->driverFile));
        info.pDataFile = out.string(inFolder(folder, d->dataFile));
        info.pConfigFile = out.string(inFolder(folder, d->configFile));
    };
    if (level == 2) {
        return BufferPacker::pack<DRIVER_INFO_2W>(buffer, size, needed, 1, [&](size_t, BufferPacker& out) {
            DRIVER_INFO_2W info{};
            common(info, out);
            return info;
        });
    }
    return BufferPacker::pack<DRIVER_INFO_3W>(buffer, size, needed, 1, [&](size_t, BufferPacker& out) {
        DRIVER_INFO_3W info{};
        common(info, out);
        info.pHelpFile = out.string(inFolder(folder, d->helpFile));
        info.pDependentFiles = out.string(multiString(d->dependentFiles, folder));
        info.pMonitorName = out.string(d->monitor);
        info.pDefaultDataType = out.string(d->datatype);
        return info;
    });
}

// Gives the environment's folder without the "3" below it, where inFolder places the files.
extern "C" BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environmentName, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    if (level != 1) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    if (!needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string env, folder;
    if (!environment(environmentName, env, folder)) return FALSE;
    return folderInto(driverFolder(folder), buffer, size, needed);
}

// Works as the driver directory call does, but under "prtprocs"; AddPrintProcessorW looks for its
// library in this same folder.
extern "C" BOOL GetPrintProcessorDirectoryW(LPWSTR serverName, LPWSTR environmentName, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    if (level != 1) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    if (!needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string env, folder;
    if (!environment(environmentName, env, folder)) return FALSE;
    return folderInto(u"C:\\Windows\\System32\\spool\\prtprocs\\" + folder, buffer, size, needed);
}

extern "C" BOOL DeletePrinterDriverExW(LPWSTR serverName, LPWSTR environmentName, LPWSTR driverName, DWORD deleteFlag,
                                       DWORD)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    std::u16string env, folder;
    if (!environment(environmentName, env, folder)) return FALSE;
    auto driver = ps::spool::findDriver(ps::wview(driverName), env);
    if (!driver) return FALSE;
    // One queue using the driver's name blocks the removal, whichever environment is being
    // deleted.
    for (const auto& queue : ps::spool::listPrinters())
        if (ps::equalNoCase(queue.driver, driver->name)) return ps::fail(FALSE, ERROR_PRINTER_DRIVER_IN_USE);
    // Must come before the files are compared: while the record is listed, the driver's own files
    // would count as used and stay.
    if (!ps::spool::removeDriver(driver->name, env)) return FALSE;
    // Both flags have the same effect here: a file that another driver of the environment names is
    // kept.
    if (deleteFlag & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES)) {
        std::vector<std::u16string> kept;
        for (const auto& other : ps::spool::listDrivers(env))
            for (auto& file : filesOf(other)) kept.push_back(file);
        for (const auto& file : filesOf(*driver)) {
            bool used = false;
            for (const auto& k : kept) used = used || ps::equalNoCase(k, file);
            if (file.empty() || used) continue;
            std::u16string path = inFolder(folder, file);
            // Results are ignored, since a file may exist under just one of the two names.
            DeleteFileW(path.c_str());
            DeleteFileW((path + u".so").c_str());  // a module kept under its loader name
        }
    }
    // Clears the error that a delete of a missing file leaves behind, so success does not come
    // with a stale code.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Registers a port monitor under its name, provided its library is present in System32.
extern "C" BOOL AddMonitorW(LPWSTR serverName, DWORD level, LPBYTE monitorInfo)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    if (level != 2) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    auto* info = reinterpret_cast<const MONITOR_INFO_2W*>(monitorInfo);
    if (!info || !info->pName || !info->pDLLName) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string library(ps::wview(info->pDLLName));
    // Just a bare file name passes; a slash or colon could lead the lookup out of System32.
    if (library.empty() || library.find_first_of(u"\\/:") != std::u16string::npos) return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
    bool present = false;
    // The library may lie there under its own name or its loader form: "mon.dll" is also found as
    // "mon.dll.so". The record keeps the name as given.
    for (const std::u16string& name : {library, library + u".so"}) {
        auto host = ps::fs::toHostPath(u"C:\\Windows\\System32\\" + name);
        std::error_code ec;
        present = present || (host && std::filesystem::is_regular_file(*host, ec));
    }
    if (!present) return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
    return ps::spool::addMonitor(ps::wview(info->pName), library) ? TRUE : FALSE;
}

// Follows AddMonitorW, but the library must lie in the environment's own folder, such as
// "prtprocs\x64", and the record is kept per environment.
extern "C" BOOL AddPrintProcessorW(LPWSTR serverName, LPWSTR environmentName, LPWSTR pathName, LPWSTR printProcessorName)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    std::u16string env, folder;
    if (!environment(environmentName, env, folder)) return FALSE;
    std::u16string library(ps::wview(pathName)), name(ps::wview(printProcessorName));
    if (name.empty()) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // The same bare-name rule as for monitors keeps the lookup inside that folder.
    if (library.empty() || library.find_first_of(u"\\/:") != std::u16string::npos) return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
    bool present = false;
    for (const std::u16string& file : {library, library + u".so"}) {
        auto host = ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\prtprocs\\" + folder + u"\\" + file);
        std::error_code ec;
        present = present || (host && std::filesystem::is_regular_file(*host, ec));
    }
    if (!present) return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
    return ps::spool::addPrintProcessor(env, name, library) ? TRUE : FALSE;
}

// Removes the monitor by name alone; the environment argument is ignored, as AddMonitorW does not
// record one.
extern "C" BOOL DeleteMonitorW(LPWSTR serverName, LPWSTR, LPWSTR monitorName)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    return ps::spool::removeMonitor(ps::wview(monitorName)) ? TRUE : FALSE;
}
