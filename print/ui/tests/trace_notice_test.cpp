// The start-of-job notice of the trace-source mark: shown at document start only when the settings
// ask for both the mark and its notice, from the resource library's template 6876 and strings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "record_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace driverui {
namespace {

// Prints a blank document while a second thread waits for the notice and answers it. A test sets
// the two flags in record_, and printDocument() passes that record to CreateDCW, so the settings
// reach the driver with the device context. NoticeWatcher copies the dialog's texts into a
// SeenNotice, raises its count and posts the button's command. It has to be running before the
// document starts, or nobody would be there to press the button.
struct SeenNotice {
    std::u16string title, text, button;
};

// Watches for the notice the way a person would, reads it and presses its button.
class NoticeWatcher {
public:
    NoticeWatcher()
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                // #32770 is the window class of standard dialogs, so another dialog open at this
                // time would be counted too.
                if (HWND notice = FindWindowW(u"#32770", nullptr)) {
                    WCHAR buffer[512] = {};
                    GetWindowTextW(notice, buffer, 512);
                    seen_.title = buffer;
                    GetWindowTextW(GetDlgItem(notice, 1574), buffer, 512);
                    seen_.text = buffer;
                    GetWindowTextW(GetDlgItem(notice, 1573), buffer, 512);
                    seen_.button = buffer;
                    // Raised after the strings are filled in. seen_ has no lock of its own, so a
                    // test reads count() first and the strings after it.
                    ++count_;
                    // The low word carries the button's id and the high word 0, a plain click.
                    // Posting does not make this thread wait for the dialog to handle it.
                    PostMessageW(notice, WM_COMMAND, 1573, 0);
                    // Gives the dialog time to close; otherwise the next pass, 10 ms later, could
                    // find the same window and count it twice.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~NoticeWatcher()
    {
        // The flag comes before the join, since the loop ends by reading it. The thread may first
        // finish its sleeps, about 210 ms.
        stop_ = true;
        thread_.join();
    }
    int count() const { return count_; }
    const SeenNotice& seen() const { return seen_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    SeenNotice seen_;
    std::thread thread_;
};

class TraceNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::installDriverUi(DRIVERUI_LIBRARY);
        auto folder = *ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        // copy_file does not create folders, so the driver folder must exist by now.
        std::filesystem::copy_file(RECDRV_MODULE, folder / "RECdrv.dll.so", std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300ADN Series", u"RECdrv.dll", u"krm7300gdiui.dll"));
        ASSERT_TRUE(ps::spool::addQueue(u"Notice Queue", u"VEXO KRM7300ADN Series", u"FILE:"));
        record_ = testing::defaultRecord();
        // The mark is on by default here, so a test sets the notice flag and turns the mark off
        // where it needs to.
        record_.dmPrivate.QROpen = 1;
    }
    // One blank document on the queue.
    void printDocument()
    {
        HDC dc = CreateDCW(nullptr, u"Notice Queue", nullptr, &record_.dmPublic);
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof(DOCINFOW), u"Notice", u"C:\\notice.prn", nullptr, 0};
        // EXPECT lets the function go on after a failure, so the device context is still deleted.
        EXPECT_GT(StartDocW(dc, &doc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    }

    ps::fs::ScopedTestRoot root_;
    testing::ScopedSettingsWorld world_;
    XPSDEVMODE record_{};
};

TEST_F(TraceNotice, ShownWithItsThreeStringsWhenMarkAndNoticeAreOn)
{
    record_.dmPrivate.QRNotice = 1;
    NoticeWatcher watcher;
    printDocument();
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(watcher.seen().title, u"Trace source");
    // Compares the first ten characters, so the rest of the sentence may change without breaking
    // the test.
    EXPECT_EQ(watcher.seen().text.substr(0, 10), u"Each page ");
    EXPECT_EQ(watcher.seen().button, u"OK");
}

TEST_F(TraceNotice, NotShownWithoutTheNoticeOrTheMark)
{
    NoticeWatcher watcher;
    record_.dmPrivate.QRNotice = 0;
    // The first document has the mark without the notice, the second the notice without the mark.
    // One watcher spans both, so a notice at either would show in the count.
    printDocument();
    record_.dmPrivate.QRNotice = 1;
    record_.dmPrivate.QROpen = 0;
    printDocument();
    EXPECT_EQ(watcher.count(), 0);
}

}  // namespace
}  // namespace driverui
