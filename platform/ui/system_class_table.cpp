// The rows of the predefined window classes.
#include "system_classes.h"

#include "control_base.h"
#include "ui/dialog.h"

namespace ps::ui::detail {

// Lists the predefined window classes as data, each row pairing a class name with its window
// procedure, class styles, extra window bytes and background. The procedures are only declared
// here, so each must be defined in this namespace with exactly this signature or linking fails.
// ensureSystemClasses walks the returned rows once per process and registers each as a system
// class, so a new control needs both a declaration and a row.
LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT tabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT progressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT trackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT upDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT tooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT linkProc(HWND, UINT, WPARAM, LPARAM);
LRESULT richEditProc(HWND, UINT, WPARAM, LPARAM);

std::vector<SystemClass> systemClassTable()
{
    // Fields are matched by position. The dialog class reserves DLGWINDOWEXTRA because dialogs
    // keep their own data in those bytes, while the controls share kControlExtra. The two rich
    // edit names run the same procedure, so a change to richEditProc reaches both.
    return {
        {u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr},
        {u"Button", buttonProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"Static", staticProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"Edit", editProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"SysTabControl32", tabControlProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"msctls_progress32", progressProc, CS_PARENTDC, kControlExtra, nullptr},
        {u"ListBox", listBoxProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"ComboBox", comboBoxProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"ComboLBox", comboListProc, CS_DBLCLKS | CS_SAVEBITS, kControlExtra, nullptr},
        {u"msctls_trackbar32", trackbarProc, CS_PARENTDC, kControlExtra, nullptr},
        {u"msctls_updown32", upDownProc, CS_PARENTDC, kControlExtra, nullptr},
        {u"SysListView32", listViewProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"tooltips_class32", tooltipProc, CS_DBLCLKS | CS_SAVEBITS, kControlExtra, nullptr},
        {u"SysLink", linkProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"RichEdit20W", richEditProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"RICHEDIT50W", richEditProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
    };
}

}  // namespace ps::ui::detail
