// Context help, combo boxes filled from tables of strings, and owner-drawn item heights.
#include <string>

#include "driverui/page_services.h"
#include "driverui/page_utilities.h"
#include "driverui/ui_language.h"
#include "spool/winspool.h"
#include "ui/message_queue.h"
#include "ui/common_dialogs.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace driverui {

// Opens the driver's help, fills and selects combo boxes, and sets the height of owner-drawn
// items. ShowControlHelp turns a control number into a help context and passes it to
// ShowContextHelp, which builds the help path under the printer driver directory and shows a
// topic, or the start page for context 0. FillComboFromTable stores a number with each entry, and
// SelectComboByData later finds the entry by such a number. No state is kept between calls.
int ShowContextHelp(HWND owner, DWORD contextId, const WCHAR* driverName)
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
        folder[0] = u'\0';
    std::u16string helpFolder = std::u16string(folder) + u"\\3\\";
    std::u16string fileName;
    BuildHelpFileName(driverName, helpFolder, fileName);
    // The file name begins with its own separator, so the folder is joined without a second one.
    std::u16string path = (std::u16string(folder) + u"\\3" + fileName).substr(0, MAX_PATH - 1);
    if (contextId != 0) HtmlHelpW(owner, path.c_str(), HH_HELP_CONTEXT, contextId);
    else HtmlHelpW(owner, path.c_str(), HH_DISPLAY_TOPIC, 0);
    return 1;
}

// A control that has no row in the table opens nothing, and neither does a null help structure.
void ShowControlHelp(HWND owner, const HELPINFO* help, std::span<const ControlNumber> contexts, const WCHAR* driverName)
{
    if (!help) return;
    for (const ControlNumber& row : contexts)
        if (row.control == help->iCtrlId) ShowContextHelp(owner, row.value, driverName);
}

// The selection is a position in the list, not an item's data; SelectComboByData is the one that
// searches by data. Null rows leave the list empty.
void FillComboFromTable(HWND dialog, int controlId, int count, const ComboItemDef* rows, int selection)
{
    HWND combo = GetDlgItem(dialog, controlId);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const UiResources* library = ProcessUiResources();
    for (int i = 0; rows && i < count; ++i) {
        WCHAR text[256];
        LoadResString(library, static_cast<UINT>(rows[i].stringId), text, 256);
        // Inserting at an explicit position keeps the order of the table even in a sorted list
        // box. The returned position is negative on failure, and then no data is attached.
        LRESULT at = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(rows[i].data));
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// When no entry carries the value, the first one is selected but -1 is returned, so the caller can
// tell this from a real match at position 0.
int SelectComboByData(HWND dialog, int controlId, LONG value)
{
    HWND combo = GetDlgItem(dialog, controlId);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return static_cast<int>(i);
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return -1;
}

void MeasureListItem(HWND, MEASUREITEMSTRUCT* item)
{
    if (!item) return;
    HDC screen = GetDC(nullptr);
    // Twelve points in screen pixels: 96 dots per inch give 16, 144 give 24. Lower densities are
    // raised to 16 below.
    int height = GetDeviceCaps(screen, LOGPIXELSY) * 12 / 72;
    ReleaseDC(nullptr, screen);
    item->itemHeight = static_cast<UINT>(height < 16 ? 16 : height);
}

}  // namespace driverui
