// Platform C: the scan-info block SetScanParameter builds, the status exchange's answers, and whole
// jobs against scripted replies on the virtual clock (the page cropped and turned into RGB, a next
// page read late, replies that make no sense, data blocks too large to take).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clock/time.h"
#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_c/scanner_c.h"
#include "scanlink/platform_c_wire.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

namespace wire = scanlink::wire_c;

// The wire helpers build fixed-size arrays, while the stream's replies and the comparisons use
// vectors.
template <size_t N>
std::vector<uint8_t> bytes(const std::array<uint8_t, N>& a)
{
    return {a.begin(), a.end()};
}

std::vector<uint8_t> status(int8_t code, uint8_t error = 0) { return bytes(wire::statusReply(code, error)); }

// Switches to virtual time starting at 0 and back to real time on destruction. The tests declare
// it before the scanner, so it is destroyed after it and the scanner is torn down while virtual
// time still holds.
struct VirtualClockC {
    VirtualClockC() { ps::clock::useVirtual(0, ps::clock::Mode::Auto); }
    ~VirtualClockC() { ps::clock::useReal(); }
};

// A scanner opened on a scripted stream.
struct ScriptedScannerC {
    ScriptedScannerC()
    {
        auto owned = std::make_unique<CMemoryStream>();
        // The scanner takes ownership in the next line; this plain pointer lets the tests queue
        // replies and look at writes, and is good for as long as the scanner keeps the stream.
        stream = owned.get();
        scanner.m_stream = std::move(owned);
        scanner.m_bUSB = 0;
        // The state is set by hand in place of a real open, because a job can start only from
        // Open.
        scanner.m_ScannerState = StateC_Open;
    }
    // A page as the device sends it: a data header and block per `linesPerBlock` device lines.
    void queuePage(const std::vector<uint8_t>& page, size_t blockBytes)
    {
        for (size_t at = 0; at < page.size(); at += blockBytes) {
            // The last block carries what is left: 96 lines in blocks of 40 go out as 40, 40 and
            // 16.
            size_t n = std::min(blockBytes, page.size() - at);
            stream->queueReply(bytes(wire::dataHeader(static_cast<uint32_t>(n))));
            stream->queueReply({page.begin() + static_cast<ptrdiff_t>(at), page.begin() + static_cast<ptrdiff_t>(at + n)});
        }
        // The page ends with a status reply, not with a short block, so the scanner has to look at
        // the reply type before each block.
        stream->queueReply(status(wire::kStatusDone));
    }
    // Queue all the replies first: the scan thread starts consuming them at once. Waiting for its
    // end means that the checks afterwards see a finished job.
    void run()
    {
        ASSERT_EQ(scanner.StartScan(), 0);
        WaitForSingleObject(scanner.m_hScanThread, INFINITE);
    }
    // The command ids written, in order (the scan-info block is not a command).
    std::string commands() const
    {
        std::string out;
        char id[8];
        // Told apart by length: a command has kCommandSize bytes with the id in the first, the
        // scan-info block has 160.
        for (const auto& w : stream->writes())
            if (w.size() == wire::kCommandSize) std::snprintf(id, sizeof id, "%02x,", w[0]), out += id;
        return out;
    }
    // Expects a single call to deliver all n bytes.
    std::vector<uint8_t> read(size_t n)
    {
        std::vector<uint8_t> out(n);
        int32_t got = 0;
        EXPECT_EQ(scanner.ReadScanData(out.data(), static_cast<int32_t>(n), &got), 0);
        EXPECT_EQ(size_t(got), n);
        return out;
    }

    CTScanner_C scanner;
    CMemoryStream* stream = nullptr;
};

// The i / 131 term keeps the pattern from simply repeating every 251 bytes, so shifted or swapped
// lines show. Values end at 250, so a 0xFF in the output can only come from whitening. Different
// seeds tell pages apart.
std::vector<uint8_t> patternC(size_t n, int seed)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((i * 7 + i / 131 + seed) % 251);
    return out;
}

