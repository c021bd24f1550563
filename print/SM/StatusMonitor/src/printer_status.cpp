// The status handling of the monitor window, key by key as the pop-up and the driver UI read them.
#include "statusmonitor/printer_status.h"

#include <cstdio>

#include "base/debug.h"
#include "base/text.h"
#include "common/status_file.h"
#include "module/library.h"
#include "process/shell.h"
#include "smcommon/language_dll.h"
#include "statusmonitor/monitor_ids.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/query_state.h"
#include "statusmonitor/sm_trace.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

namespace key = statusfile::key;

// Takes one polled row for a printer, compares it with that printer's section of the status file
// and decides what its pop-up should do. The earlier class and value are read first, then the new
// ones are stored, and the difference decides whether the user is told again. An open pop-up is
// found by its window title and gets a posted message; otherwise the popup program is started when
// the state calls for it. Keys such as the job owner, port kind and toner-low mask come from the
// query thread, which writes them before it posts the row.
std::u16string number(int value) { return ps::to_utf16(std::to_string(value)); }

// One printer's section of the status file.
class Section {
public:
    explicit Section(std::u16string_view printer) : name_(printer) {}
    int number(std::u16string_view k, int defaultValue) const
    {
        return statusfile::ReadStatusNumber(StatusFilePath(), name_, k, defaultValue);
    }
    // A missing key reads as empty text, which the callers treat as "nothing known".
    std::u16string text(std::u16string_view k, size_t maxChars) const
    {
        return statusfile::ReadStatusText(StatusFilePath(), name_, k, u"", maxChars);
    }
    void write(std::u16string_view k, std::u16string_view value) const
    {
        statusfile::WriteStatusKey(StatusFilePath(), name_, k, value);
    }
    // Writes when the stored text (read with its default) differs; true when it wrote.
    bool update(std::u16string_view k, std::u16string_view value, std::u16string_view defaultText) const
    {
        return statusfile::WriteStatusKeyIfChanged(StatusFilePath(), name_, k, value, defaultText);
    }

private:
    std::u16string name_;
};

// Single-bit classes up to 256, with 128 left out; a combined value such as 3 is not active
// either.
bool isActiveClass(uint16_t statusClass)
{
    switch (statusClass) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 256: return true;
    default: return false;
    }
}

// The result is cut at 63 characters, and the arguments must fit the pattern because nothing here
// checks them against it.
std::u16string format(const char* pattern, auto... values)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return ps::to_utf16(text);
}

}  // namespace

PrinterStatusHandler::PrinterStatusHandler(std::u16string computerName, std::u16string popupTitleSuffix, Starter starter)
    : computerName_(std::move(computerName)), popupTitleSuffix_(std::move(popupTitleSuffix)), starter_(std::move(starter))
{
    // An empty starter falls back to launching the real popup program, so start() has something to
    // call.
    if (!starter_) starter_ = StartStatusPopup;
}

HWND PrinterStatusHandler::FindPopup(std::u16string_view printer) const
{
    // The title carries the printer's name, so each printer has its own pop-up; it must equal the
    // title the popup window gives itself.
    std::u16string title = std::u16string(printer) + popupTitleSuffix_;
    return FindWindowW(kPopupClass, title.c_str());
}

void PrinterStatusHandler::start(std::u16string_view printer) const { starter_(printer); }

