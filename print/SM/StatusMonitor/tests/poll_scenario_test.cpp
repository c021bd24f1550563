// Poll cycles on the sandbox spooler with the fake prnlink: one queue per port kind, the queues that
// are not polled, hostile static records and the failures of the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/handle.h"
#include "base/message_box.h"
#include "base/text.h"
#include "common/status_file.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "registry/registry.h"
#include "section_reader.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "statusmonitor/colour_collect.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/query_thread.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "ui/messages.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kDriver[] = u"VEXO KRM7300ADN";
constexpr char16_t kInstalled[] = u"C:\\Windows\\System32\\VEXO\\krm7300";

// A flat copy of one posted row. The callback owns the row and frees it on return, so the tests
// keep the texts they compare as UTF-8 strings of their own.
struct Post {
    std::string printer, port;
    LPARAM wanted;
    uint16_t statusClass, statusValue;
};

// Reads in binary, so the bytes come back untranslated. A file that cannot be opened gives an
// empty string rather than an error, and logLines() then returns no lines.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets every byte to 0xFF, so a field that a test does not assign reads as all ones and not as
// zero. Each test then assigns just the fields its case depends on, among them an explicit state
// 0.
PrinterDynamicStatus unreported()
{
    PrinterDynamicStatus r;
    std::memset(&r, 0xFF, sizeof r);
    return r;
}

