// Package folder trees, the removal of folder trees and of the product's per-user folders, and the
// removal of empty folders.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "fs/find.h"

namespace ps::setup {

// Calls visit for every entry a file search pattern finds but "." and ".."; false when the search
// finds nothing at all.
bool forEachEntry(const std::u16string& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& visit);

// Copies every file below source to the same relative place below destination; the relative place is
// an entry's full source path without its first rootLengthBytes bytes (UTF-16: two per character).
// 0, or 2 when an argument is empty or the source cannot be searched.
int CopyFolderTree(std::u16string_view source, std::u16string_view destination, size_t rootLengthBytes);
// CopyFolderTree; on 2 string 203 in a message box (caption 156) and the process ends when the user
// presses OK.
int CopyPackageFolderOrExit(HWND owner, std::u16string_view source, std::u16string_view destination,
                            size_t rootLengthBytes, std::u16string_view languageName);

// Deletes everything below the folder and the folder itself; 2 when it does not exist, else 0.
int DeleteFolderTree(std::u16string_view folder);

// Removes the folder and then its parents while they are empty, never a drive root; 3 for an empty path.
int RemoveEmptyFolders(std::u16string_view folder);

// Deletes the product's data folder in the roaming application data of every user profile.
void DeleteProfileFolders();

}  // namespace ps::setup
