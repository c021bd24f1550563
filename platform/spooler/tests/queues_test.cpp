// Queues, drivers, ports and printer data: the registry state and the platform's buffer contract.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "base/text.h"
#include "gdi/devmode.h"
#include "registry/registry.h"
#include "spool_fixture.h"

using spooltest::SpoolFixture;

namespace {

// Exercises the spooler through the winspool calls and a few ps::spool admin calls, against the
// sandbox SpoolFixture sets up for each test. The recurring path is to open a queue, ask with no
// buffer for the size, allocate that many bytes, ask again, then read the structure and the
// strings it points to out of the same buffer. Those pointers hold only while the buffer lives.
// SizedQuery gives calls of different signatures one shape, with a label for failure messages, so
// that a single loop can check the buffer contract on each.
struct SizedQuery {
    const char* what;
    std::function<BOOL(LPBYTE, DWORD, LPDWORD)> call;
};

}  // namespace

class Spooler : public SpoolFixture {};

TEST_F(Spooler, EnumPortsNamesTheMonitorOfEachKind)
{
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
    ASSERT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &count));
    // Must stop the test on a mismatch, because the loop below indexes expected[], which has three
    // entries, by the returned count.
    ASSERT_EQ(count, 3u);
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(buf.data());
    const std::pair<std::u16string, std::u16string> expected[] = {
        {u"FILE:", u"Local Port"}, {u"IP_127.0.0.1", u"TCPMON.DLL"}, {u"USB001", u"Vizovod Evuze Rezuror"}};
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(ps::wview(ports[i].pPortName), expected[i].first);
        EXPECT_EQ(ps::wview(ports[i].pMonitorName), expected[i].second);
    }
}

TEST_F(Spooler, SizedQueriesOneByteShortFailAndWriteNothing)
{
    HANDLE printer = open(u"Office Laser");
    DOC_INFO_1W doc{};
    std::u16string docName = u"report", output = u"C:\\out.prn";
    doc.pDocName = docName.data();
    doc.pOutputFile = output.data();
    // Starts a document so that the queue has a job. Without one EnumJobsW would have nothing to
    // return, and its row could not show a failing short buffer.
    ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD returned = 0;
    // The lambdas capture by reference, so printer and returned must outlive the table. Calls with
    // an extra count parameter all write it to returned, which the loop does not check.
    const SizedQuery queries[] = {
        {"GetPrinterW 2", [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(printer, 2, b, s, n); }},
        {"GetPrinterW 4", [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(printer, 4, b, s, n); }},
        {"GetPrinterDriverW 2", [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 2, b, s, n); }},
        {"GetPrinterDriverW 3", [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 3, b, s, n); }},
        {"EnumPortsW 2", [&](LPBYTE b, DWORD s, LPDWORD n) { return EnumPortsW(nullptr, 2, b, s, n, &returned); }},
        {"EnumJobsW 1", [&](LPBYTE b, DWORD s, LPDWORD n) { return EnumJobsW(printer, 0, 10, 1, b, s, n, &returned); }},
        {"EnumPrintersW 2",
         [&](LPBYTE b, DWORD s, LPDWORD n) { return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, b, s, n, &returned); }},
        {"GetPrinterDriverDirectoryW",
         [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, s, n); }},
    };
    for (const auto& q : queries) {
        DWORD needed = 0;
        // Clears the error so that the check below cannot pass on one left by the previous query.
        SetLastError(0);
        EXPECT_FALSE(q.call(nullptr, 0, &needed)) << q.what;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << q.what;
        // Keeps needed - 1 at one byte or more. A needed of 0 would wrap to a huge unsigned size
        // in the allocation below.
        ASSERT_GT(needed, 1u) << q.what;
        // Exactly needed - 1 bytes on the heap: a write past them is caught by the address sanitizer.
        auto shortBuf = std::make_unique<BYTE[]>(needed - 1);
        // Fills the buffer with a known byte. If the call then touches part of it, fewer than
        // needed - 1 bytes still match and the count below fails, which catches partial writes
        // inside the buffer as well as past it.
        std::memset(shortBuf.get(), 0xA5, needed - 1);
        // Starts at 0 so that equality with needed proves the failing call reported the size
        // again.
        DWORD again = 0;
        SetLastError(0);
        EXPECT_FALSE(q.call(shortBuf.get(), needed - 1, &again)) << q.what;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << q.what;
        EXPECT_EQ(again, needed) << q.what;
        EXPECT_EQ(std::count(shortBuf.get(), shortBuf.get() + needed - 1, 0xA5), static_cast<long>(needed - 1)) << q.what;
        // With exactly the reported size the call must succeed, so needed is neither too small nor
        // followed by a hidden demand for more.
        auto full = std::make_unique<BYTE[]>(needed);
        EXPECT_TRUE(q.call(full.get(), needed, &again)) << q.what;
    }
    // Drops the document started above instead of ending it, so nothing has to be printed.
    EXPECT_TRUE(AbortPrinter(printer));
    ClosePrinter(printer);
}

