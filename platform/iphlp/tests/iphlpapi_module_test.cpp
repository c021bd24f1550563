// The built-in "iphlpapi.dll" and "sensapi.dll": exports by name, PRINTSUITE_IPHLPAPI_MISSING taking
// exports or the whole module away, and the argument checks of the neighbour tables.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "base/errors.h"
#include "fs/files.h"
#include "iphlp/iphlpapi.h"
#include "iphlp/sensapi.h"
#include "module/library.h"

namespace {

// Checks which functions the built-in modules hand out by name and how the entry points refuse bad
// arguments. A change of the variable has no effect until applyMissingSetting rebuilds the module,
// so set and TearDown do both, and the next test finds the full module again. The plain tests at
// the end need no network, because their calls are refused before a socket is opened.
class MissingSetting : public ::testing::Test {
protected:
    void set(const char* value)
    {
        ::setenv("PRINTSUITE_IPHLPAPI_MISSING", value, 1);
        ps::iphlp::applyMissingSetting();
    }
    void TearDown() override
    {
        ::unsetenv("PRINTSUITE_IPHLPAPI_MISSING");
        ps::iphlp::applyMissingSetting();
    }
};

TEST_F(MissingSetting, WithoutTheSettingEveryNeighbourFunctionIsBound)
{
    // Upper case here and lower case in the registration: the module name must match regardless of
    // case.
    HMODULE module = LoadLibraryW(u"IPHLPAPI.DLL");
    ASSERT_NE(module, nullptr);
    // Comparing addresses shows that the lookup yields the very function this program links, not
    // just some non-null pointer.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "GetIpNetTable2")), reinterpret_cast<void*>(&GetIpNetTable2));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "GetIpNetTable")), reinterpret_cast<void*>(&GetIpNetTable));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "FreeMibTable")), reinterpret_cast<void*>(&FreeMibTable));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "NotifyAddrChange")), reinterpret_cast<void*>(&NotifyAddrChange));
    HMODULE sens = LoadLibraryW(u"sensapi.dll");
    ASSERT_NE(sens, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(sens, "IsNetworkAlive")), reinterpret_cast<void*>(&IsNetworkAlive));
}

TEST_F(MissingSetting, NamedExportsAreLeftOutAndTheRestStay)
{
    set("GetIpNetTable2, GetIpNetTable");
    HMODULE module = LoadLibraryW(u"iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    // A marker value, so that the error read below must come from the failed lookup.
    SetLastError(0xDEAD);
    EXPECT_EQ(GetProcAddress(module, "GetIpNetTable2"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // The setting has a space before this name, so its absence also shows that names are trimmed.
    EXPECT_EQ(GetProcAddress(module, "GetIpNetTable"), nullptr);
    EXPECT_NE(GetProcAddress(module, "FreeMibTable"), nullptr);
    EXPECT_NE(GetProcAddress(module, "GetIpAddrTable"), nullptr);
}

TEST_F(MissingSetting, TheModuleNameTakesTheWholeLibraryAwayUntilTheSettingGoes)
{
    set("iphlpapi.dll");
    SetLastError(0xDEAD);
    EXPECT_EQ(LoadLibraryW(u"iphlpapi.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    ::unsetenv("PRINTSUITE_IPHLPAPI_MISSING");
    // Unsetting the variable does not restore the module; this call registers it again.
    ps::iphlp::applyMissingSetting();
    HMODULE module = LoadLibraryW(u"iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetIpNetTable2"), nullptr);
}

TEST(NeighbourTable, RefusesOtherFamiliesAndMissingArguments)
{
    // A non-null start value proves that the refused call cleared the pointer itself.
    PMIB_IPNET_TABLE2 table = reinterpret_cast<PMIB_IPNET_TABLE2>(0x1);
    EXPECT_EQ(GetIpNetTable2(10, &table), ERROR_INVALID_PARAMETER);  // the host's AF_INET6 is not the platform's
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(GetIpNetTable2(WIN_AF_INET, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetIpNetTable(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    FreeMibTable(nullptr);
}

TEST(AddressChange, OnlyTheOverlappedFormIsOffered)
{
    HANDLE handle = reinterpret_cast<HANDLE>(0x1);
    EXPECT_EQ(NotifyAddrChange(&handle, nullptr), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(handle, nullptr);
    OVERLAPPED overlapped{};
    // A value that names no open handle, so the call must stop at the handle lookup.
    overlapped.hEvent = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(NotifyAddrChange(&handle, &overlapped), ERROR_INVALID_HANDLE);
}

}  // namespace
