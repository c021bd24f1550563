// Service control over the root's table: the default services, start and stop through their pending
// states on the virtual clock, disabled and missing services; tokens and the reported restart.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "machine/services.h"
#include "machine/tokens.h"

TEST(Services, StopAndStartThroughTheirPendingStates)
{
    ps::fs::ScopedTestRoot root;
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
    EXPECT_FALSE(ps::machine::serviceRunning(u"spooler"));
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
    SC_HANDLE sti = OpenServiceW(manager, u"stisvc", SERVICE_ALL_ACCESS);
    EXPECT_FALSE(StartServiceW(sti, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
    ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::missing);
    EXPECT_EQ(OpenServiceW(manager, u"stisvc", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(ps::machine::listServices().size(), 1u);  // a missing default stays missing

    EXPECT_TRUE(CloseServiceHandle(sti));
    EXPECT_TRUE(CloseServiceHandle(spooler));
    EXPECT_TRUE(CloseServiceHandle(manager));
    EXPECT_FALSE(CloseServiceHandle(manager));
    ps::clock::useReal();
}

TEST(Tokens, PrivilegesGrantedAndTheRestartOnlyReported)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{};
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid));
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_TRUE(CloseHandle(token));
    ps::debug::clear();
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    EXPECT_EQ(ps::debug::contents(), "ExitWindowsEx(0x6)\n");
}
