// The push-scan job on its thread against the lldsim double: the messages of each flow, the pages in
// their streams, the space check and the statuses that end a job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "lldsim_support.h"
#include "memory/global_memory.h"
#include "push_job.h"
#include "scan_utility.h"

namespace scanrelay {
namespace {

using namespace scanrelay::test;

// Records the job's messages and keeps each page's stream.
class Recorder : public CTransferCallback {
public:
    // The stream starts with one reference, which the recorder keeps without adding another and
    // drops in its destructor. Code that released the stream it was handed would leave a dangling
    // pointer in pages.
    int GetDataStream(void*, IStream** stream) override
    {
        if (CreateStreamOnHGlobal(nullptr, TRUE, stream) != S_OK) return kStatusNoStream;
        pages.push_back(*stream);
        return 0;
    }
    int TransferCallback(void*, TransferMessage* m) override
    {
        std::string line = std::to_string(m->code);
        // Writes status messages as code(value1,status) and the end of transfer as code(status),
        // so "0(100,0)" is progress 100 without error and "2(-54)" an end with status -54. Other
        // messages are written as the bare code.
        if (m->code == TRANSFER_MSG_STATUS) line += "(" + std::to_string(m->value1) + "," + std::to_string(m->status) + ")";
        if (m->code == TRANSFER_MSG_END_OF_TRANSFER) line += "(" + std::to_string(m->status) + ")";
        messages += line + " ";
        // The hook runs inside the callback, so the events it sends reach the utility before the
        // job gets its answer to the prompt.
        if (m->code == TRANSFER_MSG_SHOW_DUPLEX && onDuplex) onDuplex();
        // Progress is told from an error report by value1 being above 0. Without that test the
        // job's own report of the cancellation, 0(0,202), would be answered with a cancellation as
        // well.
        if (m->code == TRANSFER_MSG_STATUS && m->value1 > 0 && cancelAtProgress) return kStatusCancelled;
        return m->code == TRANSFER_MSG_END_OF_TRANSFER ? endAnswer : 0;
    }
    ~Recorder()
    {
        for (IStream* s : pages) s->Release();
    }
    size_t pageSize(size_t i)
    {
        // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed.
        STATSTG stat{};
        pages.at(i)->Stat(&stat, STATFLAG_NONAME);
        return static_cast<size_t>(stat.cbSize.QuadPart);
    }

    std::string messages;
    std::vector<IStream*> pages;
    std::function<void()> onDuplex;
    bool cancelAtProgress = false;
    int endAnswer = 0;
};

class ScanJob : public ::testing::Test {
protected:
    // Clears a free-space setting inherited from the environment, then loads the simulated
    // scanner's surroundings and creates the save folder inside the test root, which as a member
    // exists before SetUp runs.
    void SetUp() override
    {
        ::unsetenv("PRINTSUITE_DISKFREE");
        stageSim();
        CreateDirectoryW(u"C:\\Scans", nullptr);
        ps::debug::clear();
    }
    // Runs even after a failed ASSERT has left the test body, so a simulated disk size cannot
    // reach the next test.
    void TearDown() override { ::unsetenv("PRINTSUITE_DISKFREE"); }

    // A grey page 40 pixels wide and 12 lines high at 150 dpi, from the flatbed.
    TransferContext context(Recorder& recorder, int multi = 0)
    {
        TransferContext c;
        // The scanner's open refuses a flag of 0, so the context needs this value to get as far as
        // the device.
        c.openFlag = 1;
        c.pushScan = 1;
        std::strcpy(c.devicePath, "\\\\?\\usb#vid_1234");
        std::u16string folder = u"C:\\Scans";
        // copy() writes no terminator, so the path ends correctly as long as the rest of
        // saveFolder is already zero.
        folder.copy(c.saveFolder, folder.size());
        c.iMultiplePushType = multi;
        // The area is in 1/1200 inch: 320 x 150 / 1200 = 40 pixels and 96 x 150 / 1200 = 12 lines.
        // The context keeps the recorder's address, so the recorder must outlive the job's thread.
        c.scan = {.source = 0, .colourMode = 1, .resolutionX = 150, .resolutionY = 150, .width = 320, .height = 96,
                  .callback = &recorder};
        return c;
    }

    // Binds the double when the case has not (the case may have set its answers on a bound one).
    void run(CScanUtility& utility, TransferContext& c)
    {
        if (!utility.scanner().bound()) {
            EXPECT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
        }
        simPage(40, 12);
        // Reading the call log empties it, so what a test reads later starts with this job and
        // leaves out the binding.
        simCalls();
        EXPECT_TRUE(utility.StartScanThread(&c));
        // The thread works on the caller's context by pointer. Waiting here keeps c and its
        // recorder alive for the whole job and makes the results ready to read on return.
        utility.WaitScanThread();
    }

