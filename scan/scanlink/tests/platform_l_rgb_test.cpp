// The L_RGB variant of platform L: the job ticket, the status text, the image stream parser over
// payload sequences, and whole jobs against scripted answers on the virtual clock (pages cut from the
// window, resampled from 200 dpi, turned, device conditions, the device's cancel, the user's stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clock/time.h"
#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_l/lrgb_text.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

namespace rgbwire = scanlink::wire_l_rgb;
namespace lrgb = scanlink::lrgb;

// Declared ahead of the scanner in the tests that use it, so the scanner is gone before the real
// clock returns.
struct VirtualClockRgb {
    VirtualClockRgb() { ps::clock::useVirtual(0, ps::clock::Mode::Auto); }
    ~VirtualClockRgb() { ps::clock::useReal(); }
};

// `last` is 0 in ordinary headers, kStreamEnd in the one that closes an image stream and 0x80 in
// the header the library sends ahead of its ticket.
std::vector<uint8_t> headerRgb(uint16_t msg, uint32_t length, uint16_t last = 0)
{
    std::vector<uint8_t> bytes(rgbwire::kHeaderSize);
    rgbwire::putHeader(bytes.data(), msg, length, last);
    return bytes;
}

// Meets no error condition, for the flatbed as for the feeder: statusReply gives 2 for it.
const char kClean[] = "{\"ready\":true,\"busy\":false,\"adfPaperLoaded\":true,\"jamPresent\":false}";

// A page as the device frames it: a page block with the header and the first `block` bytes, then data
// blocks of `block` bytes ("LOCK=" instead of "BLOCK=" when asked).
std::string framePage(const std::vector<uint8_t>& pixels, int w, int h, int res, size_t block, bool lock = false)
{
    // For a page of 7 by 5 at 84 dpi this is "X 84 Y 84\n7 5\n255\n", 18 bytes.
    const std::string head = "X " + std::to_string(res) + " Y " + std::to_string(res) + "\n" + std::to_string(w) + " " +
                             std::to_string(h) + "\n255\n";
    std::string out;
    for (size_t at = 0; at < pixels.size(); at += block) {
        const size_t n = std::min(block, pixels.size() - at);
        // The first block's count takes in the page header: with 10 pixel bytes and an 18-byte
        // header it says 28. Later blocks count pixel bytes alone, so 35 bytes in blocks of 10 go
        // out as 28, 10, 10 and 5.
        if (at == 0) out += "BLOCK=" + std::to_string(n + head.size()) + " BYTES\n" + head;
        else out += std::string(lock ? "LOCK=" : "BLOCK=") + std::to_string(n) + " BYTES\n";
        out.append(reinterpret_cast<const char*>(pixels.data() + at), n);
    }
    return out;
}

// Pages joined into one stream: the two leading bytes, and "NEWFILE" padded to 15 bytes between.
std::string frameStream(const std::vector<std::string>& pages)
{
    // Built by count, since a literal "\0\0" passed as a C string would give an empty one.
    std::string out(2, '\0');
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out += std::string("NEWFILE") + std::string(8, '\0');
        out += pages[i];
    }
    return out;
}

// Values run from 1 to 251, so a pixel is never 0xFF, the white of a margin, nor 0, the content of
// an unfilled buffer. The i / 13 term keeps rows from repeating, and the seed tells pages apart.
std::vector<uint8_t> patternRgb(int w, int h, int bpp, int seed)
{
    std::vector<uint8_t> page(size_t(w) * h * bpp);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i * 7 + i / 13 + seed) % 251 + 1);
    return page;
}

// x, y, w and h are pixels and rows, and pw is the full page's width. Nothing is clipped: the
// window must lie inside the page or the iterators run past its end.
std::vector<uint8_t> cutRgb(const std::vector<uint8_t>& page, int pw, int bpp, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), page.begin() + (size_t(r) * pw + x) * bpp, page.begin() + (size_t(r) * pw + x + w) * bpp);
    return out;
}

// The page with its edge margins whitened (pixels, rows).
std::vector<uint8_t> whitened(std::vector<uint8_t> page, int w, int h, int bpp, int left, int top, int right, int bottom)
{
    // A pixel turns white when it lies in at least one margin, so corners need no special case.
    // `page` is a copy, and the caller's data stays as it was.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < top || y >= h - bottom || x < left || x >= w - right)
                std::fill_n(page.begin() + (size_t(y) * w + x) * bpp, bpp, uint8_t(0xFF));
    return page;
}

