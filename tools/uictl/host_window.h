// The windows uictl shows controls in: a white, borderless top-level window and its children.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"

// A white top-level window of the given client size, shown.
HWND makeHostWindow(int width, int height);
// A static child control (SS_NOTIFY, visible) at (x, y) of the given size.
HWND makeStaticChild(HWND parent, int id, int x, int y, int width, int height);
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path, std::string& error);
