// Telling a running status monitor that a document starts: message 1044, then the printer's name by
// WM_COPYDATA, which names the status entry the monitor refreshes.
#include <array>
#include <mutex>

#include "clock/time.h"
#include "document_events.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr DWORD kMonitorSettleMs = 100;
// A monitor that stopped answering must not hold up the application's printing thread.
constexpr UINT kMonitorAnswerMs = 5000;

// The copy-data record is process-wide, written before each send.
std::mutex recordLock;
std::array<WCHAR, MAX_PATH> record;

}  // namespace

bool HandOffToStatusMonitor(const std::u16string& printerName)
{
    HWND monitor = FindWindowW(kStatusMonitorClass, nullptr);
    if (!monitor) return false;
    std::lock_guard<std::mutex> g(recordLock);
    record.fill(0);
    printerName.copy(record.data(), std::min(printerName.size(), record.size() - 1));
    PostMessageW(monitor, WM_SM_PRINT_START, 0, 0);
    Sleep(kMonitorSettleMs);
    COPYDATASTRUCT copy{0, static_cast<DWORD>(sizeof record), record.data()};
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(monitor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, kMonitorAnswerMs,
                        &answer);
    return true;
}

}  // namespace driverui
