// The monitor window in this process on a virtual clock: the first poll request, the rows the query
// thread posts, the job-start notice, what leaves it running, its dialogs, its list and the exit sequence.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/status_file.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "module/library.h"
#include "process/process.h"
#include "section_reader.h"
#include "statusmonitor/monitor_dlg.h"
#include "statusmonitor/monitor_ids.h"
#include "statusmonitor/query_state.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "ui/uitest.h"

namespace {

namespace fs = std::filesystem;
namespace uitest = ps::ui::test;
constexpr char16_t kPrinter[] = u"Page Marks";
constexpr ps::clock::FileTime kStart = 133'000'000'000'000'000ULL;

// A query thread that notes the clock at each poll request and polls an empty spooler.
class SpyThread : public CThreadQueryStatus {
public:
    // The base class's own start-up is left out; TRUE lets the thread go on to its message loop.
    BOOL InitInstance() override { return TRUE; }  // no printer library
    static const afx::MessageMap* GetThisMessageMap()
    {
        // This entry takes the poll request before the base class does; other messages go on to
        // the base map named below.
        static constexpr afx::MessageEntry entries[] = {
            afx::OnThreadMessage<&SpyThread::OnQuery>(WM_SM_QUERY_MSG),
        };
        static constexpr afx::MessageMap map{&CThreadQueryStatus::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    std::vector<ULONGLONG> requests()
    {
        // The test thread reads while the query thread may be appending, so a copy is made under
        // the lock.
        std::lock_guard lock(lock_);
        return requests_;
    }
    // The event resets itself, so one wait uses up one signal and the next wait needs a new
    // request.
    HANDLE asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);

private:
    void OnQuery(WPARAM, LPARAM)
    {
        {
            // The inner block releases the lock before the base handler runs, so a reader never
            // waits for a poll.
            std::lock_guard lock(lock_);
            requests_.push_back(GetTickCount64());
        }
        // The poll runs before the event is set; whoever waits for `asked` therefore finds it
        // finished.
        OnRespSMQueryMSG();
        SetEvent(asked);
    }
    std::mutex lock_;
    std::vector<ULONGLONG> requests_;
};

// Each test gets its own test root, a virtual clock and a monitor made by open(). The monitor's
// two callbacks lead back here: one starts a SpyThread, the other notes the printer in started_
// instead of starting a pop-up.
class MonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In manual mode time stands still until a test advances it, so tick times can be compared
        // exactly.
        ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
        start_ = GetTickCount64();
        // Being static, the library is loaded once for the whole test program and stays loaded.
        static HMODULE resources = LoadLibraryW(u"StatusWatchenus.dll");  // beside the test program
        ASSERT_NE(resources, nullptr);
        AfxSetResourceHandle(resources);
        // The window class outlives a test, so from the second test on the registration may fail
        // for that reason alone.
        ASSERT_TRUE(RegisterMonitorClass() || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    }
    void TearDown() override
    {
        // Tests that already ended the monitor have no window left, and the exit sequence is not
        // run twice.
        if (monitor_ && monitor_->m_hWnd) monitor_->OnExit();
        // The monitor goes before the real clock comes back, so it never sees the time jump.
        monitor_.reset();
        uitest::clearSteps();
        ps::process::setOwnProgramPath(std::nullopt);
        ps::clock::useReal();
    }
    CStatusMonitorDlg& open(std::u16string commandLine)
    {
        monitor_ = std::make_unique<CStatusMonitorDlg>(
            std::move(commandLine), u"OFFICE-PC",
            [this] { return thread_ = AfxBeginThread<SpyThread>(); },
            [this](std::u16string_view printer) { started_.push_back(std::u16string(printer)); });
        EXPECT_TRUE(monitor_->Create(IDD_MONITOR));
        // Handles what was posted while the window was created, before the test looks at it.
        uitest::pump();
        return *monitor_;
    }
    // There is no time limit: a request that never comes shows as a hang, not as a failed check.
    void waitForRequest() { ASSERT_EQ(WaitForSingleObject(thread_->asked, INFINITE), WAIT_OBJECT_0); }
    std::map<std::string, std::string> section(const std::u16string& printer) { return ReadSection(StatusFilePath(), printer); }
    void prepare(const std::u16string& printer, const char16_t* key, const char16_t* value)
    {
        statusfile::WriteStatusKey(StatusFilePath(), printer, key, value);
    }