// A scanner of the L_RGB variant opened on a scripted stream, recording its events.
struct ScriptedScannerRgb {
    // `drained`: the scanner drains the device first (a job, a status query), which ends on the
    // silent device's time-out.
    explicit ScriptedScannerRgb(bool drained = true)
    {
        // A process-wide switch that the destructor turns off again, so two of these objects must
        // not be alive together: the first to go would switch the variant off under the other.
        g_bIsPlatformL_RGB = true;
        auto owned = std::make_unique<CMemoryStream>();
        // The scanner takes ownership on the next line. This plain pointer stays usable for
        // queueing replies and reading writes as long as the scanner keeps its stream.
        stream = owned.get();
        scanner.m_stream = std::move(owned);
        // The open state is set by hand, so no traffic of an open shows up in writes() and
        // messages() holds just what the tested call sends.
        scanner.m_bUSB = 1;
        scanner.m_state = StateL_Open;
        scanner.SetCallBackFun(
            [](void* self, int32_t event, int32_t, unsigned char*) {
                // The lambda captures nothing, so that it can be passed as a plain function
                // pointer; the object comes back through `self`. With stopAtPage the cancel is
                // made from inside the notification, which is how the tests stop a job at a fixed
                // point of the stream.
                auto* s = static_cast<ScriptedScannerRgb*>(self);
                s->events.push_back(event);
                if (s->stopAtPage && event == eScnrNotify_startpage) s->scanner.CancelScan();
                return 0;
            },
            this);
        if (drained) stream->failNextRead(ScanLink_OverTime);
    }
    ~ScriptedScannerRgb() { g_bIsPlatformL_RGB = false; }

    void answer(uint16_t msg, const std::string& text)
    {
        // Header and payload are two separate replies. An empty text queues the header alone, with
        // length 0.
        stream->queueReply(headerRgb(msg, static_cast<uint32_t>(text.size())));
        if (!text.empty()) stream->queueReply({text.begin(), text.end()});
    }
    void queuePrologue(const std::string& status = kClean)
    {
        // The order must match the order in which the job asks: hello, status, start. The stream
        // hands out what is queued without regard to the request.
        answer(rgbwire::kMsgHello, "{\"product\": \"test\"}");
        answer(rgbwire::kMsgStatus, status);
        answer(rgbwire::kMsgStartScan, "{\"status\": \"starting scan\"}");
    }
    // The stream in payloads of `chunk` bytes, then the end header.
    void queueStream(const std::string& bytes, size_t chunk)
    {
        // Payloads are cut by size alone, so their edges fall inside tokens, headers and pixel
        // data alike, and the parser has to join them.
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            const size_t n = std::min(chunk, bytes.size() - at);
            stream->queueReply(headerRgb(rgbwire::kMsgImageData, static_cast<uint32_t>(n)));
            stream->queueReply({bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + n)});
        }
        // The stream ends on this flag with no payload, not on a count of pages.
        stream->queueReply(headerRgb(rgbwire::kMsgImageData, 0, rgbwire::kStreamEnd));
    }
    void run()
    {
        ASSERT_EQ(scanner.StartScan(), 0);
        // The job runs on its own thread. Waiting for it here means `events` and the stream's
        // writes are complete when the test looks at them.
        WaitForSingleObject(scanner.m_hThread, INFINITE);
    }
    std::vector<int> messages() const
    {
        std::vector<int> out;
        // Headers are told from payloads by their size alone, so a payload of exactly kHeaderSize
        // bytes would be counted as a message.
        for (const auto& w : stream->writes())
            if (w.size() == rgbwire::kHeaderSize) out.push_back(ps::le16(&w[rgbwire::kHeaderMessage]));
        return out;
    }
    std::string ticket() const
    {
        // The first write longer than a header, which is the job ticket. A scanner that sends
        // several tickets would still show its first, so the tests use a fresh one for each case.
        for (const auto& w : stream->writes())
            if (w.size() > rgbwire::kHeaderSize) return {w.begin(), w.end()};
        return {};
    }
    std::vector<uint8_t> readPage(size_t bytes)
    {
        // Starts as zeros, which patternRgb never produces, so bytes that were not delivered also
        // fail the comparison with the expected page. Successive calls take successive pages.
        std::vector<uint8_t> out(bytes);
        int32_t got = 0;
        EXPECT_EQ(scanner.ReadScanData(out.data(), static_cast<int32_t>(bytes), &got), 0);
        EXPECT_EQ(size_t(got), bytes);
        return out;
    }

    CTScanner_L scanner;
    CMemoryStream* stream = nullptr;
    std::vector<int32_t> events;
    bool stopAtPage = false;
};