TEST_F(Spooler, QueueInformationComesFromTheRegistry)
{
    // The answer below still carries the stored spelling, Office Laser, and not the one used to
    // open it.
    HANDLE printer = open(u"OFFICE LASER");  // names match without regard to case
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(ps::wview(info->pPrinterName), u"Office Laser");
    EXPECT_EQ(ps::wview(info->pPortName), u"FILE:");
    EXPECT_EQ(ps::wview(info->pDriverName), u"RECdrv");
    // A queue on this machine has no server; a connection does, as the connection test further
    // down shows.
    EXPECT_EQ(info->pServerName, nullptr);
    // The fixture sets no default devmode, and the queue reports null for it rather than making
    // one up.
    EXPECT_EQ(info->pDevMode, nullptr);
    EXPECT_EQ(info->cJobs, 0u);

    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    // Resizes the buffer for the driver query. This ends the life of what info points to, so info
    // must not be read from here on.
    buf.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed));
    auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
    // The fixture registers bare file names such as RECdrv.dll; the spooler answers with full
    // paths in the driver directory.
    EXPECT_EQ(ps::wview(driver->pDriverPath), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECdrv.dll");
    EXPECT_EQ(ps::wview(driver->pConfigFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECui.dll");
    // pDependentFiles is a run of null-terminated strings closed by an empty one. Skipping the
    // first string's length plus its terminator lands on the second, here RECui.dll.
    EXPECT_EQ(ps::wview(driver->pDependentFiles + ps::wlen(driver->pDependentFiles) + 1),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECui.dll");
    ClosePrinter(printer);
}

TEST_F(Spooler, OpenAndAddRefuseWithThePlatformsErrors)
{
    // Starts as a non-null value so that the null check below proves the failed open cleared it.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    std::u16string unknown = u"No Such Printer";
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(h, nullptr);

    // One refused AddPrinterW call: each row is wrong in a single respect, so the expected error
    // can come from that field alone. The first row differs from the fixture's queue only in case
    // and must still count as a duplicate.
    struct Case {
        const char16_t* name;
        const char16_t* port;
        const char16_t* driver;
        DWORD error;
    };
    const Case cases[] = {
        {u"office laser", u"FILE:", u"RECdrv", ERROR_PRINTER_ALREADY_EXISTS},
        {u"New", u"FILE:", u"NoDriver", ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"New", u"LPT9:", u"RECdrv", ERROR_UNKNOWN_PORT},
        {u"A\\B", u"FILE:", u"RECdrv", ERROR_INVALID_PRINTER_NAME},
    };
    for (const auto& c : cases) {
        // Copies the literals, since the structure's fields are pointers to writable strings. They
        // must live until AddPrinterW returns.
        std::u16string name = c.name, port = c.port, driver = c.driver;
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr) << ps::to_utf8(name);
        EXPECT_EQ(GetLastError(), c.error) << ps::to_utf8(name);
    }
}

TEST_F(Spooler, SetPrinterChangesStatusAttributesLocationAndDefaultDevmode)
{
    HANDLE printer = open(u"Office Laser");
    // Level 0 with no structure makes the last argument a command, in contrast to the level 2 call
    // below, which passes 0 there and changes settings.
    ASSERT_TRUE(SetPrinterW(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    // Copies the structure so its fields can be edited and passed back, but its string pointers
    // still lead into buf. buf must stay untouched until the level 2 SetPrinterW call has
    // returned.
    auto info = *reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(info.Status, PRINTER_STATUS_PAUSED);

    DEVMODEW dm{};
    // dmSize tells a reader how many bytes the public part of the devmode has; the size is checked
    // again after the round trip.
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmOrientation = 2;
    std::u16string location = u"2nd floor";
    info.pLocation = location.data();
    info.pDevMode = &dm;
    // Sets one bit on top of the attributes just read, because the level 2 call passes the whole
    // field and a plain assignment would drop the others.
    info.Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0));
    // Comes after the level 2 call, whose structure still carries the paused status read earlier.
    // The final status must be 0 all the same.
    ASSERT_TRUE(SetPrinterW(printer, 0, nullptr, PRINTER_CONTROL_RESUME));

    GetPrinterW(printer, 2, nullptr, 0, &needed);
    buf.assign(needed, 0);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    auto* now = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(now->Status, 0u);
    EXPECT_EQ(now->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE, PRINTER_ATTRIBUTE_WORK_OFFLINE);
    EXPECT_EQ(ps::wview(now->pLocation), u"2nd floor");
    ASSERT_NE(now->pDevMode, nullptr);
    // The devmode is packed into a byte buffer behind other data, so the spooler has to place it
    // on an 8-byte boundary for its fields to be read directly.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(now->pDevMode) % 8, 0u);
    EXPECT_EQ(now->pDevMode->dmOrientation, 2);
    EXPECT_EQ(now->pDevMode->dmSize, sizeof(DEVMODEW));

    // The status monitor reads the port and location under the Windows NT key.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\Office Laser",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    WCHAR value[64];
    // Counts bytes and not characters: 64 WCHARs give 128, while the value needs 20, nine
    // characters and the terminator at two bytes each.
    DWORD size = sizeof value, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Location", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size), ERROR_SUCCESS);
    EXPECT_EQ(ps::wview(value), u"2nd floor");
    RegCloseKey(key);
    ClosePrinter(printer);
}

TEST_F(Spooler, PrinterDataRoundTripsAcrossProcesses)
{
    std::vector<BYTE> settings(5608);
    // Gives neighbouring bytes different values, wrapping at 256: byte 37 is 259, stored as 3. A
    // shifted or cut copy would not compare equal.
    for (size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<BYTE>(i * 7);
    std::u16string value = u"PrivateDevmode";
    // Writing from a child process means the parent can only see the data if it went through
    // shared storage and not through memory of one process.
    pid_t child = fork();
    if (child == 0) {
        HANDLE h = nullptr;
        std::u16string name = u"Office Laser";
        bool ok = OpenPrinterW(name.data(), &h, nullptr) &&
                  SetPrinterDataW(h, value.data(), REG_BINARY, settings.data(), 5608) == ERROR_SUCCESS;
        // Leaves without running exit handlers or flushing stdio inherited from the parent, so the
        // child cannot repeat the test runner's output or cleanup. The result travels in the exit
        // code.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    HANDLE printer = open(u"Office Laser");
    DWORD type = 0, needed = 0;
    std::vector<BYTE> got(5608);
    // A buffer of 100 bytes is too small; the call must say so with its own return value and still
    // report the full 5608.
    EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, got.data(), 100, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 5608u);
    EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, got.data(), 5608, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(got, settings);
    std::u16string missing = u"SleepTime";
    // A value never written is an error of its own, distinct from a buffer that is too small.
    EXPECT_EQ(GetPrinterDataW(printer, missing.data(), &type, got.data(), 5608, &needed), ERROR_FILE_NOT_FOUND);
    ClosePrinter(printer);
}

TEST_F(Spooler, RenamedQueueKeepsItsPrinterData)
{
    HANDLE printer = open(u"Office Laser");
    std::u16string value = u"SleepTime", text = u"15";
    // The size is in bytes and includes the terminator: two digits and a null make three
    // characters, so 6.
    ASSERT_EQ(SetPrinterDataW(printer, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(text.data()), 6), ERROR_SUCCESS);
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    auto info = *reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string newName = u"Front Desk";
    info.pPrinterName = newName.data();
    // A level 2 call with a different pPrinterName renames the queue. The other fields go back as
    // read, through pointers into buf.
    ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0));
    // Opens by the new name in another case, so lookup after a rename ignores case too.
    HANDLE renamed = open(u"front desk");
    WCHAR got[8];
    DWORD type = 0;
    EXPECT_EQ(GetPrinterDataW(renamed, value.data(), &type, reinterpret_cast<LPBYTE>(got), sizeof got, &needed), ERROR_SUCCESS);
    EXPECT_EQ(ps::wview(got), u"15");
    HANDLE old = nullptr;
    std::u16string oldName = u"Office Laser";
    // The old name must stop working, otherwise the rename would have made a second queue.
    EXPECT_FALSE(OpenPrinterW(oldName.data(), &old, nullptr));
    EXPECT_TRUE(DeletePrinter(renamed));
    // Proves that DeletePrinter removed the queue although two handles to it are still open; both
    // are closed afterwards.
    EXPECT_FALSE(OpenPrinterW(newName.data(), &old, nullptr));
    ClosePrinter(renamed);
    ClosePrinter(printer);
}

TEST_F(Spooler, DriverDirectoryByEnvironment)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {nullptr, u"C:\\Windows\\System32\\spool\\drivers\\x64"},
        {u"Windows x64", u"C:\\Windows\\System32\\spool\\drivers\\x64"},
        {u"Windows NT x86", u"C:\\Windows\\System32\\spool\\drivers\\W32X86"},
    };
    for (auto [env, folder] : cases) {
        // A writable copy is needed for the call. A null environment is still passed as null
        // below, because it selects the default and differs from an empty name.
        std::u16string e = env ? env : u"";
        WCHAR buf[MAX_PATH];
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, env ? e.data() : nullptr, 1, reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed));
        EXPECT_EQ(ps::wview(buf), folder);
    }
    std::u16string arm = u"Windows ARM64";
    WCHAR buf[MAX_PATH];
    DWORD needed = 0;
    // The environment is well formed but unsupported, so the buffer is large enough and only the
    // name can be the cause of the failure.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, arm.data(), 1, reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
}