    ps::fs::ScopedTestRoot root_;
};

// The header is 54 bytes plus 256 palette entries of 4. Rows of 40 bytes need no fill, being a
// multiple of 4, so a page is 1078 + 480 = 1558 bytes.
constexpr size_t kGreyPage = 1078 + 12 * 40;  // header with 256 greys, 12 rows of 40 bytes

TEST_F(ScanJob, OnePageOnTheDefaultPlatformAsksForTheNextSheetOnce)
{
    Recorder recorder;
    TransferContext c = context(recorder);
    CScanUtility utility({});
    run(utility, c);
    // Message 5 comes before a page's progress and 1 after it; 2 carries the final status and 3
    // comes last. Progress goes straight to 100 because 480 bytes of rows fit in a single band.
    EXPECT_EQ(recorder.messages, "5 0(100,0) 1 2(0) 3 ");
    ASSERT_EQ(recorder.pages.size(), 1u);
    EXPECT_EQ(recorder.pageSize(0), kGreyPage);
    std::string calls = simCalls();
    // The question about the next sheet must directly precede the close, and a job that ends
    // normally closes without aborting.
    EXPECT_NE(calls.find("ScanLink_GetNextPushStatus()\nScanLink_Close()"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("ScanLink_AbortScan"), std::string::npos);
    std::string log = ps::debug::contents();
    for (const char* line : {"begin Scan thread", "page scanned 1", "no page.", "CScanUtility::Scan() nRet:0",
                             "ScanThreadProc end"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(ScanJob, FlowsByNextSheetAnswers)
{
    struct Case {
        const char* name;
        RelayFlags flags;
        int multi;
        // Answers to the next-sheet question in turn: 0 brings another page, 2 ends the job with
        // status 0, 24 asks for the stack to be turned, and platform C asks again after 13 and
        // reports 5 as an error. The platform N single-page case supplies a 0 that would produce a
        // second page if the job asked at all.
        std::initializer_list<int32_t> answers;
        const char* messages;
        std::initializer_list<int32_t> events;  // the scanner's events while the manual-duplex prompt shows
        // Expected frontCount after the job: 1 when the turned stack was scanned, and 0 again when
        // the job was ended, even if event 8 had come before 9.
        int front;
    } cases[] = {
        {"two sheets", {}, 0, {0, 2}, "5 0(100,0) 1 5 0(100,0) 1 2(0) 3 ", {}, 0},
        {"manual duplex turned", {}, 1, {24, 2}, "5 0(100,0) 1 6 0(0,0) 5 0(100,0) 1 2(0) 3 ", {8}, 1},
        // The device starts the backs as soon as the stack is turned, before the prompt has closed.
        {"manual duplex turned, backs begun", {}, 1, {24, 2}, "5 0(100,0) 1 6 0(0,0) 5 0(100,0) 1 2(0) 3 ", {8, 3}, 1},
        {"manual duplex ended by the job", {}, 1, {24}, "5 0(100,0) 1 6 0(0,0) 2(0) 3 ", {9}, 0},
        {"manual duplex ended by the job after a turn", {}, 1, {24}, "5 0(100,0) 1 6 0(0,0) 2(0) 3 ", {8, 9}, 0},
        {"platform N single page asks nothing", {.platformN = true}, 0, {0}, "5 0(100,0) 1 2(0) 3 ", {}, 0},
        {"platform C multi polls past 13", {.platformC = true}, 1, {13, 0, 5}, "5 0(100,0) 1 5 0(100,0) 1 0(0,5) 2(5) 3 ",
         {}, 0},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        TransferContext ctx = context(recorder, c.multi);
        CScanUtility utility(c.flags);
        // The wait began (7) before the prompt; the scanner ends it (8), starts a page (3) or ends the job (9).
        recorder.onDuplex = [&] {
            CScanUtility::myScanCallBack(&utility, 7, 0, nullptr);
            for (int32_t event : c.events) CScanUtility::myScanCallBack(&utility, event, 0, nullptr);
        };
        // The answers live in the loaded library, so it has to be bound before they are set. run()
        // then finds it bound and leaves it alone.
        ASSERT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
        simNextAnswers(c.answers);
        run(utility, ctx);
        EXPECT_EQ(recorder.messages, c.messages) << c.name;
        EXPECT_EQ(utility.frontCount(), c.front) << c.name;
        // Removes answers the case did not use, such as platform N's 0, so that the next case
        // starts without them.
        simNextAnswers({});
    }
}

TEST_F(ScanJob, FailuresEndThroughTheEndOfTransfer)
{
    struct Case {
        const char* name;
        // The need includes a reserve of 300 MiB, so 1000 free bytes are far too few even for this
        // small page.
        const char* diskFree;        // PRINTSUITE_DISKFREE, or null
        const char* failingCall;     // an lldsim export answering status, or null
        int status;
        bool removeFolder;
        bool cancel;
        // The place of the failure shows in the messages. Disk, folder and parameter errors come
        // before any 5, a failed read comes after 5 but without the page's closing 1, and a failed
        // close comes after a finished page.
        const char* messages;
        bool aborted;                // the scanner was stopped
    } cases[] = {
        {"disk full", "1000", nullptr, 0, false, false, "0(0,-54) 2(-54) 3 ", true},
        {"empty volume", "0", nullptr, 0, false, false, "0(0,-54) 2(-54) 3 ", true},
        {"folder gone", nullptr, nullptr, 0, true, false, "0(0,-51) 2(-51) 3 ", true},
        {"parameters refused", nullptr, "ScanLink_SetScanParameter", 4, false, false, "0(0,4) 2(4) 3 ", true},
        {"read fails", nullptr, "ScanLink_ReadScanData", 9, false, false, "5 0(0,9) 2(9) 3 ", true},
        {"cancelled at a band", nullptr, nullptr, 0, false, true, "5 0(100,0) 0(0,202) 2(202) 3 ", true},
        {"unplugged at close", nullptr, "ScanLink_Close", 12, false, false, "5 0(100,0) 1 0(0,12) 2(12) 3 ", false},
    };
    for (const auto& c : cases) {
        if (c.diskFree) ::setenv("PRINTSUITE_DISKFREE", c.diskFree, 1);
        // Removal works because the folder is empty: pages go to memory streams. It is created
        // again at the end of the case.
        if (c.removeFolder) RemoveDirectoryW(u"C:\\Scans");
        Recorder recorder;
        recorder.cancelAtProgress = c.cancel;
        TransferContext ctx = context(recorder);
        CScanUtility utility({});
        ASSERT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
        if (c.failingCall) simStatus(c.failingCall, c.status);
        run(utility, ctx);
        EXPECT_EQ(recorder.messages, c.messages) << c.name;
        std::string calls = simCalls();
        EXPECT_EQ(calls.find("ScanLink_AbortScan") != std::string::npos, c.aborted) << c.name << calls;
        // The close is attempted in all these cases, including after an abort and when the close
        // itself is what fails.
        EXPECT_NE(calls.find("ScanLink_Close()"), std::string::npos) << c.name;
        // A set status stays in the double until it is reset, so it would otherwise carry over
        // into the next case.
        if (c.failingCall) simStatus(c.failingCall, 0);
        ::unsetenv("PRINTSUITE_DISKFREE");
        CreateDirectoryW(u"C:\\Scans", nullptr);
    }
}

TEST_F(ScanJob, OpenFailureShowsItsErrorOnly)
{
    Recorder recorder;
    TransferContext c = context(recorder);
    CScanUtility utility({});
    ASSERT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
    simStatus("ScanLink_Open", 12);
    run(utility, c);
    simStatus("ScanLink_Open", 0);
    // No transfer began, so the end-of-transfer message 2 is absent: the error status is followed
    // directly by 3.
    EXPECT_EQ(recorder.messages, "0(0,12) 3 ");
    EXPECT_NE(ps::debug::contents().find("Scanner open fail"), std::string::npos);
}

// The monitor's characters for a business card in colour at 75 dpi, as JPEG from the flatbed, become one page.
TEST_F(ScanJob, EventStartsTheJobWithItsSettings)
{
    Recorder recorder;
    CScanUtility utility({});
    ASSERT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
    simPage(265, 162);
    common::relay::EventData event;
    // "026100" decodes to index 0 for 75 dpi, colour mode 2, size code 6, save type 1 for JPEG,
    // source 0 and a single page. Size 6 is 4252 x 2598, which at 75 dpi gives 265 x 162 pixels
    // after cutting the fractions, the page size set on the double above.
    ASSERT_TRUE(EventFromCharacters(u"026100", {}, event));
    TransferContext context;
    PushJob job;
    std::vector<int> errors;
    PushJobStart start{u"\\\\?\\usb#vid_f0e0&pid_1234", u"C:\\Scans", &recorder, [&](int s) { errors.push_back(s); }, {}};
    simCalls();
    // A return of 1 means the job was started, not that it is done. The context, job and recorder
    // must stay alive until the wait below returns.
    ASSERT_EQ(DecodeScanRelayEvent(event, start, {}, utility, context, job), 1);
    utility.WaitScanThread();
    EXPECT_EQ(std::string(context.devicePath), "\\\\?\\usb#vid_f0e0&pid_1234");
    EXPECT_EQ(context.scan.width, 4252);
    EXPECT_EQ(context.scan.height, 2598);
    EXPECT_EQ(job.saveType, PageFileType::Jpeg);
    EXPECT_EQ(job.pixelsWide, 265);
    EXPECT_EQ(job.pixelsHigh, 162);
    // The rows take 162 x 796 = 128952 bytes, just under the 131072 of a 75 dpi band, hence a
    // single progress message.
    EXPECT_EQ(recorder.messages, "5 0(100,0) 1 2(0) 3 ");
    ASSERT_EQ(recorder.pages.size(), 1u);
    EXPECT_EQ(recorder.pageSize(0), 54u + 162 * 796);  // rows of 265 x 3 bytes padded to 796
    std::string calls = simCalls();
    EXPECT_NE(calls.find("ScanLink_Open(\\\\?\\usb#vid_f0e0&pid_1234)\nScanLink_SetScanRelay(1)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("ScanLink_SetScanParameter(75,75,2,0,0,4252,2598,127,0)"), std::string::npos) << calls;
    EXPECT_TRUE(errors.empty());
}

TEST_F(ScanJob, EventRefusedBeforeTheScanner)
{
    Recorder recorder;
    CScanUtility utility({});
    // The library is bound first so that the empty call log at the end means the events were
    // refused, not that there was no scanner to call.
    ASSERT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
    common::relay::EventData event;
    ASSERT_TRUE(EventFromCharacters(u"210200", {}, event));
    TransferContext context;
    PushJob job;
    std::vector<int> errors;
    auto show = [&](int s) { errors.push_back(s); };
    simCalls();
    ps::debug::clear();
    EXPECT_EQ(DecodeScanRelayEvent(event, {u"", u"C:\\Scans", &recorder, show, {}}, {}, utility, context, job), 0);
    EXPECT_NE(ps::debug::contents().find("Invalid device path."), std::string::npos);
    // A save folder deleted after it was chosen: the folder error, nothing sent to the scanner.
    EXPECT_EQ(DecodeScanRelayEvent(event, {u"dev", u"C:\\Gone", &recorder, show, {}}, {}, utility, context, job), 0);
    // One entry after two refusals shows that the empty device path is logged without calling
    // show, while the lost folder does call it.
    EXPECT_EQ(errors, std::vector<int>{kStatusFolderMissing});
    // Puts a mode past the last valid one into a record that was already accepted, so the refusal
    // has to come from decoding.
    event.colourMode = 7;
    EXPECT_EQ(DecodeScanRelayEvent(event, {u"dev", u"C:\\Scans", &recorder, show, {}}, {}, utility, context, job), 0);
    EXPECT_EQ(simCalls(), "");
    EXPECT_EQ(recorder.messages, "");
}

TEST(ScanJobSizes, BandSizeAndDiskNeed)
{
    // Bands are 128 KiB at 75 and 150 dpi, 256 KiB at 200 and 300, and 1 MiB at 600.
    EXPECT_EQ(BandSize(75), 0x20000u);
    EXPECT_EQ(BandSize(150), 0x20000u);
    EXPECT_EQ(BandSize(200), 0x40000u);
    EXPECT_EQ(BandSize(300), 0x40000u);
    EXPECT_EQ(BandSize(600), 0x100000u);
    ps::fs::ScopedTestRoot root;
    // 100 lines of 100 colour pixels: 100 x 300 x 2 + 300 MiB.
    const uint64_t need = 100 * 300 * 2 + 314572800ull;
    struct Case {
        uint64_t free;
        // The comparison is strict: free space equal to the need is refused and one byte more
        // passes. The 1 << 40 case has 32 zero low bits, so a count cut to 32 bits would fail it.
        int enough;
    } cases[] = {{need + 1, 1}, {need, 0}, {0, 0}, {uint64_t(1) << 40, 1}};
    for (const auto& c : cases) {
        ::setenv("PRINTSUITE_DISKFREE", std::to_string(c.free).c_str(), 1);
        EXPECT_EQ(CheckDiskFree(100, u"C:\\Windows", 2, 100), c.enough) << c.free;
    }
    ::unsetenv("PRINTSUITE_DISKFREE");
    // A second volume that cannot be asked passes.
    EXPECT_EQ(CheckDiskFree(100, u"C:\\No\\Such\\Folder", 2, 100), 1);
}

}  // namespace
}  // namespace scanrelay
