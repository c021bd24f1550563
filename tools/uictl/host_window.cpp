// The windows uictl shows controls in.
#include "host_window.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "base/text.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "gdi/gdi.h"
#include "module/library.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace {
// Creates the windows that controls are shown in, reads input files, and turns a resource pack
// into a loaded module. The module's constructor writes the pack to disk and loads it as data; its
// destructor undoes both steps in reverse.
constexpr const WCHAR* kHostClass = u"UictlHost";
}

HWND makeHostWindow(int width, int height)
{
    // The window class is registered on the first call only, as a class name can be registered
    // just once in a process.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &DefWindowProcW;
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kHostClass;
        RegisterClassW(&cls);
        registered = true;
    }
    // A popup without a border has no frame, so the window size is also the client size.
    HWND host = CreateWindowExW(0, kHostClass, u"uictl", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                nullptr, nullptr);
    return host;
}

HWND makeStaticChild(HWND parent, int id, int x, int y, int width, int height)
{
    // For a child window the menu parameter carries the control id.
    return CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// On success error is left untouched, so callers pass an empty string and test it afterwards. An
// empty file gives an empty vector and no error.
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return {};
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TemporaryModule::TemporaryModule(const std::string& pack)
{
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    windowsName_ = std::u16string(temp) + u"uictl-" + ps::to_utf16(std::to_string(::getpid())) + u".dll";
    // The file on disk has ".so" added to the name the loader is given: for process 42,
    // uictl-42.dll is loaded from uictl-42.dll.so.
    std::optional<std::filesystem::path> host = ps::fs::toHostPath(windowsName_ + u".so");
    if (!host)
        return;
    host_ = *host;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(host_, std::ios::binary).write(pack.data(), static_cast<std::streamsize>(pack.size()));
    module_ = LoadLibraryExW(windowsName_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

TemporaryModule::~TemporaryModule()
{
    if (module_)
        FreeLibrary(module_);
    std::error_code ec;
    if (!host_.empty())
        std::filesystem::remove(host_, ec);
}
