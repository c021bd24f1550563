// The install engine's private helpers: the package's DIFx library bound for one routine, the
// install folder, and the debug line.
#pragma once

#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "module/library.h"
#include "setup/cfg_paths.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

inline constexpr DWORD kDifxForce = 4;
inline constexpr DWORD kNoSuchDevinst = 0xE000020B;

inline void debugLine(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

// The Program Files folder followed by the "CreateFolder/Folder/Dir" values.
inline std::u16string installFolder(std::u16string_view programFiles) { return joinPath(programFiles, cfgListTexts(cfg::kFolderDir)); }

// The package's DIFx library, loaded from the install folder for one routine and bound by name.
class DifxLibrary {
public:
    using Preinstall = DWORD (*)(LPCWSTR, DWORD);
    using Install = DWORD (*)(LPCWSTR, DWORD, void*, BOOL*);
    using GetPath = DWORD (*)(LPCWSTR, LPWSTR, DWORD*);
    using Uninstall = DWORD (*)(LPCWSTR, DWORD, void*, BOOL*);

    explicit DifxLibrary(std::u16string_view programFiles)
    {
        std::u16string name = replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"DIFX"));
        if (name.empty()) return;
        module_ = LoadLibraryW(joinPath(installFolder(programFiles), name).c_str());
        if (!module_) return;
        preinstall = reinterpret_cast<Preinstall>(reinterpret_cast<void*>(GetProcAddress(module_, "DriverPackagePreinstallW")));
        install = reinterpret_cast<Install>(reinterpret_cast<void*>(GetProcAddress(module_, "DriverPackageInstallW")));
        getPath = reinterpret_cast<GetPath>(reinterpret_cast<void*>(GetProcAddress(module_, "DriverPackageGetPathW")));
        uninstall = reinterpret_cast<Uninstall>(reinterpret_cast<void*>(GetProcAddress(module_, "DriverPackageUninstallW")));
    }
    ~DifxLibrary()
    {
        if (module_) FreeLibrary(module_);
    }
    DifxLibrary(const DifxLibrary&) = delete;
    DifxLibrary& operator=(const DifxLibrary&) = delete;

    explicit operator bool() const { return module_ != nullptr; }

    // The driver-store path of a package INF, asked for its length first.
    std::u16string storePath(const std::u16string& inf) const
    {
        if (!getPath) return {};
        DWORD length = 0;
        getPath(inf.c_str(), nullptr, &length);
        std::u16string path(length, u'\0');
        if (getPath(inf.c_str(), path.data(), &length) != ERROR_SUCCESS) debugLine(u"DriverPackageGetPath step 2 fail !!!");
        path.resize(ps::wlen(path.c_str()));
        debugLine(u"DriverStoreInfPath's inf path!!");
        debugLine(path);
        return path;
    }

    Preinstall preinstall = nullptr;
    Install install = nullptr;
    GetPath getPath = nullptr;
    Uninstall uninstall = nullptr;

private:
    HMODULE module_ = nullptr;
};


}  // namespace ps::setup
