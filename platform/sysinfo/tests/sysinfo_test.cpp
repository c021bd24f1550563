// System information: the layout numbers callers align to, the version setting, and the name buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/errors.h"
#include "base/text.h"
#include "sysinfo/sysinfo.h"

// Checks the system information calls against the host's own values, then again with overrides in
// place. The overrides are state of the whole process, so a test that sets one clears it with
// nullopt before the tests that follow. The name tests first ask for the needed size with a buffer
// that is too small, then call again with one that fits.
TEST(GetSystemInfo, ReportsGranularityPageAndHostProcessors)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    ps::sysinfo::overrideProcessorCount(3);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 3u);
    EXPECT_EQ(info.dwActiveProcessorMask, 7u);
    ps::sysinfo::overrideProcessorCount(std::nullopt);
}

TEST(GetVersionExW, TenZeroUnlessOverriddenAndChecksTheRecordSize)
{
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    // The default holds when PRINTSUITE_WINDOWS_VERSION is not set in the environment of the test
    // run.
    EXPECT_EQ(ex.dwMajorVersion, 10u);
    EXPECT_EQ(ex.dwMinorVersion, 0u);
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.1.7601"));
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 6u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwBuildNumber, 7601u);
    // Build 7601 is 0x1DB1 in the high word, minor 1 is the second byte and major 6 the lowest.
    EXPECT_EQ(GetVersion(), 0x1DB10106u);
    ps::sysinfo::overrideVersion(std::nullopt);

    // 100 is the size of neither version record, so the call must refuse before it writes.
    v.dwOSVersionInfoSize = 100;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&v));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(ParseVersion, AcceptsMajorMinorAndOptionalBuild)
{
    EXPECT_TRUE(ps::sysinfo::parseVersion("10.0"));
    EXPECT_EQ(ps::sysinfo::parseVersion("6.3.9600")->build, 9600u);
    // The rows cover a missing minor or build field, letters, a fourth field, a trailing space, a
    // major above 255 and a build with too many digits.
    for (const char* bad : {"", "10", "10.", "10.0.", "a.b", "10.0.1.2", "10.0 ", "1000.0", "10.0.99999999999"})
        EXPECT_FALSE(ps::sysinfo::parseVersion(bad)) << bad;
}

TEST(GetComputerNameW, SizeContractAndFifteenCharacterCap)
{
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // The needed size covers at least one character and the terminator.
    ASSERT_GE(size, 2u);
    EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH + 1);
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD capacity = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(name, &capacity));
    // The failed call counted the terminator and the successful one doesn't, hence the difference
    // of one.
    EXPECT_EQ(capacity, size - 1);

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Builds the expected name separately from the host name: text before the first dot, at most
    // 15 characters, in upper case.
    std::string expected = std::string(host).substr(0, std::string(host).find('.')).substr(0, 15);
    for (auto& c : expected) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ps::to_utf8(name), expected);
}

TEST(GetUserNameW, SizeCountsTheTerminator)
{
    // Room for one character can't hold a name and its terminator, so this call must fail and
    // report the real size.
    DWORD size = 1;
    WCHAR one[1];
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(one, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The filler shows that the terminator is really written: the last element must change from #
    // to zero.
    std::u16string name(size, u'#');
    DWORD capacity = size;
    ASSERT_TRUE(GetUserNameW(name.data(), &capacity));
    EXPECT_EQ(capacity, size);
    EXPECT_EQ(name.back(), u'\0');
    EXPECT_EQ(ps::wlen(name.c_str()), size - 1);
}

TEST(ParseVersion, ProductFlagsFollowTheNumbers)
{
    struct Case {
        const char* text;
        BYTE productType;
        bool r2;
    };
    // The flags are independent of each other: r2 without server leaves the product type at
    // workstation.
    for (const Case& c : {Case{"10.0", VER_NT_WORKSTATION, false}, Case{"6.1;server", VER_NT_SERVER, false},
                          Case{"5.2;server;r2", VER_NT_SERVER, true}, Case{"5.2.3790;r2", VER_NT_WORKSTATION, true}}) {
        auto v = ps::sysinfo::parseVersion(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->productType, c.productType) << c.text;
        EXPECT_EQ(v->r2, c.r2) << c.text;
    }
    // Flags are matched exactly and in lower case, an empty flag after a semicolon is refused, and
    // flags alone don't make a version.
    for (const char* bad : {"6.1;", "6.1;Server", "6.1;server;", ";server", "6.1;serverr2"})
        EXPECT_FALSE(ps::sysinfo::parseVersion(bad)) << bad;

    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.1;server"));
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.wProductType, VER_NT_SERVER);
    ps::sysinfo::overrideVersion(std::nullopt);
}

TEST(GetNativeSystemInfo, AmdSixtyFourUnlessTheTestReportsIntel)
{
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    // GetSystemInfo supplies this value when nothing is overridden, so it is what a build for a
    // processor other than 64-bit ARM reports.
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    ps::sysinfo::overrideNativeArchitecture(PROCESSOR_ARCHITECTURE_INTEL);
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    ps::sysinfo::overrideNativeArchitecture(std::nullopt);
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}
