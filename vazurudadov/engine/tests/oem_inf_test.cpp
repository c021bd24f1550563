// The OEM INF clean-up: the four sections, the exact compare, the Windows 2000 branch.
#include <gtest/gtest.h>

#include <fstream>

#include "setup/oem_inf.h"
#include "setup_fixture.h"

using namespace ps::setup;
using setup_test::PackageRoot;

namespace {

// Puts small INF files into the test root's inf folder, runs RemoveOemInfs and looks at which
// files are left. writeInf gives each file one section with one InfData value, so a case varies
// only the file name, the section or the value. The return code is checked along with the files.
void writeInf(const std::filesystem::path& folder, const std::string& name, const std::string& section, const std::string& value)
{
    // The stream is a temporary, so the file is closed and complete on disk when this statement
    // ends.
    std::ofstream(folder / name) << "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[" << section << "]\r\nInfData=" << value << "\r\n";
}

}  // namespace

TEST_F(PackageRoot, OemInfCopiesOfThePackageGo)
{
    std::filesystem::path inf = host(u"C:\\Windows\\inf");
    EXPECT_EQ(RemoveOemInfs(u"InfData", u"VEXO KRM7300 Series"), 3);  // no oem*.inf yet

    writeInf(inf, "oem12.inf", "Ostiv.NTx86", "VEXO KRM7300 Series");
    std::ofstream(inf / "oem12.PNF") << "precompiled";
    writeInf(inf, "oem13.inf", "Tavrin", "vexo krm7300 series");  // letter case differs
    writeInf(inf, "oem14.inf", "Other", "VEXO KRM7300 Series");   // not one of the four sections
    // Section and value both match here; only the file name, which isn't oem*.inf, keeps it.
    writeInf(inf, "usbprint.inf", "Tavrin", "VEXO KRM7300 Series");
    EXPECT_EQ(RemoveOemInfs(u"InfData", u"VEXO KRM7300 Series"), 0);
    EXPECT_FALSE(std::filesystem::exists(inf / "oem12.inf"));
    EXPECT_FALSE(std::filesystem::exists(inf / "oem12.PNF"));
    EXPECT_TRUE(std::filesystem::exists(inf / "oem13.inf"));
    EXPECT_TRUE(std::filesystem::exists(inf / "oem14.inf"));
    EXPECT_TRUE(std::filesystem::exists(inf / "usbprint.inf"));
}

TEST_F(PackageRoot, WindowsTwoThousandDeletesTheFilesItself)
{
    // Must come before RemoveOemInfs, which picks its branch by the Windows version.
    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("5.0"));
    std::filesystem::path inf = host(u"C:\\Windows\\inf");
    writeInf(inf, "oem3.inf", "Tavrin.NTx86", "VEXO");
    std::ofstream(inf / "oem3.PNF") << "precompiled";
    EXPECT_EQ(RemoveOemInfs(u"InfData", u"VEXO"), 0);
    EXPECT_FALSE(std::filesystem::exists(inf / "oem3.inf"));
    EXPECT_FALSE(std::filesystem::exists(inf / "oem3.PNF"));
}
