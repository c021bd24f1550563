// Window snapshots: a whole window tree painted into its top-level window's bitmap and written as PNG.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"

namespace ps::ui {

// Repaints the tree of `topLevel` (frame and caption, erase, paint, owner-drawn and custom-drawn
// parts), treating the window as shown, and writes its window rectangle as PNG; `scale` enlarges
// each pixel to scale x scale. False with the last error set.
bool snapshot(HWND topLevel, const std::filesystem::path& png, int scale = 1);
// The PNG bytes of the same picture (empty on failure).
std::string snapshotBytes(HWND topLevel, int scale = 1);

// The tree below a top-level window as uisnap prints it: one line per window, indented by depth, with
// class, "id=", "rect=" (pixels in the snapshot), "style=0x..." and the quoted text.
std::vector<std::string> describeTree(HWND topLevel, int scale = 1);

}  // namespace ps::ui
