// Per-thread page states, resource strings with their visible fallback, and the queue's printer name.
#include "driverui/page_services.h"

#include "base/text.h"
#include "driverui/printer_data.h"
#include "wide_text.h"

namespace driverui {

std::array<std::unique_ptr<PageState>, kPageCells>& PageStateRow()
{
    // Each thread has its own row, so no lock is needed. The reference must not outlive the
    // thread, which destroys the row when it ends.
    thread_local std::array<std::unique_ptr<PageState>, kPageCells> row;
    return row;
}

void ReleasePageStates()
{
    auto& row = PageStateRow();
    // Clears the calling thread's row alone; cells not listed keep their state.
    for (int cell : {0, 1, 2, 3, 4, 9, 11}) row[cell].reset();
}

int LoadResString(const UiResources* library, UINT id, WCHAR* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = u'\0';
    std::optional<std::u16string> text = library ? library->loadString(id) : std::nullopt;
    if (!text) {
        std::u16string missing = missingStringText(id);
        // The fallback must fit whole or the buffer stays empty, whereas a real string is cut: 12
        // characters in a capacity of 10 return 9.
        if (missing.size() + 1 > static_cast<size_t>(capacity)) return 0;
        text = missing;
    }
    copyWide(buffer, static_cast<size_t>(capacity), *text);
    return static_cast<int>(std::min(text->size(), static_cast<size_t>(capacity) - 1));
}

void GetPrinterName(HANDLE printer, WCHAR (&out)[MAX_PATH])
{
    PrinterInfoBuffer info = GetPrinterInfo(printer, 2);
    // On failure the output is left untouched, so the caller should initialise it.
    if (!info) return;
    const auto* queue = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    copyWide(out, MAX_PATH, ps::wview(queue->pPrinterName));
}

}  // namespace driverui
