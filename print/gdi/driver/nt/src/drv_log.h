// The driver's log lines ("====Core====" entry and leave lines, "Drv: " pipeline lines), its optional
// debug-log file and the configuration-file rule.
#pragma once

#include <string>

#include "base/types.h"

namespace driver {

// The configuration file beside a driver file: the upper-cased path cut at "DRV.DLL" plus "CFG.INI"
// (the whole upper-cased path plus "CFG.INI" when it holds no "DRV.DLL").
std::u16string configPathFor(std::u16string_view driverPath);

// The driver module's own Windows file name, and the configuration path made from it.
std::u16string driverFileName();
std::u16string configPath();

// One log line: to the debugger, and appended to "DbgFile" while "DbgMode" is set (read for every line).
void logLine(std::u16string_view line);
void logEnter(const char* entry);   // "====Core==== Entering <entry>\r\n"
void logLeave(const char* entry);   // "====Core==== Leaving <entry>\r\n"
void logLeaveBecause(const char* entry, const char* reason);
void logStep(const char* step);     // "   ====Core==== <step>\r\n"

// printf-style debug prints to the debugger only (narrow at most 511 characters, wide 511).
void DrvDbgPrintA(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DrvDbgPrintW(const WCHAR* format, ...);

}  // namespace driver