    // Members are destroyed in reverse order, so being declared first keeps the test root in place
    // until the monitor is gone.
    ps::fs::ScopedTestRoot root_;
    ULONGLONG start_ = 0;
    std::unique_ptr<CStatusMonitorDlg> monitor_;
    // Set by the callback given in open() and not owned here.
    SpyThread* thread_ = nullptr;
    std::vector<std::u16string> started_;
};

TEST_F(MonitorWindow, FirstPollRequestAtOnceOrAtTheFirstTick)
{
    struct Start {
        const char16_t* commandLine;
        ULONGLONG firstRequestAt;
    };
    // The bare switch makes no request until the first tick at 2000 ms; with text after the
    // switch, or with a printer name, the request comes at once.
    for (Start s : {Start{u"-RZ4071", 2000}, Start{u"-RZ4071 x", 0}, Start{u"Page  Marks", 0}}) {
        SCOPED_TRACE(ps::to_utf8(s.commandLine));
        // The clock runs on from one round to the next, so times are measured from here and not
        // from kStart.
        const ULONGLONG opened = GetTickCount64();
        open(s.commandLine);
        if (s.firstRequestAt) uitest::advance(s.firstRequestAt);
        waitForRequest();
        EXPECT_EQ(thread_->requests().front() - opened, s.firstRequestAt);
        uitest::advance(2000);  // every tick asks again
        waitForRequest();
        EXPECT_EQ(thread_->requests().size(), 2u);
        // Ends this round's monitor before the next open() replaces it.
        monitor_->OnExit();
    }
}

TEST_F(MonitorWindow, HiddenForGoodWithoutATaskbarButton)
{
    CStatusMonitorDlg& m = open(kPrinter);
    EXPECT_EQ(m.GetWindowText().str(), u"Status Monitor");
    EXPECT_FALSE(m.IsWindowVisible());
    CRect r;
    m.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Height(), 0);
    // Masking both styles checks two things at once: the tool window style is set and the one that
    // forces a taskbar button is not.
    EXPECT_EQ(m.GetExStyle() & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW), WS_EX_TOOLWINDOW);
    // The class name alone has to lead to the window, whatever its title.
    EXPECT_EQ(FindWindowW(kMonitorClass, nullptr), m.m_hWnd);
}

TEST_F(MonitorWindow, OnlyTheExitSequenceEndsIt)
{
    CStatusMonitorDlg& m = open(kPrinter);
    m.SendMessage(WM_SM_EXIT);  // examined only when posted
    m.SendMessage(WM_CLOSE);
    m.SendMessage(WM_COMMAND, IDC_REFRESH);
    m.SendMessage(WM_COMMAND, IDC_CLOSE_BOX);
    m.SendMessage(WM_COMMAND, IDCANCEL);
    // Enter, Escape and Space. They are posted because a dialog turns keys into commands in the
    // message loop, which a sent message does not pass through.
    for (WPARAM key : {13, 27, 32}) m.PostMessage(WM_KEYDOWN, key, 0);
    m.PostMessage(WM_SM_PRINT_START);
    m.PostMessage(WM_SM_DEACTIVATE);
    uitest::pump();
    EXPECT_TRUE(IsWindow(m.m_hWnd));
    EXPECT_EQ(m.SendMessage(WM_HELP), TRUE);

    // The same message that had no effect when sent now ends the window, which shows that the
    // earlier check did not pass merely because the message is unknown.
    m.PostMessage(WM_SM_EXIT);
    uitest::pump();
    EXPECT_FALSE(IsWindow(m.m_hWnd));
}

TEST_F(MonitorWindow, RowsOfTheQueryThreadAreHandledAndOthersIgnored)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    auto row = std::make_unique<_ITEMDATA>();
    SetField(row->printerName, kPrinter);
    SetField(row->model, u"VEXO KRM7300ADN");
    row->statusClass = 240;
    row->statusValue = 128;
    // Ownership of the row passes to the window here, so `row` is empty afterwards.
    m.PostRow(std::move(row), 0);
    // A message with a row the thread never posted (another process's, or one already handled).
    m.SendMessage(WM_SM_PRINTER_STATUS, 0x1234, 1);
    // Neither value may be used as a pointer to a row. The keys read below must still be those of
    // the one row posted properly.
    m.PostMessage(WM_SM_PRINTER_STATUS, 0, 1);
    uitest::pump();
    auto keys = section(kPrinter);
    EXPECT_EQ(keys["Status"], "240");
    EXPECT_EQ(keys["ValueCode"], "128");
    // Handling this row must not start a pop-up.
    EXPECT_TRUE(started_.empty());
}

