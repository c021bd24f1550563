// The progress dialog that reads the printer's settings, and its worker. The worker reads into its own
// copy and publishes each finished read; the dialog gives up after 15 s and the page then takes what
// was finished, so a worker still waiting on the printer never writes into a context the sheet freed.
#include <memory>

#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "driverui/acl.h"
#include "driverui/device_page.h"
#include "driverui/page_utilities.h"
#include "spool/winspool.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/menu.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr UINT_PTR kTimeoutTimer = 10;
constexpr UINT kTimeoutMs = 15000;
constexpr DWORD kStepMs = 100;

// The process-wide progress window and reading; the last worker's handle, kept for the test hook.
std::mutex progressLock;
HWND progressWindow = nullptr;
std::shared_ptr<DeviceReading> currentReading;
HANDLE lastWorker = nullptr;

// Copies only the fields of the part just read and sets its bit under the same lock, so a reader
// that sees the bit also sees the finished values. A new part needs a case here and a line in
// TakeFinishedReads.
void publish(DeviceReading& reading, const DeviceSettings& work, DeviceReading::Part part)
{
    std::lock_guard<std::mutex> g(reading.lock);
    DeviceSettings& out = reading.settings;
    switch (part) {
    case DeviceReading::AutoPowerOff:
        out.autoOffEnabled = work.autoOffEnabled;
        out.autoOffTime = work.autoOffTime;
        out.autoOffCondition = work.autoOffCondition;
        break;
    case DeviceReading::SleepTime: out.sleepTime = work.sleepTime; break;
    case DeviceReading::SilentPrint: out.silentPrint = work.silentPrint; break;
    case DeviceReading::TonerSave: out.tonerSave = work.tonerSave; break;
    case DeviceReading::Block:
        out.readBlock = work.readBlock;
        out.readByte27 = work.readByte27;
        break;
    case DeviceReading::Tray: out.readTray = work.readTray; break;
    case DeviceReading::Level: out.deviceLevel = work.deviceLevel; break;
    }
    reading.finished |= part;
}

}  // namespace

// Parts whose bit is missing leave their fields in settings as they were. The function takes
// reading.lock itself, and std::mutex is not recursive, so the caller must not hold it.
void TakeFinishedReads(DeviceReading& reading, DeviceSettings& settings)
{
    std::lock_guard<std::mutex> g(reading.lock);
    const DeviceSettings& in = reading.settings;
    const unsigned done = reading.finished;
    if (done & DeviceReading::AutoPowerOff) {
        settings.autoOffEnabled = in.autoOffEnabled;
        settings.autoOffTime = in.autoOffTime;
        settings.autoOffCondition = in.autoOffCondition;
    }
    if (done & DeviceReading::SleepTime) settings.sleepTime = in.sleepTime;
    if (done & DeviceReading::SilentPrint) settings.silentPrint = in.silentPrint;
    if (done & DeviceReading::TonerSave) settings.tonerSave = in.tonerSave;
    if (done & DeviceReading::Block) {
        settings.readBlock = in.readBlock;
        settings.readByte27 = in.readByte27;
    }
    if (done & DeviceReading::Tray) settings.readTray = in.readTray;
    if (done & DeviceReading::Level) settings.deviceLevel = in.deviceLevel;
}

DWORD ReadDeviceSettingsThread(LPVOID parameter)
{
    // The heap-held pointer belongs to the worker from here on and is freed when the thread ends;
    // its share keeps the reading alive after the dialog has let go of it.
    std::unique_ptr<std::shared_ptr<DeviceReading>> held(static_cast<std::shared_ptr<DeviceReading>*>(parameter));
    std::shared_ptr<DeviceReading> reading = *held;
    DeviceSettings work;
    std::u16string name;
    {
        // The lock covers only the copying; the printer reads below run without it, so the dialog
        // can close while one of them waits.
        std::lock_guard<std::mutex> g(reading->lock);
        work = reading->settings;
        name = reading->printerName;
    }
    HANDLE printer = nullptr;
    // The worker opens a handle of its own, so its reads do not depend on how long the context's
    // handle stays open.
    OpenPrinterW(name.data(), &printer, nullptr);
    // The auto power-off answer is taken in any case; a silent printer leaves these defaults.
    work.autoOffEnabled = 0;
    work.autoOffTime = 4;
    work.autoOffCondition = 0;
    QueryAutoPowerOff(printer, work);
    publish(*reading, work, DeviceReading::AutoPowerOff);
    struct Step {
        BOOL (*read)(HANDLE, DeviceSettings&);
        DeviceReading::Part part;
    };
    constexpr Step steps[] = {{GetSleepTime, DeviceReading::SleepTime}, {GetSilentPrint, DeviceReading::SilentPrint},
                              {GetTonerSave, DeviceReading::TonerSave},  {GetDeviceBlock, DeviceReading::Block},
                              {GetTrayBlock, DeviceReading::Tray},       {GetLevel, DeviceReading::Level}};
    BOOL result = FALSE;
    for (const Step& step : steps) {
        Sleep(kStepMs);
        // A failed read publishes nothing and the loop goes on. Each step overwrites result, so
        // after the loop it is the answer of GetLevel, the last one.
        result = step.read(printer, work);
        if (result) publish(*reading, work, step.part);
    }
    if (printer) ClosePrinter(printer);
    std::lock_guard<std::mutex> g(reading->lock);
    reading->result = result;
    // WM_DESTROY clears dialog under the same lock, so here the window either still exists or the
    // pointer is null. Posting returns at once, so the lock is not held while the dialog reacts.
    if (reading->dialog) PostMessageW(reading->dialog, kReadingDoneMessage, 0, 0);
    return 0;
}

