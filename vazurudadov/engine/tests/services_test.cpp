// Services and the spooler: the still-image start, the spooler's restart, the driver files removed with
// the spooler stopped, the print processor copy, the reboot, and the installed printer's questions and
// fix-ups, on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "machine/services.h"
#include "registry/registry.h"
#include "setup/services.h"
#include "setup/system_checks.h"
#include "setup_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

using namespace ps::setup;
using ps::machine::ServiceSetting;

// Runs the setup functions against a sandboxed machine and checks the outcome through Win32-style
// service, registry and printer calls and through the host files. ServiceRoot adds a virtual clock
// to the sandbox root that PackageRoot makes, so a wait can be measured in ticks; its helpers
// plant files and drivers before a call and read the state after it. InstalledPrinter builds on
// that with two registered drivers, and reads and writes a queue's attributes through the spooler.
// Tests that compare the debug text clear it right before the call, because the comparison is with
// the whole text.
class ServiceRoot : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        PackageRoot::SetUp();
        // A fixed start and a clock that is not the host's make elapsed ticks exact, so a test can
        // demand that no time passed at all.
        ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000}, ps::clock::Mode::Auto);
    }
    void TearDown() override
    {
        // The clock override is not tied to the root object, so it is undone here; otherwise later
        // tests in the same process would run on virtual time.
        ps::clock::useReal();
        PackageRoot::TearDown();
    }

    DWORD spoolerState()
    {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE spooler = OpenServiceW(manager, u"spooler", SERVICE_QUERY_STATUS);
        // Zero is no service state (SERVICE_STOPPED is 1, SERVICE_RUNNING is 4), so a query that
        // fails without writing matches neither state the tests expect.
        SERVICE_STATUS status{};
        QueryServiceStatus(spooler, &status);
        CloseServiceHandle(spooler);
        CloseServiceHandle(manager);
        return status.dwCurrentState;
    }

    // The stream is a temporary, so the file is written and closed when the statement ends. An
    // ofstream makes no folders and reports nothing here, so the parent folder must already exist
    // in the root.
    void touch(std::u16string_view windowsPath) { std::ofstream(host(windowsPath)) << "file"; }

    bool driverKept(const std::u16string& name)
    {
        HKEY key = nullptr;
        std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\" + name;
        // The answer comes from the registry key, not from the spooler, so it works in whatever
        // state the service is. A failure to open the key counts as a removed driver.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // The file name is taken by value because pDriverPath wants a writable pointer; the copy lives
    // until the call returns. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    void addDriver(const std::u16string& name, std::u16string file)
    {
        DRIVER_INFO_3W info{};
        // Version 3 files the driver under the "Version-3" key, which is where driverKept looks.
        info.cVersion = 3;
        info.pName = const_cast<LPWSTR>(name.c_str());
        info.pDriverPath = file.data();
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
    }
};

