// The predefined window classes every process has: the dialog class and the standard controls, and the
// classes of the window libraries loaded in the process (the common controls, rich edit).
#include "system_classes.h"

#include "base/errors.h"

namespace ps::ui::detail {

namespace {

// The window libraries add their rows while they are loaded, which may be before anything else of
// the core has run, so the list is built on first use.
struct Registry {
    std::vector<SystemClass> rows = systemClassTable();
    bool registered = false;
};

Registry& registry()
{
    static auto* r = new Registry;  // never destroyed: windows may outlive static destruction
    return *r;
}

void registerRow(const SystemClass& entry)
{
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

}  // namespace

void addSystemClasses(std::span<const SystemClass> rows)
{
    Lock lock(uiLock());
    Registry& r = registry();
    r.rows.insert(r.rows.end(), rows.begin(), rows.end());
    if (r.registered)
        for (const SystemClass& entry : rows) registerRow(entry);
}

void ensureSystemClasses()
{
    Registry& r = registry();
    if (r.registered) return;
    r.registered = true;
    for (const SystemClass& entry : r.rows) registerRow(entry);
}

}  // namespace ps::ui::detail