void WaitForDeviceReading()
{
    HANDLE worker = nullptr;
    {
        std::lock_guard<std::mutex> g(progressLock);
        worker = lastWorker;
        // Clearing the handle under the lock makes this caller its only owner, so it is closed
        // once. The wait runs without the lock, because the dialog needs it in WM_INITDIALOG and
        // WM_DESTROY.
        lastWorker = nullptr;
    }
    if (!worker) return;
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
}

INT_PTR DeviceProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* ctx = reinterpret_cast<UiContext*>(lParam);
        if (!ctx) return 0;
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto reading = std::make_shared<DeviceReading>();
        reading->settings = ctx->deviceSettings;
        reading->dialog = dialog;
        WCHAR name[MAX_PATH] = {};
        GetPrinterName(ctx->printer, name);
        reading->printerName = std::u16string(ps::wview(name));
        // With Close grayed and no WM_COMMAND case, the dialog ends only through the timer or
        // kReadingDoneMessage.
        if (HMENU menu = GetSystemMenu(dialog, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (std::u16string title = LoadResText(ctx, 6414, 256); !title.empty()) SetWindowTextW(dialog, title.c_str());
        SetCaptions(dialog, ctx, {{1573, 6885}});
        SetTimer(dialog, kTimeoutTimer, kTimeoutMs, nullptr);
        auto* parameter = new std::shared_ptr<DeviceReading>(reading);
        HANDLE worker = CreateThread(nullptr, 0, ReadDeviceSettingsThread, parameter, 0, nullptr);
        // No thread took over the parameter, so it is freed here; the dialog then stays until the
        // timeout ends it.
        if (!worker) delete parameter;
        // The worker may have finished already; its posted message waits in the queue until this
        // handler returns, so currentReading is in place before WM_DESTROY looks for it.
        std::lock_guard<std::mutex> g(progressLock);
        progressWindow = dialog;
        currentReading = reading;
        if (worker) {
            // Closing the handle does not stop an older worker; it runs on with its own share of
            // its reading.
            if (lastWorker) CloseHandle(lastWorker);
            lastWorker = worker;
        }
        return 1;
    }
    case WM_TIMER:
        if (wParam == kTimeoutTimer) EndDialog(dialog, 0);
        return 1;
    case kReadingDoneMessage: EndDialog(dialog, 1); return 1;
    case WM_HELP:
        if (UiContext* ctx = ContextOfDialog(dialog)) ShowContextHelp(dialog, 0, ctx->driverName);
        return 1;
    case WM_DESTROY: {
        KillTimer(dialog, kTimeoutTimer);
        std::shared_ptr<DeviceReading> reading;
        {
            std::lock_guard<std::mutex> g(progressLock);
            reading.swap(currentReading);
            progressWindow = nullptr;
        }
        UiContext* ctx = ContextOfDialog(dialog);
        if (!reading || !ctx) return 0;
        LONG result = 0;
        {
            std::lock_guard<std::mutex> g(reading->lock);
            reading->dialog = nullptr;
            result = reading->result;
        }
        // Called after the block above has released the lock, which TakeFinishedReads takes again.
        // Parts that the worker publishes later no longer reach the context.
        TakeFinishedReads(*reading, ctx->deviceSettings);
        if (result == 0) DeviceBox(GetParent(dialog), ctx, 6414, 6886);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace driverui
