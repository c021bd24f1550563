// Helpers shared by the file stand-ins.
#include "host_name.h"

#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "fs/atomic_file.h"
#include "fs/files.h"
#include "fs/paths.h"

namespace ps::fs::detail {

// Gives the file calls their shared conversions: name arguments become host paths, a failed lookup
// becomes a last error, host times and modes become Windows values, and result text goes into the
// caller's buffer or reports its needed size.
std::optional<std::filesystem::path> hostOf(LPCWSTR name)
{
    if (!name) return fail(std::optional<std::filesystem::path>(), ERROR_INVALID_PARAMETER);
    return toHostPath(wview(name));
}

DWORD setMissingError(const std::filesystem::path& host)
{
    struct stat st;
    bool folderThere = ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    DWORD code = folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    SetLastError(code);
    return code;
}

FILETIME toFileTime(const struct timespec& t)
{
    constexpr long long kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
    // The epoch shift comes before the unsigned cast, so times from 1601 up to 1970 stay positive.
    // The start of 1970 gives 116444736000000000 ticks.
    unsigned long long ticks = static_cast<unsigned long long>(t.tv_sec + kEpochDifference) * 10000000ULL +
                               static_cast<unsigned long long>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD attributesOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return isReadOnlyMode(st.st_mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

DWORD copyOrNeeded(std::u16string_view text, DWORD size, LPWSTR buffer)
{
    // Three units of text with size 4 return 3; with size 3 they return 4.
    if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

}  // namespace ps::fs::detail
