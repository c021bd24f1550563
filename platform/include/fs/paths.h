// The sandbox root and the one layer that maps Windows paths into it.
//
// Drive "X:" is the folder <root>/x/. Windows names are looked up one component at a time,
// case-insensitively (an exact-case match wins); new names keep the case given. A name that climbs
// above its drive root, goes through a symbolic link leading out of the drive folders, or is a UNC or
// device name ("\\server\share", "\\.\X") is refused with ERROR_ACCESS_DENIED; a malformed name
// (wildcards, ':' or control characters in a component) with ERROR_INVALID_NAME.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::fs {

// The sandbox root: PRINTSUITE_ROOT, else ${XDG_DATA_HOME:-~/.local/share}/printsuite/root. On first
// use in a process the root and its Windows places are created (private to the owner, 0700).
std::filesystem::path root();

// Creates the Windows places (C:\Windows\System32\spool\drivers\x64\3, C:\Program Files,
// C:\ProgramData, the user's AppData, Temp and Desktop, C:\Users\Public\Desktop, D:\) if missing.
// Returns false with the last error set when the root cannot be made.
bool initRoot();

// Changes whenever the process moves to another root (PRINTSUITE_ROOT set anew, as tests do), so
// caches of host paths never use what they found under one root under another.
uint64_t rootEpoch();

// A folder of the root that no Windows path reaches (registry hives, named objects, device endpoints),
// created on first use.
std::filesystem::path systemDir(std::string_view area);

// The name of the profile folder C:\Users\<user>: GetUserNameW's name ("user" if that is no valid folder name).
std::u16string userName();

// The absolute, textually normalised Windows form of a path: separators become "\", the drive letter is
// upper-case, "." and ".." are resolved, relative names are taken against the current folder. A trailing
// separator is kept. Nothing on disk is touched. nullopt with the error in *error (and the last error
// set) when the name is malformed or climbs above its drive root.
std::optional<std::u16string> fullWindowsPath(std::u16string_view windowsPath, DWORD* error = nullptr);

// The host path of a Windows path inside the root, or nullopt with the Windows error in *error
// (and the last error set) when the name is malformed or would leave the root. The result has no
// symbolic link in it, so opening it cannot be led elsewhere.
std::optional<std::filesystem::path> toHostPath(std::u16string_view windowsPath, DWORD* error = nullptr);

// The Windows form of a host path inside the root. A host path outside the drive folders gets the
// stand-in form "Z:\<host path>"; it is only a name: the path layer maps it to <root>/z/, never to the
// host file.
std::u16string toWindowsPath(const std::filesystem::path& host);

// The process-wide Windows current folder, always absolute and ending without a separator (but "C:\").
// It starts as the Windows form of the host working folder when that lies inside a drive folder, else
// "C:\". Changing it never changes the host working folder; a started program gets it by chdir.
std::u16string currentDirectory();
void setCurrentDirectory(std::u16string_view absoluteWindowsPath);

}  // namespace ps::fs
