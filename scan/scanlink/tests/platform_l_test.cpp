// Platform L over USB: the job setting SetScanParameter and the job build, and whole jobs against
// scripted replies on the virtual clock (pages cut from the device page, back pages turned, the small
// feeder window centred on A4, device conditions, a stop before the device has the job, a reply to the
// wrong message, reads that bring nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clock/time.h"
#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_wire.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

namespace wire = scanlink::wire_l;

// A negative `length` announces the payload's own size. Any other value is announced as it stands,
// for messages whose data travels in a separate transfer.
std::vector<uint8_t> replyL(uint16_t msg, uint16_t word, std::vector<uint8_t> payload = {}, int length = -1)
{
    std::vector<uint8_t> bytes(wire::kHeaderSize);
    wire::putHeader(bytes.data(), msg, static_cast<uint16_t>(length < 0 ? payload.size() : size_t(length)), word);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The event code goes low byte first and counts as two bytes of the announced length. With
// dataBytes 16 the header announces 18, and the 16 bytes must be queued as the next reply.
std::vector<uint8_t> eventL(uint16_t event, uint16_t dataBytes = 0)
{
    return replyL(wire::kMsgData, 0, {static_cast<uint8_t>(event), static_cast<uint8_t>(event >> 8)}, 2 + dataBytes);
}

// The clock is shared by the process, so the destructor puts the real one back for the tests that
// follow. The tests declare it before the scanner, which makes it outlive the scanner and its job
// thread.
struct VirtualClockL {
    VirtualClockL() { ps::clock::useVirtual(0, ps::clock::Mode::Auto); }
    ~VirtualClockL() { ps::clock::useReal(); }
};

// A scanner opened on a scripted stream, recording the events it raises.
struct ScriptedScannerL {
    // No device is opened: the stream is put in place and the state set by hand. The callback
    // keeps `this`, so the object must stay where it was built and must not be copied or moved.
    ScriptedScannerL()
    {
        auto owned = std::make_unique<CMemoryStream>();
        // The raw pointer is taken before ownership moves to the scanner, and is how the tests go
        // on queuing replies and reading the writes.
        stream = owned.get();
        scanner.m_stream = std::move(owned);
        scanner.m_bUSB = 1;
        scanner.m_state = StateL_Open;
        scanner.SetCallBackFun(
            [](void* self, int32_t event, int32_t, unsigned char*) {
                static_cast<ScriptedScannerL*>(self)->events.push_back(event);
                return 0;
            },
            this);
        // The drain at the job's start ends on the silent device's time-out.
        stream->failNextRead(ScanLink_OverTime);
    }

    // The replies up to the data: release, feeder status, job setting, start scan.
    void queuePrologue(uint16_t feederWord = wire::kWordPaperPresent, uint16_t jobWord = 0x80)
    {
        // The order must match the scanner's requests 6, 4, 5 and 1, since replies are handed out
        // as queued. A word that makes the scanner give up early leaves the later replies unused.
        stream->queueReply(replyL(wire::kMsgRelease, wire::kWordReleased));
        stream->queueReply(replyL(wire::kMsgFeederStatus, feederWord));
        stream->queueReply(replyL(wire::kMsgJobSetting, jobWord));
        stream->queueReply(replyL(wire::kMsgStartScan, 0x80, {0}));
    }
    // One page of the device, its data in messages of at most `chunk` bytes.
    void queuePage(const std::vector<uint8_t>& page, size_t chunk, bool backSide = false)
    {
        // Each block takes two replies, the event that announces its size and then the bare bytes.
        // A page of 456 bytes in chunks of 100 gives four full blocks and one of 56.
        stream->queueReply(eventL(backSide ? wire::kEventBackPageStart : wire::kEventPageStart));
        for (size_t at = 0; at < page.size(); at += chunk) {
            size_t n = std::min(chunk, page.size() - at);
            stream->queueReply(eventL(wire::kEventData, static_cast<uint16_t>(n)));
            stream->queueReply({page.begin() + static_cast<ptrdiff_t>(at), page.begin() + static_cast<ptrdiff_t>(at + n)});
        }
        stream->queueReply(eventL(wire::kEventPageEnd));
    }
    // After the job end the scanner sends a second release, and this is the reply to it. Without
    // it the last read of a good job would find nothing.
    void queueEnd()
    {
        stream->queueReply(eventL(wire::kEventJobEnd));
        stream->queueReply(replyL(wire::kMsgRelease, wire::kWordReleased));
    }
    // The job runs on its own thread, so the wait is what lets a test look at events, writes and
    // status without racing it. All replies must be queued before this call.
    void run()
    {
        ASSERT_EQ(scanner.StartScan(), 0);
        WaitForSingleObject(scanner.m_hThread, INFINITE);
    }
    // The message numbers of the headers written, in order.
    std::vector<int> messages() const
    {
        // Writes of another size, such as the 36-byte job setting body, are passed over, so each
        // request counts once.
        std::vector<int> out;
        for (const auto& w : stream->writes())
            if (w.size() == wire::kHeaderSize) out.push_back(ps::le16(&w[wire::kHeaderMessage]));
        return out;
    }
    // Asks for exactly one page's bytes and expects them in a single call. Calling it again reads
    // the next page, so the size has to be that of the page whose turn it is.
    std::vector<uint8_t> readPage(size_t bytes)
    {
        std::vector<uint8_t> out(bytes);
        int32_t got = 0;
        EXPECT_EQ(scanner.ReadScanData(out.data(), static_cast<int32_t>(bytes), &got), 0);
        EXPECT_EQ(size_t(got), bytes);
        return out;
    }

    CTScanner_L scanner;
    // Owned by `scanner`; valid as long as the scanner keeps its stream.
    CMemoryStream* stream = nullptr;
    std::vector<int32_t> events;
};

// The i / 131 term breaks the 251-byte period of i * 7, so that shifted or repeated lines do not
// match by chance. With seed 1, byte 0 is 1 and byte 131 is (917 + 1 + 1) % 251 = 166.
std::vector<uint8_t> patternL(int w, int h, int bpp, int seed)
{
    std::vector<uint8_t> page(size_t(w) * h * bpp);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i * 7 + i / 131 + seed) % 251);
    return page;
}

