// The version code over version settings: the extended record's product type and the R2 metric.
#include <gtest/gtest.h>

#include "statusmonitor/os_version.h"
#include "sysinfo/sysinfo.h"

namespace {

struct VersionCase {
    DWORD major, minor;
    BYTE productType;
    bool r2;
    int code;
};

class OsVersionKind : public ::testing::TestWithParam<VersionCase> {
protected:
    // The override outlives the test body, so it is dropped after each case; otherwise later tests
    // in the same program would run on the last version set here.
    void TearDown() override { ps::sysinfo::overrideVersion(std::nullopt); }
};

TEST_P(OsVersionKind, CodeOfTheVersion)
{
    const VersionCase& c = GetParam();
    ps::sysinfo::WindowsVersion version;
    version.major = c.major;
    version.minor = c.minor;
    version.productType = c.productType;
    version.r2 = c.r2;
    ps::sysinfo::overrideVersion(version);
    // Starts at -1, which no row expects. Zero would not do, because the rows for 6.3 and 10.0
    // expect code 0 together with a true result, and a call that left the output unwritten would
    // then pass.
    int code = -1;
    EXPECT_TRUE(GetOsVersionKind(code));
    EXPECT_EQ(code, c.code);
}

constexpr BYTE kWorkstation = VER_NT_WORKSTATION, kServer = VER_NT_SERVER;

// Version 5.2 has three rows because the number alone does not settle the code: a workstation
// gives 14, a server with the R2 metric 12 and a server without it 8.
INSTANTIATE_TEST_SUITE_P(Versions, OsVersionKind,
                         ::testing::Values(VersionCase{4, 0, kWorkstation, false, 5}, VersionCase{5, 0, kWorkstation, false, 6},
                                           VersionCase{5, 1, kWorkstation, false, 7}, VersionCase{5, 2, kWorkstation, false, 14},
                                           VersionCase{5, 2, kServer, true, 12}, VersionCase{5, 2, kServer, false, 8},
                                           VersionCase{6, 0, kWorkstation, false, 9}, VersionCase{6, 0, kServer, false, 10},
                                           VersionCase{6, 1, kWorkstation, false, 11}, VersionCase{6, 1, kServer, false, 13},
                                           VersionCase{6, 2, kWorkstation, false, 15}, VersionCase{6, 2, kServer, false, 16},
                                           VersionCase{6, 3, kWorkstation, false, 0}, VersionCase{10, 0, kWorkstation, false, 0}));

}  // namespace
