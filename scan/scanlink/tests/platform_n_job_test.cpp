// Platform N's job: the job settings SetScanParameter builds, and whole jobs against scripted replies on
// the virtual clock (waits that run out, a silent lock, a reader asking too much, damaged headers, the
// early release at 1200 dpi and the network page processed beside the next read).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/debug.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "platform_n_support.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

using scanlink::test::BandN;
using scanlink::test::imageReplyN;
using scanlink::test::MemoryScanner;
using scanlink::test::replyN;
namespace wire = scanlink::wire_n;

// Drives platform N's scanner object through whole jobs without a device. The first tests check
// the values computed from a scan request. The later ones queue device replies in the exact order
// the job will read them, start the scan thread, and compare the opcodes sent, the pages read back
// and the status from Close. Most of these run on a virtual clock, so waits of minutes can be
// tested. Globals and the clock are shared by the whole process, so tests that change them put
// them back.
TEST(PlatformNJob, SetScanParameterBuildsTheJobSettings)
{
    ps::fs::ScopedTestRoot root;
    // Input coordinates are in 1/1200 inch with x first, while the expected block lists top before
    // left. The right edge is rounded up to a multiple of 32: 2400 × 300 / 1200 = 600 becomes 608,
    // and the flatbed window's 900 becomes 928. The bottom is cut to a whole row, 187.5 to 187 at
    // 75 dpi, but is at least 96. A feeder window is moved to the origin with its size kept.
    struct Case {
        const char* what;
        int32_t res, mode, x0, y0, x1, y1, src;
        int top, left, bottom, right, bits, reso, scantype, source, duplex;
        int32_t sleep;
    } cases[] = {
        {"300 dpi colour feeder", 300, 2, 0, 0, 2400, 3000, 2, 0, 0, 750, 608, 24, 3, 2, 2, 0, 0},
        {"75 dpi", 75, 1, 0, 0, 2400, 3000, 1, 0, 0, 187, 160, 8, 0, 1, 1, 0, 0},
        {"150 dpi", 150, 1, 0, 0, 2400, 3000, 1, 0, 0, 375, 320, 8, 1, 1, 1, 0, 0},
        {"200 dpi", 200, 0, 0, 0, 2400, 3000, 1, 0, 0, 500, 416, 8, 2, 1, 1, 0, 0},
        {"600 dpi", 600, 1, 0, 0, 2400, 3000, 1, 0, 0, 1500, 1216, 8, 4, 1, 1, 0, 120},
        {"1200 dpi", 1200, 1, 0, 0, 2400, 3000, 1, 0, 0, 3000, 2400, 8, 5, 1, 1, 0, 120},
        {"unlisted 250 dpi", 250, 1, 0, 0, 2400, 3000, 1, 0, 0, 625, 512, 8, 3, 1, 1, 0, 0},
        {"feeder window from the origin", 300, 2, 1200, 1200, 3600, 4200, 2, 0, 0, 750, 608, 24, 3, 2, 2, 0, 0},
        {"flatbed keeps the window", 300, 2, 1200, 1200, 3600, 4200, 1, 300, 300, 1050, 928, 24, 3, 2, 1, 0, 0},
        {"short window sent 96 rows", 300, 1, 0, 0, 2400, 200, 1, 0, 0, 96, 608, 8, 3, 1, 1, 0, 0},
        {"preview on the flatbed", 300, 3, 0, 0, 2400, 3000, 2, 0, 0, 750, 608, 24, 3, 2, 1, 0, 0},
        {"manual duplex", 300, 1, 0, 0, 2400, 3000, 3, 0, 0, 750, 608, 8, 3, 1, 3, 1, 0},
        {"1200 dpi long page", 1200, 1, 0, 0, 2400, 14032, 1, 0, 0, 14032, 2400, 8, 5, 1, 1, 0, 180},
        {"600 dpi at the minimum", 600, 1, 0, 0, 2400, 28064, 1, 0, 0, 14032, 1216, 8, 4, 1, 1, 0, 120},
        {"source 8 scans the flatbed", 300, 1, 0, 0, 2400, 3000, 8, 0, 0, 750, 608, 8, 3, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        CTScanner_N scanner;
        scanner.SetScanParameter(c.res, c.res, c.mode, c.x0, c.y0, c.x1, c.y1, 0, c.src);
        const JobSetting_N& job = scanner.m_ScanParameter;
        EXPECT_EQ(job.field16(wire::kJobTop), c.top) << c.what;
        EXPECT_EQ(job.field16(wire::kJobLeft), c.left) << c.what;
        EXPECT_EQ(job.field16(wire::kJobBottom), c.bottom) << c.what;
        EXPECT_EQ(job.field16(wire::kJobRight), c.right) << c.what;
        EXPECT_EQ(job.byte(wire::kJobBits), c.bits) << c.what;
        EXPECT_EQ(job.byte(wire::kJobReso), c.reso) << c.what;
        EXPECT_EQ(job.byte(wire::kJobScanType), c.scantype) << c.what;
        EXPECT_EQ(job.byte(wire::kJobSource), c.source) << c.what;
        EXPECT_EQ(job.byte(wire::kJobManualDuplex), c.duplex) << c.what;
        // The sleep time depends on resolution as well as length: 14032 rows give 180 at 1200 dpi
        // but 120 at 600 dpi.
        EXPECT_EQ(scanner.m_sleepTime, c.sleep) << c.what;
    }
}

// A margin is what remains of a fixed edge strip after the window's own offset. On the flatbed at
// 300 dpi the strip is 17 columns and 23 rows; a window starting at 48 begins 48 / 4 = 12 pixels
// in, which leaves 5 and 11. From 1200 on, 300 pixels in, nothing is left, and the result stops at
// 0 instead of going negative.
TEST(PlatformNJob, EdgeMarginsFollowTheSourceAndTheWindow)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        int32_t res, x0, y0, src;
        bool lumo;
        SharpMargins margins;  // left, right, top, bottom
    } cases[] = {
        {"feeder at 300 dpi", 300, 0, 0, 2, false, {17, 17, 29, 17}},
        {"flatbed at 300 dpi", 300, 0, 0, 1, false, {17, 0, 23, 0}},
        {"flatbed window away from the edge", 300, 48, 48, 1, false, {5, 0, 11, 0}},
        {"window past the margins", 300, 1200, 1200, 1, false, {0, 0, 0, 0}},
        {"Lumo A3", 600, 1200, 1200, 1, true, {35, 35, 35, 35}},
    };
    for (const auto& c : cases) {
        // The flag is a global read by the scanner, so it is set before the scanner is built.
        g_bIsLumoA3 = c.lumo;
        CTScanner_N scanner;
        scanner.SetScanParameter(c.res, c.res, 2, c.x0, c.y0, c.x0 + 2400, c.y0 + 2400, 0, c.src);
        EXPECT_EQ(scanner.m_sharpLen.left, c.margins.left) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.right, c.margins.right) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.top, c.margins.top) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.bottom, c.margins.bottom) << c.what;
    }
    // The checks above are EXPECTs, which don't leave the test, so a failed case still reaches
    // this reset.
    g_bIsLumoA3 = false;
}

}  // namespace