TEST_F(MonitorWindow, JobStartResumesPollingOfThePrinterNamed)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    struct Copy {
        std::vector<char16_t> data;
        std::u16string section;
    };
    // Longer than the notice's limit: 300 characters are cut to 259, which with a null fill 260.
    const std::u16string longName(300, u'A');
    // The name has exactly 10 characters, so the range leaves out the literal's terminator; the
    // null and the two letters after it are added by hand.
    std::vector<char16_t> withTail(kPrinter, kPrinter + 10);
    withTail.push_back(0);
    withTail.insert(withTail.end(), {u'X', u'Y'});
    for (const Copy& c : {Copy{{kPrinter, kPrinter + 10}, kPrinter},             // no terminator in its 20 bytes
                          Copy{withTail, kPrinter},                               // ends at the first null
                          Copy{{longName.begin(), longName.end()}, longName.substr(0, 259)}}) {
        // Both keys start at other values than 0, so the zeros below can only come from the
        // notice.
        prepare(c.section, statusfile::key::CheckTimes, u"3");
        prepare(c.section, statusfile::key::Wakeup, u"1");
        // The size counts bytes, two for each character: the first case gives 20, the second 26
        // for its 13 characters.
        COPYDATASTRUCT copy{0, static_cast<DWORD>(c.data.size() * 2), const_cast<char16_t*>(c.data.data())};
        // SendMessage returns after the window has handled the notice, so the data needs to live
        // no longer than this call.
        m.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
        auto keys = section(c.section);
        EXPECT_EQ(keys["CheckTimes"], "0");
        EXPECT_EQ(keys["Wakeup"], "0");
    }
    // A notice without data must not create a section with an empty name.
    COPYDATASTRUCT empty{0, 0, nullptr};
    m.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
    EXPECT_TRUE(section(u"").empty());
}

