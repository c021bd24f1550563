// The renderer's report channels and capture files.
#include "diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/debug_channel.h"
#include "base/records.h"
#include "base/text.h"
#include "platform_calls.h"
#include "job.h"
#include "sorter_dc.h"

namespace render {

namespace {
// Carries the renderer's messages and captured bytes out of the process. Formatted debug text
// passes through DbgViewPrint to SystemDebugger and this channel, while log lines, meta-data and
// stream captures all end in AppendToFile. That opens and closes its file on every call, so no
// handle is kept between messages.
constexpr ps::debug::Channel kChannel("render");
}

void SystemDebugger(std::string_view text) { kChannel.print(text); }

int DbgViewPrint(const SorterDC* dc, int level, const char* format, ...)
{
    // Tested before formatting: with the switches off a message costs only this test.
    if (!dc || !dc->DbgView || (level > 0 && level > dc->DbgLevel)) return 0;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SystemDebugger(text);
    return 0;
}

void DbgLogFile(const SorterDC* dc, int level, const char* format, ...)
{
    if (!dc || !dc->DbgLog || level > dc->DbgLevel) return;
    char message[131];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%2d:%2d:%3d ", now.wMinute, now.wSecond, now.wMilliseconds);
    // The padded fields make exactly 10 characters, blanks instead of zeros: minute 5, second 7,
    // millisecond 45 give " 5: 7: 45 ".
    std::string line(stamp, 10);
    line += message;
    line += "\r\n";
    AppendToFile(dc->DbgLogPath, reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

bool AppendToFile(std::string_view windowsPath, const uint8_t* data, size_t size)
{
    auto host = ps::fs::toHostPath(ps::to_utf16(windowsPath));
    if (!host) return false;
    // O_APPEND puts each write at the current end of the file, O_NOFOLLOW refuses a path whose
    // last part is a symbolic link, and a new file is open to its owner only.
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // A write may take only part of the data, so the rest is tried again; an error ends the loop,
    // leaves what was written and returns false.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}

void SaveMetaDataDump(const SorterDC& dc, const uint8_t* message, size_t size)
{
    std::string path = DriverDirectory() + "\\" + dc.szPrefix + "meta.log";
    SystemDebugger(AppendToFile(path, message, size) ? "[Success] \n" : "[Fail] \n");
}

void CaptureStream(const SorterDC&, const uint8_t* data, size_t size)
{
    // The result is dropped, so a failed capture goes unreported.
    AppendToFile(kStreamCaptureFile, data, size);
}

}  // namespace render
