// The device page's three sub-dialogs: device adjustments and actions (1078), trays (1075) and the
// level (6867). Each sends its shown values at OK, only to an idle printer, and reads them back.
#include <string>

#include "base/text.h"
#include "clock/time.h"
#include "docevent/document_events.h"
#include "driverui/acl.h"
#include "driverui/device_page.h"
#include "driverui/page_utilities.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr DWORD kReadBackMs = 200;
// Also the range given to both edits. clampAdjust applies it to what is read from the printer and
// to what is typed, so neither can show more than 5.0 or less than -5.0.
constexpr float kAdjustLimit = 5.0f;
// Slightly wider than kAdjustLimit, because adding 0.1 in binary floating point can land a hair
// above 5.0: the step from 4.9 to 5.0 still passes, while the step to 5.1 is refused.
constexpr float kStepLimit = 5.0001f;
constexpr float kStep = 0.1f;

constexpr DeviceListEntry kFirstList[] = {{6402, 1}, {6404, 3}};
constexpr DeviceListEntry kSecondList[] = {{6405, 1}, {6406, 2}};
constexpr DeviceListEntry kThirdList[] = {{6530, 1}, {6531, 2}, {6532, 3}};
constexpr DeviceListEntry kActionList[] = {{6407, 0}, {6408, 1}, {6409, 3}};
// The values have gaps (27 follows 16 here, 255 ends the list), so a position says nothing about
// the value, and the dialog selects by value. OK casts the choice to a BYTE, so a new value must
// not go above 255.
constexpr DeviceListEntry kTrayFirst[] = {{116, 1},  {108, 2},  {110, 3},  {109, 4},  {6884, 5}, {320, 6},
                                          {118, 7},  {319, 8},  {111, 9},  {411, 10}, {119, 11}, {315, 12},
                                          {316, 13}, {317, 14}, {318, 15}, {340, 16}, {323, 27}, {294, 255}};
constexpr DeviceListEntry kTrayFirstKind[] = {{127, 1}, {6888, 9}, {253, 2}};
constexpr DeviceListEntry kTraySecond[] = {{116, 1},  {108, 2},  {110, 3},  {109, 4},  {6884, 5}, {320, 6},
                                           {118, 7},  {319, 8},  {111, 9},  {411, 10}, {119, 11}, {315, 12},
                                           {316, 13}, {317, 14}, {318, 15}, {340, 16}, {122, 17}, {123, 18},
                                           {120, 19}, {121, 20}, {321, 21}, {254, 22}, {256, 23}, {257, 24},
                                           {258, 25}, {322, 26}, {323, 27}, {255, 29}, {314, 30}, {294, 255}};
constexpr DeviceListEntry kTraySecondKind[] = {{127, 1}, {6888, 9},  {253, 2}, {388, 3}, {6889, 11}, {6891, 12},
                                               {139, 4}, {324, 5},   {334, 6}, {6890, 25}, {325, 7}};
// Runs down from 13 to 1 without gaps, because Dlg6867Proc computes the index as 13 minus the
// level; inserting, dropping or reordering an entry breaks that sum.
constexpr DeviceListEntry kLevelEntries[] = {{6859, 13}, {6858, 12}, {6857, 11}, {6856, 10}, {6855, 9},
                                             {6854, 8},  {6853, 7},  {6860, 6},  {6861, 5},  {6862, 4},
                                             {6863, 3},  {6864, 2},  {6865, 1}};

constexpr CaptionPair kCaptions1078[] = {{1, 1115},    {2, 1116},    {9, 1041},    {1511, 6505}, {1492, 6529},
                                         {1523, 6507}, {1417, 6508}, {1388, 6509}, {1512, 6510}, {1147, 6511},
                                         {1155, 6512}, {1513, 6513}, {1522, 6514}, {1387, 6515}, {1514, 6516},
                                         {1497, 6517}, {1112, 6518}, {1418, 6519}};
constexpr CaptionPair kCaptions1075[] = {{1, 1115},    {2, 1116},    {1400, 1001}, {1028, 1008}, {1522, 1001},
                                         {1523, 1008}, {1524, 6415}, {1525, 6416}, {9, 1041}};
constexpr CaptionPair kCaptions6867[] = {{1, 1115}, {2, 1116}, {6868, 6852}};

// The three sub-dialogs are opened with a DeviceDlgParam, not with the bare context that the
// progress dialog gets, so lParam has to be unwrapped here.
UiContext* contextOf(LPARAM lParam)
{
    auto* param = reinterpret_cast<DeviceDlgParam*>(lParam);
    return param ? param->ctx : nullptr;
}

