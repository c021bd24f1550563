// A fresh sandbox root with the sample package at D:\pkg and its configuration loaded, as the
// installer's main window has it at start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fs/paths.h"
#include "fs/test_root.h"
#include "registry/machine_defaults.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "sysinfo/sysinfo.h"
#include "uicontrols/heading_text.h"

namespace setup_test {

class PackageRoot : public ::testing::Test {
protected:
    void SetUp() override { usePackage("mf"); }
    void TearDown() override
    {
        ps::setup::unloadSetupCfg();
        ps::setup::setProgramPath(u"");
        ps::sysinfo::overrideNativeArchitecture(std::nullopt);
        ps::sysinfo::overrideVersion(std::nullopt);
    }

    void usePackage(const std::string& kind)
    {
        ps::registry::writeMachineDefaults();
        std::filesystem::path pkg = root.host() / "d" / "pkg";
        std::filesystem::remove_all(pkg);
        std::filesystem::copy(std::filesystem::path(SETUP_PKG_DIR) / kind, pkg, std::filesystem::copy_options::recursive);
        std::ofstream(pkg / "Setup" / "setup.exe") << "the setup program";  // as "setupctl package" adds it
        ps::setup::setProgramPath(u"D:\\pkg\\Setup\\setup.exe");
        ps::setup::InitModuleDir();
        ASSERT_TRUE(ps::setup::loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
        ::ReadHeadingText();
        ps::setup::ReadMultiFuncType();
    }

    // The language libraries (a build folder) and the bitmap library beside the package's setup program,
    // as the package carries them.
    void stageResources(const std::filesystem::path& languages, const std::filesystem::path& bitmaps)
    {
        const auto res = host(u"D:\\pkg\\Setup\\Res\\x64");
        std::filesystem::create_directories(res);
        std::filesystem::copy(languages, res, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(bitmaps, host(u"D:\\pkg\\Setup\\Bmprcx32.dll.so"));
    }

    // The host path of a Windows path in this root.
    std::filesystem::path host(std::u16string_view windowsPath) const { return *ps::fs::toHostPath(windowsPath); }

    ps::fs::ScopedTestRoot root;
};

}  // namespace setup_test
