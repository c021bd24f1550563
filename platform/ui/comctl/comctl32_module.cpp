// "comctl32.dll": the common controls' classes, added to the predefined ones when the library is loaded,
// and the built-in module a program loads by name to bind InitCommonControlsEx and the property sheet
// calls.
#include "comctl_private.h"
#include "core/control_base.h"
#include "core/system_classes.h"
#include "module/builtin.h"
#include "ui/common_controls.h"
#include "ui/input.h"
#include "ui/propsheet.h"

// Every common control exists once the library is loaded, so there is nothing left to initialise.
extern "C" void InitCommonControls() {}

extern "C" BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) { return init ? TRUE : FALSE; }

extern "C" BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

namespace ps::ui::detail {

namespace {

const SystemClass kClasses[] = {
    {u"SysTabControl32", tabControlProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
    {u"msctls_progress32", progressProc, CS_PARENTDC, kControlExtra, nullptr},
    {u"msctls_trackbar32", trackbarProc, CS_PARENTDC, kControlExtra, nullptr},
    {u"msctls_updown32", upDownProc, CS_PARENTDC, kControlExtra, nullptr},
    {u"SysListView32", listViewProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
    {u"tooltips_class32", tooltipProc, CS_DBLCLKS | CS_SAVEBITS, kControlExtra, nullptr},
    {u"SysLink", linkProc, CS_DBLCLKS | CS_PARENTDC, kControlExtra, nullptr},
};

using ps::module::BuiltinExport;

const BuiltinExport kComctl32[] = {
    PS_BUILTIN_EXPORT(InitCommonControls), PS_BUILTIN_EXPORT(InitCommonControlsEx),
    PS_BUILTIN_EXPORT(_TrackMouseEvent), PS_BUILTIN_EXPORT(PropertySheetW),
    PS_BUILTIN_EXPORT(CreatePropertySheetPageW), PS_BUILTIN_EXPORT(DestroyPropertySheetPage),
};

const bool kAdded = [] {
    addSystemClasses(kClasses);
    ps::module::addBuiltinModule(u"comctl32.dll", kComctl32, std::size(kComctl32));
    return true;
}();

}  // namespace

}  // namespace ps::ui::detail