void PrinterStatusHandler::OnPrinterStatus(const _ITEMDATA& row, LPARAM wantPopup)
{
    OutputDebugStringW(u"OnJudgePrintStatus get status change !!!!!\n");
    const std::u16string printer(FieldText(row.printerName));
    const Section section(printer);
    const uint16_t statusClass = row.statusClass, value = row.statusValue;

    // Both must be read before the writes further down replace them, or no row would ever differ
    // from the stored state.
    const int storedStatus = section.number(key::Status, 0);
    const int storedValue = section.number(key::ValueCode, 0);

    // Wake-up bookkeeping: an active printer is polled on; a sleeping one is counted towards the
    // end of its polling (the query thread skips it after three counts).
    if (isActiveClass(statusClass)) {
        section.write(key::Wakeup, u"1");
    } else if (statusClass == kClassState) {
        // Counts only while Wakeup is positive. Three such rows take CheckTimes from 0 to 3, and
        // the query thread passes over a printer whose count is above 2.
        if (value == 133 && section.number(key::Wakeup, statusfile::kDefaultWakeup) > 0)
            section.write(key::CheckTimes, number(section.number(key::CheckTimes, 0) + 1));
        if (value == 136 || value == 132) section.write(key::Wakeup, u"1");
    }

    bool changed = false;
    // The non-short-circuit |= matters: with || a first difference would keep the later keys from
    // being written.
    changed |= section.update(key::Cartridge, format("%d-%d", row.cartridgeIndex, row.cartridgeValue),
                              statusfile::kDefaultCartridge);
    changed |= section.update(key::TonerStatus,
                              format("%d-%d-%d-%d", row.tonerStatus[0], row.tonerStatus[1], row.tonerStatus[2],
                                     row.tonerStatus[3]),
                              statusfile::kDefaultTonerStatus);
    // Of the remaining toner only black counts as a change the user is told about.
    static constexpr const char16_t* kRemainKeys[4] = {key::CTonerRemain, key::MTonerRemain, key::YTonerRemain,
                                                       key::KTonerRemain};
    for (size_t i = 0; i < 4; ++i) {
        bool wrote = section.update(kRemainKeys[i], number(row.tonerRemain[i]), statusfile::kDefaultTonerRemain);
        if (i == 3) changed |= wrote;
    }
    changed |= statusfile::WriteStatusNumberIfChanged(StatusFilePath(), printer, key::FatalError, row.fatalError, 0);

    section.write(key::Status, number(statusClass));
    section.write(key::ValueCode, number(value));
    // The query thread reads this key back. For a USB queue a differing port makes it look up the
    // device again; for a WSD queue the key holds the address to use.
    section.write(key::PortName, FieldText(row.port));
    section.write(key::Model, FieldText(row.model));
    section.write(key::Display, number(GetPanelKind(FieldText(row.model), PanelKindList())));

    // The stored numbers are cut to 16 bits to match the row's fields. A printer that stays in one
    // class but goes from value 130 to 132 counts as changed.
    const bool statusChange = static_cast<uint16_t>(storedStatus) != statusClass ||
                              static_cast<uint16_t>(storedValue) != value || changed;
    if (statusChange) {
        OutputDebugStringW(u"-----SM: this is statusMonitorDlg.cpp   bStatusChange is TRUE----\n");
        section.write(key::ShowDlgAgain, u"0");  // a new state asks the user again
    }

    const bool tonerLow = section.number(key::TonerLow, 0) != 0;
    const bool usb = section.number(key::PortType, 0) == 1;
    const std::u16string owner = section.text(key::JobOwner, 63);
    // On USB these states show the pop-up whoever owns the job and whether or not the query thread
    // asked for it.
    const bool forced = usb && ((statusClass == kClassState && (value == 144 || value == 145 || value == 146)) ||
                                statusClass == kClassColour || row.errorFlag);
    const bool ownJob = owner == computerName_ || forced;
    const bool asked = wantPopup != 0;

    if (HWND popup = FindPopup(printer)) {
        OutputDebugStringW(u"---------SD is live\n");
        // Stricter than the test for starting one: an empty owner does not count as this
        // computer's job, and a printer without an answer keeps the pop-up only with value 0.
        const bool stays = (asked && ((!owner.empty() && ownJob) || (statusClass == kClassNoAnswer && value == 0) ||
                                      (statusClass == kClassState && value == kValuePaused))) ||
                           forced;
        if (!stays) {
            PostMessageW(popup, WM_SD_CLOSE, 0, 0);
            OutputDebugStringW(u"---------SD is be close\n");
        } else if (statusChange) {
            PostMessageW(popup, WM_SD_STATUS_CHANGE, kStatusChanged, 0);
            OutputDebugStringW(u"---------SD is be WM_SD_STATUS_CHANGE line:1007\n");
        } else if (section.number(key::TonerStatusChange, 0) == 1 && statusClass != kClassNoAnswer) {
            PostMessageW(popup, PRINTINFO_REFRESH, kTonerChanged, 0);
            OutputDebugStringW(u"---------SD is be PRINTINFO_REFRESH line 1015\n");
        }
        // A live pop-up ends the handling here, so a second one is not started for the same
        // printer.
        return;
    }
    OutputDebugStringW(u"---------SD no live\n");
    // Low toner on this computer's own job starts the pop-up even when the query thread did not
    // ask for it, but only in state value 132.
    const bool wanted = (asked && (ownJob || statusClass == kClassNoAnswer ||
                                   (statusClass == kClassState && value == kValuePaused))) ||
                        forced || (tonerLow && ownJob && statusClass == kClassState && value == 132);
    // The user's "do not show again" holds until the next change of state.
    if (wanted && section.number(key::ShowDlgAgain, 0) != 1) {
        // Stored before the start so that the new process can find it; OpenStatusPopup stores 1 in
        // the same key.
        section.write(key::RunMode, u"0");
        start(printer);
    }
}

// Opens the pop-up without looking at the printer's state or the "do not show again" key; an
// existing window is brought forward instead of starting another.
void PrinterStatusHandler::OpenStatusPopup(std::u16string_view printer)
{
    Section(printer).write(key::RunMode, u"1");
    if (HWND popup = FindPopup(printer)) {
        // Making the window topmost and then normal again lifts it above the others without
        // pinning it there; the flags keep its place and size.
        SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(popup, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    start(printer);
}

void StartStatusPopup(std::u16string_view printer)
{
    // The two parts are joined as they are, so the separator has to come from one of them.
    const std::u16string path = ProgramFolder() + kPopupProgram;
    const std::u16string parameters(printer);
    OutputDebugStringW(u"----------open the SD ---------\n");
    OutputDebugStringW((path + u"\n").c_str());
    OutputDebugStringW((parameters + u"\n").c_str());
    ShellExecuteW(nullptr, nullptr, path.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}