// Keeps the context as the dialog's DWLP_USER and sets its title and captions.
UiContext* startDialog(HWND dialog, LPARAM lParam, UINT titleId, const CaptionPair* captions, int count)
{
    UiContext* ctx = contextOf(lParam);
    if (!ctx) return nullptr;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    if (std::u16string title = ResStringOrEmpty(ctx, titleId); !title.empty()) SetWindowTextW(dialog, title.c_str());
    SetCaptions(dialog, ctx, captions, count);
    return ctx;
}

// A 0 in the read settings matches no entry of the lists used with this, so whenZero is selected
// in its place: list 1016 passes 2, and a readByte27 of 0 therefore selects the entry {6531, 2}.
void selectOrOne(HWND dialog, int control, LONG value, LONG whenZero = 1)
{
    SelectComboByData(dialog, control, value ? value : whenZero);
}

// Reads a signed 16-bit number, low byte first, at byte 1 + 2 * index. Index 4 takes bytes 9 and
// 10; 0xCE and 0xFF there give 0xFFCE, which the cast to SHORT turns into -50. An index above 12
// would run past the 27 bytes.
SHORT adjustment(const std::array<BYTE, 27>& block, int index)
{
    const size_t at = 1 + 2 * static_cast<size_t>(index);
    return static_cast<SHORT>(block[at] | (block[at + 1] << 8));
}

// Writes one value into four neighbouring slots, in the byte order that adjustment reads. With
// first 0 it fills bytes 1 to 8, with first 4 bytes 9 to 16, so byte 0 and the bytes from 17 up,
// which other controls fill, stay as they are.
void setAdjustments(std::array<BYTE, 27>& block, int first, SHORT tenths)
{
    for (int i = first; i < first + 4; ++i) {
        const size_t at = 1 + 2 * static_cast<size_t>(i);
        block[at] = static_cast<BYTE>(tenths & 0xFF);
        block[at + 1] = static_cast<BYTE>((tenths >> 8) & 0xFF);
    }
}

float clampAdjust(float value) { return value > kAdjustLimit ? kAdjustLimit : value < -kAdjustLimit ? -kAdjustLimit : value; }

float editValue(const NumEdit& edit)
{
    float value = 0;
    return edit.GetValue(&value) == 1 ? value : 0.0f;
}

// Leaving an adjustment: the value within the limits with one decimal; a text that is no such number
// becomes 0.0.
void finishAdjustment(NumEdit& edit)
{
    float value = 0;
    edit.SetValue(edit.GetValue(&value) == 1 ? clampAdjust(value) : 0.0f);
}

// Besides answering, it shows the busy box, so call it once per action and only when something is
// about to be sent.
bool printerBusy(HWND dialog, UiContext* ctx)
{
    if (IsPrinterIdle(ctx->printer)) return false;
    DeviceBox(dialog, ctx, 2000, 6426);
    return true;
}

void InitDialog1078(HWND dialog, DeviceDlgState* state, UiContext* ctx)
{
    const DeviceSettings& ds = ctx->deviceSettings;
    state->firstList.Attach(dialog, 1013);
    state->secondList.Attach(dialog, 1014);
    state->thirdList.Attach(dialog, 1016);
    state->actionList.Attach(dialog, 1022);
    state->upperSpin.Attach(dialog, 1495);
    state->lowerSpin.Attach(dialog, 1494);
    for (NumEdit* edit : {&state->upperAdjust, &state->lowerAdjust}) {
        edit->Attach(dialog, edit == &state->upperAdjust ? 1491 : 1493);
        edit->decimals = 1;
        edit->range = {-kAdjustLimit, kAdjustLimit};
        // Four characters are just enough for the longest value, "-5.0".
        edit->maxLength = 4;
    }
    FillDeviceList(dialog, ctx, 1013, kFirstList, 0);
    FillDeviceList(dialog, ctx, 1014, kSecondList, 0);
    selectOrOne(dialog, 1014, ds.readBlock[17]);
    FillDeviceList(dialog, ctx, 1016, kThirdList, 0);
    selectOrOne(dialog, 1016, ds.readByte27, 2);
    FillDeviceList(dialog, ctx, 1022, kActionList, 0);
    // setAdjustments fills four slots with the same number, so the first of each four, 0 and 4, is
    // read here. The block holds tenths: 25 shows as 2.5, and 70 is clamped to 5.0.
    state->upperAdjust.SetValue(clampAdjust(adjustment(ds.readBlock, 0) / 10.0f));
    state->lowerAdjust.SetValue(clampAdjust(adjustment(ds.readBlock, 4) / 10.0f));
    ShowControl(dialog, 1417, false);
    ShowControl(dialog, 1388, false);
    IsPrinterIdle(ctx->printer);
}