// The w × h window whose top-left is (x, y) of a page `pw` pixels wide.
std::vector<uint8_t> cutL(const std::vector<uint8_t>& page, int pw, int bpp, int x, int y, int w, int h)
{
    // There is no range check: the window must lie inside the page, or the iterators run past its
    // end.
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), page.begin() + (size_t(r) * pw + x) * bpp, page.begin() + (size_t(r) * pw + x + w) * bpp);
    return out;
}

// The job setting of the last write of 36 bytes.
std::vector<uint8_t> lastJobSetting(const CMemoryStream& stream)
{
    // Searched from the end so that the latest setting wins. The result is empty if none was sent,
    // so a caller that indexes it relies on the job having got that far.
    const auto writes = stream.writes();
    for (auto w = writes.rbegin(); w != writes.rend(); ++w)
        if (w->size() == wire::kJobSettingSize) return *w;
    return {};
}

// The device is asked for the area from the glass origin to the window's far corner, while
// GetScanParameter gives the window itself. For the first case 3600 × 300 / 1200 = 900 wide is
// asked for, and (3600 - 1200) × 300 / 1200 = 600 is reported.
TEST(PlatformLUsb, TheJobSettingAsksForThePageFromTheGlassOrigin)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        int32_t res, mode, x0, y0, x1, y1, src;
        uint8_t byte0, source, duplex;
        uint32_t width, height;  // asked of the device
        uint16_t res16;
        uint32_t outW, outH;     // GetScanParameter
        int32_t wiaA4;
    } cases[] = {
        {"colour flatbed", 300, 2, 1200, 1200, 3600, 4200, 0, 3, 1, 0, 900, 1050, 300, 600, 750, 0},
        {"grey flatbed", 150, 1, 0, 0, 2400, 2400, 0, 2, 1, 0, 300, 300, 150, 300, 300, 0},
        {"line art is sent as grey", 200, 0, 0, 0, 1200, 1200, 0, 2, 1, 0, 200, 200, 200, 200, 200, 0},
        {"small feeder window on A4", 300, 2, 1200, 0, 5200, 6000, 1, 3, 3, 0, 2480, 3508, 300, 1000, 1500, 1},
        {"large feeder window as asked", 300, 1, 1200, 0, 7200, 9000, 1, 2, 3, 0, 1500, 2250, 300, 1500, 2250, 0},
        {"feeder from the left edge", 300, 1, 0, 0, 4000, 6000, 1, 2, 3, 0, 1000, 1500, 300, 1000, 1500, 0},
        {"two-sided", 300, 1, 0, 0, 2400, 2400, 3, 2, 3, 2, 600, 600, 300, 600, 600, 0},
        {"600 dpi scans at 400", 600, 1, 0, 0, 2400, 3000, 0, 2, 1, 0, 800, 1000, 400, 800, 1000, 0},
        {"preview is colour", 100, 3, 0, 0, 1200, 1200, 0, 3, 1, 0, 100, 100, 100, 100, 100, 0},
    };
    // The A4 case needs a feeder window that is small and starts right of the edge: the larger
    // window and the one at x = 0 are asked for as they stand. At 600 dpi both sizes follow the
    // 400 actually scanned, 2400 × 400 / 1200 = 800.
    for (const auto& c : cases) {
        ScriptedScannerL m;
        m.scanner.SetScanParameter(c.res, c.res, c.mode, c.x0, c.y0, c.x1, c.y1, 0, c.src);
        // The job setting is built directly, without StartScan, so no thread runs and no reply is
        // needed.
        ASSERT_EQ(m.scanner.SendJobSetting_L(wire::kMsgJobSetting), 2) << c.what;
        auto writes = m.stream->writes();
        ASSERT_EQ(writes.size(), 2u) << c.what;
        // The header announces 36 bytes but carries none; the body follows as a write of its own.
        EXPECT_EQ(writes[0], replyL(wire::kMsgJobSetting, 0x80, {}, 36)) << c.what;
        const std::vector<uint8_t>& job = writes[1];
        ASSERT_EQ(job.size(), 36u);
        // Starts from zeros and is compared whole, so a stray value in a byte not set below fails
        // the test too.
        std::vector<uint8_t> expected(36, 0);
        // Line art shares grey's value 2, and preview shares colour's 3.
        expected[0] = c.byte0;
        expected[3] = 3;
        ps::put_le32(&expected[4], c.width);
        ps::put_le32(&expected[8], c.height);
        ps::put_le16(&expected[20], c.res16);
        ps::put_le16(&expected[22], c.res16);
        expected[24] = c.source;
        expected[25] = c.duplex;
        expected[32] = 0x80;
        expected[33] = 1;
        expected[35] = 1;
        EXPECT_EQ(job, expected) << c.what;
        uint32_t w = 0, h = 0;
        m.scanner.GetScanParameter(&w, &h);
        EXPECT_EQ(w, c.outW) << c.what;
        EXPECT_EQ(h, c.outH) << c.what;
        EXPECT_EQ(m.scanner.m_bWiaA4, c.wiaA4) << c.what;
    }
}