namespace {

// Replies up to the image request: lock, the device's settings, taken settings, paper, begin.
void queuePrologue(scanlink::test::GatedStream& stream, uint8_t source = 2)
{
    // These five replies answer opcodes 0, 6, 7, 11 and 2 in that order. Replies are matched by
    // position alone, so one added or dropped here shifts every later answer in the tests that use
    // it.
    stream.queueReply(replyN(0));
    stream.queueReply(replyN(0, std::vector<uint8_t>(128, 0)));
    stream.queueReply(replyN(0));
    stream.queueReply(replyN(0, {source, 0, 0, 0}));
    stream.queueReply(replyN(0));
}

// One grey page of w × h in a single band, then "Scanning end!".
void queueGreyPage(scanlink::test::GatedStream& stream, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> pixels(size_t(w) * h);
    // Values stop at 250, so a device pixel can never be mistaken for the 0xFF of a white margin.
    // As 251 doesn't divide the widths used, neighbouring rows differ too.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 251);
    stream.queueReply(imageReplyN(16, BandN{6, 50, h, w}, pixels.size()));
    stream.queueReply(pixels);
    stream.queueReply(imageReplyN(17, BandN{6, 100, 0, w}, 0));
}

// Restores the real clock on scope exit, also when an ASSERT leaves the test early. Declare it
// before the scanner, so that the scanner is destroyed while the virtual clock is still in force.
struct VirtualClock {
    VirtualClock() { ps::clock::useVirtual(0, ps::clock::Mode::Auto); }
    ~VirtualClock() { ps::clock::useReal(); }
};

// Runs the job to its end (the scan thread is waited for).
void runJob(CTScanner_N& scanner)
{
    // If the start fails, this returns to the caller without waiting for a thread.
    ASSERT_EQ(scanner.StartScan(), 0);
    WaitForSingleObject(scanner.m_hThread, INFINITE);
}

TEST(PlatformNJob, WaitsThatRunOutAndASilentLockEndTheJob)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    {
        // 2,501 "Image is not ready!" replies: the wait runs out.
        MemoryScanner m;
        queuePrologue(*m.stream);
        for (int i = 0; i < 2501; ++i) m.stream->queueReply(imageReplyN(19, {}, 0));
        m.scanner.SetScanParameter(300, 300, 1, 0, 0, 2400, 3000, 0, 2);
        runJob(m.scanner);
        EXPECT_EQ(m.scanner.Close(), 12);
        EXPECT_EQ(m.scanner.m_state, State_Stop);
    }
    {
        // A lock never answered: six minutes, then "no valid reply".
        MemoryScanner m;
        m.scanner.SetScanParameter(300, 300, 1, 0, 0, 2400, 3000, 0, 2);
        ULONGLONG start = GetTickCount64();
        runJob(m.scanner);
        EXPECT_EQ(m.scanner.Close(), 4);
        EXPECT_GE(GetTickCount64() - start, 360'000u);
        int32_t got = 0;
        uint8_t byte;
        // A reader that comes after the failure gets the job's status at once in place of data.
        EXPECT_EQ(m.scanner.ReadScanData(&byte, 1, &got), 4);
    }
}

TEST(PlatformNJob, AReaderAskingForAPageTooManyGetsATimeOut)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    MemoryScanner m;
    queuePrologue(*m.stream);
    queueGreyPage(*m.stream, 600, 750);
    m.stream->queueReply(imageReplyN(18, {}, 0));
    m.stream->queueReply(replyN(0));
    m.stream->queueReply(replyN(0));
    // This request gives a page of 600 × 750 pixels at one byte each, the same size as the queued
    // band.
    m.scanner.SetScanParameter(300, 300, 1, 0, 0, 2400, 3000, 0, 2);
    ASSERT_EQ(m.scanner.StartScan(), 0);
    // A request for more than the page gets the page, never bytes of no page.
    std::vector<uint8_t> page(2 * 600 * 750);
    int32_t got = 0;
    // The buffer holds two pages, so each call asks for more than the page has left; the loop ends
    // only when exactly one page has been counted.
    for (size_t at = 0; at < 600 * 750; at += size_t(got))
        ASSERT_EQ(m.scanner.ReadScanData(page.data() + at, static_cast<int32_t>(page.size() - at), &got), 0);
    EXPECT_EQ(m.scanner.m_pool.m_nCurFileIndexRead, 1u);
    ULONGLONG start = GetTickCount64();
    // No second page exists, so this read waits out its 300,000 ms, five minutes, and returns 14.
    // The job itself had already ended well, which is why Close still gives 0.
    EXPECT_EQ(m.scanner.ReadScanData(page.data(), 100, &got), 14);
    EXPECT_GE(GetTickCount64() - start, 300'000u);
    EXPECT_EQ(m.scanner.Close(), 0);
    EXPECT_EQ(m.opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 4, 1}));
    // The page: the device's rows, the feeder's margins white (17 columns, 29 rows on top, 17 below).
    EXPECT_EQ(page[29 * 600 + 17], static_cast<uint8_t>((29 * 600 + 17) % 251));
    // Row 28 is the last of the 29 white rows on top, column 16 the last of the 17 on the left,
    // and row 733 = 750 - 17 the first of the white rows at the bottom.
    EXPECT_EQ(page[28 * 600 + 100], 0xFF);
    EXPECT_EQ(page[100 * 600 + 16], 0xFF);
    EXPECT_EQ(page[733 * 600 + 100], 0xFF);
}

