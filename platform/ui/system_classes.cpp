// The predefined window classes every process has: the dialog class and the standard and common controls.
#include "system_classes.h"

#include "base/errors.h"

namespace ps::ui::detail {

void ensureSystemClasses()
{
    static bool registered = false;  // guarded by the window lock
    if (registered) return;
    registered = true;
    for (const SystemClass& entry : systemClassTable()) {
        WindowClass cls;
        cls.name = entry.name;
        cls.style = entry.style;
        cls.proc = entry.proc;
        cls.windowExtra = entry.windowExtra;
        cls.cursor = nullptr;
        cls.background = entry.background;
        cls.system = true;
        registerClass(std::move(cls));
    }
}

}  // namespace ps::ui::detail
