// The job stream parser on scripted streams: the events of a job, the state table, plane merging, the
// chunk rule, resolution reduction, the two-sided modes, aborts, cancellation and damaged messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/cfile.h"
#include "fs/test_root.h"
#include "job_parser.h"
#include "temp_folder.h"
#include "scripted_device.h"

namespace {

using namespace mvScanApi;

// Builds one wire message: the encoded command block followed directly by its payload. The length
// field is taken from the payload size unless the caller gives one.
std::vector<uint8_t> packet(uint32_t type, uint32_t param1 = 0, uint32_t status = 0, std::vector<uint8_t> payload = {},
                            std::optional<uint32_t> length = std::nullopt)
{
    asp::AspCommandBlock b;
    b.command = type;
    b.param1 = param1;
    b.status = status;
    b.length = length.value_or(static_cast<uint32_t>(payload.size()));
    std::vector<uint8_t> bytes(asp::kBlockSize);
    asp::encode(b, bytes.data());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// A data message: header and bytes.
std::vector<uint8_t> data(uint32_t dataType, uint32_t padded, uint32_t rows, const std::vector<uint8_t>& bytes,
                          uint32_t pageType = 0)
{
    // The row count and the padded width in pixels come from the caller. For type 0 a row takes
    // three bytes per pixel, so data(0, 4, 2, …) needs 4 · 3 · 2 = 24 bytes.
    asp::ScanDataHeader h{dataType, 0, rows, 1, padded, padded};
    std::vector<uint8_t> payload(asp::kDataHeaderSize);
    asp::encode(h, payload.data());
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    // The page type travels in the block's first parameter, not in the data header.
    return packet(asp::e_ScanImageData, pageType, 0, payload);
}

// A start message with default settings, which opens the scripted streams.
std::vector<uint8_t> startJob()
{
    std::vector<uint8_t> settings(asp::kSettingsSize);
    asp::encode(asp::ScanSettings{}, settings.data());
    return packet(asp::e_StartJob, 0, 0, settings);
}

// Counts up from `from` and wraps after 255, so a byte's value tells its offset in the message as
// long as the message has at most 256 bytes.
std::vector<uint8_t> ramp(size_t n, uint8_t from = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
    return v;
}

// One callback call. The info part is filled for event 4, the bytes for event 5; for other events
// both stay empty.
struct Event {
    int32_t ev, value;
    asp::DataBlockInfo info;
    std::vector<uint8_t> bytes;
};

// Feeds a scripted device with messages, runs the real parser over them and records the callbacks.
// Tests that run several jobs clear the events, create a new device and call SetUp() again,
// because the callback belongs to the device that was replaced.
class Parser : public ::testing::Test {
public:
    void SetUp() override
    {
        // The duplex modes are globals and would change how later tests' pages are delivered.
        g_bAutoDuplex = g_bAmbitAutoDuplex = false;
        // Captures nothing, so it converts to a plain function pointer; the fixture comes in
        // through the context.
        device->m_pCallBack = [](void* self, int32_t ev, int32_t value, unsigned char* d) {
            auto& events = static_cast<Parser*>(self)->events;
            Event e{ev, value, {}, {}};
            // Record and bytes are copied out during the call, so the tests do not depend on what
            // the parser does with its buffer afterwards.
            if (ev == 4) e.info = asp::loadBlockInfo(d);
            if (ev == 5) e.bytes.assign(d, d + value);
            events.push_back(std::move(e));
            return 0;
        };
        device->m_pCallBackContext = this;
    }
    void TearDown() override { g_bAutoDuplex = g_bAmbitAutoDuplex = false; }

    // Queues the start reply and the stream, and runs the job with a buffer of `size` bytes.
    bool run(std::initializer_list<std::vector<uint8_t>> stream, uint32_t size = 1 << 20)
    {
        // The reply to the start command has to be first in the queue, ahead of the messages of
        // the job stream.
        device->queue(packet(asp::e_StartScanJob));
        for (const auto& p : stream) device->queue(p);
        buffer.assign(size, 0);
        CScanReceiver receiver;
        // A plain pointer: the fixture keeps ownership, and each run points the context at the
        // current device.
        ctx.device = device.get();
        return device->Scan(&receiver, buffer.data(), size, &ctx);
    }
    std::vector<int32_t> kinds() const
    {
        std::vector<int32_t> k;
        for (const auto& e : events) k.push_back(e.ev);
        return k;
    }
    // The payloads of the 5 events in order of delivery, which is what the pixel checks compare.
    std::vector<std::vector<uint8_t>> blocks() const
    {
        std::vector<std::vector<uint8_t>> b;
        for (const auto& e : events)
            if (e.ev == 5) b.push_back(e.bytes);
        return b;
    }

    // Declared first, so it exists before the device and context are built and outlasts them.
    ps::fs::ScopedTestRoot root;
    std::unique_ptr<ScriptedScanDevice> device = std::make_unique<ScriptedScanDevice>();
    ScanJobContext ctx;
    std::vector<uint8_t> buffer;
    std::vector<Event> events;
};

TEST_F(Parser, AJobGivesItsEventsInOrder)
{
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 4, 2, ramp(24)),
                     data(0, 4, 1, ramp(12)), packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)}));
    // One event 4 with the block record comes before the bytes in event 5, once per data message
    // here. The sheet messages add no events.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 4, 5, 4, 5, 6, 9}));
    EXPECT_EQ(device->m_LastError, 0u);
    // Four pixels of three bytes make 12 bytes per row.
    EXPECT_EQ(events[2].info.BytesPerRow, 12u);
    EXPECT_EQ(events[2].info.DataNumberOfRows, 2u);
    EXPECT_EQ(events.back().value, 0);
    // The context keeps the header of the latest data message, the one with a single row.
    EXPECT_EQ(ctx.lastHeader.NumberOfRows, 1u);
}