TEST(PlatformNJob, DamagedImageHeadersEndTheJobWithoutOverrun)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
    } cases[] = {
        {"a length of 0xFFFFFFFF", [] {
             // The helper fills in a length that fits, so the damaged value is patched into the
             // finished reply.
             auto r = imageReplyN(16, BandN{6, 0, 8, 600}, 0);
             ps::put_le32(&r[wire::kHeaderLength], 0xFFFFFFFF);
             return r;
         }()},
        {"0x40000000 pixels a row", imageReplyN(16, BandN{0, 0, 8, 0x40000000}, 4800)},
        {"a band past the page buffer", imageReplyN(16, BandN{6, 0, 8, 600}, 700'000)},
    };
    for (const auto& c : cases) {
        MemoryScanner m;
        queuePrologue(*m.stream);
        m.stream->queueReply(c.reply);
        m.scanner.SetScanParameter(300, 300, 1, 0, 0, 2400, 3000, 0, 2);
        runJob(m.scanner);
        EXPECT_EQ(m.scanner.Close(), 4) << c.what;
    }
}

TEST(PlatformNJob, AUsbFlatbedAt1200DpiReleasesTheDeviceBeforeProcessing)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    MemoryScanner m;
    queuePrologue(*m.stream, 1);
    queueGreyPage(*m.stream, 240, 240);
    m.stream->queueReply(imageReplyN(18, {}, 0));
    m.stream->queueReply(replyN(0));
    m.stream->queueReply(replyN(0));
    // At 1200 dpi the coordinates are pixels already, so the window matches the 240 × 240 band.
    m.scanner.SetScanParameter(1200, 1200, 1, 0, 0, 240, 240, 0, 1);
    ps::debug::clear();
    runJob(m.scanner);
    std::vector<uint8_t> page(240 * 240);
    int32_t got = 0;
    EXPECT_EQ(m.scanner.ReadScanData(page.data(), static_cast<int32_t>(page.size()), &got), 0);
    EXPECT_EQ(got, 240 * 240);
    EXPECT_EQ(m.scanner.Close(), 0);
    EXPECT_EQ(m.opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 4, 1}));
    std::string log = ps::debug::contents();
    size_t unlock = log.find("nMsg = Msg_UnLockScanResource_N"), fit = log.find("FitData2:");
    // Both searches must succeed before the positions are compared: npos is the largest value, so
    // a missing "FitData2:" would otherwise pass as coming later.
    ASSERT_NE(unlock, std::string::npos);
    ASSERT_NE(fit, std::string::npos);
    EXPECT_LT(unlock, fit);
}