TEST_F(ServiceRoot, RestartSpoolerOnlyWhenItRuns)
{
    ULONGLONG before = GetTickCount64();
    RestartSpooler();
    EXPECT_EQ(spoolerState(), SERVICE_RUNNING);
    EXPECT_GE(GetTickCount64() - before, 600u);  // a stop polled every 500 ms, a start of 100 ms

    ps::machine::setService(u"spooler", ServiceSetting::stopped);
    before = GetTickCount64();
    RestartSpooler();
    EXPECT_EQ(spoolerState(), SERVICE_STOPPED);
    // Equal ticks show that a stopped spooler costs not even one 500 ms poll: the function returns
    // without stopping, starting or waiting.
    EXPECT_EQ(GetTickCount64(), before);
    HANDLE printer = nullptr;
    WCHAR name[] = u"Any";
    // No queue called "Any" was added, yet the expected error is about the spooler and not about
    // the name: the service state is what decides first.
    EXPECT_FALSE(OpenPrinterW(name, &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SPOOLER_UNAVAILABLE);
}

TEST_F(ServiceRoot, StillImageServiceStart)
{
    struct Case {
        ServiceSetting setting;
        bool result;
    };
    // A stopped service must be started and a running one accepted as it is; a disabled or missing
    // one gives false. The setting is set anew in each round, so no case depends on the one
    // before.
    for (const Case& c : {Case{ServiceSetting::running, true}, Case{ServiceSetting::stopped, true},
                          Case{ServiceSetting::disabled, false}, Case{ServiceSetting::missing, false}}) {
        ps::machine::setService(u"stisvc", c.setting);
        EXPECT_EQ(StartStiService(), c.result) << static_cast<int>(c.setting);
        if (c.result) {
            EXPECT_TRUE(ps::machine::serviceRunning(u"stisvc"));
        }
    }
}

TEST_F(ServiceRoot, DriverFilesGoLibeayStaysSpoolerRuns)
{
    const std::u16string drivers = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    // Modules lie on the host as ".dll.so", while the drivers below are registered with plain
    // ".dll" names. The removal has to map one to the other.
    for (const char16_t* file : {u"krm7300gdi.dll.so", u"libeay32.dll.so", u"krm7300cms.dll.so", u"krm7300fax.dll.so"})
        touch(drivers + file);
    touch(u"C:\\Windows\\System32\\krm7300res.dat");
    addDriver(u"VEXO KRM7300ADN", u"krm7300gdi.dll");
    // Shares krm7300gdi.dll with the driver above, so that file is still listed until both drivers
    // are gone.
    addDriver(u"VEXO KRM7300DW", u"krm7300gdi.dll");
    addDriver(u"VEXO KRM7300DW Fax", u"krm7300fax.dll");
    addDriver(u"Other Printer", u"other.dll");
    HKEY monitor = nullptr;
    // RegCreateKeyExW makes the whole path in one call. The Ports\IP_1 subkeys matter: a plain
    // RegDeleteKeyW refuses a key that has subkeys, so the monitor goes only if its tree is
    // deleted.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\VEXO KRM7300 TCP Monitor\\Ports\\IP_1",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &monitor, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(monitor);

    EXPECT_EQ(RemoveDriverFiles(), 1);
    EXPECT_FALSE(driverKept(u"VEXO KRM7300ADN"));
    EXPECT_FALSE(driverKept(u"VEXO KRM7300DW"));
    EXPECT_FALSE(driverKept(u"VEXO KRM7300DW Fax"));
    EXPECT_TRUE(driverKept(u"Other Printer"));
    EXPECT_FALSE(std::filesystem::exists(host(drivers + u"krm7300gdi.dll.so")));  // no other driver lists it
    EXPECT_FALSE(std::filesystem::exists(host(drivers + u"krm7300fax.dll.so")));
    EXPECT_FALSE(std::filesystem::exists(host(drivers + u"krm7300cms.dll.so")));  // the "/x64" list
    // CopyUninstallerFiles puts this file in the same folder as the other modules, yet the removal
    // must leave it there.
    EXPECT_TRUE(std::filesystem::exists(host(drivers + u"libeay32.dll.so")));     // kept
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\System32\\krm7300res.dat")));  // "/Common"
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\VEXO KRM7300 TCP Monitor",
                            0, KEY_READ, &gone),
              ERROR_SUCCESS);
    // The files are deleted while the spooler is down, so this checks that it was started again
    // afterwards.
    EXPECT_EQ(spoolerState(), SERVICE_RUNNING);
}