TEST(PlatformLRgbTicket, AGreyA4FlatbedTicketByteForByte)
{
    ps::fs::ScopedTestRoot root;
    ScriptedScannerRgb m;
    // The window is in 1/1200 inch: 9925 by 14035 is about 210 by 297 mm, hence "A4" in the
    // ticket. Mode 1 is grey and the last argument, 0, chooses the flatbed.
    m.scanner.SetScanParameter(300, 300, 1, 0, 0, 9925, 14035, 0, 0);
    ASSERT_EQ(m.scanner.SendStartScan_L_RGB(), 2);
    // No "ScanDuplex" member appears, as that belongs to feeder jobs. Spacing and order count,
    // because the text is compared byte for byte.
    const char* golden =
        "{\n"
        "    \"shortcutId\": \"NextAvailable\",\n"
        "    \"name\": \"\",\n"
        "    \"fileFormat\": \"PXM\",\n"
        "    \"imageComposition\": \"GRAY8BIT\",\n"
        "    \"compression\": 4,\n"
        "    \"resolution\": {    \"value\":    {        \"xres\": 300,        \"yres\": 300    }},\n"
        "    \"contentType\": 1,\n"
        "    \"darkness\": 5,\n"
        "    \"scanSource\": 7,\n"
        "    \"documentSource\": 0,\n"
        "    \"mediaSize\": \"A4\",\n"
        "    \"orientation\": 0,\n"
        "    \"scanPreview\": false,\n"
        "    \"offsetX\": 0,\n"
        "    \"offsetY\": 0,\n"
        "    \"contrast\": 0,\n"
        "    \"backgroundRemoval\": 0,\n"
        "    \"mirrorImage\": 0,\n"
        "    \"negativeImage\": false,\n"
        "    \"sharpness\": 3,\n"
        "    \"colorBalanceBlue\": 0,\n"
        "    \"colorBalanceGreen\": 0,\n"
        "    \"colorBalanceRed\": 0,\n"
        "    \"colorDropoutBlue\": 0,\n"
        "    \"colorDropoutGreen\": 0,\n"
        "    \"colorDropoutRed\": 0,\n"
        "    \"colorDropoutThreshold\": 128,\n"
        "    \"colorTemperature\": 0,\n"
        "    \"edgetoedge\": true,\n"
        "    \"blankpagesuppress\": 0\n"
        "}\n";
    const auto writes = m.stream->writes();
    // Header and ticket go out as two writes, and the header's length is that of the text without
    // a closing zero.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], headerRgb(rgbwire::kMsgStartScan, static_cast<uint32_t>(std::strlen(golden)), 0x80));
    EXPECT_EQ(std::string(writes[1].begin(), writes[1].end()), golden);
    // The flatbed's edge margins at 300 dpi: 1.5 mm left, 2 mm top.
    EXPECT_EQ(m.scanner.m_sharpLen.left, 17);
    EXPECT_EQ(m.scanner.m_sharpLen.top, 23);
    EXPECT_EQ(m.scanner.m_sharpLen.right, 0);
    EXPECT_EQ(m.scanner.m_sharpLen.bottom, 0);
}

