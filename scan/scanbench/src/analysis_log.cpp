// The page analysis's diagnostic log.
#include "analysis_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/special_folders.h"

namespace scanbench {

// Builds one time-stamped line and appends it to the log in the temporary folder, opening and
// closing the file on each call, so nothing stays open between lines. The text is formatted at its
// full length, and a mutex keeps lines from different threads whole.
void analysisLog(const char* format, ...)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %02d:%02d:%02d ---->", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    va_list args;
    va_start(args, format);
    // The measuring pass uses up `args`, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line = stamp;
    // An empty text or a format error leaves a line with the stamp alone.
    if (length > 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
        line += text;
    }
    va_end(again);
    line += "\r\n";

    WCHAR folder[260] = {};
    if (GetTempPathW(260, folder) == 0) return;
    const std::u16string path = std::u16string(folder) + u"scanlld_debug.log";
    // The blank test and the card deskew may run while the progress thread is writing: one line at a time.
    static std::mutex lock;
    std::lock_guard guard(lock);
    // OPEN_ALWAYS creates the log on first use and otherwise keeps what it holds.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace scanbench
