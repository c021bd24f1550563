// Platform K: the reply reader over scripted pipe bytes, the lock tasks, the window record's limits and
// the resolution refusal of large windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/time.h"
#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_k/scanner_k.h"
#include "scanlink/platform_k_wire.h"
#include "switches.h"

namespace {

namespace wire = scanlink::wire_k;
using namespace scanlink::status_k;

// The tag overwrites the first four bytes of the block, little-endian, so a caller can also build
// a block that does not carry the status tag.
std::vector<uint8_t> block(uint8_t code, uint32_t tag = wire::kStatusTag)
{
    auto s = wire::statusBlock(code);
    ps::put_le32(&s[0], tag);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A scanner that talks to a memory stream instead of a device. The scanner owns the stream; the
// raw pointer is taken before the move and stays usable for queueReply() and writes() as long as
// the scanner keeps that stream. The state is set by hand because Open() is not called.
struct ScriptedScannerK {
    ScriptedScannerK()
    {
        auto owned = std::make_unique<CMemoryStream>();
        stream = owned.get();
        scanner.m_stream = std::move(owned);
        scanner.m_state = StateK_Open;
    }
    CTScanner_K scanner;
    CMemoryStream* stream = nullptr;
};

TEST(PlatformK, TheReplyReader)
{
    ps::fs::ScopedTestRoot root;
    // A waking device is given 1,500 ms before the next lock: virtual time.
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    // number selects the reply to be read, and each entry of replies answers one read. The same
    // trouble gives different results by number: with nothing queued, 1 and 22 give kTransfer, 4
    // and 21 give kPayload. Code 5 is refused only when the status tag is there; without the tag
    // it passes as kOk.
    struct Case {
        const char* what;
        uint32_t number;
        std::vector<std::vector<uint8_t>> replies;  // empty: the read fails
        int32_t result;
    } cases[] = {
        {"lock granted", 1, {text("<r><status>success</status><lockid>ABC</lockid></r>")}, kOk},
        {"lock granted without an id", 1, {text("<r><status>success</status></r>")}, kTransfer},
        {"lock busy", 1, {text("<r><status>busy</status></r>")}, kBusy},
        {"lock waking, count 0", 1, {text("<status>waking</status><wakingcount>0</wakingcount>")}, kWakingLock},
        {"lock waking, count 3", 1, {text("<status>waking</status><wakingcount>3</wakingcount>")}, kWaking},
        {"lock answered nonsense", 1, {text("<r/>")}, kTransfer},
        {"lock reply not read", 1, {}, kTransfer},
        {"unlock refused still succeeds", 3, {text("<r><status>fail</status></r>")}, kOk},
        {"inquiry and its status", 4, {std::vector<uint8_t>(236, 0), block(0)}, kOk},
        {"inquiry answered by a status block alone", 4, {block(7)}, kCoverOpen},
        {"inquiry not read", 4, {}, kPayload},
        {"scan end not read", 22, {}, kTransfer},
        {"paper and status in one read", 13, {concat({1}, block(0))}, kOk},
        {"scan begin and status in one read", 19, {concat(std::vector<uint8_t>(8, 0), block(4))}, kMultiFeed},
        {"no image ready", 20, {block(1)}, kNoImage},
        {"end of output", 20, {block(2)}, kEndOfOutput},
        {"jam", 15, {block(3)}, kJam},
        {"critical", 16, {block(6)}, kCritical},
        {"clean the guides", 17, {block(11)}, kCleanGuides},
        {"an unknown code with the status tag", 18, {block(5)}, kPayload},
        {"an unknown code without it", 18, {block(5, 0x12345678)}, kOk},
        {"a status block not read", 21, {}, kPayload},
        {"the image piece's status", 255, {block(0)}, kOk},
    };
    for (const auto& c : cases) {
        // A fresh scanner for each case, so no unread reply or kept lock id reaches the next one.
        ScriptedScannerK m;
        for (const auto& r : c.replies) m.stream->queueReply(r);
        EXPECT_EQ(m.scanner.GetRespond_K(c.number), c.result) << c.what;
    }
    // The virtual clock would otherwise stay on for later tests in this process.
    ps::clock::useReal();
}

// One scanner takes all the replies in turn. Each call must use up what was queued for it, so the
// ASSERTs stop the test before a leftover reply is read as the next one.
TEST(PlatformK, TheReplyDataKept)
{
    ps::fs::ScopedTestRoot root;
    ScriptedScannerK m;
    std::vector<uint8_t> inquiry(236, 0);
    inquiry[220] = 1;
    m.stream->queueReply(inquiry);
    m.stream->queueReply(block(0));
    ASSERT_EQ(m.scanner.GetRespond_K(4), kOk);
    EXPECT_EQ(m.scanner.m_nDeviceKind, 1);
    std::vector<uint8_t> begin(8, 0);
    // The numbers in the replies are big-endian, unlike the little-endian status tag.
    ps::put_be32(&begin[0], 4096);
    m.stream->queueReply(concat(begin, block(0)));
    ASSERT_EQ(m.scanner.GetRespond_K(19), kOk);
    EXPECT_EQ(m.scanner.m_ImageChunkSize, 4096u);
    std::vector<uint8_t> header(213, 0);
    ps::put_be32(&header[4], 10000);
    ps::put_be32(&header[21], 640);
    ps::put_be32(&header[25], 480);
    m.stream->queueReply(header);
    m.stream->queueReply(block(0));
    ASSERT_EQ(m.scanner.GetRespond_K(20), kOk);
    EXPECT_EQ(m.scanner.m_nImageSize, 10000u);
    EXPECT_EQ(m.scanner.m_nReportWidth, 640);
    EXPECT_EQ(m.scanner.m_nReportHeight, 480);
    // Absent paper is data, not an error: the leading 0 lands in m_bPaperPresent and the status
    // block still gives kOk.
    m.stream->queueReply(concat({0}, block(0)));
    ASSERT_EQ(m.scanner.GetRespond_K(13), kOk);
    EXPECT_EQ(m.scanner.m_bPaperPresent, 0);
}

TEST(PlatformK, TheLockTasks)
{
    ps::fs::ScopedTestRoot root;
    ScriptedScannerK m;
    // No reply is queued, so both calls return kOk from the write alone.
    ASSERT_EQ(m.scanner.LockScanResource_K(), kOk);
    // Set by hand, since no lock reply is read here that would supply it.
    m.scanner.m_strLockId = "LOCKID0001";
    ASSERT_EQ(m.scanner.UnLockScanResource_K(), kOk);
    const auto writes = m.stream->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(std::string(writes[0].begin(), writes[0].end()),
              "<task bytes='00000000000000000130' id='00000000000000000001' reply='00000000000000000000'>\n"
              "\t<resourcelock></resourcelock>\n</task>\n");
    EXPECT_EQ(std::string(writes[1].begin(), writes[1].end()),
              "<task bytes='00000000000000000170' id='00000000000000000001' reply='00000000000000000000'>\n"
              "\t<resourceunlock>\n\t<lockid>LOCKID0001</lockid></resourceunlock>\n</task>\n");
    // The bytes attribute says 170 while 163 bytes are written; the lock task's 130 is also its
    // real length. The test holds both numbers, so an attribute computed from the text would fail
    // it.
    EXPECT_EQ(writes[1].size(), 163u);
}

TEST(PlatformK, WindowLimitsAndLargeAreas)
{
    ps::fs::ScopedTestRoot root;
    // A small side is raised to 2457. Once one side is large enough, the record becomes 9920 by
    // 14032 even if the other is only 4000. For such areas the resolution is limited by mode: mode
    // 2 passes at 300 and is refused at 400, mode 1 passes at 600 and is refused at 601.
    struct Case {
        int32_t res, mode, x1, y1;
        int32_t result;
        uint32_t width, height;  // in the window record
    } cases[] = {
        {300, 2, 3600, 4200, 0, 3600, 4200},
        {300, 2, 1200, 1200, 0, 2457, 2457},
        {300, 2, 10205, 4000, 0, 9920, 14032},
        {300, 2, 4000, 16819, 0, 9920, 14032},
        {400, 2, 10207, 4000, ScanLink_STATUS_AREA_RESOLUTION, 0, 0},
        {600, 1, 4000, 16821, 0, 9920, 14032},
        {601, 1, 4000, 16821, ScanLink_STATUS_AREA_RESOLUTION, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptedScannerK m;
        EXPECT_EQ(m.scanner.SetScanParameter(c.res, c.res, c.mode, 0, 0, c.x1, c.y1, 0, 0), c.result) << c.x1 << "," << c.y1;
        // A refused window has no record to check; the zeros in its row are not compared.
        if (c.result != 0) continue;
        const auto w = m.scanner.windowRecord(0);
        EXPECT_EQ(ps::be32(&w[wire::kWindowWidth]), c.width) << c.x1 << "," << c.y1;
        EXPECT_EQ(ps::be32(&w[wire::kWindowHeight]), c.height) << c.x1 << "," << c.y1;
    }
}

}  // namespace
