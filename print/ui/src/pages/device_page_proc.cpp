// The device page: the printer's sleep time, silent printing, toner saving, five-level setting and
// automatic power-off, read over the command channel when the page opens and sent at Apply, with the
// three mirrors in the queue's printer data.
#include <string>

#include "base/text.h"
#include "common/user_admin.h"
#include "driverui/acl.h"
#include "driverui/device_page.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "process/shell.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/propsheet.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr int kSleepList = 1393;
constexpr int kOffTimeList = 1394;
constexpr int kOffConditionList = 1395;
constexpr int kLevelList = 1503;
constexpr int kSilentBox = 1462;
constexpr int kTonerBox = 1415;
constexpr int kWebPage = 1255;
constexpr UINT_PTR kChangedTimer = 1;
// The delay lets a mark made during Apply survive: the sheet clears the page's changed state when
// Apply ends, and the timer sets it again afterwards.
constexpr UINT kChangedDelayMs = 25;
constexpr DWORD kPageHelpContext = 511;
constexpr size_t kLevelByte = 18;

// No entry has the value 0, which lets ApplyDevicePage take 0 as nothing to send.
constexpr DeviceListEntry kSleepTimes[] = {{288, 1}, {287, 5}, {286, 15}, {285, 30}, {266, 60}, {267, 480}};
constexpr DeviceListEntry kOffTimes[] = {{114, 2}, {115, 4}, {128, 8}, {131, 255}};
constexpr DeviceListEntry kOffConditions[] = {{140, 0}, {173, 1}};
constexpr DeviceListEntry kLevels[] = {{413, 0}, {414, 1}, {415, 2}, {416, 3}, {417, 4}};

// Control ids count per dialog: 1387 on this page opens dialog 1075, while 1387 inside dialog 1078
// is the button behind OnStatusButton.
constexpr CaptionPair kCaptions[] = {{1249, 1172}, {1252, 1174}, {1255, 1087}, {1447, 1084}, {1462, 1090},
                                     {1455, 1099}, {1444, 1088}, {1449, 1091}, {1250, 1095}, {1251, 1100},
                                     {1459, 6838}, {1415, 6504}, {1511, 6500}, {1387, 6501}, {1504, 6503},
                                     {1417, 6502}, {6866, 6852}, {1536, 6717}};
constexpr ControlNumber kHelp[] = {{1393, 1171}, {1447, 1171}, {1444, 1170}, {1255, 1170}, {1387, 1170}, {1455, 1200},
                                   {1462, 1179}};

