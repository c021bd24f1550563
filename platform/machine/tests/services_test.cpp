// Service control over the root's table: the default services, start and stop through their pending
// states on the virtual clock, disabled and missing services; tokens and the reported restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "machine/services.h"
#include "machine/tokens.h"

TEST(Services, StopAndStartThroughTheirPendingStates)
{
    // A fresh root has no mark in its registry, so the test starts from the two default services.
    ps::fs::ScopedTestRoot root;
    // In this mode Sleep moves the virtual clock on, so the pending times pass without real
    // waiting.
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000}, ps::clock::Mode::Auto);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE spooler = OpenServiceW(manager, u"Spooler", SERVICE_ALL_ACCESS);  // names ignore case
    ASSERT_NE(spooler, nullptr);
    SERVICE_STATUS status{};
    ASSERT_TRUE(QueryServiceStatus(spooler, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_FALSE(StartServiceW(spooler, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.dwWaitHint, 100u);
    // The stop has only begun, yet the service no longer counts as running.
    EXPECT_FALSE(ps::machine::serviceRunning(u"spooler"));
    // The default stop time and the default wait hint are both 100 ms, so this sleep reaches the
    // end of the change exactly.
    Sleep(status.dwWaitHint);
    ASSERT_TRUE(QueryServiceStatus(spooler, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    ASSERT_TRUE(StartServiceW(spooler, 0, nullptr));
    ASSERT_TRUE(QueryServiceStatus(spooler, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
    Sleep(100);
    EXPECT_TRUE(ps::machine::serviceRunning(u"spooler"));

    ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::disabled);
    // A disabled service can still be opened; it is the start that gets refused.
    SC_HANDLE sti = OpenServiceW(manager, u"stisvc", SERVICE_ALL_ACCESS);
    EXPECT_FALSE(StartServiceW(sti, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
    // The sti handle stays open across the deletion. It holds just the name, so closing it below
    // still succeeds.
    ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::missing);
    EXPECT_EQ(OpenServiceW(manager, u"stisvc", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    // Listing goes through the check that writes the defaults, but the mark is already set, so
    // only the spooler is left.
    EXPECT_EQ(ps::machine::listServices().size(), 1u);  // a missing default stays missing

    EXPECT_TRUE(CloseServiceHandle(sti));
    EXPECT_TRUE(CloseServiceHandle(spooler));
    EXPECT_TRUE(CloseServiceHandle(manager));
    // The first close removed the handle, so the same value is now invalid.
    EXPECT_FALSE(CloseServiceHandle(manager));
    // The virtual clock is shared by the process, so later tests need the real one back.
    ps::clock::useReal();
}

TEST(Services, DependentsStatusProcessAndScriptedBehaviour)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000}, ps::clock::Mode::Auto);
    // The dependency is written in capitals while the service is opened as "stisvc", so finding it
    // shows that the comparison ignores case.
    ps::machine::ServiceSpec dependent{u"wiadep", {u"STISVC"}};
    // The stop time and the wait hint differ from each other and from the default of 100, so the
    // checks can tell which one is reported.
    dependent.stopMs = 1000;
    dependent.waitHint = 700;
    ps::machine::addService(dependent);
    ps::machine::ServiceSpec locked{u"locked"};
    locked.denyOpen = true;
    ps::machine::addService(locked);

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    EXPECT_EQ(OpenServiceW(manager, u"locked", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SC_HANDLE sti = OpenServiceW(manager, u"stisvc", SERVICE_ALL_ACCESS);
    ASSERT_NE(sti, nullptr);

    DWORD needed = 0, count = 7;
    EXPECT_FALSE(EnumDependentServicesW(sti, SERVICE_ACTIVE, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    // "wiadep" has six characters and a null, which makes seven for each of its two names.
    EXPECT_EQ(needed, sizeof(ENUM_SERVICE_STATUSW) + 2 * 7 * sizeof(WCHAR));
    std::vector<BYTE> buffer(needed);
    auto* list = reinterpret_cast<LPENUM_SERVICE_STATUSW>(buffer.data());
    // The size goes in by value, so passing the same variable for the result, which becomes zero
    // on success, does no harm.
    ASSERT_TRUE(EnumDependentServicesW(sti, SERVICE_ACTIVE, list, needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(list[0].lpServiceName), u"wiadep");
    EXPECT_EQ(list[0].ServiceStatus.dwCurrentState, SERVICE_RUNNING);

    SC_HANDLE dep = OpenServiceW(manager, u"wiadep", SERVICE_ALL_ACCESS);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(dep, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwWaitHint, 700u);
    // No time has passed since the stop began, so the check point is still at its first value.
    EXPECT_EQ(status.dwCheckPoint, 1u);
    SERVICE_STATUS_PROCESS process{};
    // One byte less than the 36 bytes of the structure has to fail and report the full size.
    EXPECT_FALSE(QueryServiceStatusEx(dep, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), 35, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 36u);
    Sleep(500);
    ASSERT_TRUE(QueryServiceStatusEx(dep, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process, &needed));
    EXPECT_EQ(process.dwCurrentState, SERVICE_STOP_PENDING);
    // After 500 ms at 100 ms per step the check point is 1 + 5 = 6.
    EXPECT_EQ(process.dwCheckPoint, 6u);
    // The two sleeps add up to the stop time of 1000 ms, so the stop is now complete.
    Sleep(500);
    ASSERT_TRUE(QueryServiceStatusEx(dep, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process, &needed));
    EXPECT_EQ(process.dwCurrentState, SERVICE_STOPPED);
    // A stopped dependent is no longer active: the empty ask succeeds with none.
    EXPECT_TRUE(EnumDependentServicesW(sti, SERVICE_ACTIVE, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);
    // The same dependent now appears under the inactive services, and with no buffer the call asks
    // for more room.
    EXPECT_FALSE(EnumDependentServicesW(sti, SERVICE_INACTIVE, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);

    for (SC_HANDLE h : {dep, sti, manager}) CloseServiceHandle(h);
    ps::clock::useReal();
}

TEST(Tokens, PrivilegesGrantedAndTheRestartOnlyReported)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{};
    // The privilege's LUID is written straight into the request that AdjustTokenPrivileges gets
    // below.
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid));
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_TRUE(CloseHandle(token));
    // The log is emptied first, so the comparison below covers the text of this one call.
    ps::debug::clear();
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    // The flags are 2 for the reboot and 4 for the force, which together print as 0x6. The call is
    // written to the debug log and the process runs on.
    EXPECT_EQ(ps::debug::contents(), "ExitWindowsEx(0x6)\n");
}