TEST(PlatformLUsb, AFlatbedJobCutsTheWindowFromTheBottomRight)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    ScriptedScannerL m;
    // 24 dpi: the window 1200,1200,3600,4200 is 48 × 60 of a 72 × 84 device page.
    m.scanner.SetScanParameter(24, 24, 2, 1200, 1200, 3600, 4200, 0, 0);
    // The far corner sets the device page: 3600 × 24 / 1200 = 72 and 4200 × 24 / 1200 = 84. The
    // window's own corner lies at (24, 24), which is where the expected cut begins.
    const auto page = patternL(72, 84, 3, 1);
    m.queuePrologue();
    // Calibration comes before the first page and must add no entry of its own to the events
    // checked below.
    m.stream->queueReply(eventL(wire::kEventCalibrating));
    // A line is 72 × 3 = 216 bytes, so the first block stops in the fifth line, and one byte into
    // a pixel. The scanner has to carry the remainder over to the next block.
    m.queuePage(page, 1000);  // blocks end inside lines
    m.queueEnd();
    m.run();
    EXPECT_EQ(m.readPage(48 * 60 * 3), cutL(page, 72, 3, 24, 24, 48, 60));
    EXPECT_EQ(m.messages(), (std::vector<int>{6, 4, 5, 1, 6}));
    EXPECT_EQ(m.events, (std::vector<int32_t>{2, 3, 6, 9}));
    EXPECT_EQ(m.scanner.Close(), 0);
    // The job's status and one job per object.
    EXPECT_EQ(m.scanner.m_state.load(), StateL_Start);
    EXPECT_EQ(m.scanner.GetADFStatus(), ScanLink_STATUS_NO_DOCS);
}

