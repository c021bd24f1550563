// Services every page and dialog uses: per-thread page states, resource strings with a visible
// fallback, and the queue's printer name.
#pragma once

#include <array>
#include <memory>
#include <new>

#include "base/types.h"
#include "driverui/settings.h"

namespace driverui {

// Base of each page's and dialog's state record.
class PageState {
public:
    virtual ~PageState() = default;
};

// The cells of the page-state table; 5, 8, 11 and 15 are not used.
enum class PageCell {
    General = 0,
    Paper = 1,
    Layout = 2,
    Watermark = 3,
    CustomPaperDialog = 4,
    TextWatermarkEditor = 6,
    BitmapWatermarkEditor = 7,
    Quality = 9,
    BookletPosterDialog = 10,
    Dialog1070 = 12,
    Dialog1073 = 13,
    DeviceDialogs = 14,
    TestChartDialog = 16,
};
inline constexpr int kPageCells = 17;

// The calling thread's cells. Each thread has its own: a page's state is never seen by a sheet on
// another thread.
std::array<std::unique_ptr<PageState>, kPageCells>& PageStateRow();

// The calling thread's record of a cell, made with T's defaults on first use; null when it cannot be
// allocated or the cell holds another kind of record.
template <class T>
T* PageStateOf(PageCell cell)
{
    auto& slot = PageStateRow()[static_cast<int>(cell)];
    if (!slot) slot.reset(new (std::nothrow) T());
    return dynamic_cast<T*>(slot.get());
}

// At sheet destruction: destroys the calling thread's general, paper, layout, watermark, custom paper
// and quality page states (cells 0 to 4, 9 and 11); the dialogs' states stay for the next dialog.
void ReleasePageStates();

// Copies string `id` into `buffer` (at most capacity - 1 characters). Without the library or the
// string the buffer gets "id:<id> missing!" when that fits, else stays empty. Returns the length.
int LoadResString(const UiResources* library, UINT id, WCHAR* buffer, int capacity);

// The queue's printer name (at most 259 characters); `out` is left as it is when the queue cannot be read.
void GetPrinterName(HANDLE printer, WCHAR (&out)[MAX_PATH]);

}  // namespace driverui