TEST(PlatformLRgbTicket, TheMembersFollowTheJob)
{
    ps::fs::ScopedTestRoot root;
    // `xres` is what the device is asked for and `resAfter` what the scanner holds afterwards. A
    // 100 dpi job asks for 200, keeps 100 and sets m_b100Dpi, so pages must be reduced later; a
    // 700 dpi job goes down to 600 in both places.
    struct Case {
        const char* what;
        int32_t res, mode, x0, y0, x1, y1, src, hasA3;
        const char* composition;
        int32_t xres;
        const char* duplex;  // nullptr: no member
        int32_t scanSource;
        // The size name depends on more than width and height: 10200 by 15590 is "Folio" when it
        // starts at 0 but "A4" on the flatbed when it starts at 1200. A window that matches no
        // size gives "A3" if the device has A3.
        const char* media;
        // A feeder window is moved to the left edge with its width kept: 1200 to 11400 becomes 0
        // to 10200. On the flatbed the start stays at 1200.
        int32_t resAfter, is100, startXAfter, endXAfter;
    } cases[] = {
        {"colour feeder one-sided", 200, 2, 0, 0, 9925, 14035, 1, 0, "RGB24BIT", 200, "simplex", 0, "A4", 200, 0, 0, 9925},
        {"two-sided", 300, 1, 0, 0, 7000, 9930, 3, 0, "GRAY8BIT", 300, "longedge", 0, "A5", 300, 0, 0, 7000},
        {"line art and preview", 150, 0, 0, 0, 4960, 7000, 0, 0, "GRAY8BIT", 150, nullptr, 7, "A6", 150, 0, 0, 4960},
        {"preview is colour", 75, 3, 0, 0, 14016, 19844, 0, 0, "RGB24BIT", 75, nullptr, 7, "A3", 75, 0, 0, 14016},
        {"100 dpi asks for 200", 100, 1, 0, 0, 8600, 12140, 0, 0, "GRAY8BIT", 200, nullptr, 7, "B5", 100, 1, 0, 8600},
        {"700 dpi asks for 600", 700, 1, 0, 0, 10200, 13200, 0, 0, "GRAY8BIT", 600, nullptr, 7, "Letter", 600, 0, 0, 10200},
        {"the feeder's window moves left", 300, 1, 1200, 0, 11400, 16820, 1, 0, "GRAY8BIT", 300, "simplex", 0, "Legal", 300, 0, 0, 10200},
        {"the flatbed's window stays", 300, 1, 1200, 0, 11400, 15590, 0, 0, "GRAY8BIT", 300, nullptr, 7, "A4", 300, 0, 1200, 11400},
        {"Folio", 300, 1, 0, 0, 10200, 15590, 0, 0, "GRAY8BIT", 300, nullptr, 7, "Folio", 300, 0, 0, 10200},
        {"no size but A3 on the device", 300, 1, 0, 0, 5000, 5000, 0, 1, "GRAY8BIT", 300, nullptr, 7, "A3", 300, 0, 0, 5000},
    };
    for (const auto& c : cases) {
        ScriptedScannerRgb m;
        m.scanner.m_bHasA3 = c.hasA3;
        m.scanner.SetScanParameter(c.res, c.res, c.mode, c.x0, c.y0, c.x1, c.y1, 0, c.src);
        ASSERT_EQ(m.scanner.SendStartScan_L_RGB(), 2) << c.what;
        const std::string t = m.ticket();
        // Matches a whole line of the ticket with its indent and comma, so a longer member name or
        // value cannot pass for the one looked for.
        auto has = [&](const std::string& member) { return t.find("\n    " + member + ",\n") != std::string::npos; };
        EXPECT_TRUE(has(std::string("\"imageComposition\": \"") + c.composition + "\"")) << c.what;
        EXPECT_NE(t.find("\"xres\": " + std::to_string(c.xres) + ",        \"yres\": " + std::to_string(c.xres) + "    }"),
                  std::string::npos)
            << c.what;
        if (c.duplex) {
            EXPECT_TRUE(has(std::string("\"ScanDuplex\": \"") + c.duplex + "\"")) << c.what;
        } else {
            EXPECT_EQ(t.find("ScanDuplex"), std::string::npos) << c.what;
        }
        // Members 9 and 10 follow member 8.
        EXPECT_NE(t.find("\"darkness\": 5,\n    \"" + std::string(c.duplex ? "ScanDuplex" : "scanSource")), std::string::npos) << c.what;
        EXPECT_TRUE(has("\"scanSource\": " + std::to_string(c.scanSource))) << c.what;
        EXPECT_TRUE(has(std::string("\"mediaSize\": \"") + c.media + "\"")) << c.what;
        EXPECT_EQ(m.scanner.m_nResX, c.resAfter) << c.what;
        EXPECT_EQ(m.scanner.m_b100Dpi, c.is100) << c.what;
        EXPECT_EQ(m.scanner.m_nStartX, c.startXAfter) << c.what;
        EXPECT_EQ(m.scanner.m_nEndX, c.endXAfter) << c.what;
    }
    // The feeder's margins at 600 dpi: 1.5 mm left, right and bottom, 2.5 mm top.
    ScriptedScannerRgb m;
    m.scanner.SetScanParameter(600, 600, 1, 0, 0, 1200, 1200, 0, 1);
    ASSERT_EQ(m.scanner.SendStartScan_L_RGB(), 2);
    // 1.5 mm at 600 dpi is 35.4 and 2.5 mm is 59.06, both cut down to whole pixels.
    EXPECT_EQ(m.scanner.m_sharpLen.left, 35);
    EXPECT_EQ(m.scanner.m_sharpLen.right, 35);
    EXPECT_EQ(m.scanner.m_sharpLen.top, 59);
    EXPECT_EQ(m.scanner.m_sharpLen.bottom, 35);
    uint32_t w = 0, h = 0;
    // The window is one inch wide, 1200 units, so its width in pixels equals the resolution in
    // use.
    m.scanner.GetScanParameter(&w, &h);
    EXPECT_EQ(w, 600u) << "the sizes follow the 600 dpi the device scans at";
}