TEST(PlatformLUsb, FeederPagesTwoSidedAndOnA4)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    {
        // Two-sided: the back page comes upside down and goes out upright.
        ScriptedScannerL m;
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 960, 1200, 0, 3);  // 19 × 24
        // 960 × 24 / 1200 = 19.2 is cut to 19 pixels. Different seeds tell the front from the
        // back.
        const auto front = patternL(19, 24, 1, 2), back = patternL(19, 24, 1, 3);
        // With one byte per pixel, reversing all bytes is a turn by 180 degrees. For colour this
        // would also swap the channels within each pixel.
        std::vector<uint8_t> turned(back.rbegin(), back.rend());
        m.queuePrologue();
        m.queuePage(front, 100);
        m.queuePage(turned, 100, true);
        m.queueEnd();
        m.run();
        EXPECT_EQ(m.readPage(front.size()), front);
        // Zero here means another page is waiting. The status changes to no documents only after
        // the back page has been read as well.
        EXPECT_EQ(m.scanner.GetADFStatus(), 0);
        EXPECT_EQ(m.readPage(back.size()), back);
        EXPECT_EQ(m.scanner.GetADFStatus(), ScanLink_STATUS_NO_DOCS);
        EXPECT_EQ(lastJobSetting(*m.stream)[25], 2);
    }
    {
        // A small feeder window right of the edge: centred on the A4 page, from its top line.
        ScriptedScannerL m;
        m.scanner.SetScanParameter(12, 12, 1, 1200, 0, 5200, 6000, 0, 1);  // 40 × 60 of 99 × 140
        const auto page = patternL(99, 140, 1, 4);
        m.queuePrologue();
        m.queuePage(page, 4096);
        m.queueEnd();
        m.run();
        EXPECT_EQ(m.readPage(40 * 60), cutL(page, 99, 1, 29, 0, 40, 60));
    }
}

TEST(PlatformLUsb, ASecondJobInTheProcessCountsItsOwnPages)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    // Each pass builds a new scanner in the same process. A page count carried over from the first
    // job would show in the second one's GetADFStatus results, and the seed keeps the two jobs'
    // pages apart.
    for (int job = 0; job < 2; ++job) {
        ScriptedScannerL m;
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 240, 240, 0, 1);  // 4 × 4
        const auto page = patternL(4, 4, 1, job);
        m.queuePrologue();
        m.queuePage(page, 4096);
        m.queuePage(page, 4096);
        m.queueEnd();
        m.run();
        EXPECT_EQ(m.readPage(16), page) << job;
        EXPECT_EQ(m.scanner.GetADFStatus(), 0) << job;
        EXPECT_EQ(m.readPage(16), page) << job;
        EXPECT_EQ(m.scanner.GetADFStatus(), ScanLink_STATUS_NO_DOCS) << job;
        m.scanner.Close();
    }
}

