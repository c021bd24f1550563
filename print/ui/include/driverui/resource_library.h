// The UI resource library (dialog templates, texts) and the picture library, chosen by the language.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "base/types.h"
#include "driverui/settings.h"

namespace driverui {

// The strings of a loaded resource library; owns one reference to it.
class ModuleResources : public UiResources {
public:
    explicit ModuleResources(HMODULE module) : module_(module) {}
    ~ModuleResources() override;
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;
    std::optional<std::u16string> loadString(UINT id) const override;
    HMODULE module() const { return module_; }

private:
    HMODULE module_;
};

// The resource library for a driver name as strings; null when no candidate loads.
std::unique_ptr<UiResources> OpenUiResources(const WCHAR* name);

// The four names tried for a resource library ending ("enus.dll"), in order: stem + ending, stem + "ui" +
// ending without its last six characters + ".dll", stem + "enus.dll", stem + "zhcn.dll"; each in the
// library's own folder (ending with its separator).
std::array<std::u16string, 4> UiResourceCandidates(std::u16string_view folder, std::u16string_view ending);

// Loads the first candidate for the driver name's language into `library` (null when none loads) and
// makes it the module-wide reference. Always 0.
int LoadUiResourceLibrary(const WCHAR* name, HMODULE& library);

// The picture library "<folder><stem>ResBmp.dll"; null when it does not load.
HMODULE LoadPictureLibrary();

// This library's own folder as a Windows path, with its trailing separator.
std::u16string OwnFolder();

}  // namespace driverui
