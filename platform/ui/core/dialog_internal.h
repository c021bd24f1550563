// What the property sheet shares with the dialog manager: dialogs from parsed templates and modal runs.
#pragma once

#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace ps::ui::detail {

// A dialog from a parsed template (WM_SETFONT, the controls, WM_INITDIALOG, shown if WS_VISIBLE).
HWND createFromTemplate(HINSTANCE module, const ps::ui::DialogTemplate& dialogTemplate, HWND owner, DLGPROC proc,
                        LPARAM param, int templateId);
// Runs a created dialog modally until EndDialog; disables the owner meanwhile. The dialog's result.
INT_PTR runModal(HWND dialog, HWND owner);
// The parsed RT_DIALOG template of a module in the thread's language (1814 when missing).
std::optional<ps::ui::DialogTemplate> templateFrom(HINSTANCE module, LPCWSTR name);

}  // namespace ps::ui::detail