// Messages in states that do not allow them record 7 and the job goes on.
TEST_F(Parser, FollowsTheStateTable)
{
    ASSERT_TRUE(run({startJob(), packet(asp::e_NewScanPageMsg), packet(asp::e_StartSheet), packet(asp::e_StartPage),
                     packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 6, 9}));
    EXPECT_EQ(events[2].value, 7);  // the sheet start after the new-page request
    EXPECT_EQ(device->m_LastError, 0u);  // the accepted end clears it
    ASSERT_EQ(device->m_writes.size(), 2u);  // start, then the new-page answer
    // Bytes 4 to 7 of a block are its command, most significant byte first.
    EXPECT_EQ(ps::be32(device->m_writes[1].data() + 4), 24u);

    events.clear();
    device = std::make_unique<ScriptedScanDevice>();
    SetUp();
    // The page end before its page start still raises a 6, with 7 as its value, and the page start
    // after it is accepted. As no job end follows, the parser runs out of input and fails.
    EXPECT_FALSE(run({startJob(), packet(asp::e_EndPage), packet(asp::e_StartPage), packet(99), packet(6)}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 6, 3, 9}));
    EXPECT_EQ(events[1].value, 7);  // the page end in the wrong state
    EXPECT_EQ(events.back().value, 4);  // then the stream ran dry
}

TEST_F(Parser, MergesThreePlanesIntoPixels)
{
    // Planes arrive as one message each and are held until the third has come, so six messages
    // give two blocks.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(2, 3, 1, {1, 2, 3}),
                     data(2, 3, 1, {4, 5, 6}), data(2, 3, 1, {7, 8, 9}), data(2, 3, 1, {10, 11, 12}),
                     data(2, 3, 1, {13}), data(2, 3, 1, {14, 15, 16}), packet(asp::e_EndPage), packet(asp::e_EndSheet),
                     packet(asp::e_EndJob)}));
    auto b = blocks();
    ASSERT_EQ(b.size(), 2u);
    // The plane sent last supplies a pixel's first byte: the first samples 1, 4, 7 become 7, 4, 1.
    EXPECT_EQ(b[0], (std::vector<uint8_t>{7, 4, 1, 8, 5, 2, 9, 6, 3}));
    // A shorter plane gives white for what it lacks.
    EXPECT_EQ(b[1], (std::vector<uint8_t>{14, 13, 10, 15, 0xFF, 11, 16, 0xFF, 12}));
    // The record describes the merged result, so it shows type 0 and 3 · 3 = 9 bytes, not the type
    // of the planes.
    EXPECT_EQ(events[2].info.DataType, 0u);
    EXPECT_EQ(events[2].info.ScanBlockSize, 9u);
}

