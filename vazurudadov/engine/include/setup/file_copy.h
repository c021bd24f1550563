// The one copy helper of setup: every file setup copies goes through it.
//
// Modules are files named by their Windows name followed by ".so" (the loader's rule), while the
// package configuration names every file by its Windows name. A source absent under its Windows name
// but present as its loader file is that file, and it is copied to the target name + ".so", where the
// loader and the spooler then find it by the Windows name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::setup {

// The file a Windows name stands for: itself, or its loader file; the found name (the file search's
// own spelling of the last component) is returned whole. nullopt when neither exists.
std::optional<std::u16string> findPackageFile(std::u16string_view windowsName);

// The loader file of a path when only that exists (path + ".so"), else the path.
std::u16string existingForm(std::u16string_view windowsName);
bool fileExists(std::u16string_view windowsName);  // itself or its loader file

// CopyFileW overwriting; when it fails, once more, and then the target gets normal attributes.
bool copyFileWithRetry(std::u16string_view source, std::u16string_view target);

// The copy rule: the source looked up with a file search (first hit), copied into the folder under
// the name found. A source the search does not find is skipped (false).
bool copyIntoFolder(std::u16string_view source, std::u16string_view targetFolder);
// The same to an explicit target name (+ ".so" when the source was found as its loader file).
bool copyToName(std::u16string_view source, std::u16string_view target);
// The same through CopyFileExW, restartable and without the retry: the control's copy over the one the
// system has registered.
bool copyToNameRestartable(std::u16string_view source, std::u16string_view target);

// One entry of a copy list: a folder below the Windows folder's drive and the package files (relative
// to the package folder, "%Systembit%" replaced) that go into it.
struct CopyListEntry {
    std::u16string folder;
    std::vector<std::u16string> files;
};
// The entries of the copy list of a Windows generation (GetStyleSwitch's text) and a group
// (cfg::kCommonGroup or cfg::kBitnessGroup): each entry's text is its folder, its files the source
// records keyed by the entry's "ID".
std::vector<CopyListEntry> copyListEntries(std::u16string_view style, std::u16string_view group);

}  // namespace ps::setup
