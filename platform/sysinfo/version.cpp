// GetVersionExW and GetVersion: 10.0 unless the PRINTSUITE_WINDOWS_VERSION setting or a test says otherwise.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/debug.h"
#include "base/errors.h"
#include "sysinfo/sysinfo.h"

namespace {

// Keeps the Windows version that the program is told it runs on. The environment setting is read
// once, when the state is first used, and a test's override takes precedence over it for as long
// as it is set. Both normally come through parseVersion, whose limits let GetVersion pack the
// three numbers into one DWORD. Reads and overrides take the same lock.
struct VersionState {
    std::mutex lock;
    std::optional<ps::sysinfo::WindowsVersion> override;
    ps::sysinfo::WindowsVersion fromSetting;

    VersionState()
    {
        const char* setting = std::getenv("PRINTSUITE_WINDOWS_VERSION");
        if (!setting || !*setting) return;
        // A setting that can't be parsed is logged and dropped, which leaves fromSetting at its
        // default.
        if (auto v = ps::sysinfo::parseVersion(setting)) fromSetting = *v;
        else ps::debug::write(std::string("sysinfo: PRINTSUITE_WINDOWS_VERSION: ignored \"") + setting + "\"\n");
    }
};

VersionState& state()
{
    // Created once on first use and never deleted, so it can still be used while other static
    // objects are being destroyed.
    static auto* s = new VersionState;
    return *s;
}

ps::sysinfo::WindowsVersion current() { return ps::sysinfo::currentVersion(); }

// One decimal field of at most 9 digits; false when there is none.
bool readField(std::string_view& text, DWORD& value)
{
    size_t n = 0;
    value = 0;
    while (n < text.size() && n < 10 && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
    // The loop reads up to ten digits so that a tenth shows the field is too long. Nine digits, at
    // most 999,999,999, fit a DWORD; a value that wrapped at ten is thrown away here.
    if (n == 0 || n == 10) return false;
    text.remove_prefix(n);
    return true;
}

}  // namespace

namespace ps::sysinfo {

WindowsVersion currentVersion()
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    return s.override.value_or(s.fromSetting);
}

// For "6.1.7601;r2" the numbers are "6.1.7601" and the flags ";r2". The flags are used up first,
// then the fields one by one, and text left over at the end makes the whole string invalid.
std::optional<WindowsVersion> parseVersion(std::string_view text)
{
    WindowsVersion v;
    // The product flags follow the numbers, each after a ";".
    std::string_view numbers = text.substr(0, text.find(';'));
    std::string_view flags = text.substr(numbers.size());
    while (!flags.empty()) {
        // Each round starts at a semicolon. With "6.1;" nothing follows it, so the flag is empty
        // and is refused below.
        flags.remove_prefix(1);
        std::string_view flag = flags.substr(0, flags.find(';'));
        flags.remove_prefix(flag.size());
        if (flag == "server") v.productType = VER_NT_SERVER;
        else if (flag == "r2") v.r2 = true;
        else return std::nullopt;
    }
    text = numbers;
    if (!readField(text, v.major) || text.empty() || text[0] != '.') return std::nullopt;
    text.remove_prefix(1);
    if (!readField(text, v.minor)) return std::nullopt;
    if (!text.empty()) {
        if (text[0] != '.') return std::nullopt;
        text.remove_prefix(1);
        if (!readField(text, v.build) || !text.empty()) return std::nullopt;
    }
    // GetVersion has 8 bits for major, 8 for minor and 16 for build.
    if (v.major > 255 || v.minor > 255 || v.build > 0xFFFF) return std::nullopt;
    return v;
}

void overrideVersion(std::optional<WindowsVersion> version)
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.override = version;
}

}  // namespace ps::sysinfo

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    if (!info) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Read before the record is cleared, because the size tells which of the two layouts the
    // caller allocated.
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
        return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    auto v = current();
    std::memset(info, 0, size);  // the record's own size; the EX part only when the caller has it
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<LPOSVERSIONINFOEXW>(info)->wProductType = v.productType;
    return TRUE;
}

extern "C" DWORD GetVersion()
{
    auto v = current();
    return v.major | (v.minor << 8) | (v.build << 16);
}

// The answer is FALSE for every handle; the handle itself isn't looked at.
extern "C" BOOL IsWow64Process(HANDLE, LPBOOL wow64Process)
{
    if (!wow64Process) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *wow64Process = FALSE;
    return TRUE;
}