TEST_F(Parser, DeliversWholeRowsThatFitTheBuffer)
{
    // Rows of 30 bytes, a 100-byte buffer: blocks of 3 rows, the last with the rest.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 10, 7, ramp(210)),
                     packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)},
                    100));
    auto b = blocks();
    ASSERT_EQ(b.size(), 3u);
    // 100 / 30 leaves room for 3 whole rows, so 7 rows go out as 90, 90 and 30 bytes. The last
    // block starts at offset 180, which is also its first value in the ramp.
    EXPECT_EQ(b[0].size(), 90u);
    EXPECT_EQ(b[2].size(), 30u);
    EXPECT_EQ(b[2][0], 180);
}

TEST_F(Parser, ReducesBlocksToTheRequestedResolution)
{
    // Going from 150 to 100 dpi is a factor of 1.5, so 300 × 30 pixels become 200 × 20.
    device->m_bResample = 1;
    device->m_nDeviceResolution = 150;
    device->m_nRequestedResolution = 100;
    // The first channel stores the column modulo 256 and the second the row, so an output pixel
    // tells which source pixel it came from.
    std::vector<uint8_t> rows(300 * 30 * 3);
    for (size_t y = 0; y < 30; ++y)
        for (size_t x = 0; x < 300; ++x) rows[(y * 300 + x) * 3] = static_cast<uint8_t>(x), rows[(y * 300 + x) * 3 + 1] = static_cast<uint8_t>(y);
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 300, 30, rows),
                     packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)}));
    const Event& info = events[2];
    EXPECT_EQ(info.info.ImageWidth, 200u);
    EXPECT_EQ(info.info.DataNumberOfRows, 20u);
    auto b = blocks();
    ASSERT_EQ(b[0].size(), 200u * 20 * 3);
    // Checks corners and odd positions, where truncation matters. Column 199 comes from 298,
    // stored as 298 - 256 = 42, and row 19 comes from 28.
    for (size_t i : {0, 7, 19})
        for (size_t j : {0, 1, 133, 199}) {
            EXPECT_EQ(b[0][(i * 200 + j) * 3], static_cast<uint8_t>(static_cast<int>(j * 1.5f)));
            EXPECT_EQ(b[0][(i * 200 + j) * 3 + 1], static_cast<uint8_t>(static_cast<int>(i * 1.5f)));
        }
}

TEST_F(Parser, AbortReasonsBecomeDeviceErrors)
{
    // Reasons 5, 3 and 1 have errors of their own; 0 and the unknown 42 both end up as 9.
    for (auto [reason, error] : {std::pair{5, 19}, {3, 20}, {1, 6}, {0, 9}, {42, 9}}) {
        events.clear();
        device = std::make_unique<ScriptedScanDevice>();
        SetUp();
        EXPECT_FALSE(run({startJob(), packet(asp::e_AbortScanJob, 0, static_cast<uint32_t>(reason))}));
        // The job start, an 11 with value 0, an 11 with the error, and the job end with the same
        // error.
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[1].ev, 11);
        EXPECT_EQ(events[1].value, 0);
        EXPECT_EQ(events[2].value, error);
        EXPECT_EQ(events[3].ev, 9);
        EXPECT_EQ(events[3].value, error);
    }
}

