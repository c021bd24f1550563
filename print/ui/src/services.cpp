// The outside services of the record operations (resource library, custom paper store) and their
// "nothing there" defaults.
#include <mutex>
#include <vector>

#include "base/text.h"
#include "driverui/resource_library.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"

namespace driverui {

namespace {
// Strings come from the resource library the driver name chooses, custom papers from the user's
// settings file.
SettingsServices& current()
{
    static SettingsServices services{OpenUiResources, FindStoredCustomPaper};
    return services;
}
}  // namespace

void setSettingsServices(SettingsServices services) { current() = std::move(services); }

namespace {
std::mutex resourcesLock;
std::shared_ptr<const UiResources>& processResources()
{
    static std::shared_ptr<const UiResources> library;
    return library;
}
}  // namespace

const UiResources* ProcessUiResources()
{
    std::lock_guard<std::mutex> g(resourcesLock);
    return processResources().get();
}

void SetProcessUiResources(std::shared_ptr<const UiResources> resources)
{
    std::lock_guard<std::mutex> g(resourcesLock);
    // Contexts come and go; the module-wide reference stays until it is replaced, so a pointer
    // handed out before lives as long as the library does.
    static std::vector<std::shared_ptr<const UiResources>> kept;
    if (processResources()) kept.push_back(processResources());
    processResources() = std::move(resources);
}

const SettingsServices& settingsServices() { return current(); }

std::u16string missingStringText(UINT id) { return ps::to_utf16("id:" + std::to_string(id) + " missing!"); }

BOOL FindCustomPaper(DWORD paperCode, CUSTOMPAPER* out)
{
    const auto& find = current().findCustomPaper;
    if (!out || !find) return FALSE;
    return find(paperCode, out) ? TRUE : FALSE;
}

}  // namespace driverui