TEST(PlatformLRgbStatus, TheStatusTextTable)
{
    // Several conditions can hold at once and the table fixes which one wins: for the feeder an
    // open cover goes before a jam. Feeder keys are ignored when `feeder` is false. With pages
    // already counted, busy, not ready and no paper become 12, while a jam stays 8 and an open
    // flatbed cover stays 6. Letter case does not matter.
    struct Case {
        // A std::string so that it can carry a zero byte. The last case passes its length, 7 + 1 +
        // 13 = 21, because the literal would otherwise be cut at that zero.
        std::string text;
        bool feeder;
        int32_t pages, code;
    } cases[] = {
        {kClean, true, 0, 2},
        {"{\"adfCoverOpen\":true,\"jamPresent\":true}", true, 0, 9},
        {"{\"adfCoverOpen\":true,\"jamPresent\":true}", false, 0, 2},
        {"{\"JAMPRESENT\":TRUE}", true, 3, 8},
        {"{\"adfPaperLoaded\":false}", true, 0, 7},
        {"{\"adfPaperLoaded\":false}", true, 1, 12},
        {"{\"adfPaperLoaded\":false}", false, 0, 2},
        {"{\"busy\":true}", false, 0, 6},
        {"{\"busy\":true}", true, 2, 12},
        {"{\"busy\": true}", false, 0, 2},  // the key is matched without spaces
        {"{\"flatbedCoverOpen\":true}", false, 4, 6},
        {"{\"ready\":false}", false, 0, 6},
        {"{\"ready\":false}", false, 1, 12},
        {"{\"adfPaperLoaded\":false,\"busy\":true}", false, 0, 6},
        {std::string("{\"x\":1}\0{\"busy\":true}", 21), false, 0, 2},  // the text ends at its first zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(lrgb::statusReply(c.text, c.feeder, c.pages), c.code)
            << c.text << " feeder " << c.feeder << " pages " << c.pages;
}

// The stream reader alone over a table of payload sequences: its result, its page events and what
// reached the pool.
TEST(PlatformLRgbStream, ATableOfStreams)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    const auto p1 = patternRgb(7, 5, 1, 1), p2 = patternRgb(7, 5, 1, 2);
    // The two pages use different block sizes, 10 and 9, so 35 bytes split as 10, 10, 10, 5 and as
    // 9, 9, 9, 8. Neither size divides the page, which leaves a short last block.
    const std::string page1 = framePage(p1, 7, 5, 84, 10), page2 = framePage(p2, 7, 5, 84, 9);
    const std::string two = frameStream({page1, page2});
    struct Case {
        const char* what;
        std::vector<std::string> payloads;  // raw payloads, each behind its own header
        // 2 is a stream read to its end, 17 a cancel or a stream too short to hold a page, and 5 a
        // block or payload length that is refused.
        int32_t result;
        std::vector<int32_t> events;
        // With 0 no page is read back; result and events alone are checked.
        int pages;  // pages expected equal to p1, p2
    };
    auto cut = [](const std::string& s, size_t chunk) {
        std::vector<std::string> out;
        for (size_t at = 0; at < s.size(); at += chunk) out.push_back(s.substr(at, chunk));
        return out;
    };
    // Cutting 9 bytes in leaves "NEWFILE" and two of its eight padding bytes in the first payload.
    // The parser must not take the next page's start from a separator that is still incomplete.
    const size_t newfile = two.find("NEWFILE");
    // A finished page gives events 3 and 6, a broken one 3 alone. "JOBCANCEL" after a whole page
    // also leaves just the 3, so that page does not count as finished.
    std::vector<Case> cases = {
        {"one payload", {two}, 2, {3, 6, 3, 6}, 2},
        {"payloads of one byte: every token and block straddles", cut(two, 1), 2, {3, 6, 3, 6}, 2},
        {"payloads of 4,096 bytes", cut(two, 4096), 2, {3, 6, 3, 6}, 2},
        {"\"NEWFILE\" with fewer than 15 bytes waits for more",
         {two.substr(0, newfile + 9), two.substr(newfile + 9)}, 2, {3, 6, 3, 6}, 2},
        {"\"LOCK=\" in place of \"BLOCK=\"",
         {frameStream({framePage(p1, 7, 5, 84, 10, true), framePage(p2, 7, 5, 84, 4, true)})}, 2, {3, 6, 3, 6}, 2},
        {"a block preceded by other bytes", {frameStream({page1.substr(0, page1.find("BLOCK=", 1)) + "\r\n\r\n" + page1.substr(page1.find("BLOCK=", 1))})},
         2, {3, 6}, 1},
        {"\"JOBDONE\" is ignored", {two + "JOBDONE"}, 2, {3, 6, 3, 6}, 2},
        {"\"JOBCANCEL\" at the end", {frameStream({page1}) + "JOBCANCEL"}, 17, {3}, 0},
        {"a stream shorter than one line", {std::string("\0\0BLO", 5)}, 17, {3}, 0},
        {"a page block whose header is longer than the block", {std::string(2, '\0') + "BLOCK=5 BYTES\nX 84 Y 84\n7 5\n255\n" + std::string(40, 'a')},
         5, {3}, 0},
        {"a page block of 4,000,000,000 bytes", {std::string(2, '\0') + "BLOCK=4000000000 BYTES\nX 84 Y 84\n7 5\n255\nabc"}, 5, {3}, 0},
        {"a data block of 4,000,000,000 bytes", {frameStream({page1}) + "BLOCK=4000000000 BYTES\nabc"}, 5, {3}, 0},
        {"a data block of a negative count", {frameStream({page1}) + "BLOCK=-3 BYTES\nabc"}, 5, {3}, 0},
    };
    // The first page block is searched 2 bytes in: the leading zero bytes would hide it otherwise.
    ASSERT_EQ(two.substr(0, 8), std::string("\0\0BLOCK=", 8));
    for (const auto& c : cases) {
        // Not drained: the parser is called directly, and a queued time-out would hit its first
        // read of image data instead of a drain.
        ScriptedScannerRgb m(false);
        // 100 * 84 / 1200 = 7 pixels and 72 * 84 / 1200 = 5.04, so 5 rows. No ticket is sent in
        // this test, so no edge margins are set and pages must come back exactly as framed.
        m.scanner.SetScanParameter(84, 84, 1, 0, 0, 100, 72, 0, 0);  // 7 × 5
        for (const auto& p : c.payloads) {
            m.stream->queueReply(headerRgb(rgbwire::kMsgImageData, static_cast<uint32_t>(p.size())));
            m.stream->queueReply({p.begin(), p.end()});
        }
        m.stream->queueReply(headerRgb(rgbwire::kMsgImageData, 0, rgbwire::kStreamEnd));
        // Runs on the test's own thread without the job around it, which is why no event 2 or 9
        // surrounds the page events.
        EXPECT_EQ(m.scanner.GetImageData_L_RGB(), c.result) << c.what;
        EXPECT_EQ(m.events, c.events) << c.what;
        if (c.pages >= 1) {
            EXPECT_EQ(m.readPage(p1.size()), p1) << c.what;
        }
        if (c.pages >= 2) {
            EXPECT_EQ(m.readPage(p2.size()), p2) << c.what;
        }
    }
    {
        // A header that announces 4,000,000,000 payload bytes.
        ScriptedScannerRgb m(false);
        m.scanner.SetScanParameter(84, 84, 1, 0, 0, 100, 72, 0, 0);
        // The value fits an unsigned 32-bit length but not a signed one. It has to end in error 5,
        // with just three bytes behind the header.
        m.stream->queueReply(headerRgb(rgbwire::kMsgImageData, 4'000'000'000u));
        m.stream->queueReply({1, 2, 3});
        EXPECT_EQ(m.scanner.GetImageData_L_RGB(), 5);
    }
}

TEST(PlatformLRgbJob, AFlatbedJobCutsTheWindowAndEndsClean)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    ScriptedScannerRgb m;
    // 24 dpi colour, window 2,0 to 12,8 pixels of a 16 × 10 device page.
    m.scanner.SetScanParameter(24, 24, 2, 100, 0, 600, 400, 0, 0);
    const auto page = patternRgb(16, 10, 3, 5);
    m.queuePrologue();
    // Blocks of 100 bytes in payloads of 64, so the two kinds of edges do not coincide.
    m.queueStream(frameStream({framePage(page, 16, 10, 24, 100)}), 64);
    m.run();
    // Hello, status and start scan, in the order in which queuePrologue queued the answers.
    EXPECT_EQ(m.messages(), (std::vector<int>{3, 4, 1}));
    // 2 opens the job and 9 closes it, around the 3 and 6 of the single page.
    EXPECT_EQ(m.events, (std::vector<int32_t>{2, 3, 6, 9}));
    EXPECT_EQ(m.scanner.GetLastError(), 0);
    // The flatbed's edge margins at 24 dpi: a pixel left (1.5 mm), a row at the top (2 mm).
    auto expected = whitened(cutRgb(page, 16, 3, 2, 0, 10, 8), 10, 8, 3, 1, 1, 0, 0);
    EXPECT_EQ(m.readPage(expected.size()), expected);
    EXPECT_EQ(m.scanner.GetADFStatus(), ScanLink_STATUS_NO_DOCS);
}

TEST(PlatformLRgbJob, A100DpiJobIsScannedAt200AndResampled)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    ScriptedScannerRgb m;
    // 240 * 100 / 1200 = 20 and 360 * 100 / 1200 = 30.
    m.scanner.SetScanParameter(100, 100, 1, 0, 0, 240, 360, 0, 0);  // 20 × 30 at 100 dpi
    const auto device = patternRgb(40, 60, 1, 6);                    // the page at 200 dpi
    m.queuePrologue();
    m.queueStream(frameStream({framePage(device, 40, 60, 200, 37)}), 50);
    m.run();
    EXPECT_NE(m.ticket().find("\"xres\": 200,"), std::string::npos);
    EXPECT_EQ(m.scanner.GetLastError(), 0);
    // Every second pixel of every second row is taken, without averaging: pixel 3 of row 4 is
    // device[8 * 40 + 6], which is device[326].
    std::vector<uint8_t> expected;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) expected.push_back(device[size_t(2 * y) * 40 + 2 * x]);
    // Margins of the 100-dpi page: 5 pixels left (1.5 mm), 7 rows at the top (2 mm).
    expected = whitened(expected, 20, 30, 1, 5, 7, 0, 0);
    EXPECT_EQ(m.readPage(expected.size()), expected);
}

