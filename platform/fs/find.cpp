// Folder search with the platform's wildcard rules.
#include "fs/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/case_map.h"
#include "fs/paths.h"
#include "host_name.h"

namespace ps::fs {

namespace {

// Searches a folder by wildcard and hands out the matches one at a time. FindFirstFileW splits the
// pattern into folder and name, reads the whole folder, sorts what matches and stores finished
// entries in a FindObject. FindNextFileW then only steps through that snapshot, so later changes
// to the folder do not show, and FindClose gives the handle up. Matching ignores case.
bool matchPlain(std::u16string_view pattern, std::u16string_view name)
{
    // Iterative match with one backtrack point per '*': linear in practice, no recursion to exhaust.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || upperCase(pattern[p]) == upperCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            // The last '*' takes one more character and matching resumes behind it. For "*ab" on
            // "aab", the first 'a' matches, 'b' fails against the second 'a', and the star then
            // takes the first 'a' so that "ab" fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::u16string_view pattern, std::u16string_view name)
{
    if (matchPlain(pattern, name)) return true;
    // "name.*" also finds "name", so "*.*" finds every name, dotted or not.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
        return matchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

}  // namespace ps::fs

namespace {

class FindObject : public ps::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the entry FindNextFileW returns next.
    size_t next = 0;
};

void fill(WIN32_FIND_DATAW& data, std::u16string_view name, const struct stat& st)
{
    // Zeroing also supplies the name's terminator and leaves a folder's size at 0.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = ps::fs::detail::attributesOf(st);
    data.ftCreationTime = ps::fs::detail::toFileTime(st.st_ctim);
    data.ftLastAccessTime = ps::fs::detail::toFileTime(st.st_atim);
    data.ftLastWriteTime = ps::fs::detail::toFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        data.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    // Longer names are cut to 259 units, which keeps room for the terminator.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(data.cFileName, name.data(), n * sizeof(WCHAR));
}

}  // namespace

extern "C" HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (!pattern || !data) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    std::u16string_view text = ps::wview(pattern);
    // "C:\Temp\*.txt" splits into "C:\Temp\" and "*.txt", "C:*.txt" into "C:" and "*.txt", and a
    // bare "*.txt" searches ".". The slash stays with the folder, since "C:\" and "C:" mean
    // different places.
    size_t slash = text.find_last_of(u"\\/");
    std::u16string folder;
    std::u16string_view wanted;
    if (slash != std::u16string_view::npos) {
        folder = text.substr(0, slash + 1);
        wanted = text.substr(slash + 1);
    } else if (text.size() >= 2 && text[1] == u':') {
        folder = text.substr(0, 2);
        wanted = text.substr(2);
    } else {
        folder = u".";
        wanted = text;
    }
    if (wanted.empty()) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    auto full = ps::fs::fullWindowsPath(folder);
    if (!full) return INVALID_HANDLE_VALUE;
    auto host = ps::fs::toHostPath(*full);
    if (!host) return INVALID_HANDLE_VALUE;
    DIR* dir = ::opendir(host->c_str());
    if (!dir) return ps::fail(INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);

    std::vector<std::pair<std::u16string, std::string>> found;  // Windows name, host name
    while (const dirent* e = ::readdir(dir)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        std::u16string wide = ps::to_utf16(entry);
        if (ps::fs::matchesWildcard(wanted, wide)) found.emplace_back(std::move(wide), std::string(entry));
    }
    ::closedir(dir);
    // readdir promises no order, so the names are sorted without regard to case.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return ps::compareNoCase(a.first, b.first) < 0; });
    if (full->size() > 3) {  // a drive root has no "." and ".."
        // Added after sorting and each at the front, so "." comes first and ".." second.
        for (const char16_t* dots : {u"..", u"."})
            if (ps::fs::matchesWildcard(wanted, dots)) found.insert(found.begin(), {dots, ps::to_utf8(dots)});
    }
    auto object = std::make_shared<FindObject>();

    std::u16string prefix = full->back() == u'\\' ? *full : *full + u"\\";
    for (const auto& [wide, hostName] : found) {
        struct stat st;
        std::filesystem::path entryPath = *host / hostName;
        // An entry deleted since the folder was read is left out.
        if (::lstat(entryPath.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link is listed as what it leads to, and only when that stays inside the root.
            auto target = ps::fs::toHostPath(prefix + wide);
            if (!target || ::stat(target->c_str(), &st) != 0) continue;
        }
        WIN32_FIND_DATAW entry;
        fill(entry, wide, st);
        object->entries.push_back(entry);
    }
    // This can happen even after names matched, when each of them was dropped in the loop above.
    if (object->entries.empty()) return ps::fail(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    *data = object->entries[0];
    // Entry 0 has just been handed out, so the next call starts at 1.
    object->next = 1;
    return ps::insertHandle(object);
}

extern "C" BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data)
{
    auto object = ps::lookupHandleAs<FindObject>(find);
    if (!object) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!data) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (object->next >= object->entries.size()) return ps::fail(FALSE, ERROR_NO_MORE_FILES);
    *data = object->entries[object->next++];
    return TRUE;
}

extern "C" BOOL FindClose(HANDLE find)
{
    // The type is checked first so that a handle to another kind of object is not removed here.
    if (!ps::lookupHandleAs<FindObject>(find)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    ps::removeHandle(find);
    return TRUE;
}