TEST(PlatformLUsb, FailuresEndTheJobWithTheirStatus)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    enum Script { FeederEmpty, CoverOpen, Busy, WrongMessage, Jam, DeviceCancel, EmptyReads, ShortReply, PastRotateBuffer };
    struct Case {
        const char* what;
        Script script;
        int32_t src;
        uint32_t status;
        std::vector<int32_t> events;
        std::vector<int> messages;
    } cases[] = {
        {"no paper in the feeder", FeederEmpty, 1, 7, {9}, {6, 4}},
        {"cover open on the flatbed", CoverOpen, 0, 8, {9}, {6, 4}},
        {"device busy at the job setting", Busy, 0, 3, {9}, {6, 4, 5}},
        {"a reply to another message", WrongMessage, 0, 4, {9}, {6, 4}},
        {"paper jam", Jam, 1, 6, {2, 3, 9}, {6, 4, 5, 1}},
        {"cancelled by the device", DeviceCancel, 1, 2, {2, 3, 9}, {6, 4, 5, 1, 6}},
        {"ten reads in a row bring nothing", EmptyReads, 1, 4, {2, 3, 9}, {6, 4, 5, 1}},
        {"a short reply", ShortReply, 0, 4, {9}, {6}},
        {"a back page longer than its buffer", PastRotateBuffer, 3, 4, {2, 3, 9}, {6, 4, 5, 1}},
    };
    // All cases use a 4 × 4 grey page (240 × 24 / 1200 = 4.8, cut to 4), so one page is 16 bytes.
    // The block sizes in the scripts below depend on that.
    for (const auto& c : cases) {
        ScriptedScannerL m;
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 240, 240, 0, c.src);  // 4 × 4
        switch (c.script) {
        // The scanner stops after message 4, so the replies for the job setting and the start stay
        // in the queue.
        case FeederEmpty: m.queuePrologue(wire::kWordFeederEmpty); break;
        case CoverOpen: m.queuePrologue(wire::kWordCoverOpen); break;
        case Busy: m.queuePrologue(wire::kWordPaperPresent, wire::kWordBusy); break;
        // The reply's word is a good one and just its message number is wrong, so the failure can
        // come from nothing but the number check.
        case WrongMessage:
            m.stream->queueReply(replyL(wire::kMsgRelease, wire::kWordReleased));
            m.stream->queueReply(replyL(wire::kMsgJobSetting, wire::kWordPaperPresent));
            break;
        // A jam ends the job without a closing release, so unlike the device's cancel below no
        // reply is queued for one.
        case Jam:
            m.queuePrologue();
            m.stream->queueReply(eventL(wire::kEventPageStart));
            m.stream->queueReply(eventL(wire::kEventJam));
            break;
        case DeviceCancel:
            m.queuePrologue();
            m.stream->queueReply(eventL(wire::kEventPageStart));
            m.stream->queueReply(eventL(wire::kEventCancelled));
            m.stream->queueReply(replyL(wire::kMsgRelease, wire::kWordReleased));
            break;
        // 16 bytes are announced and 3 arrive, then ten empty reads. The final 13 would complete
        // the block, so the job must have given up by the tenth empty read to end with status 4.
        case EmptyReads:
            m.queuePrologue();
            m.stream->queueReply(eventL(wire::kEventPageStart));
            m.stream->queueReply(eventL(wire::kEventData, 16));
            m.stream->queueReply({1, 2, 3});
            for (int i = 0; i < 10; ++i) m.stream->queueReply({});
            m.stream->queueReply(std::vector<uint8_t>(13, 0));
            break;
        // Comes where the reply to the first release is due, so message 6 is the only one sent.
        case ShortReply: m.stream->queueReply(std::vector<uint8_t>(5, 0)); break;
        // The back page is held in a buffer for turning, 16 bytes for this page size. One byte
        // more must end the job with a status instead of being stored.
        case PastRotateBuffer:
            m.queuePrologue();
            m.stream->queueReply(eventL(wire::kEventBackPageStart));
            m.stream->queueReply(eventL(wire::kEventData, 17));
            m.stream->queueReply(std::vector<uint8_t>(17, 0));
            break;
        }
        m.run();
        EXPECT_EQ(m.scanner.GetLastError(), static_cast<int32_t>(c.status)) << c.what;
        EXPECT_EQ(m.scanner.m_state.load(), StateL_Stop) << c.what;
        EXPECT_EQ(m.events, c.events) << c.what;
        EXPECT_EQ(m.messages(), c.messages) << c.what;
        // Starts at -1 so that the zero expected below proves the call wrote it. Reading after a
        // failed job returns the job's status and no bytes.
        int32_t got = -1;
        uint8_t byte = 0;
        EXPECT_EQ(m.scanner.ReadScanData(&byte, 1, &got), static_cast<int32_t>(c.status)) << c.what;
        EXPECT_EQ(got, 0) << c.what;
    }
}