TEST(PlatformLRgbJob, LandscapePagesOfATwoSidedJobComeBackUpright)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    // Another process-wide switch. It stays on until the job's thread has ended in run() and is
    // put back before the checks, so later tests do not inherit it.
    g_bExtraParam = true;
    ScriptedScannerRgb m;
    m.scanner.SetScanParameter(24, 24, 1, 0, 0, 200, 300, 0, 3);  // a 4 × 6 portrait window
    // 6 wide and 4 high against a window 4 wide and 6 high: the mismatch between page and window
    // is what calls for the turn.
    const auto a = patternRgb(6, 4, 1, 7), b = patternRgb(6, 4, 1, 8);  // landscape pages
    m.queuePrologue();
    m.queueStream(frameStream({framePage(a, 6, 4, 24, 5), framePage(b, 6, 4, 24, 5)}), 16);
    m.run();
    g_bExtraParam = false;
    EXPECT_EQ(m.scanner.GetLastError(), 0);
    // Counter-clockwise for the feeder: output row i, pixel j is source row j, pixel 5 - i.
    auto left = [](const std::vector<uint8_t>& s) {
        std::vector<uint8_t> out;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) out.push_back(s[size_t(j) * 6 + (5 - i)]);
        return out;
    };
    auto back = left(b);
    // Reversing the bytes turns the page by 180 degrees because a grey pixel is one byte; with
    // three bytes a pixel it would swap the colours too.
    std::reverse(back.begin(), back.end());  // the back of the sheet: a further 180 degrees
    // The feeder's margins at 24 dpi: a pixel left and right, two rows at the top, one at the bottom.
    const auto front = whitened(left(a), 4, 6, 1, 1, 2, 1, 1);
    back = whitened(back, 4, 6, 1, 1, 2, 1, 1);
    EXPECT_EQ(m.readPage(24), front);
    EXPECT_EQ(m.readPage(24), back);
}

