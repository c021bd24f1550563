// The scan programs' crash dump: an unhandled fault writes one record named after the program's stem and the
// local time into the temporary folder, and the process ends without the system's error dialog.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"
#include "clock/time.h"
#include "crash/exceptions.h"

namespace common {

// "<temporary folder><stem>_YYYYMMDD-hhmmss.dmp"; the folder text already ends in a backslash.
std::u16string crashDumpPath(std::u16string_view tempFolder, std::u16string_view stem, const SYSTEMTIME& time);

// The filter's work for a program whose dumps carry `stem`: forms the path from the temporary folder and the
// local time and writes the dump. Answers EXCEPTION_EXECUTE_HANDLER even when nothing could be written.
LONG CrashDumpFilter(std::u16string_view stem, EXCEPTION_POINTERS* exception);

// Creates the file anew and writes a dump of the current process with the current thread and the exception.
void WriteCrashDump(const WCHAR* path, EXCEPTION_POINTERS* exception);

}  // namespace common
