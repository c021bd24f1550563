// The rows of the core's predefined window classes: the dialog class and the standard controls.
#include "system_classes.h"

#include "control_base.h"
#include "core_private.h"
#include "ui/dialog.h"

namespace ps::ui::detail {

std::vector<SystemClass> systemClassTable()
{
    return {
        {u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr},
        {u"Button", buttonProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"Static", staticProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"Edit", editProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"ListBox", listBoxProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"ComboBox", comboBoxProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
        {u"ComboLBox", comboListProc, CS_DBLCLKS | CS_SAVEBITS, kControlExtra, nullptr},
    };
}

}  // namespace ps::ui::detail