TEST(PlatformC, TheScanInfoBlockOfAColourWindow)
{
    ps::fs::ScopedTestRoot root;
    ScriptedScannerC m;
    m.scanner.SetScanParameter(300, 300, 2, 600, 600, 3000, 3600, 0, 0);
    // Starting from zeros makes the comparison cover the bytes that are not set below as well;
    // they must go out as 0.
    std::vector<uint8_t> expected(160, 0);
    auto put = [&](size_t at, int32_t v) { ps::put_le32(&expected[at], static_cast<uint32_t>(v)); };
    const int32_t constants[] = {8500, 11690, -127, 127, 1, -127, 127, 1};
    for (size_t i = 0; i < 8; ++i) put(20 + 4 * i, constants[i]);
    put(56, 7), put(60, 5100), put(64, -945), put(68, 1000);
    put(72, 4), put(76, 24), put(88, 300), put(92, 300);
    // The device gets a rounded window: left 150 becomes 152, width 600 becomes 608 and length 750
    // becomes 768, the last two being multiples of 32.
    put(96, 152), put(100, 150), put(104, 608), put(108, 768);
    put(140, 1), put(148, 1);
    m.stream->queueReply(status(wire::kStatusDone));
    ASSERT_EQ(m.scanner.SetScanInfo(), 0);
    const auto writes = m.stream->writes();
    // The command and the block go out as two separate writes, and one status reply answers both.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (std::vector<uint8_t>{0x21, 0, 0, 0}));
    EXPECT_EQ(writes[1], expected);
    uint32_t w = 0, h = 0;
    // The caller is told the size it asked for, 600 x 750, not the rounded one the device scans;
    // the surplus is cropped from the data.
    m.scanner.GetScanParameter(&w, &h);
    EXPECT_EQ(w, 600u);
    EXPECT_EQ(h, 750u);
    EXPECT_EQ(m.scanner.m_sleepTime, 0);
    // The device strips at the edges lie outside this window.
    EXPECT_EQ(m.scanner.m_sharpLen.left, 0);
    EXPECT_EQ(m.scanner.m_sharpLen.top, 0);
}

TEST(PlatformC, WindowsRoundedForTheDeviceAndTheFirstReplysTimeOut)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        int32_t res, mode, x0, y0, x1, y1, src;
        // What goes into the block. Line art goes out with the colour code and depth of grey, and
        // sources 4 and 8 both go out as 0; for these two the difference is kept in m_nFeedMode,
        // as 2 and 1.
        uint32_t inW, inL, left, top, source, colour, bits;
        // The edge strip is 70 pixels by 94 lines at 1200 dpi, scaled and cut: 17 by 23 at 300, 11
        // by 15 at 200. The window's own offset is taken off, so a window starting 14032 lines
        // down has no top strip left.
        int32_t sleep, feedMode, sharpLeft, sharpTop;
    } cases[] = {
        {"1200 dpi grey at the top", 1200, 1, 0, 0, 100, 50, 0, 128, 96, 0, 0, 0, 2, 8, 120, 0, 70, 94},
        {"1200 dpi 14032 down", 1200, 1, 0, 14032, 100, 14082, 0, 128, 96, 0, 14032, 0, 2, 8, 155, 0, 70, 0},
        {"line art is grey on the wire", 300, 0, 1, 0, 2400, 1200, 1, 608, 320, 0, 0, 1, 2, 8, 0, 0, 17, 23},
        {"next-page source", 200, 2, 0, 0, 1200, 1200, 4, 224, 224, 0, 0, 0, 4, 24, 0, 2, 11, 15},
        {"feeder source", 200, 2, 0, 0, 1200, 1200, 8, 224, 224, 0, 0, 0, 4, 24, 0, 1, 11, 15},
    };
    for (const auto& c : cases) {
        ScriptedScannerC m;
        m.scanner.SetScanParameter(c.res, c.res, c.mode, c.x0, c.y0, c.x1, c.y1, 0, c.src);
        const auto& info = m.scanner.m_scanInfo;
        EXPECT_EQ(ps::le32(&info[wire::kInfoWidth]), c.inW) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoLength]), c.inL) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoLeft]), c.left) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoTop]), c.top) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoSource]), c.source) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoColour]), c.colour) << c.what;
        EXPECT_EQ(ps::le32(&info[wire::kInfoBits]), c.bits) << c.what;
        EXPECT_EQ(m.scanner.m_sleepTime, c.sleep) << c.what;
        EXPECT_EQ(m.scanner.m_nFeedMode, c.feedMode) << c.what;
        EXPECT_EQ(m.scanner.m_sharpLen.left, c.sharpLeft) << c.what;
        EXPECT_EQ(m.scanner.m_sharpLen.top, c.sharpTop) << c.what;
    }
}