TEST(PlatformLRgbJob, DeviceConditionsCancelsAndStops)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    const auto page = patternRgb(4, 4, 1, 9);
    const std::string stream = frameStream({framePage(page, 4, 4, 24, 16)});
    // Chooses which replies are queued and how the job is disturbed; the switch in the loop below
    // carries it out.
    enum Script { Status, JobCancel, StopBeforeStart, StopWhileStreaming, AutofeedFallback };
    // A condition found by the first status query ends the job before the ticket goes out, with
    // event 9 alone. After "JOBCANCEL" a second status query gives the reason: clean means 2,
    // cancelled, and a jam means 6. A user's stop during the page sends message 15, and that page
    // still gets its event 6.
    struct Case {
        const char* what;
        Script script;
        std::string status, statusAfter;
        int32_t src;
        uint32_t lastError;
        std::vector<int32_t> events;
        std::vector<int> messages;
    } cases[] = {
        {"no paper in the feeder", Status, "{\"adfPaperLoaded\":false}", "", 1, 7, {9}, {3, 4}},
        {"jam", Status, "{\"jamPresent\":true}", "", 1, 6, {9}, {3, 4}},
        {"feeder cover open", Status, "{\"adfCoverOpen\":true}", "", 1, 8, {9}, {3, 4}},
        {"busy", Status, "{\"busy\":true}", "", 0, 3, {9}, {3, 4}},
        {"cancelled at the panel: a clean status after", JobCancel, kClean, kClean, 0, 2, {2, 3, 9}, {3, 4, 1, 4}},
        {"cancelled by a jam", JobCancel, kClean, "{\"jamPresent\":true}", 1, 6, {2, 3, 9}, {3, 4, 1, 4}},
        {"a stop before the device has the job", StopBeforeStart, kClean, "", 0, 2, {9}, {}},
        {"a stop while the page streams", StopWhileStreaming, kClean, "", 0, 2, {2, 3, 6, 9}, {3, 4, 1, 15}},
        {"an empty feeder falls back to the flatbed", AutofeedFallback, "{\"adfPaperLoaded\":false}", kClean, 1, 0, {2, 3, 6, 9},
         {3, 4, 4, 1}},
    };
    for (const auto& c : cases) {
        ScriptedScannerRgb m;
        // 200 * 24 / 1200 = 4, so the window covers the whole 4 by 4 page.
        m.scanner.SetScanParameter(24, 24, 1, 0, 0, 200, 200, 0, c.src);  // 4 × 4
        switch (c.script) {
        // The start reply is queued too, but it stays unread when the status ends the job.
        case Status: m.queuePrologue(c.status); break;
        case JobCancel:
            m.queuePrologue(c.status);
            m.queueStream(stream + "JOBCANCEL", 4096);
            m.answer(rgbwire::kMsgStatus, c.statusAfter);
            break;
        // Set before StartScan, so starting must not clear it: the job has to end with 2 and
        // without a single message to the device.
        case StopBeforeStart: m.scanner.m_bStop = 1; break;
        case StopWhileStreaming:
            m.stopAtPage = true;
            m.queuePrologue();
            m.queueStream(stream, 4096);
            break;
        case AutofeedFallback:
            // The status is asked twice here, first with the feeder empty and then again for the
            // flatbed, so two status answers come before the start reply.
            g_bAutofeed = 1;
            m.answer(rgbwire::kMsgHello, "{}");
            m.answer(rgbwire::kMsgStatus, c.status);
            m.answer(rgbwire::kMsgStatus, c.statusAfter);
            m.answer(rgbwire::kMsgStartScan, "{}");
            m.queueStream(stream, 4096);
            break;
        }
        m.run();
        // Put back after every case, since it is global and would change the "no paper" behaviour
        // of later tests.
        g_bAutofeed = 0;
        EXPECT_EQ(m.scanner.GetLastError(), static_cast<int32_t>(c.lastError)) << c.what;
        EXPECT_EQ(m.events, c.events) << c.what;
        EXPECT_EQ(m.messages(), c.messages) << c.what;
        // 7 is the flatbed's scanSource, although the job was set up for the feeder.
        if (c.script == AutofeedFallback) {
            EXPECT_NE(m.ticket().find("\"scanSource\": 7,"), std::string::npos);
        }
    }
}

