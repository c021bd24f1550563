// The renderer's three report channels (system debugger, debug text, log file) and its captures.
#pragma once

#include <cstdint>
#include <string_view>

struct SorterDC;

namespace render {

// Always on: the text goes to the system debugger unchanged.
void SystemDebugger(std::string_view text);

// Debug text: formatted (at most 1,023 characters) to the system debugger when DBGView is on and
// the level is 0 or within DBGLEVEL. Returns 0.
int DbgViewPrint(const SorterDC* dc, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Log file: one line "mm:ss:mmm message\r\n" (message cut to 130 characters) appended to DBGLogPath
// when DBGLog is on and the level is within DBGLEVEL.
void DbgLogFile(const SorterDC* dc, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Appends bytes to a file named by a Windows path (created when missing); false when it cannot be opened.
bool AppendToFile(std::string_view windowsPath, const uint8_t* data, size_t size);

// The meta-data dump: every non-empty message, appended whole to "<driver dir>\<prefix>meta.log".
void SaveMetaDataDump(const SorterDC& dc, const uint8_t* message, size_t size);

// The stream capture: bytes written into band blocks, appended to the capture file.
void CaptureStream(const SorterDC& dc, const uint8_t* data, size_t size);

inline constexpr std::string_view kStreamCaptureFile = "d:\\2023DbgCap.prn";

}  // namespace render