TEST(PlatformC, TheStatusExchange)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        uint8_t id;
        std::vector<uint8_t> reply;  // empty: the read fails with 14
        int32_t result;
        // Device errors other than busy are kept as 256 plus the signed error byte: 7 gives 263,
        // and 0xFE, which is -2, gives 254. Busy is translated to 3.
        uint32_t lastError;
        // An error reported by the device or a failed read stops the scanner. A reply that is
        // merely unknown or malformed leaves it open.
        int32_t state;  // after
        // Id 0x21 is turned down before anything is written. That command belongs to SetScanInfo,
        // which sends the block along with it.
        size_t writes;
    } cases[] = {
        {"done", 0x20, status(0), 0, 0, StateC_Open, 1},
        {"stopped, or no further page", 0x12, status(1), 2, 0, StateC_Open, 1},
        {"not yet", 0x12, status(2), 13, 0, StateC_Open, 1},
        {"busy", 0x20, status(15, 2), 3, 3, StateC_Stop, 1},
        {"another error", 0x12, status(15, 7), 9, 263, StateC_Stop, 1},
        {"a negative error byte", 0x12, status(15, 0xFE), 9, 254, StateC_Stop, 1},
        {"an unknown status", 0x30, status(5), 9, 9, StateC_Open, 1},
        {"not a status reply", 0x22, {'T', 0, 0, 0, 0, 0, 0, 0}, 4, 4, StateC_Open, 1},
        {"the read fails", 0x22, {}, 9, 14, StateC_Stop, 1},
        {"reserved id 0x46", 0x46, status(0), 0, 0, StateC_Open, 1},
        {"reserved id 0x52", 0x52, status(0), 0, 0, StateC_Open, 1},
        {"an id it does not send", 0x21, status(0), 1, 0, StateC_Open, 0},
    };
    for (const auto& c : cases) {
        ScriptedScannerC m;
        if (!c.reply.empty()) m.stream->queueReply(c.reply);
        EXPECT_EQ(m.scanner.SimpleReq(c.id), c.result) << c.what;
        EXPECT_EQ(m.scanner.m_nLastError.load(), c.lastError) << c.what;
        EXPECT_EQ(m.scanner.m_ScannerState.load(), c.state) << c.what;
        const auto writes = m.stream->writes();
        ASSERT_EQ(writes.size(), c.writes) << c.what;
        // With no write there is no first element to look at.
        if (c.writes) EXPECT_EQ(writes[0], (std::vector<uint8_t>{c.id, 0, 0, 0})) << c.what;
    }
}

TEST(PlatformC, AColourPageIsCroppedAndTurnedIntoRgb)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockC clock;
    ScriptedScannerC m;
    // 100 dpi, 30 × 20 pixels from (3, 4): the device sends 32-pixel lines of 96 bytes, 96 of them.
    m.scanner.SetScanParameter(100, 100, 2, 36, 48, 396, 288, 0, 0);
    const size_t lineIn = 96;
    const auto page = patternC(lineIn * 96, 1);
    m.stream->queueReply(status(0));  // lock
    m.stream->queueReply(status(0));  // scan info
    // The 20 lines wanted all lie in the first block. The other 76 lines still have to be
    // received, and must not reach the reader.
    m.queuePage(page, lineIn * 40);   // blocks of 40 lines
    m.stream->queueReply(status(0));  // unlock
    m.run();
    EXPECT_EQ(m.commands(), "20,21,30,");
    std::vector<uint8_t> expected;
    for (size_t r = 0; r < 20; ++r)
        for (size_t k = 0; k < 30; ++k) {
            const uint8_t* bgr = &page[r * lineIn + 3 * k];
            // The device sends blue first; the reader gets red first.
            uint8_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
            // The device's left strip (5 pixels at 100 dpi) less the window's left (4) is whitened,
            // and so is its top strip (7 lines) less the window's top (4).
            if (k < 1 || r < 3) rgb[0] = rgb[1] = rgb[2] = 0xFF;
            expected.insert(expected.end(), rgb, rgb + 3);
        }
    EXPECT_EQ(m.read(expected.size()), expected);
    int32_t got = 0;
    uint8_t more[4];
    // Once the page has been read in full, a further read reports the end and not an error.
    EXPECT_EQ(m.scanner.ReadScanData(more, 4, &got), ScanLink_STATUS_EOF);
    EXPECT_EQ(m.scanner.Close(), 0);
    EXPECT_EQ(m.stream->m_timeout, 0) << "no first-reply time-out below 1200 dpi";
}

