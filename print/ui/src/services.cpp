// The outside services of the record operations (resource library, custom paper store) and their
// "nothing there" defaults.
#include <mutex>

#include "base/text.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"

namespace driverui {

namespace {
// Custom papers come from the user's settings file; the resource library is not looked for yet.
SettingsServices& current()
{
    static SettingsServices services{nullptr, FindStoredCustomPaper};
    return services;
}
}  // namespace

void setSettingsServices(SettingsServices services) { current() = std::move(services); }

const SettingsServices& settingsServices() { return current(); }

std::u16string missingStringText(UINT id) { return ps::to_utf16("id:" + std::to_string(id) + " missing!"); }

BOOL FindCustomPaper(DWORD paperCode, CUSTOMPAPER* out)
{
    const auto& find = current().findCustomPaper;
    if (!out || !find) return FALSE;
    return find(paperCode, out) ? TRUE : FALSE;
}

}  // namespace driverui