// An up-down step on an adjustment: a negative change (the upper arrow) adds 0.1. TRUE refuses it.
BOOL StepAdjustment(DeviceDlgState* state, UiContext* ctx, int spin, const NMUPDOWN* change)
{
    NumEdit& edit = spin == 1495 ? state->upperAdjust : state->lowerAdjust;
    const float value = editValue(edit) + (change->iDelta < 0 ? kStep : -kStep);
    if (value < -kStepLimit || value > kStepLimit) return TRUE;
    edit.SetValue(value);
    // The value is read back from the edit, so the block gets what is shown with one decimal. Spin
    // 1495 goes to slots 0 to 3, the other one to slots 4 to 7.
    setAdjustments(ctx->deviceSettings.sendBlock, spin == 1495 ? 0 : 4, AdjustmentTenths(editValue(edit)));
    return FALSE;
}

void OnOk1078(HWND dialog, DeviceDlgState* state, UiContext* ctx)
{
    DeviceSettings& ds = ctx->deviceSettings;
    // The controls are collected before the busy check; with a busy printer the box appears,
    // nothing is sent and the dialog still closes.
    ds.sendByte27 = static_cast<BYTE>(SelectedValue(dialog, 1016));
    ds.sendBlock[17] = static_cast<BYTE>(SelectedValue(dialog, 1014));
    // Both adjustments are taken from the edits again, because a typed value does not pass through
    // StepAdjustment.
    setAdjustments(ds.sendBlock, 0, AdjustmentTenths(editValue(state->upperAdjust)));
    setAdjustments(ds.sendBlock, 4, AdjustmentTenths(editValue(state->lowerAdjust)));
    if (!printerBusy(dialog, ctx)) {
        SetDeviceBlock(ctx->printer, ds, 0x00FF);
        // The printer gets a pause before it is asked again; GetDeviceBlock then refreshes the
        // read values that the next opening shows.
        Sleep(kReadBackMs);
        GetDeviceBlock(ctx->printer, ds);
    }
    EndDialog(dialog, IDOK);
}

void OnStatusButton(HWND dialog, UiContext* ctx)
{
    if (printerBusy(dialog, ctx)) return;
    DeviceSettings& ds = ctx->deviceSettings;
    ds.sendBlock[0] = static_cast<BYTE>(SelectedValue(dialog, 1013));
    // A failed send shows the same box as a busy printer and ends here, so the status monitor is
    // not brought up for it.
    if (!SetDeviceBlock(ctx->printer, ds, 0x0001)) {
        DeviceBox(dialog, ctx, 2000, 6426);
        return;
    }
    DeviceBox(dialog, ctx, 6539, 6540);
    WCHAR name[MAX_PATH] = {};
    GetPrinterName(ctx->printer, name);
    if (!HandOffToStatusMonitor(std::u16string(ps::wview(name)))) StartStatusMonitor(name);
}

void Command1078(HWND dialog, DeviceDlgState* state, UiContext* ctx, int id, UINT code)
{
    switch (id) {
    case IDOK: OnOk1078(dialog, state, ctx); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case 9: ShowContextHelp(dialog, 9103, ctx->driverName); break;
    case 1491:
    case 1493: {
        NumEdit& edit = id == 1491 ? state->upperAdjust : state->lowerAdjust;
        // Clamping waits until the edit loses focus: a lone minus sign is no number yet, and
        // finishAdjustment would turn it into 0.0 in the middle of typing.
        if (code == EN_KILLFOCUS) finishAdjustment(edit);
        else if (code == EN_CHANGE) edit.Filter();
        break;
    }
    case 1112:
        // The action goes out at once, not at OK, so Cancel does not take it back.
        if (!printerBusy(dialog, ctx)) {
            SendDeviceAction(ctx->printer, static_cast<WORD>(SelectedValue(dialog, 1022)));
            DeviceBox(dialog, ctx, 6539, 6540);
        }
        break;
    case 1387: OnStatusButton(dialog, ctx); break;
    case 1418:
        // The confirmation comes first and the idle check last, so the printer's state is asked
        // after the user has answered and not before a box that may stay open for long.
        if (DeviceBox(dialog, ctx, 2060, 6422, MB_OKCANCEL) == IDOK && !printerBusy(dialog, ctx))
            SendConfirmedCommand(ctx->printer);
        break;
    default: break;
    }
}

}  // namespace

