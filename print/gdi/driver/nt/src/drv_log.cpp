// The driver's log lines, the debug-log file and the configuration-file rule.
#include "drv_log.h"

#include <dlfcn.h>

#include <cstdarg>
#include <filesystem>

#include "base/case_map.h"
#include "base/debug_channel.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/message_box.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "module/library.h"
#include "module_state.h"
#include "profile/profile.h"

namespace driver {
namespace {

constexpr ps::debug::Channel kChannel("driver");

constexpr size_t kDbgFileChars = 520;
constexpr size_t kAnsiLineBytes = 1023;

void appendToDebugFile(std::u16string_view line)
{
    std::u16string cfg = configPath();
    if (GetPrivateProfileIntW(u"DRV_DEBUG", u"DbgMode", 0, cfg.c_str()) == 0)
        return;
    WCHAR file[kDbgFileChars + 1]{};
    GetPrivateProfileStringW(u"DRV_DEBUG", u"DbgFile", u"d:\\24000Dbg.log", file, kDbgFileChars, cfg.c_str());
    HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::u16string text = ps::format(u"create %s file failed!", file);
        MessageBoxW(nullptr, text.c_str(), u"error", MB_OK);
        return;
    }
    std::string ansi = ps::to_utf8(line);
    if (ansi.size() > kAnsiLineBytes)
        ansi.resize(kAnsiLineBytes);
    if (ansi.find("\r\n") == std::string::npos)
        ansi += "\r\n";
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, ansi.data(), static_cast<DWORD>(ansi.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

std::u16string configPathFor(std::u16string_view driverPath)
{
    std::u16string path = ps::upperCase(driverPath);
    if (auto at = path.find(u"DRV.DLL"); at != std::u16string::npos)
        path.resize(at);
    return path + u"CFG.INI";
}

std::u16string driverFileName()
{
    if (HMODULE self = recordedHandle()) {
        WCHAR buf[MAX_PATH]{};
        if (DWORD n = GetModuleFileNameW(self, buf, MAX_PATH); n && n < MAX_PATH)
            return std::u16string(buf, n);
    }
    // Loaded by the engine straight from its file: name it through the path layer.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&driverFileName), &info) || !info.dli_fname)
        return {};
    std::filesystem::path host = std::filesystem::absolute(info.dli_fname);
    std::u16string name = ps::fs::toWindowsPath(host);
    if (name.empty())
        name = host.u16string();
    // The file on disk carries ".so" after the Windows name.
    if (name.size() > 3 && name.ends_with(u".so"))
        name.resize(name.size() - 3);
    return name;
}

std::u16string configPath() { return configPathFor(driverFileName()); }

void logLine(std::u16string_view line)
{
    // Logging never disturbs the last error the entry point is about to report.
    const DWORD saved = GetLastError();
    std::u16string text(line.substr(0, 511));
    kChannel.print(ps::to_utf8(ps::wview(text.c_str())));  // up to a NUL, as a C string
    appendToDebugFile(text);
    SetLastError(saved);
}

void logEnter(const char* entry) { logLine(ps::to_utf16(std::string("====Core==== Entering ") + entry + "\r\n")); }
void logLeave(const char* entry) { logLine(ps::to_utf16(std::string("====Core==== Leaving ") + entry + "\r\n")); }

void logLeaveBecause(const char* entry, const char* reason)
{
    logLine(ps::to_utf16(std::string("====Core==== Leaving ") + entry + " because of " + reason + "\r\n"));
}

void logStep(const char* step) { logLine(ps::to_utf16(std::string("   ====Core==== ") + step + "\r\n")); }

void DrvDbgPrintA(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = ps::vformat(format, ap);
    va_end(ap);
    if (text.size() > 511)
        text.resize(511);
    kChannel.print(text.c_str());  // up to a NUL, as a C string
}

void DrvDbgPrintW(const WCHAR* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::u16string text = ps::vformat(format, ap);
    va_end(ap);
    if (text.size() > 511)
        text.resize(511);
    kChannel.print(ps::to_utf8(ps::wview(text.c_str())));  // up to a NUL, as a C string
}

}  // namespace driver