TEST_F(Parser, AmbitBackPageComesReversedAndTurned)
{
    g_bAmbitAutoDuplex = true;
    // Two rows of one pixel: the tag marks the block in the first row, and tag + 10 marks the
    // second row.
    auto block = [](uint8_t tag) { return std::vector<uint8_t>{tag, 1, 2, static_cast<uint8_t>(tag + 10), 3, 4}; };
    // The front page passes through as it came. The blocks of the second page come out last to
    // first, so their order in the stream must not be taken for the delivery order.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 1, 2, block(1)),
                     packet(asp::e_EndPage), packet(asp::e_StartPage), data(0, 1, 2, block(1)), data(0, 1, 2, block(2)),
                     data(0, 1, 2, block(3)), packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 4, 5, 6, 3, 4, 5, 4, 5, 4, 5, 6, 9}));
    auto b = blocks();
    ASSERT_EQ(b.size(), 4u);
    // Rows exchanged, the one pixel of each row stays: blocks 3, 2, 1.
    EXPECT_EQ(b[1], (std::vector<uint8_t>{13, 3, 4, 3, 1, 2}));
    EXPECT_EQ(b[2], (std::vector<uint8_t>{12, 3, 4, 2, 1, 2}));
    EXPECT_EQ(b[3], (std::vector<uint8_t>{11, 3, 4, 1, 1, 2}));
}

TEST_F(Parser, TwoSidedBackRawPageIsReplayedAtTheSheetEnd)
{
    g_bAutoDuplex = true;
    // Front (type 0) and back (type 1) rows alternate inside a single page start and end. Front
    // rows are delivered as they come; the back rows are kept and follow as a page with its own 3
    // and 6.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 1, 1, {1, 1, 1}, 0),
                     data(0, 1, 1, {2, 2, 2}, 1), data(0, 1, 1, {3, 3, 3}, 0), data(0, 1, 1, {4, 4, 4}, 1),
                     packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 4, 5, 4, 5, 6, 3, 4, 5, 4, 5, 6, 9}));
    auto b = blocks();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0][0], 1);
    EXPECT_EQ(b[1][0], 3);
    EXPECT_EQ(b[2][0], 2);
    EXPECT_EQ(b[3][0], 4);
}

TEST_F(Parser, CancelsOnceAndGoesOnUntilTheDeviceEndsTheJob)
{
    g_bCancelScan = true;  // the parser clears it at the start: set it once the job runs
    device->m_pCallBack = [](void* self, int32_t ev, int32_t, unsigned char*) {
        // Raises the flag at the page start, so the job is already running and two data messages
        // are still to come.
        if (ev == 3) g_bCancelScan = true;
        static_cast<Parser*>(self)->events.push_back({ev, 0, {}, {}});
        return 0;
    };
    // The parser keeps taking messages after it has sent the cancel; the device's abort is what
    // ends the job, here with error 9.
    EXPECT_FALSE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(0, 1, 1, {1, 2, 3}),
                      data(0, 1, 1, {1, 2, 3}), packet(asp::e_AbortScanJob, 0, 0)}));
    int cancels = 0;
    for (const auto& w : device->m_writes) cancels += ps::be32(w.data() + 4) == asp::e_CancelScanJob;
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(device->m_LastError, 9u);
    // The fixture's TearDown() does not touch this flag, so the test lowers it itself.
    g_bCancelScan = false;
}

// Damaged messages end with 7, their bytes are taken, and the job goes on to its end.
TEST_F(Parser, DropsMessagesItCannotTake)
{
    std::vector<uint8_t> zeroWidth = data(0, 0, 2, ramp(12));
    // Ten bytes do not even fill the data header, which is six 32-bit words.
    std::vector<uint8_t> tooShort = packet(asp::e_ScanImageData, 0, 0, ramp(10));
    // A row of 1000000 pixels would need 3000000 bytes, more than the 2 MiB buffer of this run,
    // and just 3000 follow the header.
    asp::ScanDataHeader wide{0, 0, 1, 1, 1000000, 1000000};
    std::vector<uint8_t> header(asp::kDataHeaderSize);
    asp::encode(wide, header.data());
    header.resize(asp::kDataHeaderSize + 3000);
    std::vector<uint8_t> tooWide = packet(asp::e_ScanImageData, 0, 0, header);
    for (const auto& bad : {zeroWidth, tooShort, tooWide}) {
        events.clear();
        device = std::make_unique<ScriptedScanDevice>();
        SetUp();
        ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), bad, packet(asp::e_EndPage),
                         packet(asp::e_StartPage), data(0, 1, 1, {5, 6, 7}), packet(asp::e_EndPage),
                         packet(asp::e_EndSheet), packet(asp::e_EndJob)},
                        2u << 20));
        // The first page has no 4 and 5 because its one message was dropped; the second page is
        // delivered normally.
        EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 6, 3, 4, 5, 6, 9}));
        // The error is reported at the end of the damaged page, while the job itself still closes
        // with 0.
        EXPECT_EQ(events[2].value, 7);
        EXPECT_EQ(events.back().value, 0);
    }
}