// Turns 2.3 into 23. A float product can come out just under the whole number, and the cast cuts
// toward zero, which would give 22; the push of 0.1 away from zero prevents that. It does not
// round: 2.36 becomes 23.7 and then 23. A value of 0 takes the -0.1 branch and still gives 0.
SHORT AdjustmentTenths(float value)
{
    return static_cast<SHORT>(static_cast<int>(value * 10.0f + (value > 0 ? 0.1f : -0.1f)));
}

DeviceDlgState* GetDeviceDlgState() { return PageStateOf<DeviceDlgState>(PageCell::DeviceDialogs); }

INT_PTR Dlg1078Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DeviceDlgState* state = GetDeviceDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        UiContext* ctx = startDialog(dialog, lParam, 6037, kCaptions1078, static_cast<int>(std::size(kCaptions1078)));
        if (ctx) InitDialog1078(dialog, state, ctx);
        return 1;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx) return 0;
    switch (message) {
    case WM_COMMAND: Command1078(dialog, state, ctx, LOWORD(wParam), HIWORD(wParam)); return 1;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == UDN_DELTAPOS && (header->idFrom == 1495 || header->idFrom == 1494)) {
            BOOL refused = StepAdjustment(state, ctx, static_cast<int>(header->idFrom), reinterpret_cast<const NMUPDOWN*>(lParam));
            // The return value of a dialog procedure only says that WM_NOTIFY was handled; the
            // up-down control gets its answer through DWLP_MSGRESULT. Without this line a refused
            // step would still move the control's position.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, refused);
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

INT_PTR Dlg1075Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        UiContext* ctx = startDialog(dialog, lParam, 6401, kCaptions1075, static_cast<int>(std::size(kCaptions1075)));
        if (!ctx) return 1;
        const auto& tray = ctx->deviceSettings.readTray;
        FillDeviceList(dialog, ctx, 1009, kTrayFirst, 0);
        FillDeviceList(dialog, ctx, 1011, kTraySecond, 0);
        FillDeviceList(dialog, ctx, 1010, kTrayFirstKind, 0);
        FillDeviceList(dialog, ctx, 1012, kTraySecondKind, 0);
        // Bytes 1 and 2 go with lists 1009 and 1010, bytes 7 and 8 with 1011 and 1012, and OK
        // writes the same positions of sendTray. The lists must be filled first, as the selection
        // looks for the value in them.
        selectOrOne(dialog, 1009, tray[1]);
        selectOrOne(dialog, 1010, tray[2]);
        selectOrOne(dialog, 1011, tray[7]);
        selectOrOne(dialog, 1012, tray[8]);
        return 1;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx || message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
    case IDOK: {
        DeviceSettings& ds = ctx->deviceSettings;
        ds.sendTray[1] = static_cast<BYTE>(SelectedValue(dialog, 1009));
        ds.sendTray[2] = static_cast<BYTE>(SelectedValue(dialog, 1010));
        ds.sendTray[7] = static_cast<BYTE>(SelectedValue(dialog, 1011));
        ds.sendTray[8] = static_cast<BYTE>(SelectedValue(dialog, 1012));
        if (!printerBusy(dialog, ctx)) {
            SetTrayBlock(ctx->printer, ds);
            Sleep(kReadBackMs);
            GetTrayBlock(ctx->printer, ds);
        }
        EndDialog(dialog, IDOK);
        return 1;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
    case 9: ShowContextHelp(dialog, 9011, ctx->driverName); return 1;
    default: return 0;
    }
}

INT_PTR Dlg6867Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        UiContext* ctx = startDialog(dialog, lParam, 6852, kCaptions6867, static_cast<int>(std::size(kCaptions6867)));
        if (!ctx) return 1;
        const LONG level = ctx->deviceSettings.deviceLevel;
        // Level 10 gives index 3, which is {6856, 10}. A level outside 1 to 13, such as 0, has no
        // entry, so 7 is shown instead, at index 6.
        FillDeviceList(dialog, ctx, 6869, kLevelEntries, level >= 1 && level <= 13 ? 13 - level : 13 - 7);
        return 1;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (!ctx || message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
    case IDOK:
        // The level is a printer setting like the others: it waits for an idle printer.
        if (!printerBusy(dialog, ctx)) {
            SetLevel(ctx->printer, SelectedValue(dialog, 6869, 7));
            GetLevel(ctx->printer, ctx->deviceSettings);
        }
        EndDialog(dialog, IDOK);
        return 1;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
    default: return 0;
    }
}

}  // namespace driverui