TEST(PlatformLRgbJob, TheFeederQueries)
{
    ps::fs::ScopedTestRoot root;
    VirtualClockRgb clock;
    // Missing paper and a jam are the conditions that GetADFStatus reports here. Busy and an open
    // cover give 0, and IsDocumentInFeeder then answers 1.
    struct Case {
        const char* status;
        int32_t adf, inFeeder;
    } cases[] = {
        {kClean, 0, 1},
        {"{\"adfPaperLoaded\":false}", 7, 0},
        {"{\"jamPresent\":true}", 6, 0},
        {"{\"busy\":true}", 0, 1},
        {"{\"adfCoverOpen\":true}", 0, 1},
    };
    for (const auto& c : cases) {
        ScriptedScannerRgb m;
        m.answer(rgbwire::kMsgStatus, c.status);
        EXPECT_EQ(m.scanner.GetADFStatus(), c.adf) << c.status;  // before any job the feeder keys count
        // The time-out queued by the constructor went to the first query's drain; the second query
        // drains again and needs its own, queued ahead of the answer.
        m.stream->failNextRead(ScanLink_OverTime);
        m.answer(rgbwire::kMsgStatus, c.status);
        m.scanner.m_bAdf = 0;  // as a flatbed job leaves it: the query still counts the feeder's keys
        EXPECT_EQ(m.scanner.IsDocumentInFeeder(), c.inFeeder) << c.status;
        // The query must leave the job's own choice of source as it found it.
        EXPECT_EQ(m.scanner.m_bAdf.load(), 0);
        // One status request for each query, with no hello before it.
        EXPECT_EQ(m.messages(), (std::vector<int>{4, 4}));
    }
    ScriptedScannerRgb m;
    // When the request cannot even be written, the answer is "not connected" and not a feeder
    // state.
    m.stream->failNextWrite(5);
    EXPECT_EQ(m.scanner.GetADFStatus(), ScanLink_STATUS_UNCONNECT);
}

}  // namespace