TEST(PlatformC, ANextPageReadLateIsWhole)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockC clock;
    ScriptedScannerC m;
    // Grey, 32 × 96 device lines for a 32 × 96 window clear of the device's edge strips, next-page mode.
    m.scanner.SetScanParameter(100, 100, 1, 96, 96, 480, 1248, 0, 4);
    const auto first = patternC(32 * 96, 2), second = patternC(32 * 96, 3);
    m.stream->queueReply(status(0));
    m.stream->queueReply(status(0));
    m.queuePage(first, 32 * 50);
    // Status 2 makes the scanner ask again with 0x12, so this reply and the next one account for
    // two commands in a row.
    m.stream->queueReply(status(2));  // the user has not laid the next sheet
    m.stream->queueReply(status(0));
    m.stream->queueReply(status(0));  // scan info
    m.queuePage(second, 32 * 64);
    m.stream->queueReply(status(1));  // no further page
    m.stream->queueReply(status(0));  // unlock
    ASSERT_EQ(m.scanner.StartScan(), 0);
    EXPECT_EQ(m.read(first.size()), first);
    // The scan thread has the whole second page in its ring long before the reader asks.
    WaitForSingleObject(m.scanner.m_hScanThread, INFINITE);
    // Long enough for the reader to be far behind the scan thread; the wait passes on the virtual
    // clock.
    Sleep(5000);
    int32_t next;
    while ((next = m.scanner.GetNextPushStatus()) == 13) Sleep(100);
    // 0 announces another page, 13 asks the caller to try again, and 2 means that there is none.
    ASSERT_EQ(next, 0);
    EXPECT_EQ(m.read(second.size()), second);
    EXPECT_EQ(m.scanner.GetNextPushStatus(), 2);
    // Lock, scan info, two questions for the next page (not yet, then ready), scan info for that
    // page, a last question answered with no, unlock.
    EXPECT_EQ(m.commands(), "20,21,12,12,21,12,30,");
    EXPECT_EQ(m.scanner.Close(), 0);
}

TEST(PlatformC, FailedPages)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockC clock;
    struct Case {
        const char* what;
        // The window is 32 x 96 grey, so a whole page is 3072 bytes. The early end comes after 32
        // of them, and the surplus case announces 32 more after all 3072.
        std::vector<std::vector<uint8_t>> replies;  // after the lock and the scan info
        uint32_t status;
        // 0x22 goes out where the data itself makes no sense: an unknown reply, an oversized block
        // or data past the end. Where the device closes the page with a status, it is left out.
        // The unlock, 0x30, follows in each case.
        std::string commands;
    } cases[] = {
        {"a reply that is neither status nor data", {{'X', 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}}, 4, "20,21,22,30,"},
        {"a data block larger than the receive buffer", {bytes(wire::dataHeader(6u << 20)), status(0)}, 9, "20,21,22,30,"},
        {"the device stops", {status(1)}, 2, "20,21,30,"},
        {"the page ends early", {bytes(wire::dataHeader(32)), std::vector<uint8_t>(32, 7), status(0)}, 4, "20,21,30,"},
        {"data after the page", {bytes(wire::dataHeader(32 * 96)), std::vector<uint8_t>(32 * 96, 7),
                                 bytes(wire::dataHeader(32))},
         4, "20,21,22,30,"},
    };
    for (const auto& c : cases) {
        ScriptedScannerC m;
        m.scanner.SetScanParameter(100, 100, 1, 96, 96, 480, 1248, 0, 0);
        m.stream->queueReply(status(0));
        m.stream->queueReply(status(0));
        for (const auto& r : c.replies) m.stream->queueReply(r);
        // The drain after a wrong reply ends on the silent device's time-out; the unlock follows.
        if (c.commands.find("22,") != std::string::npos && c.status == 4) m.stream->failNextRead(ScanLink_OverTime);
        // Answers the unlock, which is sent after a failed page too.
        m.stream->queueReply(status(0));
        m.run();
        EXPECT_EQ(m.scanner.GetLastError(), int32_t(c.status)) << c.what;
        EXPECT_EQ(m.commands(), c.commands) << c.what;
        EXPECT_EQ(m.scanner.m_ScannerState.load(), StateC_Stop) << c.what;
        uint8_t buf[8];
        int32_t got = 0;
        // The reader gets the job's own error, the same as GetLastError, so a broken page cannot
        // pass for an ordinary end of data.
        EXPECT_EQ(m.scanner.ReadScanData(buf, 8, &got), int32_t(c.status)) << c.what;
        m.scanner.Close();
    }
}

TEST(PlatformC, TheLockRefusedEndsTheJob)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockC clock;
    ScriptedScannerC m;
    m.scanner.SetScanParameter(100, 100, 1, 0, 0, 384, 1152, 0, 0);
    // Status 15 with error byte 2 is the device's busy answer, here to the lock, the first command
    // of a job.
    m.stream->queueReply(status(15, 2));
    m.run();
    EXPECT_EQ(m.scanner.GetLastError(), ScanLink_STATUS_DEVICE_BUSY);
    // Without the lock there is nothing to release, so neither scan info nor unlock is sent.
    EXPECT_EQ(m.commands(), "20,");
    // The refused lock leaves the scanner stopped, and StartScan accepts an open one only.
    EXPECT_EQ(m.scanner.StartScan(), ScanLink_STATUS_INVALID_STATE);
}

}  // namespace
