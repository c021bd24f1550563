// The scan programs' crash dump.
#include "common/crash_dump.h"

#include <cstdio>

#include "base/handle.h"
#include "base/text.h"
#include "crash/minidump.h"
#include "fs/files.h"
#include "fs/special_folders.h"
#include "sync/thread.h"

namespace common {

std::u16string crashDumpPath(std::u16string_view tempFolder, std::u16string_view stem, const SYSTEMTIME& time)
{
    // The stamp takes 20 characters and a terminator. Its resolution is one second, so two faults
    // of one program within the same second form the same path.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d-%02d%02d%02d.dmp", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    std::u16string path(tempFolder);
    path += stem;
    path += ps::to_utf16(stamp);
    return path;
}

LONG CrashDumpFilter(std::u16string_view stem, EXCEPTION_POINTERS* exception)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Zeroed so that a failed lookup that writes nothing leaves an empty folder, and the dump gets
    // a bare file name.
    WCHAR folder[260] = {};
    GetTempPathW(260, folder);
    const std::u16string path = crashDumpPath(folder, stem, now);
    WriteCrashDump(path.c_str(), exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

void WriteCrashDump(const WCHAR* path, EXCEPTION_POINTERS* exception)
{
    // CREATE_ALWAYS replaces an existing dump of the same name.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    MINIDUMP_EXCEPTION_INFORMATION info{};
    // Names the faulting thread only if this runs on it, as an exception filter does.
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    // The exception pointers are addresses in the dumped process, here the caller itself.
    info.ClientPointers = TRUE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs, &info, nullptr, nullptr);
    CloseHandle(file);
}

}  // namespace common
