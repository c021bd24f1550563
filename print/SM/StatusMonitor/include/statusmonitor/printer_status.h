// What the monitor window does with one printer's status: the status file's bookkeeping and the
// pop-up decision (start, refresh, close or leave it), and the user's request to see a pop-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "statusmonitor/item_data.h"

class PrinterStatusHandler {
public:
    // Starts the pop-up program for a printer; by default StartStatusPopup.
    using Starter = std::function<void(std::u16string_view printer)>;

    // `computerName` recognises this PC's jobs; `popupTitleSuffix` (string 1014) follows the printer
    // name in a pop-up's window title.
    PrinterStatusHandler(std::u16string computerName, std::u16string popupTitleSuffix, Starter starter = {});

    // One WM_SM_PRINTER_STATUS: `wantPopup` 1 when the query thread asks for the pop-up.
    void OnPrinterStatus(const _ITEMDATA& row, LPARAM wantPopup);
    // The user's request (command 32776): an open pop-up comes to the front, else one is started.
    void OpenStatusPopup(std::u16string_view printer);

    // The printer's pop-up window, found by its class and title; null when none runs.
    HWND FindPopup(std::u16string_view printer) const;

private:
    void start(std::u16string_view printer) const;

    std::u16string computerName_;
    std::u16string popupTitleSuffix_;
    Starter starter_;
};

// Starts "StatusPopup.exe" from the monitor's own folder with the printer name, unquoted and
// unchanged, as its parameters; the result is not examined.
void StartStatusPopup(std::u16string_view printer);
