// What the headless common dialogs share: the answer queue and the record of each dialog shown.
#pragma once

#include <optional>
#include <string>

#include "ui/common_dialogs.h"

namespace ps::ui::detail {

// The next queued answer: the path the user picks, or none for a cancel (also when none is queued).
std::optional<std::u16string> takeDialogAnswer();

// Keeps the record and writes one line for it to the debug sink.
void recordDialog(const common_dialog::Record& record);

// Item lists here hold one item with the Windows path's UTF-16 code units: made with CoTaskMemAlloc
// (null when the path does not fit an item), and read back (empty for a null or empty list).
PIDLIST_ABSOLUTE makeItemList(std::u16string_view path);
std::u16string pathOf(PCIDLIST_ABSOLUTE pidl);

}  // namespace ps::ui::detail