TEST_F(Spooler, XcvPortAnswersTheTcpPortsAddress)
{
    // The prefix in the name asks for a handle to a port instead of a queue, and XcvDataW then
    // sends commands to that port.
    HANDLE xcv = open(u",XcvPort IP_127.0.0.1");
    std::u16string command = u"IPAddress";
    BYTE out[512];
    // 99 is neither expected outcome, so a call that forgets to write the status is noticed.
    DWORD needed = 0, status = 99;
    ASSERT_TRUE(XcvDataW(xcv, command.c_str(), nullptr, 0, out, sizeof out, &needed, &status));
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(ps::wview(reinterpret_cast<WCHAR*>(out)), u"127.0.0.1");
    // Nine characters and a terminator at two bytes each make 20.
    EXPECT_EQ(needed, 20u);
    // The call itself succeeds even when the command fails: with 4 bytes for a 20-byte answer, the
    // error arrives in status.
    ASSERT_TRUE(XcvDataW(xcv, command.c_str(), nullptr, 0, out, 4, &needed, &status));
    EXPECT_EQ(status, ERROR_INSUFFICIENT_BUFFER);
    ClosePrinter(xcv);
}

TEST_F(Spooler, OtherMonitorsConnectionsPooledPortsAndIdleJobs)
{
    // A port of another monitor is listed under that monitor's name.
    ps::spool::PortRecord wsd{u"WSD-1", ps::spool::PortKind::Other};
    wsd.monitor = u"WSD Port Monitor";
    ASSERT_TRUE(ps::spool::addPort(wsd));
    DWORD needed = 0, count = 0;
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> ports(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, 2, ports.data(), needed, &needed, &count));
    auto* list = reinterpret_cast<PORT_INFO_2W*>(ports.data());
    // The three ports checked in the first test plus the new one. The check also guards the reads
    // of list[3].
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(ps::wview(list[3].pPortName), u"WSD-1");
    EXPECT_EQ(ps::wview(list[3].pMonitorName), u"WSD Port Monitor");

    // A pooled queue takes a list of known ports; one unknown port refuses it.
    ASSERT_TRUE(ps::spool::addPort({u"USB002", ps::spool::PortKind::Usb}));
    EXPECT_TRUE(ps::spool::addQueue(u"Pooled", u"RECdrv", u"USB001,USB002"));
    SetLastError(0);
    EXPECT_FALSE(ps::spool::addQueue(u"Pooled 2", u"RECdrv", u"USB001,USB009"));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);

    // A connection is listed only with PRINTER_ENUM_CONNECTIONS, with its server's name.
    ASSERT_TRUE(ps::spool::addConnection(u"SRV", u"Shared", u"RECdrv", u"USB001"));
    // Lists the queues for the given flags as "server|printer" strings, so one comparison covers
    // both fields. The strings are copied out because the buffer ends with the call.
    auto names = [](DWORD flags) {
        DWORD needed = 0, count = 0;
        EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(EnumPrintersW(flags, nullptr, 2, buf.data(), needed, &needed, &count));
        std::vector<std::u16string> out;
        auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
        for (DWORD i = 0; i < count; ++i)
            out.push_back(std::u16string(ps::wview(p[i].pServerName)) + u"|" + std::u16string(ps::wview(p[i].pPrinterName)));
        return out;
    };
    auto local = names(PRINTER_ENUM_LOCAL);
    EXPECT_EQ(std::count(local.begin(), local.end(), u"\\\\SRV|\\\\SRV\\Shared"), 0);
    auto all = names(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
    // Exactly one, so the connection is neither missing nor listed twice when both flags are
    // given.
    EXPECT_EQ(std::count(all.begin(), all.end(), u"\\\\SRV|\\\\SRV\\Shared"), 1);

    // A job nobody spools is counted and listed, paused as asked, until the queue is purged.
    ASSERT_NE(ps::spool::addIdleJob(u"Office Laser", true), 0u);
    HANDLE h = open(u"Office Laser");
    EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> jobs(needed);
    ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, jobs.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(jobs.data())->Status, JOB_STATUS_PAUSED);
    ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PURGE));
    // The size query alone is enough here: it also sets the count, and with no jobs left there is
    // nothing to fetch.
    EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count);
    EXPECT_EQ(count, 0u);
    ClosePrinter(h);
}
