// "riched20.dll" and "msftedit.dll": the rich edit classes, added to the predefined ones when the
// library is loaded, and the built-in modules that programs load by name to make sure the classes
// exist (here they do as soon as the library is linked).
#include "core/control_base.h"
#include "core/system_classes.h"
#include "module/builtin.h"
#include "richedit_private.h"

namespace ps::ui::detail {

namespace {

const SystemClass kClasses[] = {
    {u"RichEdit20W", richEditProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
    {u"RICHEDIT50W", richEditProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
};

const bool kAdded = [] {
    addSystemClasses(kClasses);
    ps::module::addBuiltinModule(u"riched20.dll", nullptr, 0);
    ps::module::addBuiltinModule(u"msftedit.dll", nullptr, 0);
    return true;
}();

}  // namespace

}  // namespace ps::ui::detail