// A JPEG page is decoded into the job's buffer and delivered a buffer's worth of whole rows at a time.
TEST_F(Parser, DecodesJpegPagesInBlocksOfTheBuffer)
{
    const std::string folder = std::getenv("PRINTSUITE_ROOT");
    {
        FILE* ppm = std::fopen((folder + "/j.ppm").c_str(), "wb");
        std::fprintf(ppm, "P6\n64 80\n255\n");
        // There are 192 bytes in a row, so i / 192 is the row number and shifts the pattern from
        // one row to the next.
        for (int i = 0; i < 64 * 80 * 3; ++i) std::fputc((i * 7 + i / 192) & 255, ppm);
        std::fclose(ppm);
    }
    std::string cjpeg = "cjpeg -quality 90 " + folder + "/j.ppm > " + folder + "/j.jpg";
    std::string djpeg = "djpeg -pnm " + folder + "/j.jpg > " + folder + "/ref.ppm";
    if (std::system(cjpeg.c_str()) != 0 || std::system(djpeg.c_str()) != 0) GTEST_SKIP() << "cjpeg/djpeg missing";
    auto slurp = [](const std::string& file) {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen(file.c_str(), "rb");
        // Reads into an int, because EOF has to stay distinct from the byte 255. A file that did
        // not open yields an empty vector.
        for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        if (f) std::fclose(f);
        return bytes;
    };
    std::vector<uint8_t> jpeg = slurp(folder + "/j.jpg"), ref = slurp(folder + "/ref.ppm");
    // Keeps the last 64 · 80 · 3 = 15360 bytes, which drops the header without parsing it.
    ref.erase(ref.begin(), ref.end() - 64 * 80 * 3);  // the samples after the header
    // A buffer of 30 rows: blocks of 30, 30 and 20 rows.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(15, 64, 80, jpeg),
                     packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_EndJob)},
                    64 * 3 * 30 + 100));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 4, 5, 4, 5, 4, 5, 6, 9}));
    std::vector<uint8_t> pixels;
    // Joins the blocks again, so a row lost or repeated at a block border would show up against
    // the reference.
    for (const auto& b : blocks()) pixels.insert(pixels.end(), b.begin(), b.end());
    EXPECT_EQ(pixels, ref);
    EXPECT_EQ(events[2].info.DataNumberOfRows, 30u);
    EXPECT_EQ(events[6].info.DataNumberOfRows, 20u);
    // The row count belongs to the block, the height to the whole page, so the last block reports
    // 20 rows of 80.
    EXPECT_EQ(events[6].info.ImageHeight, 80u);
    EXPECT_EQ(events[6].info.DataType, 15u);
    EXPECT_EQ(device->m_LastError, 0u);
}

// The page-file models: each page's bytes go to a file of its own in the temporary folder, and the page
// delivered is that file's path.
class PageFileParser : public Parser {
public:
    // Clears the mode switches this fixture's tests set, then lets the base class reset the duplex
    // ones.
    void TearDown() override
    {
        g_bLumoA3Mode = g_bAmbitMode = false;
        Parser::TearDown();
    }
    // The delivered paths' file names, and each file's bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pages() const
    {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
        for (const auto& block : blocks()) {
            std::string path(block.begin(), block.end());
            // Keeps what follows the last backslash; a path without one is kept whole, as npos + 1
            // is 0.
            std::string name = path.substr(path.rfind('\\') + 1);
            // The delivered bytes are treated as UTF-8 and converted for the wide open call. A
            // file that cannot be opened shows up as empty content.
            FILE* f = _wfopen(ps::to_utf16(path).c_str(), u"rb");
            std::vector<uint8_t> bytes;
            for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
            if (f) std::fclose(f);
            out.emplace_back(name, bytes);
        }
        return out;
    }

