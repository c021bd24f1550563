// The windows uictl shows controls in (a white, borderless top-level window and its children), and
// the resource modules it makes for them.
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

// A resource pack as a loaded data module of the sandbox: written where the loader finds the Windows
// name; the loader finds the Windows name; the host file is removed on destruction. get() is null when the module did not load.
class TemporaryModule {
public:
    explicit TemporaryModule(const std::string& pack);
    ~TemporaryModule();
    TemporaryModule(const TemporaryModule&) = delete;
    TemporaryModule& operator=(const TemporaryModule&) = delete;
    HMODULE get() const { return module_; }

private:
    std::u16string windowsName_;
    std::filesystem::path host_;
    HMODULE module_ = nullptr;
};


