// Small fixtures for the settings tests: the default record, a fake resource library and adapter list.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "driverui/settings.h"
#include "fs/paths.h"
#include "nls/locale.h"

namespace driverui::testing {

class FakeResources : public UiResources {
public:
    explicit FakeResources(std::map<UINT, std::u16string> strings) : strings_(std::move(strings)) {}
    std::optional<std::u16string> loadString(UINT id) const override
    {
        auto it = strings_.find(id);
        if (it == strings_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<UINT, std::u16string> strings_;
};

// "No library, no custom paper", a fixed adapter list and country 49 for one test; afterwards no
// services, a fresh built-in watermark and the environment's country and adapters.
class ScopedSettingsWorld {
public:
    ScopedSettingsWorld()
    {
        setSettingsServices({});
        ResetBuiltinWatermarkForTesting();
        useAdapters("6 00:11:22:AA:BB:CC Test Ethernet\n");
        ps::nls::setUserCountry(49);
    }
    ~ScopedSettingsWorld()
    {
        setSettingsServices({});
        ResetBuiltinWatermarkForTesting();
        ps::nls::setUserCountry(std::nullopt);
        unsetenv("PRINTSUITE_ADAPTERS");
        std::filesystem::remove(adapterFile_);
    }
    ScopedSettingsWorld(const ScopedSettingsWorld&) = delete;
    ScopedSettingsWorld& operator=(const ScopedSettingsWorld&) = delete;

    // A resource library with these strings for every name.
    void useResources(std::map<UINT, std::u16string> strings)
    {
        SettingsServices s = settingsServices();
        s.openResources = [strings](const WCHAR*) { return std::make_unique<FakeResources>(strings); };
        setSettingsServices(std::move(s));
    }
    void useCustomPaper(CUSTOMPAPER paper)
    {
        SettingsServices s = settingsServices();
        s.findCustomPaper = [paper](DWORD code, CUSTOMPAPER* out) {
            if (code != paper.paperCode) return false;
            *out = paper;
            return true;
        };
        setSettingsServices(std::move(s));
    }
    void useAdapters(const std::string& lines)
    {
        std::ofstream(adapterFile_, std::ios::binary | std::ios::trunc) << lines;
        setenv("PRINTSUITE_ADAPTERS", adapterFile_.c_str(), 1);
    }

private:
    std::filesystem::path adapterFile_ =
        std::filesystem::temp_directory_path() / ("driverui-adapters-" + std::to_string(::getpid()) + ".txt");
};

// The record as a fresh context holds it: public and private defaults for the device name "KRM Test".
inline XPSDEVMODE defaultRecord()
{
    XPSDEVMODE record{};
    SetPublicDefaults(&record.dmPublic, u"KRM Test");
    SetPrivateDefaults(&record.dmPrivate, nullptr);
    return record;
}

inline const BYTE* bytesOf(const void* p) { return static_cast<const BYTE*>(p); }

// Installs the built library and its resource libraries (every "krm7300gdiui*.dll.so" beside it) in
// the sandbox's driver folder, where the spooler keeps a driver package's files; the host path of the
// installed library.
inline std::filesystem::path installDriverUi(const std::filesystem::path& built)
{
    auto folder = *ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(built.parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind("krm7300gdiui", 0) == 0 && name.size() > 7 && name.ends_with(".dll.so"))
            std::filesystem::copy_file(entry.path(), folder / name, std::filesystem::copy_options::overwrite_existing);
    }
    return folder / built.filename();
}

}  // namespace driverui::testing