TEST(PlatformNJob, ANetworkPageIsProcessedWhileTheNextStatusIsRead)
{
    ps::fs::ScopedTestRoot root;
    // The argument selects the network transport. The clock stays real here, because the gate
    // below sleeps while another thread works.
    MemoryScanner m(false);
    queuePrologue(*m.stream);
    queueGreyPage(*m.stream, 240, 240);
    m.stream->queueReply(imageReplyN(18, {}, 0));
    m.stream->queueReply(replyN(0));
    m.stream->queueReply(replyN(0));
    // The read after the page waits until the page is being processed on the other thread; were it
    // processed on this one, the wait would run out.
    bool overlapped = false;
    // Counted from zero, replies 0 to 4 are the prologue, 5 the band header, 6 the pixels and 7
    // the page end, so 8 is "Scanning end!".
    m.stream->m_gateAt = 8;
    m.stream->m_gate = [&] {
        // Polls for at most 1000 × 10 ms, ten seconds, so processing on the reading thread fails
        // the test instead of hanging it.
        for (int i = 0; i < 1000 && !overlapped; ++i) {
            overlapped = ps::debug::contents().find("FitData2:") != std::string::npos;
            if (!overlapped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    m.scanner.SetScanParameter(300, 300, 1, 0, 0, 800, 800, 0, 2);
    ps::debug::clear();
    runJob(m.scanner);
    // The flag can be read without a lock because runJob has already waited for the scan thread.
    EXPECT_TRUE(overlapped);
    std::vector<uint8_t> page(200 * 200);
    int32_t got = 0;
    EXPECT_EQ(m.scanner.ReadScanData(page.data(), static_cast<int32_t>(page.size()), &got), 0);
    EXPECT_EQ(m.scanner.Close(), 0);
    EXPECT_EQ(m.opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 4, 1}));
}

}  // namespace

