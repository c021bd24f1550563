// The device sheet's pages and dialogs: the printer's own settings read and written over the command
// channel, the progress dialog that reads them, the About page, and the queue tests they rest on.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/message_box.h"
#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/device_settings.h"
#include "driverui/page_services.h"
#include "driverui/ui_context.h"

namespace driverui {

// ---- Queue tests

// 1 when the queue holds no job and is not set to work offline; 0 otherwise, and 0 when the queue cannot
// be read (nothing is sent to a printer whose state is unknown). Waits 500 ms before it answers, always.
BOOL IsPrinterIdle(HANDLE printer);
// TRUE when the queue's port is served by "TCPMON.DLL", by a monitor whose name holds "WSD", or by
// "Tavrin TCP MON", among the ports of the local machine.
BOOL IsNetworkPort(HANDLE printer);
// The same test on a port's monitor name.
bool IsNetworkMonitor(std::u16string_view monitor);
// The name of the monitor serving `port` on the local machine; empty when no port has that name.
std::u16string MonitorOfPort(std::u16string_view port);
// The queue's port and driver names (at most 129 characters each); false when the queue cannot be read.
bool GetPrinterPortAndDriver(HANDLE printer, WCHAR (&port)[130], WCHAR (&driver)[130]);
// The installed driver's version: "DriverVer" of the first "oem*.inf" of the Windows "inf" folder whose
// section "Tavrin" names the driver, after its first "," (at most 128 characters; the whole value when it
// has no ","). Empty when no file names the driver.
std::u16string GetDriverVersion(const WCHAR* driverName);
// The maker's web page: "SupportUrl" under HKLM "Software\<driver name>"; empty when not set.
std::u16string MakerWebPage(const WCHAR* driverName);

// The monitor that serves the USB ports the command channel talks to.
inline constexpr char16_t kUsbMonitorName[] = u"Vizovod Evuze Rezuror";

// ---- The reading of the printer's settings

// What the progress dialog's worker reads: its own copy of the device settings, each read published
// under the lock once finished, so the page takes what is done even when the dialog gave up waiting.
struct DeviceReading {
    enum Part : unsigned {
        AutoPowerOff = 1u << 0,
        SleepTime = 1u << 1,
        SilentPrint = 1u << 2,
        TonerSave = 1u << 3,
        Block = 1u << 4,
        Tray = 1u << 5,
        Level = 1u << 6,
    };
    std::mutex lock;
    DeviceSettings settings;     // the worker's copy, as published
    unsigned finished = 0;       // the Parts published
    LONG result = 0;             // GetLevel's verdict, the reading's result
    HWND dialog = nullptr;       // told 1281 when the reading ends; cleared when the dialog goes
    std::u16string printerName;  // the worker opens its own handle: the sheet's may close first
};

// Copies the finished reads of `reading` into `settings`.
void TakeFinishedReads(DeviceReading& reading, DeviceSettings& settings);
// The worker: the seven reads 100 ms apart, then message 1281 to the dialog.
DWORD ReadDeviceSettingsThread(LPVOID parameter);
// The progress dialog (template 1139); its parameter is the UI context.
INT_PTR DeviceProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT kReadingDoneMessage = 1281;
// Waits for the last reading worker to end (test hook: the worker outlives a dialog that timed out).
void WaitForDeviceReading();

// ---- The sub-dialogs

// The sub-dialogs' parameter: a record of two pointers whose second is the UI context.
struct DeviceDlgParam {
    void* reserved;
    UiContext* ctx;
};

// Dialog 1078's controls, kept per thread in cell 14 and reused by the next dialog of the row.
struct DeviceDlgState : PageState {
    DlgCtrl firstList, secondList, thirdList, actionList;   // 1013, 1014, 1016, 1022
    NumEdit upperAdjust, lowerAdjust;                        // 1491, 1493
    DlgCtrl upperSpin, lowerSpin;                            // 1495, 1494
};
DeviceDlgState* GetDeviceDlgState();

INT_PTR Dlg1078Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Dlg1075Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Dlg6867Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// An adjustment shown in tenths as the printer takes it: times 10, 0.1 away from zero, truncated.
SHORT AdjustmentTenths(float value);

// ---- Values and captions

struct DeviceListEntry {
    UINT stringId;
    LONG value;
};
struct CaptionPair {
    int control;
    UINT stringId;
};
// Fills list `control` with the entries' strings and values and selects entry `selection`.
void FillDeviceList(HWND dialog, const UiContext* ctx, int control, const DeviceListEntry* entries, int count,
                    int selection);
template <size_t N>
void FillDeviceList(HWND dialog, const UiContext* ctx, int control, const DeviceListEntry (&entries)[N], int selection)
{
    FillDeviceList(dialog, ctx, control, entries, static_cast<int>(N), selection);
}
// The item data of the list's selection; `fallback` without one.
LONG SelectedValue(HWND dialog, int control, LONG fallback = 0);
// Sets the captions whose string and control both exist.
void SetCaptions(HWND dialog, const UiContext* ctx, const CaptionPair* pairs, int count);
template <size_t N>
void SetCaptions(HWND dialog, const UiContext* ctx, const CaptionPair (&pairs)[N])
{
    SetCaptions(dialog, ctx, pairs, static_cast<int>(N));
}
// String `id` when the library has it; empty otherwise.
std::u16string ResStringOrEmpty(const UiContext* ctx, UINT id);
// The device page's and the dialogs' boxes: caption and text ids, OK (or OK/Cancel).
int DeviceBox(HWND owner, const UiContext* ctx, UINT captionId, UINT textId, UINT flags = MB_OK);
// Shows or hides, enables or disables a control when the dialog has it.
void ShowControl(HWND dialog, int id, bool visible);
void EnableControl(HWND dialog, int id, bool enabled);

// The About page's help file, in the "3" folder below the printer driver directory.
inline constexpr char16_t kAboutHelpFile[] = u"krm7300gdiuizhcn.chm";

}  // namespace driverui