TEST(PlatformLUsb, AStopIsKeptUntilTheDeviceHasTheJob)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    {
        // Asked before the loop runs: no start-scan message, status 2, one job end.
        ScriptedScannerL m;
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 240, 240, 0, 0);
        m.queuePrologue();
        // Set directly because the stop must already be there when the thread starts; a call made
        // after StartScan would race with it.
        m.scanner.m_bStop = 1;  // as AbortScan leaves it, before the loop's first pass
        m.run();
        EXPECT_EQ(m.scanner.GetLastError(), ScanLink_STATUS_CANCELLED);
        const auto sent = m.messages();
        // 1 is the start-scan message and 15 the cancel message. A device that was never started
        // must not be sent a cancel either.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 1), 0);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 15), 0);
        EXPECT_EQ(m.events.back(), 9);
    }
    {
        // Asked once the device scans: the cancel message, and the job goes on to the device's end.
        ScriptedScannerL m;
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 240, 240, 0, 0);
        m.queuePrologue();
        m.stream->queueReply(eventL(wire::kEventPageStart));
        m.stream->queueReply(eventL(wire::kEventCancelled));
        m.stream->queueReply(replyL(wire::kMsgRelease, wire::kWordReleased));
        // Replaces the recording callback with one that also cancels at the page start. This fixes
        // the moment of the cancel: the test's own thread is waiting in run() by then.
        m.scanner.SetCallBackFun(
            [](void* self, int32_t event, int32_t, unsigned char*) {
                auto* s = static_cast<ScriptedScannerL*>(self);
                s->events.push_back(event);
                if (event == eScnrNotify_startpage) s->scanner.CancelScan();
                return 0;
            },
            &m);
        m.run();
        // The 15 falls between the start and the closing release. The job still reads the device's
        // cancelled event and releases it instead of breaking off at once.
        EXPECT_EQ(m.messages(), (std::vector<int>{6, 4, 5, 1, 15, 6}));
        EXPECT_EQ(m.scanner.GetLastError(), ScanLink_STATUS_CANCELLED);
    }
}

TEST(PlatformLUsb, UnlockAnswersNineAndTheFeederQueries)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockL clock;
    struct Case {
        uint16_t word;
        int32_t adf, inFeeder;
    } cases[] = {{wire::kWordPaperPresent, 0, 1}, {wire::kWordFeederEmpty, 7, 0}, {wire::kWordJam, 6, 0}, {0x0480, 7, 0}};
    // The two queries read the same word differently: GetADFStatus gives a status, with 0 for
    // paper present, while IsDocumentInFeeder gives 1 for paper and 0 for every other word here.
    for (const auto& c : cases) {
        ScriptedScannerL m;
        m.stream->queueReply(replyL(wire::kMsgFeederStatus, c.word));
        EXPECT_EQ(m.scanner.GetADFStatus(), c.adf) << c.word;
        // The time-out set by the constructor serves the first query, so it is set again for the
        // second.
        m.stream->failNextRead(ScanLink_OverTime);
        m.stream->queueReply(replyL(wire::kMsgFeederStatus, c.word));
        EXPECT_EQ(m.scanner.IsDocumentInFeeder(), c.inFeeder) << c.word;
        EXPECT_EQ(m.messages(), (std::vector<int>{4, 4}));
    }
    // Has neither stream nor open state, so the answer 9 comes without any device taking part.
    CTScanner_L unopened;
    EXPECT_EQ(unopened.UnlockScanner(), 9);
}

}  // namespace