// GetNamedValue is asked with the whole tag text, whereas SetNamedValue gets the bare OID name
// without the comment marks.
constexpr char kShutdownEnabledTag[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->";
constexpr char kShutdownTimeTag[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->";
constexpr char kShutdownConditionTag[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->";

// The two auto power-off lists' "changed" flags, process-wide as {control id, flag}.
struct ChangedPair {
    int control;
    bool changed;
};
ChangedPair changedPairs[2] = {{kOffTimeList, false}, {kOffConditionList, false}};
// Anything but kOffTimeList lands on the second pair, so call it with these two list ids only.
ChangedPair& pairOf(int control) { return changedPairs[control == kOffTimeList ? 0 : 1]; }

// What the page knows beside the context: whether the device controls are offered, and which values
// came from the printer or from the user. A value that neither read nor chose is never sent: the
// printer would take the page's initial selection for a setting nobody made.
struct DevicePageState {
    HWND page = nullptr;
    bool offered = false;
    bool loaded = false;
    // The chosen flags matter when the printer was busy at opening: loaded is then false, and a
    // setting goes out at Apply only if the user's own action set its flag. The power-off lists
    // use changedPairs for this instead.
    bool sleepChosen = false;
    bool silentChosen = false;
    bool tonerChosen = false;
    bool levelChosen = false;
};
thread_local DevicePageState pageState;

void tellUnchanged(HWND page)
{
    if (page) SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void tellChanged(HWND page, bool changed)
{
    if (changed) TellSheetChanged(page);
    else tellUnchanged(page);
}

// Windows names a printer connection by server and queue with backslashes, and a local queue name
// cannot contain one, so a single backslash decides.
bool isConnectionName(const UiContext* ctx)
{
    WCHAR name[MAX_PATH] = {};
    GetPrinterName(ctx->printer, name);
    return ps::wview(name).find(u'\\') != std::u16string_view::npos;
}

// Whether this user may change the auto power-off settings of this queue.
bool mayChangePowerOff(const UiContext* ctx) { return !ctx->networkPrinter && !isConnectionName(ctx) && common::IsUserAdmin(); }

// The list handling of the two auto power-off lists: disabled for a connection or a non-administrator,
// shown otherwise. Answers whether the list may be sent.
bool handlePowerOffList(HWND page, const UiContext* ctx, int control)
{
    const bool allowed = mayChangePowerOff(ctx);
    if (!allowed) EnableControl(page, control, false);
    else ShowControl(page, control, true);
    return allowed;
}

// Stores the number as decimal text. The size is in bytes and counts the closing null: 15 becomes
// two characters plus the null, 6 bytes.
void writeMirror(HANDLE printer, const char16_t* name, long value)
{
    std::u16string text = ps::to_utf16(std::to_string(value));
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ, reinterpret_cast<LPBYTE>(text.data()),
                    static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

void startChangedTimer(HWND page) { SetTimer(page, kChangedTimer, kChangedDelayMs, nullptr); }

void hidePowerOffGroup(HWND page)
{
    for (int id : {1449, 1250, 1251, kOffTimeList, kOffConditionList}) ShowControl(page, id, false);
    EnableControl(page, kOffTimeList, false);
    EnableControl(page, kOffConditionList, false);
}

// B: the values read into the controls.
void LoadDeviceValues(HWND page, UiContext* ctx)
{
    DeviceSettings& ds = ctx->deviceSettings;
    SelectComboByData(page, kSleepList, ds.sleepTime);
    CheckDlgButton(page, kSilentBox, ds.silentPrint ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kTonerBox, ds.tonerSave ? BST_CHECKED : BST_UNCHECKED);
    // CheckDlgButton sends no BN_CLICKED, so the state that the next click on the box is compared
    // with has to be set here by hand.
    ds.silentChecked = ds.silentPrint ? 1 : 0;
    SelectComboByData(page, kLevelList, ds.readBlock[kLevelByte]);
    // The byte to send is taken from the list and not from readBlock, so Apply sends the level
    // that the page shows even if the user never touches it.
    ds.sendBlock[kLevelByte] = static_cast<BYTE>(SelectedValue(page, kLevelList));
    SelectComboByData(page, kOffTimeList, ds.autoOffTime);
    SelectComboByData(page, kOffConditionList, ds.autoOffCondition);
    if (ds.autoOffEnabled == 0) hidePowerOffGroup(page);
}

// A: captions, lists, driver name and version, and the device controls when the port allows them.
void InitDevicePage(HWND page, UiContext* ctx)
{
    // pageState lives as long as the thread and changedPairs as long as the process, so both
    // outlive a closed sheet; without the reset a new page would start with the choices and flags
    // of the last one.
    pageState = DevicePageState{};
    pageState.page = page;
    for (ChangedPair& pair : changedPairs) pair.changed = false;
    ctx->committed = 0;
    SetCaptions(page, ctx, kCaptions);
    FillDeviceList(page, ctx, kSleepList, kSleepTimes, 0);
    FillDeviceList(page, ctx, kOffTimeList, kOffTimes, 0);
    FillDeviceList(page, ctx, kOffConditionList, kOffConditions, 0);
    FillDeviceList(page, ctx, kLevelList, kLevels, 2);
    IsSupportIPPOverUSB();
    SetDlgItemTextW(page, 1248, ctx->driverName);
    SetDlgItemTextW(page, 1448, GetDriverVersion(ctx->driverName).c_str());
    ShowControl(page, 1455, false);
    ShowControl(page, 1536, false);
    EnableControl(page, 1459, false);
    ShowControl(page, 1459, false);

    WCHAR port[130] = {}, driver[130] = {};
    const bool usb = GetPrinterPortAndDriver(ctx->printer, port, driver) && MonitorOfPort(ps::wview(port)) == kUsbMonitorName;
    // Without the USB monitor, or for a network printer, the device controls are hidden and the
    // function returns before offered is set, which also keeps Apply from sending anything.
    if (!usb || ctx->networkPrinter) {
        for (int id : {1447, 1415, 1387, 1504, 1511, 1417, 6866}) ShowControl(page, id, false);
        hidePowerOffGroup(page);
        for (int id : {kSleepList, kSilentBox, kLevelList}) {
            EnableControl(page, id, false);
            ShowControl(page, id, false);
        }
        return;
    }
    pageState.offered = true;
    // The auto power-off settings belong to administrators of a local queue: their lists start disabled
    // for anybody else, and Apply does not send them.
    if (!mayChangePowerOff(ctx)) {
        EnableControl(page, kOffTimeList, false);
        EnableControl(page, kOffConditionList, false);
    }
    if (IsPrinterIdle(ctx->printer)) {
        // The call returns once the reading has finished or timed out. By then the progress dialog
        // has copied the finished parts into the context, so LoadDeviceValues must come after it.
        RunModalDialog(ctx->resourceLibrary, 1139, page, DeviceProgressDlgProc, reinterpret_cast<LPARAM>(ctx));
        LoadDeviceValues(page, ctx);
        pageState.loaded = true;
    }
}

void OnSleepTimeChosen(HWND page, UiContext* ctx)
{
    pageState.sleepChosen = true;
    DeviceSettings& ds = ctx->deviceSettings;
    if (IsPrinterIdle(ctx->printer)) {
        // This reads the printer again and does not send; the choice goes out at Apply. The fresh
        // value is the basis of the comparison below: with 15 in the printer, choosing 30 marks
        // the page and going back to 15 clears the mark. With a busy printer the last value read
        // serves.
        if (GetSleepTime(ctx->printer, ds)) writeMirror(ctx->printer, u"SleepTime", ds.sleepTime);
    } else {
        DeviceBox(page, ctx, 2060, 5079);
    }
    tellChanged(page, SelectedValue(page, kSleepList) != ds.sleepTime);
}

void OnPowerOffChosen(HWND page, UiContext* ctx, int control)
{
    handlePowerOffList(page, ctx, control);
    long value = 0;
    // With a busy printer or no answer the comparison runs against 0. The time entries 2, 4, 8 and
    // 255 then count as changed, the condition entry 0 as unchanged.
    if (!IsPrinterIdle(ctx->printer) ||
        !GetNamedValue(ctx->printer, control == kOffTimeList ? kShutdownTimeTag : kShutdownConditionTag, value))
        value = 0;
    const bool changed = SelectedValue(page, control) != value;
    pairOf(control).changed = changed;
    tellChanged(page, changed);
}

void DevicePageCommand(HWND page, UiContext* ctx, int id, UINT code)
{
    DeviceSettings& ds = ctx->deviceSettings;
    switch (id) {
    case kSleepList:
        if (code == CBN_SELCHANGE) OnSleepTimeChosen(page, ctx);
        break;
    case kOffTimeList:
    case kOffConditionList:
        if (code == CBN_SELCHANGE) OnPowerOffChosen(page, ctx, id);
        break;
    case kTonerBox:
        pageState.tonerChosen = true;
        startChangedTimer(page);
        break;
    case kSilentBox: {
        pageState.silentChosen = true;
        const DWORD before = ds.silentChecked;
        ds.silentChecked = IsDlgButtonChecked(page, kSilentBox) == BST_CHECKED ? 1 : 0;
        tellChanged(page, ds.silentChecked != before);
        startChangedTimer(page);
        break;
    }
    case kLevelList:
        if (code == CBN_SELCHANGE) {
            pageState.levelChosen = true;
            ds.sendBlock[kLevelByte] = static_cast<BYTE>(SelectedValue(page, kLevelList));
        }
        startChangedTimer(page);
        break;
    case kWebPage:
        if (std::u16string url = MakerWebPage(ctx->driverName); !url.empty())
            ShellExecuteW(page, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case 1387:
    case 1417:
    case 6866: {
        // param may live on the stack because the modal call returns only after the dialog has
        // closed. templateId and proc are picked by the same test and must stay matched, since
        // each procedure addresses the controls of its own template.
        DeviceDlgParam param{nullptr, ctx};
        const int templateId = id == 1387 ? 1075 : id == 1417 ? 1078 : 6867;
        const DLGPROC proc = id == 1387 ? Dlg1075Proc : id == 1417 ? Dlg1078Proc : Dlg6867Proc;
        RunModalDialog(ctx->resourceLibrary, templateId, page, proc, reinterpret_cast<LPARAM>(&param));
        TellSheetChanged(page);
        break;
    }
    default: break;
    }
}

// One of D's on/off settings: sent and mirrored when the printer is idle, else the busy box and the
// changed timer. False when the printer was busy.
bool applySwitch(HWND page, UiContext* ctx, BOOL (*set)(HANDLE, BYTE), const char16_t* mirror, BYTE value)
{
    if (!IsPrinterIdle(ctx->printer)) {
        DeviceBox(page, ctx, 2060, 5079);
        startChangedTimer(page);
        return false;
    }
    // A value that the printer refused leaves the mirror as it was and still answers true: false
    // stands for a busy printer alone.
    if (set(ctx->printer, value)) writeMirror(ctx->printer, mirror, value);
    return true;
}

// D.6: one auto power-off list sent when its flag is set; false when the send failed.
bool applyPowerOff(HWND page, UiContext* ctx, int control, const char* name, bool idle)
{
    ChangedPair& pair = pairOf(control);
    if (!pair.changed) return true;
    // A change that may not go out now keeps its flag, so a later Apply can still send it; true
    // here means that the caller may go on, not that something was sent.
    if (!handlePowerOffList(page, ctx, control) || !idle) return true;
    if (!SetNamedValue(ctx->printer, name, SelectedValue(page, control))) return false;
    tellUnchanged(page);
    pair.changed = false;
    return true;
}

// D: Apply.
void ApplyDevicePage(HWND page, UiContext* ctx)
{
    if (!pageState.offered) return;
    const bool idle = IsPrinterIdle(ctx->printer);
    // Wider than mayChangePowerOff: a user who is no administrator may change a local queue here,
    // and an administrator also a connection, while the power-off lists need both a local queue
    // and an administrator.
    const bool mayChange = !IsNetworkPort(ctx->printer) && (!isConnectionName(ctx) || common::IsUserAdmin());
    const LONG sleepTime = SelectedValue(page, kSleepList);
    if (mayChange && sleepTime != 0 && (pageState.loaded || pageState.sleepChosen)) {
        // A busy printer here ends the whole Apply, so the later settings wait together with the
        // sleep time, and the timer marks the page again for another try.
        if (!IsPrinterIdle(ctx->printer)) {
            DeviceBox(page, ctx, 2060, 5079);
            startChangedTimer(page);
            return;
        }
        // The mirror says what the printer holds: it is written only when the printer took the value.
        if (SetSleepTime(ctx->printer, static_cast<WORD>(sleepTime))) writeMirror(ctx->printer, u"SleepTime", sleepTime);
    }
    if (mayChange && (pageState.loaded || pageState.silentChosen))
        applySwitch(page, ctx, SetSilentPrint, u"SilentPrint", IsDlgButtonChecked(page, kSilentBox) == BST_CHECKED ? 1 : 0);
    if (mayChange && (pageState.loaded || pageState.tonerChosen))
        applySwitch(page, ctx, SetTonerSave, u"SaveToner", IsDlgButtonChecked(page, kTonerBox) == BST_CHECKED ? 1 : 0);
    if (idle && (pageState.loaded || pageState.levelChosen)) SetDeviceBlock(ctx->printer, ctx->deviceSettings, 0x0004);
    if (!idle || !mayChangePowerOff(ctx)) return;
    long enabled = 0;
    // The printer is asked anew instead of relying on autoOffEnabled from the opening; a failed
    // query counts as switched off, and neither power-off value is sent.
    if (!GetNamedValue(ctx->printer, kShutdownEnabledTag, enabled) || enabled == 0) return;
    // The condition follows only if sending the time did not fail; an unchanged time counts as
    // fine. After a failure both flags keep their state for the next Apply.
    if (!applyPowerOff(page, ctx, kOffTimeList, "OID_PLATFORM_AUTO_SHUTDOWN_TIME", idle)) return;
    applyPowerOff(page, ctx, kOffConditionList, "OID_PLATFORM_AUTO_SHUTDOWN_CONDITION", idle);
}

LRESULT DevicePageNotify(HWND page, UiContext* ctx, const NMHDR* header)
{
    switch (header->code) {
    case PSN_APPLY: ApplyDevicePage(page, ctx); return PSNRET_NOERROR;
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_HELP: ShowContextHelp(page, kPageHelpContext, ctx->driverName); return 1;
    default: return 0;
    }
}

}  // namespace

INT_PTR DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        InitDevicePage(page, ctx);
        return 1;
    }
    UiContext* ctx = ContextOfDialog(page);
    // pageState holds the page set up last on this thread; messages that come before its setup, or
    // for another window, go no further.
    if (!ctx || pageState.page != page) return 0;
    switch (message) {
    case WM_COMMAND: DevicePageCommand(page, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return DevicePageNotify(page, ctx, reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
        if (wParam == kChangedTimer) {
            // A Windows timer repeats until it is killed, so it is stopped here and gives one
            // mark. Starting it again within the delay only restarts it.
            KillTimer(page, kChangedTimer);
            TellSheetChanged(page);
        }
        return 0;
    case WM_MOUSEMOVE: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); return 0;
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 1;
    default: return 0;
    }
}

}  // namespace driverui