TEST_F(ServiceRoot, PrintProcessorCopiedAsItsLoaderFile)
{
    touch(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\krm7300pp.dll.so");
    CopyPrintProcessorFile();
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\Windows\\System32\\spool\\prtprocs\\x64\\krm7300pp.dll.so")));
}

TEST_F(ServiceRoot, RebootOnlyReported)
{
    ps::debug::clear();
    EXPECT_EQ(RebootSystem(), 1);
    // 0x6 is EWX_REBOOT (2) plus EWX_FORCE (4). The call leaves only this line in the debug text,
    // so the test can run it without restarting anything.
    EXPECT_EQ(ps::debug::contents(), "ExitWindowsEx(0x6)\n");
}

// The installed-printer questions and fix-ups go through the spooler's level-2 records.
class InstalledPrinter : public ServiceRoot {
protected:
    void SetUp() override
    {
        ServiceRoot::SetUp();
        // Only drivers are registered here and no queues; each test adds the queues it needs. A
        // failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300DW", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        ASSERT_TRUE(ps::spool::addDriver(u"Other Printer", u"other.dll", u"otherui.dll"));
    }

    // Returns ~0u when the queue cannot be opened or read, which lets the rename test use it to
    // ask whether a queue exists.
    DWORD attributes(const char16_t* queue)
    {
        HANDLE printer = nullptr;
        std::u16string name(queue);
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return ~0u;
        DWORD needed = 0;
        // The first call has no buffer and only reports the size. That size covers the structure
        // and the strings its pointers lead to, so sizeof(PRINTER_INFO_2W) would be too small.
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        DWORD result = GetPrinterW(printer, 2, record.data(), needed, &needed)
                           ? reinterpret_cast<PRINTER_INFO_2W*>(record.data())->Attributes
                           : ~0u;
        ClosePrinter(printer);
        return result;
    }
    void setAttributes(const char16_t* queue, DWORD value)
    {
        HANDLE printer = nullptr;
        std::u16string name(queue);
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        ASSERT_TRUE(GetPrinterW(printer, 2, record.data(), needed, &needed));
        // SetPrinterW at level 2 takes the whole record, so the current one is read first and just
        // this field changed; the other fields go back as they were.
        reinterpret_cast<PRINTER_INFO_2W*>(record.data())->Attributes = value;
        ASSERT_TRUE(SetPrinterW(printer, 2, record.data(), 0));
        ClosePrinter(printer);
    }
};

TEST_F(InstalledPrinter, PackageModelInstalledOnlyByALocalQueueOfAModelDriver)
{
    // The model's driver has been registered since SetUp, so this also shows that a driver without
    // a queue does not count.
    EXPECT_FALSE(IsPackageModelInstalled());  // no queue at all
    ASSERT_TRUE(ps::spool::addQueue(u"Office", u"Other Printer", u"FILE:"));
    EXPECT_FALSE(IsPackageModelInstalled());
    // A connection to another computer's queue of the model is not a local printer.
    ASSERT_TRUE(ps::spool::addConnection(u"server", u"Shared DW", u"VEXO KRM7300DW", u"FILE:"));
    EXPECT_FALSE(IsPackageModelInstalled());
    ASSERT_TRUE(ps::spool::addQueue(u"My DW", u"VEXO KRM7300DW", u"FILE:"));
    EXPECT_TRUE(IsPackageModelInstalled());

    // The queue "My DW" was not removed, but with the spooler stopped the answer falls back to
    // false.
    ps::machine::setService(u"spooler", ServiceSetting::stopped);
    EXPECT_FALSE(IsPackageModelInstalled());
}

TEST_F(InstalledPrinter, OfflineResetClearsOnlyTheWorkOfflineBit)
{
    ASSERT_TRUE(ps::spool::addQueue(u"My DW", u"VEXO KRM7300DW", u"FILE:"));
    // The shared bit is added so that a reset which overwrote the whole value would be noticed.
    // Taking just the two bits, 0x408 (offline 0x400, shared 0x8) must become 0x8.
    const DWORD others = attributes(u"My DW") | PRINTER_ATTRIBUTE_SHARED;
    struct Case {
        DWORD before;
        const char* debug;
    };
    for (const Case& c : {Case{others | PRINTER_ATTRIBUTE_WORK_OFFLINE, "SetPrinterOfflineReset reset offline"},
                          Case{others, "SetPrinterOfflineReset No offline"}}) {
        setAttributes(u"My DW", c.before);
        // Cleared after setAttributes, so the text compared below comes from the reset alone.
        ps::debug::clear();
        SetPrinterOfflineReset(u"My DW");
        EXPECT_EQ(attributes(u"My DW"), others);
        EXPECT_EQ(ps::debug::contents(), std::string("SetPrinterOfflineReset in-->") + c.debug);
    }
    ps::debug::clear();
    SetPrinterOfflineReset(u"Missing");
    EXPECT_EQ(ps::debug::contents(), "SetPrinterOfflineReset in-->OpenPrinter Fail");
}

TEST_F(InstalledPrinter, ModifyPrinterNameRenamesTheQueueOrReportsFail)
{
    ASSERT_TRUE(ps::spool::addQueue(u"My DW", u"VEXO KRM7300DW", u"FILE:"));
    ASSERT_TRUE(ps::spool::addQueue(u"Office", u"Other Printer", u"FILE:"));
    struct Case {
        const char16_t* from;
        const char16_t* to;
        const char* debug;
    };
    // The order matters: the first case really renames the queue, the next two start from its new
    // name, and the last one uses the old name, which no longer opens.
    const Case cases[] = {
        {u"My DW", u"VEXO KRM7300DW (Copy 1)", "ModifyPrinterName in-->ModifyPrinterName Success"},
        {u"VEXO KRM7300DW (Copy 1)", u"Office", "ModifyPrinterName in-->ModifyPrinterName Fail"},   // taken
        {u"VEXO KRM7300DW (Copy 1)", u"a\\b", "ModifyPrinterName in-->ModifyPrinterName Fail"},     // not a name
        {u"My DW", u"Other", "ModifyPrinterName in-->OpenPrinter Fail"},                             // gone
    };
    for (const Case& c : cases) {
        ps::debug::clear();
        ModifyPrinterName(c.from, c.to);
        EXPECT_EQ(ps::debug::contents(), c.debug) << ps::to_utf8(c.to);
    }
    // After the failed renames the queue still has the name from the first case, and "Office" was
    // neither replaced nor lost.
    EXPECT_NE(attributes(u"VEXO KRM7300DW (Copy 1)"), ~0u);
    EXPECT_EQ(attributes(u"My DW"), ~0u);
    EXPECT_NE(attributes(u"Office"), ~0u);
}