TEST_F(MonitorWindow, UserCommandsActOnTheListsRowOnly)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    m.SendMessage(WM_COMMAND, ID_OPEN_POPUP);  // no row: nothing to act on
    m.SendMessage(WM_COMMAND, ID_PORT_INFO);
    EXPECT_TRUE(started_.empty());
    // The text of the first column is the printer name that the commands act on.
    m.List().InsertItem(0, kPrinter);
    m.SendMessage(WM_COMMAND, ID_OPEN_POPUP);
    EXPECT_EQ(started_, std::vector<std::u16string>{kPrinter});
    EXPECT_EQ(section(kPrinter)["RunMode"], "1");

    // The printer's pop-up is there: it is raised, no second one starts, the user's choice stays.
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = kPopupClass;
    // The exit test's pop-up class may be left from an earlier test; either answers as a window does.
    const bool registered = RegisterClassW(&cls) != 0;
    ASSERT_TRUE(registered || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    // The pop-up is recognised by its class and by a title that begins with the printer's name.
    HWND popup = CreateWindowExW(0, kPopupClass, u"Page Marks - Printer Status", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    // The values are chosen so that a change would show: RunMode has to go from 0 back to 1, while
    // ShowDlgAgain has to keep its 1.
    prepare(kPrinter, statusfile::key::ShowDlgAgain, u"1");
    prepare(kPrinter, statusfile::key::RunMode, u"0");
    m.SendMessage(WM_COMMAND, ID_OPEN_POPUP);
    // Still the one start from before; no second was added.
    EXPECT_EQ(started_.size(), 1u);
    EXPECT_EQ(section(kPrinter)["ShowDlgAgain"], "1");
    EXPECT_EQ(section(kPrinter)["RunMode"], "1");
    // The window goes first, since a class cannot be unregistered while a window of it exists. The
    // class is removed only if this test registered it.
    DestroyWindow(popup);
    if (registered) UnregisterClassW(kPopupClass, nullptr);
}

TEST_F(MonitorWindow, PortInformationShowsTheUsbPrintersAddress)
{
    // The fake printer library beside an installed monitor, with a static record of 192.0.2.7.
    const std::u16string installed = u"C:\\Windows\\System32\\VEXO\\krm7300";
    fs::path folder = *ps::fs::toHostPath(installed);
    fs::create_directories(folder / "prnlink" / "USB001");
    fs::copy_file(FAKE_PRNLINK, folder / "prnlink.dll.so");
    // Everything but the address stays zero.
    PrinterStaticStatus record{};
    const uint8_t address[4] = {192, 0, 2, 7};
    std::memcpy(record.ipv4, address, 4);
    // The stream is a temporary and closes at the end of this statement, so the record is
    // completely on disk before the monitor reads it.
    std::ofstream(folder / "prnlink" / "USB001" / "static", std::ios::binary)
        .write(reinterpret_cast<const char*>(&record), sizeof record);
    // The monitor looks for the printer library beside its own program, so the path has to be set
    // before the monitor opens.
    ps::process::setOwnProgramPath(installed + u"\\StatusWatch.exe");

    CStatusMonitorDlg& m = open(u"-RZ4071");
    m.List().InsertItem(0, kPrinter);
    prepare(kPrinter, statusfile::key::PortName, u"USB001");
    struct Port {
        const char16_t* type;
        const char16_t* shown;
    };
    // With port type 1 the address is read from the library's record; with type 2 the dialog still
    // opens but its text is empty.
    for (Port p : {Port{u"1", u"IP address: 192.0.2.7"}, Port{u"2", u""}}) {
        prepare(kPrinter, statusfile::key::PortType, p.type);
        std::u16string shown, title;
        // The handler must be in place before the command is sent: the dialog is modal, and
        // SendMessage returns only after the click on OK has ended it.
        uitest::onDialog(IDD_PORT_INFO, [&](HWND dialog) {
            shown = uitest::text(uitest::control(dialog, IDC_PORT_TEXT));
            title = uitest::text(uitest::control(dialog, IDC_PORT_TITLE));
            uitest::click(uitest::control(dialog, IDC_PORT_OK));
        });
        m.SendMessage(WM_COMMAND, ID_PORT_INFO);
        EXPECT_EQ(shown, p.shown);
        EXPECT_EQ(title, u"Status Monitor");
        EXPECT_EQ(ps::wview(m.PortInfoText()), u"");  // cleared once the dialog ended
    }
}

TEST_F(MonitorWindow, AboutBoxShowsItsTextsAndIsDraggedFromInside)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    std::u16string texts;
    LRESULT hit = 0, help = 0;
    uitest::onDialog(IDD_ABOUT, [&](HWND dialog) {
        for (int id : {IDC_ABOUT_TEXT, IDC_ABOUT_VERSION, IDC_ABOUT_COPYRIGHT}) texts += uitest::text(uitest::control(dialog, id)) + u"|";
        texts += uitest::text(dialog);
        RECT client;
        GetClientRect(dialog, &client);
        POINT middle{client.right / 2, client.bottom / 2};
        // WM_NCHITTEST takes screen coordinates, while GetClientRect gives client ones.
        ClientToScreen(dialog, &middle);
        hit = SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y));
        HELPINFO info{};
        info.cbSize = sizeof info;
        help = SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        uitest::click(uitest::control(dialog, IDC_ABOUT_OK));
    });
    m.SendMessage(WM_COMMAND, IDC_ABOUT);
    EXPECT_EQ(texts, u"Printer Status Monitor for the KRM7300 series|7.1.3.1|Copyright (C) VEXO. All rights reserved.|"
                     u"About Status Monitor");
    // Reporting the caption for a point inside the dialog is what lets Windows drag it from there.
    EXPECT_EQ(hit, HTCAPTION);
    EXPECT_EQ(help, TRUE);
}

TEST_F(MonitorWindow, ListRowsFollowTheFontHeight)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    m.List().InsertItem(0, kPrinter);
    LOGFONTW font{};
    // A negative height asks for a character height of 16 pixels; the row is expected to be 4
    // pixels taller, 20 in all.
    font.lfHeight = -16;
    HFONT handle = CreateFontIndirectW(&font);
    m.List().SetFont(handle);
    RECT row{};
    ASSERT_TRUE(m.List().GetItemRect(0, &row, 0));
    EXPECT_EQ(row.bottom - row.top, 20);
    // The list must stop using the font before it is deleted.
    m.List().SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    DeleteObject(handle);
}

