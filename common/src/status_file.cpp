// The status file: its path, the retrying key writer and the compare-before-write helpers.
#include "common/status_file.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "profile/profile.h"

namespace statusfile {

namespace {

std::mutex gWriterLock;
ProfileWriter& installedWriter()
{
    static ProfileWriter writer;
    return writer;
}

BOOL writeOnce(const std::u16string& section, const std::u16string& key, const std::u16string& value,
               const std::u16string& path)
{
    ProfileWriter writer;
    {
        std::lock_guard guard(gWriterLock);
        writer = installedWriter();
    }
    if (writer) return writer(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

// Appends `piece` only as far as the path limit allows (the terminator keeps one unit).
void appendLimited(std::u16string& path, std::u16string_view piece)
{
    size_t room = kPathChars - 1 > path.size() ? kPathChars - 1 - path.size() : 0;
    path.append(piece.substr(0, room));
}

// A folder of the status path: made when missing, with normal attributes so that a folder copied
// read-only from elsewhere does not stop the writes.
void ensureFolder(const std::u16string& folder)
{
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    CreateDirectoryW(folder.c_str(), nullptr);
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::u16string appData()
{
    WCHAR folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) < 0) return {};
    return std::u16string(ps::wview(folder));
}

}  // namespace

StatusPaths BuildStatusPaths()
{
    StatusPaths paths;
    std::u16string path = appData();
    if (path.empty()) return paths;
    path.resize(std::min(path.size(), kPathChars - 1));
    for (std::u16string_view folder : {std::u16string_view(kVendorFolder), std::u16string_view(kModelFolder)}) {
        appendLimited(path, u"\\");
        appendLimited(path, folder);
        ensureFolder(path);
    }
    paths.folder = path;
    appendLimited(path, u"\\");
    appendLimited(path, kFileName);
    paths.file = path;
    return paths;
}

std::u16string ReaderStatusFilePath()
{
    std::u16string path = appData();
    if (path.empty()) return path;
    return path + u"\\" + kVendorFolder + u"\\" + kModelFolderReaders + u"\\" + kFileName;
}

void WriteStatusKey(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value)
{
    const std::u16string p(path), s(section), k(key), v(value);
    for (int attempt = 0; attempt < 5; ++attempt)
        if (writeOnce(s, k, v, p)) return;
    // A read-only file is the usual cause: making it writable keeps every other printer's keys
    // (and the user's "ShowDlgAgain"). Only a file that still refuses is thrown away.
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (writeOnce(s, k, v, p)) return;
    DeleteFileW(p.c_str());
    writeOnce(s, k, v, p);
}

std::u16string ReadStatusText(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultText, size_t maxChars)
{
    std::u16string buffer(maxChars + 1, u'\0');
    const std::u16string p(path), s(section), k(key), d(defaultText);
    DWORD got = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buffer.data(),
                                         static_cast<DWORD>(buffer.size()), p.c_str());
    buffer.resize(std::min<size_t>(got, maxChars));
    return buffer;
}

int ReadStatusNumber(std::u16string_view path, std::u16string_view section, std::u16string_view key, int defaultValue)
{
    const std::u16string p(path), s(section), k(key);
    return static_cast<int>(GetPrivateProfileIntW(s.c_str(), k.c_str(), defaultValue, p.c_str()));
}

bool WriteStatusKeyIfChanged(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                             std::u16string_view value, std::u16string_view defaultText)
{
    // The stored text is read with room for one character more than the new one, so a longer stored
    // text never reads as equal.
    if (ReadStatusText(path, section, key, defaultText, value.size() + 1) == value) return false;
    WriteStatusKey(path, section, key, value);
    return true;
}

bool WriteStatusNumberIfChanged(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                                int value, int defaultValue)
{
    if (ReadStatusNumber(path, section, key, defaultValue) == value) return false;
    WriteStatusKey(path, section, key, ps::to_utf16(std::to_string(value)));
    return true;
}

bool IsPlainFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

void SetProfileWriterForTest(ProfileWriter writer)
{
    std::lock_guard guard(gWriterLock);
    installedWriter() = std::move(writer);
}

}  // namespace statusfile