    // The parser's folder lasts as long as one of its users: the test is one, so the files stay to be read.
    scanlink::TempFolderUse folder;
};

TEST_F(PageFileParser, AmbitPagesArriveAsNumberedFiles)
{
    g_bAmbitMode = true;
    // Two data messages of one page are appended to the same file, giving {1, 2, 3}. The next page
    // starts a new file, and the number goes on counting across sheets.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), packet(asp::e_StartPage), data(15, 4, 0, {1, 2}),
                     data(15, 4, 0, {3}), packet(asp::e_EndPage), packet(asp::e_EndSheet), packet(asp::e_StartSheet),
                     packet(asp::e_StartPage), data(15, 4, 0, {9}), packet(asp::e_EndPage), packet(asp::e_EndSheet),
                     packet(asp::e_EndJob)}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 3, 4, 5, 6, 3, 4, 5, 6, 9}));
    auto files = pages();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::pair<std::string, std::vector<uint8_t>>{"Ambit_0.jpg", {1, 2, 3}}));
    EXPECT_EQ(files[1], (std::pair<std::string, std::vector<uint8_t>>{"Ambit_1.jpg", {9}}));
    // The record of a path: its length and nothing else.
    EXPECT_EQ(events[2].info.ScanBlockSize, events[3].bytes.size());
    EXPECT_EQ(events[2].info.ImageWidth, 0u);
    EXPECT_EQ(device->m_LastError, 0u);
}

TEST_F(PageFileParser, LumoPageSwapDeliversFrontThenBackPerSheet)
{
    g_bLumoA3Mode = true;
    device->m_nPageSwap = 1;
    // The device's page type 1 is the front in this mode. Sheet 1 ends its back first, sheet 2 its
    // front first; the second back waits for the job's end.
    auto page = [](uint32_t type, uint8_t tag) {
        std::vector<uint8_t> bytes = packet(asp::e_StartPage, type);
        auto d = data(15, 4, 0, {tag}, type);
        bytes.insert(bytes.end(), d.begin(), d.end());
        auto end = packet(asp::e_EndPage, type);
        bytes.insert(bytes.end(), end.begin(), end.end());
        return bytes;
    };
    // The first back page, 0xB0, arrives before its front and has to be held until 0xF0 has been
    // delivered.
    ASSERT_TRUE(run({startJob(), packet(asp::e_StartSheet), page(0, 0xB0), page(1, 0xF0), packet(asp::e_EndSheet),
                     packet(asp::e_StartSheet), page(1, 0xF1), page(0, 0xB1), packet(asp::e_EndSheet),
                     packet(asp::e_EndJob)}));
    auto files = pages();
    ASSERT_EQ(files.size(), 4u);
    // F and B in the name give the side and the number gives the sheet, so front and back of a
    // sheet share one number.
    const std::pair<std::string, std::vector<uint8_t>> expect[] = {{"LumoA3AutoDuplex-F_0.jpg", {0xF0}},
                                                                   {"LumoA3AutoDuplex-B_0.jpg", {0xB0}},
                                                                   {"LumoA3AutoDuplex-F_1.jpg", {0xF1}},
                                                                   {"LumoA3AutoDuplex-B_1.jpg", {0xB1}}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(files[i], expect[i]) << i;
    EXPECT_EQ(device->m_LastError, 0u);
}

TEST_F(Parser, BadMagicEndsTheJob)
{
    auto bad = packet(asp::e_EndJob);
    // Together the two swaps reverse the first four bytes, so the magic arrives in the opposite
    // byte order.
    std::swap(bad[0], bad[3]);
    std::swap(bad[1], bad[2]);
    EXPECT_FALSE(run({startJob(), bad, packet(asp::e_EndJob)}));
    EXPECT_EQ(device->m_LastError, 5u);
    // The valid job end queued behind the bad block is not used: the job closes at once with error
    // 5.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 9}));
}

}  // namespace
