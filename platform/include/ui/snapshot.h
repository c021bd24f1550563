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

// The PNG of a top-level window of any process of the root: a window of another process is asked of
// that process over its window socket, so only the picture's bytes cross; that process answers when it
// links the test driver too. Empty on failure.
std::string snapshotOfAnyProcess(HWND topLevel);

// Every top-level window of every process of the root, newest first, hidden ones included.
struct TopLevelWindow {
    HWND hwnd;
    DWORD pid;
    std::u16string className;
    std::u16string title;
    bool visible;
};
std::vector<TopLevelWindow> topLevelWindows();

// The tree below a top-level window as uisnap prints it: one line per window, indented by depth, with
// class, "id=", "rect=" (pixels in the snapshot), "style=0x..." and the quoted text.
std::vector<std::string> describeTree(HWND topLevel, int scale = 1);

}  // namespace ps::ui