TEST_F(MonitorWindow, ListRowsAreDrawnByTheWindowThatOwnsTheList)
{
    CStatusMonitorDlg& m = open(u"-RZ4071");
    m.List().InsertItem(0, kPrinter);
    // Records the messages that reach the monitor window, so the list's request to draw can be
    // seen.
    uitest::Spy spy(m.m_hWnd);
    m.List().SendMessage(WM_PAINT);  // the hidden list paints only when asked
    auto drawn = spy.of(WM_DRAWITEM);
    // One row in the list means exactly one request.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].wParam, static_cast<WPARAM>(IDC_LIST));

    // The row the list hands to the window, drawn into a bitmap: white, the name in its first column.
    constexpr int kWidth = 420, kHeight = 20;
    BITMAPINFO bi{};
    // The negative height puts the first line at the top, the same way round as the window's
    // coordinates.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Red is neither white nor grey, so a pixel that the drawing leaves out is counted in `other`
    // below.
    FillRect(dc, &all, red);
    DeleteObject(red);
    DRAWITEMSTRUCT item{ODT_LISTVIEW, IDC_LIST, 0, ODA_DRAWENTIRE, 0, m.List().m_hWnd, dc, all, 0};
    EXPECT_EQ(m.SendMessage(WM_DRAWITEM, IDC_LIST, reinterpret_cast<LPARAM>(&item)), TRUE);
    int dark = 0, other = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            if (c == RGB(255, 255, 255)) continue;
            // Equal red, green and blue mean black or a shade of grey. Such pixels count as text
            // only within the first column; elsewhere they count as stray ones.
            bool grey = GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
            (grey && x < m.List().GetColumnWidth(0) ? dark : other) += 1;
        }
    }
    EXPECT_GT(dark, 0);    // the printer name, in black (grey where its edges are smoothed)
    EXPECT_EQ(other, 0);   // nothing of the red beneath, and the empty columns stay white
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// A pop-up on a thread of its own that closes when told to; the other window of the class stays.
std::atomic<HWND> g_closing{nullptr};

DWORD closingPopup(LPVOID ready)
{
    WNDCLASSW cls{};
    cls.lpszClassName = u"ShowDlg";
    cls.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Three things must hold: the close message, wParam 1 and this very window. The test's
        // second window shares this procedure and therefore ignores the message.
        if (message == WM_SD_CLOSE && wParam == 1 && hwnd == g_closing.load()) {
            DestroyWindow(hwnd);
            // Ends the message loop below, so the thread returns and its handle becomes signalled.
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    RegisterClassW(&cls);
    // A window's messages go to the thread that created it, so this one can close while the test
    // thread is busy in the exit sequence.
    g_closing = CreateWindowExW(0, u"ShowDlg", u"Other - Printer Status", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    // Signalled only once the class and the window exist, since the test creates its own window of
    // this class next.
    SetEvent(static_cast<HANDLE>(ready));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

TEST_F(MonitorWindow, ExitClosesThePopupsDeletesTheFileAndWaitsAtMostFiveSeconds)
{
    // Replaces the manual mode from SetUp: the exit waits inside the monitor, where the test
    // cannot advance the clock.
    ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
    CStatusMonitorDlg& m = open(kPrinter);
    waitForRequest();
    // Writing a key makes sure that the status file exists, so its absence at the end proves the
    // deletion.
    prepare(kPrinter, statusfile::key::Status, u"240");
    ASSERT_TRUE(fs::exists(*ps::fs::toHostPath(StatusFilePath())));

    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE closing = CreateThread(nullptr, 0, closingPopup, ready, 0, nullptr);
    // The class "ShowDlg" must be registered by the other thread before the window below can be
    // created.
    WaitForSingleObject(ready, INFINITE);
    // A pop-up that does not close: its thread is busy with the monitor until the exit has ended.
    HWND staying = CreateWindowExW(0, u"ShowDlg", u"Page Marks - Printer Status", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    uitest::Spy spy(staying);
    // Measured from just before the exit message, so the difference is the time spent in the exit
    // sequence alone.
    const ULONGLONG before = GetTickCount64();
    m.PostMessage(WM_SM_EXIT);
    uitest::pump();
    // One pop-up never closes, so the wait runs to its limit and no further, and the monitor then
    // ends all the same.
    EXPECT_EQ(GetTickCount64() - before, CStatusMonitorDlg::kPopupCloseWaitMs);
    EXPECT_FALSE(IsWindow(m.m_hWnd));
    EXPECT_EQ(WaitForSingleObject(closing, INFINITE), WAIT_OBJECT_0);  // told with wParam 1, it closed
    auto told = spy.of(WM_SD_CLOSE);
    // The window that stays is told once, not again and again during the wait.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].wParam, 1u);
    EXPECT_FALSE(fs::exists(*ps::fs::toHostPath(StatusFilePath())));
    // This has to happen here, because a window can be destroyed only by the thread that created
    // it.
    DestroyWindow(staying);
    CloseHandle(closing);
    CloseHandle(ready);
}

}  // namespace