namespace {

// The check locks, fetches and returns the settings, asks for paper and unlocks, without ever
// beginning a scan. The unlock is owed only after a successful lock: a busy device ends the
// exchange after opcode 0, while refused settings skip the paper question but still send opcode 1.
TEST(PlatformNJob, TheFeederCheckIsAShortExchangeOfItsOwn)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> replies;
        bool autofeed;
        // Can differ from the recorded error: with autofeed an empty feeder is returned as 23,
        // though m_nLastError keeps 7.
        int32_t adf;           // GetADFStatus in the open state
        uint32_t lastError;
        std::vector<int> opcodes;
    } cases[] = {
        {"paper in the feeder",
         {replyN(0), replyN(0, std::vector<uint8_t>(128, 0)), replyN(0), replyN(0, {2, 0, 0, 0}), replyN(0)},
         false, 0, 0, {0, 6, 7, 11, 1}},
        {"an empty feeder",
         {replyN(0), replyN(0, std::vector<uint8_t>(128, 0)), replyN(0), replyN(5, {2, 0, 0, 0}), replyN(0)},
         false, 7, 7, {0, 6, 7, 11, 1}},
        {"an empty feeder with autofeed",
         {replyN(0), replyN(0, std::vector<uint8_t>(128, 0)), replyN(0), replyN(5, {2, 0, 0, 0}), replyN(0)},
         true, 23, 7, {0, 6, 7, 11, 1}},
        {"a busy device", {replyN(2)}, false, 3, 3, {0}},
        {"refused settings release the device",
         {replyN(0), replyN(0, std::vector<uint8_t>(128, 0)), replyN(4), replyN(0)},
         false, 29, 29, {0, 6, 7, 1}},
    };
    for (const auto& c : cases) {
        g_bAutofeed = c.autofeed;
        MemoryScanner m;
        for (const auto& r : c.replies) m.stream->queueReply(r);
        m.scanner.setSourceIndex(1);
        EXPECT_EQ(m.scanner.GetADFStatus(), c.adf) << c.what;
        EXPECT_EQ(m.scanner.m_nLastError, c.lastError) << c.what;
        EXPECT_EQ(m.opcodes(), c.opcodes) << c.what;
        // The device's own settings went back with the source changed.
        auto writes = m.stream->writes();
        // The third write is the settings block, 12 header bytes and 128 of payload. The device's
        // block was all zeros, so the 1 comes from setSourceIndex. The busy case has no third
        // write and is passed over.
        if (writes.size() > 2 && writes[2].size() == 140) EXPECT_EQ(writes[2][12 + wire::kJobSource], 1) << c.what;
    }
    g_bAutofeed = 0;
}

// The percentage is scaled by 90 / 100 and rounded: 33 gives 29.7, reported as 30. A finished scan
// therefore still shows 90 of 254.
TEST(PlatformNJob, ProgressIsReportedAsAtMost90Of254Lines)
{
    CTScanner_N scanner;
    int32_t lines = -1, total = -1;
    scanner.m_nPercent = 100;
    scanner.GetCurScanLineNum(&lines, &total);
    EXPECT_EQ(lines, 90);
    EXPECT_EQ(total, 254);
    scanner.m_nPercent = 33;
    scanner.GetCurScanLineNum(&lines, &total);
    EXPECT_EQ(lines, 30);
}

}  // namespace

namespace {

TEST(PlatformNJob, ACancelDuringABandStopsTheDeviceOnceAndSkipsThePage)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    MemoryScanner m;
    queuePrologue(*m.stream);
    queueGreyPage(*m.stream, 600, 750);
    m.stream->queueReply(imageReplyN(18, {}, 0));
    m.stream->queueReply(replyN(0));
    m.stream->queueReply(replyN(0));
    // The caller cancels while the scan thread is about to read the band's bytes.
    m.stream->m_gateAt = 6;
    m.stream->m_gate = [&] { EXPECT_EQ(m.scanner.CancelScan(), 0); };
    m.scanner.SetScanParameter(300, 300, 1, 0, 0, 2400, 3000, 0, 2);
    ps::debug::clear();
    runJob(m.scanner);
    // Opcode 3 appears once, between the image request and the normal end and unlock, so a
    // cancelled job still releases the device. No extra reply is queued for the stop.
    EXPECT_EQ(m.opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 3, 4, 1}));
    // The band did arrive in full, but a cancelled page must not reach processing.
    EXPECT_EQ(ps::debug::contents().find("FitData2:"), std::string::npos);
    EXPECT_EQ(m.scanner.m_state, State_Stop);
    EXPECT_EQ(m.scanner.Close(), 30);
}

}  // namespace