// Gives each test its own file tree and a fresh program setup. The list of panel kinds, the status
// paths, the first-cycle state, the debug text and the message box records are reached through
// free functions and outlive a test, so SetUp puts them into a known state before any thread
// object exists.
class PollScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = *ps::fs::toHostPath(kInstalled);
        fs::create_directories(folder / "prnlink");
        fs::copy_file(FAKE_PRNLINK, folder / "prnlink.dll.so");
        ps::process::setOwnProgramPath(std::u16string(kInstalled) + u"\\StatusWatch.exe");
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before LoadPanelKindList runs. The model name in it has to match kDriver.
        std::ofstream(folder / "StatusWatch.ini") << "[VEXO]\r\nVEXO KRM7300ADN&_LCD\r\n";
        log = root.host() / "prnlink.log";
        ::setenv("FAKEPRNLINK_LOG", log.c_str(), 1);
        ::unsetenv("FAKEPRNLINK_DIR");
        ::unsetenv("PRINTSUITE_HIDE_EXPORTS");
        PanelKindList().clear();
        LoadPanelKindList(PanelKindList());
        auto paths = statusfile::BuildStatusPaths();
        SetStatusFilePath(paths.file);
        SetStatusFolderPath(paths.folder);
        // run() builds a new thread object each time, but this state is not part of that object.
        // Without the reset, the first cycle of a test would depend on the tests that ran before
        // it.
        ResetFirstQueryCycleForTest();
        ASSERT_TRUE(ps::spool::addDriver(kDriver, u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        // Both stores are emptied because the tests search the whole debug text and count all
        // recorded boxes.
        ps::debug::clear();
        ps::message_box::clearRecords();
    }
    void TearDown() override
    {
        ::unsetenv("FAKEPRNLINK_LOG");
        ::unsetenv("PRINTSUITE_HIDE_EXPORTS");
        ps::process::setOwnProgramPath(std::nullopt);
        PanelKindList().clear();
    }

    // The port is added first because the queue refers to it by name. The ASSERT in this helper
    // leaves only the helper: the test is marked as failed but its body goes on.
    void usbQueue(const char16_t* name, const char16_t* port)
    {
        ps::spool::addPort({port, ps::spool::PortKind::Usb});
        ASSERT_TRUE(ps::spool::addQueue(name, kDriver, port)) << GetLastError();
    }
    // Writes the three records the fake library serves for one target. The target names the folder
    // and must be what the library is called with: the port name for USB, but the IP address for a
    // TCP/IP or WSD queue.
    void fixture(const std::string& target, const PrinterDynamicStatus& dynamic, const std::string& deviceName)
    {
        fs::path dir = folder / "prnlink" / target;
        fs::create_directories(dir);
        std::ofstream(dir / "dynamic", std::ios::binary).write(reinterpret_cast<const char*>(&dynamic), sizeof dynamic);
        PrinterStaticStatus record{};
        // Copies at most 32 bytes into a zeroed record. A shorter name is followed by zeros; a
        // name of 32 bytes gets no terminator from this copy, which the hostile name test relies
        // on.
        std::memcpy(record.deviceName, deviceName.data(), std::min<size_t>(deviceName.size(), 32));
        std::ofstream(dir / "static", std::ios::binary).write(reinterpret_cast<const char*>(&record), sizeof record);
        std::string trc(kTrcRecordSize, '\0');
        for (size_t i = 0; i < trc.size(); ++i) trc[i] = static_cast<char>((i * 7 + target.size()) & 0xFF);
        std::ofstream(dir / "trc", std::ios::binary) << trc;
    }
    // Calls the thread's methods directly on the test's own thread, so everything is finished on
    // return and posts needs no lock. Rows add up over cycles and over calls; a test that counts
    // them per run clears posts first.
    void run(int cycles)
    {
        CThreadQueryStatus thread;
        thread.SetPoster([this](std::unique_ptr<_ITEMDATA> row, LPARAM wanted) {
            posts.push_back({ps::to_utf8(FieldText(row->printerName)), ps::to_utf8(FieldText(row->port)), wanted,
                             row->statusClass, row->statusValue});
        });
        thread.InitInstance();
        for (int i = 0; i < cycles; ++i) thread.OnRespSMQueryMSG();
    }
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(readAll(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Returns a fresh copy, so indexing it with a missing key gives an empty string and leaves the
    // status file alone.
    std::map<std::string, std::string> section(const char16_t* printer) { return ReadSection(StatusFilePath(), printer); }

    // Declared first, so the test root exists before SetUp maps paths into it and is the last of
    // these members to be destroyed.
    ps::fs::ScopedTestRoot root;
    fs::path folder, log;
    std::vector<Post> posts;
};

// Posts and library calls are each compared as a whole list in order, so an extra call or a
// changed order fails just as a missing one does.
TEST_F(PollScenario, EveryPortKindIsPolledAndTheOthersAreLeftAlone)
{
    // A USB queue, a TCP/IP queue, a WSD queue found on the printer bus, the PostScript model, an offline
    // queue with a job, a connection, and a queue on pooled ports that comes first.
    usbQueue(u"Q usb", u"USB001");
    usbQueue(u"Q offline", u"USB002");
    ps::spool::addPort({u"USB003", ps::spool::PortKind::Usb});
    ps::spool::addPort({u"USB004", ps::spool::PortKind::Usb});
    ASSERT_TRUE(ps::spool::addQueue(u"A pooled", kDriver, u"USB003,USB004"));
    ps::spool::PortRecord tcp{u"IP_192.0.2.5", ps::spool::PortKind::Tcp};
    tcp.ipAddress = u"192.0.2.5";
    ASSERT_TRUE(ps::spool::addPort(tcp));
    ASSERT_TRUE(ps::spool::addQueue(u"Q tcp", kDriver, u"IP_192.0.2.5"));
    ps::spool::PortRecord wsd{u"WSD-7f3a", ps::spool::PortKind::Other};
    wsd.monitor = u"WSD Port Monitor";
    ASSERT_TRUE(ps::spool::addPort(wsd));
    ASSERT_TRUE(ps::spool::addQueue(u"Q wsd", kDriver, u"WSD-7f3a"));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\ControlSet001\\Enum\\PrinterBusEnumerator\\UMB\\1&WSD-7f3a", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::u16string location = u"http://192.0.2.9:80/ws/";
    RegSetValueExW(key, u"LocationInformation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300ADN PS", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
    // This queue and the connection below share USB001 with "Q usb". If either were polled, the
    // log would show more than one dynamic call for that port in a cycle.
    ASSERT_TRUE(ps::spool::addQueue(u"Q ps", u"VEXO KRM7300ADN PS", u"USB001"));
    ASSERT_TRUE(ps::spool::addConnection(u"SERVER", u"Shared", kDriver, u"USB001"));
    HANDLE offline = nullptr;
    std::u16string offlineName = u"Q offline";
    ASSERT_TRUE(OpenPrinterW(offlineName.data(), &offline, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size. SetPrinterW at level 2 takes the whole record, so the offline bit is added with
    // OR to what was read and the other fields go back as they came.
    GetPrinterW(offline, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(offline, 2, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    ASSERT_TRUE(SetPrinterW(offline, 2, info.data(), 0));
    ClosePrinter(offline);
    // A job number of 0 means that the job was not added. The offline queue needs the job to be
    // posted with wanted 1.
    ASSERT_NE(ps::spool::addIdleJob(u"Q offline", false), 0u);

    // State 8 is expected as 240/144 and state 0 below as 240/128. The records do not change
    // between the two cycles, and in the second one the network printers cost just the dynamic
    // call.
    auto usb = unreported();
    usb.printerState = 8;
    usb.crc = 11;
    fixture("USB001", usb, "KRM-USB");
    auto tcpRecord = unreported();
    tcpRecord.printerState = 0;
    tcpRecord.crc = 22;
    fixture("192.0.2.5", tcpRecord, "KRM-TCP");
    // With an error flag set, the row no longer has class 240: flag 0x0002 and cover code 0x4000
    // are expected as 2/16384, the value being the cover code in decimal.
    auto wsdRecord = unreported();
    wsdRecord.printerState = 5;
    wsdRecord.errorFlag = 0x0002;
    wsdRecord.coverCode = 0x4000;
    wsdRecord.crc = 33;
    fixture("192.0.2.9", wsdRecord, "KRM-WSD");

    run(2);

    // The pop-up rule: the offline queue has a job; the sleeping TCP/IP printer is not shown.
    std::vector<std::string> seen;
    for (const Post& p : posts)
        seen.push_back(p.printer + " " + p.port + " " + std::to_string(p.wanted) + " " + std::to_string(p.statusClass) + "/" +
                       std::to_string(p.statusValue));
    const std::vector<std::string> expected = {
        "Q offline USB002 1 126/0", "Q tcp 192.0.2.5 0 240/128", "Q usb USB001 1 240/144", "Q wsd 192.0.2.9 1 2/16384",
        "Q offline USB002 1 126/0", "Q tcp 192.0.2.5 0 240/128", "Q usb USB001 1 240/144", "Q wsd WSD-7f3a 1 2/16384",
    };
    EXPECT_EQ(seen, expected);

    // Each section against the committed golden, key by key.
    const fs::path golden = fs::path(SCENARIO_DATA) / "poll_scenario.ini";
    // ReadSection takes a Windows path, so the golden file is copied into the test root, where
    // that path leads.
    const std::u16string goldenPath = u"C:\\golden.ini";
    fs::copy_file(golden, *ps::fs::toHostPath(goldenPath));
    // The queues that are not polled are in the list too, so a key written for one of them fails
    // unless the golden file has it.
    for (const char16_t* printer : {u"Q usb", u"Q tcp", u"Q wsd", u"Q offline", u"A pooled", u"Q ps", u"\\\\SERVER\\Shared"})
        EXPECT_EQ(section(printer), ReadSection(goldenPath, printer)) << ps::to_utf8(printer);

    // The colour files hold the fixtures' records byte for byte.
    for (auto [printer, target] : {std::pair{u"Q usb", "USB001"}, {u"Q tcp", "192.0.2.5"}, {u"Q wsd", "192.0.2.9"}}) {
        // The file name is taken from the section itself, so this also checks that "Filename"
        // names the file really written.
        fs::path stored = *ps::fs::toHostPath(StatusFolderPath() + u"\\" + ps::to_utf16(section(printer)["Filename"]));
        std::string command = "cmp -s '" + stored.string() + "' '" + (folder / "prnlink" / target / "trc").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The library was called with exactly these arguments; the PostScript queue and the connection
    // cost no call.
    const std::vector<std::string> calls = {
        "tl_set_log_level 0",
        "tl_socket_get_dynamic_data_with_authentication \"192.0.2.5\" 8000 288 null",
        "tl_socket_get_static_data_with_authentication \"192.0.2.5\" 8000 216 null",
        "tl_socket_get_colorcollect_with_authentication \"192.0.2.5\" 600 8000 1036 null",
        "tl_usb_get_dynamic_data \"USB001\" 0 30000 288 null",
        "tl_usb_get_static_data \"USB001\" 0 30000 216 null",
        "tl_usb_get_colorcollect \"USB001\" 0 600 8000 1036 null",
        "tl_socket_get_dynamic_data_with_authentication \"192.0.2.9\" 8000 288 null",
        "tl_socket_get_static_data_with_authentication \"192.0.2.9\" 8000 216 null",
        "tl_socket_get_colorcollect_with_authentication \"192.0.2.9\" 600 8000 1036 null",
        // The second cycle: the USB device path is looked up again while no window has stored the port
        // ("PortName"), so its static record and colour file come again.
        "tl_socket_get_dynamic_data_with_authentication \"192.0.2.5\" 8000 288 null",
        "tl_usb_get_dynamic_data \"USB001\" 0 30000 288 null",
        "tl_usb_get_static_data \"USB001\" 0 30000 216 null",
        "tl_usb_get_colorcollect \"USB001\" 0 600 8000 1036 null",
        "tl_socket_get_dynamic_data_with_authentication \"192.0.2.9\" 8000 288 null",
    };
    // One line for the log level, nine for the first cycle and five for the second. USB002 is
    // absent: the offline queue is posted without a call to the library.
    EXPECT_EQ(logLines(), calls);
}

TEST_F(PollScenario, HostileDeviceNamesStayInTheStatusFolder)
{
    struct Case {
        const char16_t* queue;
        const char16_t* port;
        std::string deviceName;
        std::string file;
    };
    // Dots, slashes, backslashes and colons each become one underscore, and ".bin" is added
    // afterwards. In the first name the six characters before "evil" give six underscores. The
    // third name fills all 32 bytes, so reading it has to stop at the field's length and not at a
    // terminator.
    const Case cases[] = {
        {u"Q1", u"USB001", "..\\..\\evil", "______evil.bin"},
        {u"Q2", u"USB002", "a/b:c", "a_b_c.bin"},
        {u"Q3", u"USB003", std::string(32, 'N'), std::string(32, 'N') + ".bin"},
    };
    for (const Case& c : cases) {
        usbQueue(c.queue, c.port);
        auto r = unreported();
        r.printerState = 0;
        std::memset(r.jobOwner, 'O', sizeof r.jobOwner);  // an owner without its terminator
        fixture(ps::to_utf8(c.port), r, c.deviceName);
    }
    // Taken after the fixtures are written, so that their files count as old and the search below
    // looks at what the cycle wrote.
    auto before = fs::file_time_type::clock::now();
    run(1);
    for (const Case& c : cases) {
        EXPECT_EQ(section(c.queue)["Filename"], c.file);
        EXPECT_TRUE(fs::exists(*ps::fs::toHostPath(StatusFolderPath() + u"\\" + ps::to_utf16(c.file)))) << c.file;
    }
    // Nothing new anywhere under the drive folders but the status folder's files.
    fs::path statusFolder = *ps::fs::toHostPath(StatusFolderPath());
    for (const auto& drive : fs::directory_iterator(root.host())) {
        // The root also holds plain files such as prnlink.log, on which the recursive iterator
        // would throw.
        if (drive.path().filename().string().size() != 1) continue;  // the drive folders "c", "d", ...
        for (const auto& entry : fs::recursive_directory_iterator(drive.path())) {
            if (!entry.is_regular_file() || entry.last_write_time() < before) continue;
            // The parent has to be the status folder itself; a file in a folder below it fails as
            // well.
            EXPECT_EQ(entry.path().parent_path(), statusFolder) << entry.path();
        }
    }
    // The line break right after the 32nd letter shows that the owner was cut at the field's end.
    // The label is matched exactly as the program writes it.
    EXPECT_NE(ps::debug::contents().find("Jobonwer: " + std::string(32, 'O') + "\n"), std::string::npos);
}

TEST_F(PollScenario, AMissingFunctionOrLibraryIsSurvived)
{
    usbQueue(u"Q usb", u"USB001");
    ps::spool::PortRecord tcp{u"IP_192.0.2.5", ps::spool::PortKind::Tcp};
    tcp.ipAddress = u"192.0.2.5";
    ASSERT_TRUE(ps::spool::addPort(tcp));
    ASSERT_TRUE(ps::spool::addQueue(u"Q tcp", kDriver, u"IP_192.0.2.5"));
    auto r = unreported();
    r.printerState = 0;
    fixture("USB001", r, "KRM");
    fixture("192.0.2.5", r, "KRM");

    ::setenv("PRINTSUITE_HIDE_EXPORTS", "prnlink.dll!tl_usb_get_dynamic_data", 1);
    // Only the USB function is hidden, so the USB queue gives no row while the TCP/IP queue in the
    // same cycle is still posted.
    run(1);
    ::unsetenv("PRINTSUITE_HIDE_EXPORTS");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].printer, "Q tcp");
    EXPECT_NE(ps::debug::contents().find("tl_usb_get_dynamic_data fail"), std::string::npos);

    // Without the library: one box, the network queue does not answer, and the next query loads it.
    fs::rename(folder / "prnlink.dll.so", folder / "prnlink.away");
    posts.clear();
    ps::debug::clear();
    // A thread object of its own instead of run(), because the same object has to live through the
    // library's absence and its return.
    CThreadQueryStatus thread;
    thread.SetPoster([this](std::unique_ptr<_ITEMDATA> row, LPARAM wanted) {
        posts.push_back({ps::to_utf8(FieldText(row->printerName)), "", wanted, row->statusClass, row->statusValue});
    });
    thread.InitInstance();
    thread.OnRespSMQueryMSG();
    auto boxes = ps::message_box::records();
    // The records were last cleared in SetUp, so this count also shows that the missing function
    // above brought up no box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"LoadLibrary error");
    EXPECT_EQ(boxes[0].caption, u"error");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].printer, "Q tcp");
    EXPECT_EQ(posts[0].statusClass, kClassNoAnswer);
    fs::rename(folder / "prnlink.away", folder / "prnlink.dll.so");
    thread.OnRespSMQueryMSG();  // loads the library again and skips its work
    EXPECT_NE(thread.m_hPrnlink, nullptr);
    posts.clear();
    thread.OnRespSMQueryMSG();
    // The TCP/IP queue comes first, so the USB queue is the second row. It is back without a new
    // thread object, and the box count below is still one.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].printer, "Q usb");
    EXPECT_EQ(ps::message_box::records().size(), 1u);
}

TEST_F(PollScenario, CheckTimesAboveTwoSkipsTheQueue)
{
    usbQueue(u"Q usb", u"USB001");
    auto r = unreported();
    r.printerState = 1;
    fixture("USB001", r, "KRM");
    // Tries both sides of the limit: a count of 2 is still polled, 3 is not. The key is written
    // before run() creates its thread object, so the count can reach the poll only through the
    // status file.
    for (auto [times, polled] : {std::pair{"2", true}, {"3", false}}) {
        statusfile::WriteStatusKey(StatusFilePath(), u"Q usb", statusfile::key::CheckTimes, ps::to_utf16(times));
        posts.clear();
        run(1);
        EXPECT_EQ(posts.size(), polled ? 1u : 0u) << times;
    }
}

TEST_F(PollScenario, TheThreadAnswersARequestAndEndsOnQuit)
{
    usbQueue(u"Q usb", u"USB001");
    auto r = unreported();
    r.printerState = 4;
    fixture("USB001", r, "KRM");
    // A manual-reset event stays set, so a row posted before the wait below begins is not missed,
    // and setting it again for further rows does no harm.
    HANDLE posted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto thread = std::make_unique<CThreadQueryStatus>();
    // Runs on the worker thread. The test reads posts only after the wait on the thread handle has
    // shown that the worker ended, which is why no lock is needed.
    thread->SetPoster([this, posted](std::unique_ptr<_ITEMDATA> row, LPARAM wanted) {
        posts.push_back({ps::to_utf8(FieldText(row->printerName)), "", wanted, row->statusClass, row->statusValue});
        SetEvent(posted);
    });
    ASSERT_TRUE(thread->CreateThread());
    ASSERT_TRUE(thread->RequestQuery());
    EXPECT_EQ(WaitForSingleObject(posted, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(thread->PostThreadMessage(WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    // More than one row is allowed; only the first is examined. State 4 is expected as value 132.
    ASSERT_GE(posts.size(), 1u);
    EXPECT_EQ(posts[0].printer, "Q usb");
    EXPECT_EQ(posts[0].statusValue, 132);
    // The test closes the thread handle itself, and only after the last wait on it. The object is
    // still alive here, since the unique_ptr deletes it at the end of the scope.
    CloseHandle(thread->m_hThread);
    CloseHandle(posted);
}

}  // namespace
