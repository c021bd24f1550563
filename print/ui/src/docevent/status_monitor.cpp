// Starting the status monitor program for a printer when no monitor window answers.
#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "document_events.h"
#include "fs/special_folders.h"
#include "process/shell.h"

namespace driverui {

void StartStatusMonitor(const WCHAR* printerName)
{
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::u16string folder = std::u16string(ps::wview(system)) + u"\\VEXO\\krm7300";
    std::u16string program = folder + u"\\StatusWatch.exe";
    // The monitor starts in its own folder as its working directory; the printing application's current
    // directory is not the monitor's to change.
    constexpr INT kHidden = 0;  // SW_HIDE
    HINSTANCE started = ShellExecuteW(nullptr, u"open", program.c_str(), printerName, folder.c_str(), kHidden);
    if (reinterpret_cast<INT_PTR>(started) <= 32)
        OutputDebugStringA(("StartStatusMonitor: the monitor did not start (" +
                            std::to_string(reinterpret_cast<INT_PTR>(started)) + ")\n").c_str());
    Sleep(500);
}

}  // namespace driverui
