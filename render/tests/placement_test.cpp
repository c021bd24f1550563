// Where pages go in the ring, blank back sides, the paper check, manual duplex and band turning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "band_blocks.h"
#include "band_turn.h"
#include "common/band_drain.h"
#include "fs/test_root.h"
#include "page_builder.h"
#include "placement.h"
#include "render/exports.h"
#include "sorter_dc.h"
#include "stream_parser.h"

namespace {

// A context joined to a table without opening a job, enough for the placement functions. dc holds
// a plain pointer to the table, which the Ring owns, and the document style is written where those
// functions read it.
struct Ring {
    std::unique_ptr<meta::BANDBlockData> table = std::make_unique<meta::BANDBlockData>();
    SorterDC dc;
    explicit Ring(uint16_t docStyle)
    {
        dc.pShareMemBlk = table.get();
        meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), docStyle);
    }
    // Selects a band in the context and asks for its slot. The selection stays, so an IsLastBand
    // call right after it speaks of the same band. BuildBandOrder has to run first.
    uint32_t bandSlot(uint16_t band)
    {
        dc.dwHeaderChk = render::kKindBand;
        dc.wCurBandNo = band;
        return render::CurrentSlot(dc);
    }
};

std::vector<uint16_t> pageNumbersOf(const std::vector<uint8_t>& stream)
{
    std::vector<uint16_t> pages;
    prn::Visitor v;
    v.record = [&](const prn::Record& r) {
        if (r.code == pl::kPageSettings) pages.push_back(ps::le16(r.bytes.data() + pl::rec18::wPageNo));
    };
    EXPECT_TRUE(prn::parseStream(stream, v).ok);
    return pages;
}

// Plays a job through the exports with the driver's drain; returns the stream.
std::vector<uint8_t> play(const pagebuilder::JobOptions& options, int pages, const char* prefix = "KRM7300",
                          std::function<void(HANDLE)> beforeEnd = {}, int* endCalls = nullptr)
{
    // The table is declared before the drain that refers to it and outlives the job, which is
    // closed before this function returns.
    auto table = std::make_unique<meta::BANDBlockData>();
    std::vector<uint8_t> bytes;
    pipeline::BandDrain drain(*table, [&](const uint8_t* b, uint32_t n) {
        bytes.insert(bytes.end(), b, b + n);
        return n;
    });
    // Filled by position, so the order must match the fields of the binding: open, receive, free,
    // close.
    pipeline::RendererBinding r{Sorter_OpenJob, Sorter_ReceiveMetaData, Sorter_FreeMemBlock, Sorter_CloseJob};
    HANDLE job = Sorter_OpenJob(table.get(), prefix, 0);
    auto record = pagebuilder::buildJobRecord(options);
    EXPECT_EQ(Sorter_ReceiveMetaData(job, record.data(), static_cast<uint32_t>(record.size())), 1);
    for (int p = 1; p <= pages; ++p) {
        pagebuilder::PageOptions page = pagebuilder::samplePage(p);
        page.pageWidth = 256;
        EXPECT_TRUE(pipeline::offerWholePage(r, job, drain, pagebuilder::buildPage(page)).accepted) << "page " << p;
    }
    // Runs when all pages are accepted and the job end has not been sent, with the handle still
    // open, so a test can change the job's files in between.
    if (beforeEnd) beforeEnd(job);
    auto end = pipeline::offerJobEnd(r, job, drain, 100);
    EXPECT_TRUE(end.accepted);
    // The accepted call is not among the refusals, hence the 1 added.
    if (endCalls) *endCalls = end.refusals + 1;
    Sorter_CloseJob(job);
    // A job that sent nothing returns an empty stream, without the trailer.
    if (bytes.empty()) return bytes;
    bytes.insert(bytes.end(), pl::kRecord23, pl::kRecord23 + 4);
    for (auto text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel}) bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

}  // namespace

TEST(Placement, SlotsOfPagesAndBands)
{
    {
        Ring ring(0);  // a turned page of 5 bands from fill 598
        ring.table->dwFillPos = 598;
        ring.dc.wBandsInPage = 5;
        ring.dc.wRotatePage = 1;
        render::BuildBandOrder(ring.dc);
        EXPECT_EQ(ring.dc.dwStartPosition, 598u);
        // The header takes 598 and the bands follow in reverse. Band 4 is first at 599; band 0 is
        // four places on, 603, which wraps at 600 to slot 3. That makes band 0 the last one.
        EXPECT_EQ(ring.bandSlot(0), 3u);
        EXPECT_TRUE(render::IsLastBand(ring.dc));
        EXPECT_EQ(ring.bandSlot(4), 599u);
        EXPECT_FALSE(render::IsLastBand(ring.dc));
    }
    {
        Ring ring(1);  // duplex long edge, 3 bands a page, from fill 10
        ring.table->dwFillPos = 10;
        ring.dc.wBandsInPage = 3;
        ring.dc.wCurPageNo = 1;
        render::BuildBandOrder(ring.dc);
        EXPECT_EQ(ring.dc.dwStartPosition, 10u);
        EXPECT_EQ(ring.bandSlot(0), 11u);
        EXPECT_EQ(ring.bandSlot(2), 13u);
        ring.table->dwFillPos = 77;  // wherever the fill is, the back side follows its front
        ring.dc.wCurPageNo = 2;
        render::BuildBandOrder(ring.dc);
        // The front side takes slots 10 to 13, a header and three bands, so the back side starts
        // at 10 + 1 + 3 = 14 and its bands at 15.
        EXPECT_EQ(ring.dc.dwStartPosition, 14u);
        EXPECT_EQ(ring.bandSlot(0), 15u);
        EXPECT_EQ(ring.bandSlot(2), 17u);
    }
}

TEST(Placement, PaperCheckKeepsDuplexOnlyForDuplexPapers)
{
    struct Case {
        uint16_t paperCode;  // printer code
        bool keeps;
    };
    // The kept codes leave the mode at 1 and the page at 1. The other two set the mode to 0 and
    // move the page number on to 2.
    for (Case c : {Case{1, true}, Case{2, true}, Case{4, true}, Case{23, true}, Case{22, true}, Case{3, false}, Case{11, false}}) {
        Ring ring(1);
        ring.dc.bDuplexOn = 1;
        ring.dc.wCurPageNo = 1;
        meta::PageInfo::wPaperCode::write(ring.dc.PageInfo.data(), c.paperCode);
        render::CheckDuplexPaper(ring.dc);
        // The mode is in the low four bits of the document style, so the rest is masked off.
        uint16_t mode = meta::JobInfo::wDocStyle::read(ring.dc.JobInfo.data()) & 0xF;
        EXPECT_EQ(mode, c.keeps ? 1 : 0) << c.paperCode;
        EXPECT_EQ(ring.dc.wCurPageNo, c.keeps ? 1 : 2) << c.paperCode;
    }
}

// play() opens real jobs, whose files go below this root; it is removed after the test body.
class PlacementJob : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
};

TEST_F(PlacementJob, OddDuplexJobEndsWithABlankBackSide)
{
    auto stream = play({.duplexStyle = 1}, 3);
    // Three pages leave the last sheet without a back, so a fourth page is added to the stream at
    // the job end.
    EXPECT_EQ(pageNumbersOf(stream), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST_F(PlacementJob, BookletSheetsOfFourAndEightPages)
{
    for (int pages : {4, 8}) {
        auto stacked = play({.duplexStyle = 3}, pages);
        // Two pages share one side, so 4 pages give 2 page settings records and 8 give 4.
        EXPECT_EQ(pageNumbersOf(stacked).size(), static_cast<size_t>(pages / 2)) << pages;
    }
}

TEST_F(PlacementJob, ManualDuplexSendsBackSidesFirst)
{
    struct Case {
        const char* prefix;
        std::vector<uint16_t> order;
    };
    // Even pages come before odd ones in both cases. The jobs differ in the prefix alone, which
    // decides whether the even pages go upwards or downwards.
    for (const Case& c : {Case{"KRM7300", {2, 4, 1, 3}}, Case{"K1M7300", {4, 2, 1, 3}}}) {
        int calls = 0;
        auto stream = play({.driverName = "Q380S", .duplexStyle = 1}, 4, c.prefix, {}, &calls);
        EXPECT_EQ(pageNumbersOf(stream), c.order) << c.prefix;
        // Four pages make four page files, so three refusals come before the accepted call.
        EXPECT_EQ(calls, 4) << "one page file per job-end call";
    }
}

TEST_F(PlacementJob, DamagedPageFileIsNotSent)
{
    auto damage = [](HANDLE job) {
        auto* dc = static_cast<SorterDC*>(job);
        // Replaces the stored page 4 after intake and before the job end. The length of 8 is given
        // because the text contains zero bytes, which would otherwise end it early.
        std::ofstream(std::filesystem::path(dc->jobFolderHost) / "4.test", std::ios::binary | std::ios::trunc)
            << std::string("\x0a\x00\x00\x00\xff\xff\xff\x7f", 8);
    };
    auto stream = play({.driverName = "Q380S", .duplexStyle = 1}, 4, "KRM7300", damage);
    // The usual order is 2, 4, 1, 3. Page 2 is out before the damaged file is reached, and neither
    // page 4 nor the pages after it appear.
    EXPECT_EQ(pageNumbersOf(stream), (std::vector<uint16_t>{2}));
}

TEST(BandTurning, OneBitPlaneMatchesPamflip)
{
    if (std::system("command -v pamflip >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm not installed";
    // 37 pixels need 5 bytes, 40 bits, which leaves 3 padding bits at the end of each line.
    const uint32_t width = 37, lines = 11, lineBytes = (width + 7) / 8;
    std::vector<uint8_t> plane(lineBytes * lines);
    // A fixed seed gives the same plane on every run.
    std::mt19937 rng(5);
    for (auto& b : plane) b = static_cast<uint8_t>(rng());
    for (uint32_t y = 0; y < lines; ++y) plane[y * lineBytes + lineBytes - 1] &= 0xF8;  // padding bits clear
    // The process number keeps test runs at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("turn" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "in.pbm", std::ios::binary);
        out << "P4\n" << width << " " << lines << "\n";
        out.write(reinterpret_cast<const char*>(plane.data()), static_cast<std::streamsize>(plane.size()));
    }
    ASSERT_EQ(std::system(("pamflip -r180 " + (dir / "in.pbm").string() + " > " + (dir / "out.pbm").string()).c_str()), 0);
    std::ifstream in(dir / "out.pbm", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Takes the pixel bytes from the end of the file, so the length of the text header does not
    // matter.
    std::vector<uint8_t> expected(text.end() - static_cast<long>(plane.size()), text.end());
    std::filesystem::remove_all(dir);
    // The band's lines are whole bytes: turning moves the 3 padding bits to the line start, and the
    // alignment moves the content back.
    std::vector<uint8_t> turned = plane;
    render::RotatePlane180(turned.data(), turned.size(), 1);
    std::vector<uint8_t> shifted(turned.size());
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // After the turn the content starts 3 bits into the line, so pixel 0 is read from bit
            // 3 and pixel 36 from bit 39.
            uint32_t from = x + (lineBytes * 8 - width);
            if ((turned[y * lineBytes + from / 8] >> (7 - from % 8)) & 1)
                shifted[y * lineBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    EXPECT_EQ(shifted, expected);
}

TEST(BandTurning, DeepPixelsOddCountsAndAlignment)
{
    // 0x1B holds the 2-bit pixels 0, 1, 2, 3 and turns into 0xE4, which holds 3, 2, 1, 0. 0x40
    // turns into 0x01 and moves to the front.
    std::vector<uint8_t> twoBit = {0x1B, 0xE4, 0x40};  // odd count: the middle byte only pixel-reversed
    render::RotatePlane180(twoBit.data(), twoBit.size(), 2);
    EXPECT_EQ(twoBit, (std::vector<uint8_t>{0x01, 0x1B, 0xE4}));
    std::vector<uint8_t> fourBit = {0x12, 0x34};
    render::RotatePlane180(fourBit.data(), fourBit.size(), 4);
    EXPECT_EQ(fourBit, (std::vector<uint8_t>{0x43, 0x21}));
    // A 1,000-pixel page in a 1,024-pixel band: 125 content bytes at the line start, then 3 zeros.
    std::vector<uint8_t> line(128, 0);
    // Each content byte holds its own index, so the shift by 128 - 125 = 3 shows directly: byte 3
    // arrives at 0 and byte 127 at 124.
    for (int i = 3; i < 128; ++i) line[i] = static_cast<uint8_t>(i);
    render::AlignLines(line.data(), 128, 1, 125);
    EXPECT_EQ(line[0], 3);
    EXPECT_EQ(line[124], 127);
    EXPECT_EQ(line[125] | line[126] | line[127], 0);
}

TEST(BandTurning, QuarterTurnMatchesPamflipAtEveryDepth)
{
    if (std::system("command -v pamflip >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm not installed";
    auto dir = std::filesystem::temp_directory_path() / ("quarter" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int bits : {1, 2, 4}) {
        SCOPED_TRACE(bits);
        // A band of 16 x 8 pixels from page line 2 into a page of 12 pixels by 16 lines: its lines
        // land in page columns 9 down to 2, the rest of the page stays empty.
        const uint32_t width = 16, lines = 8, firstLine = 2, pageWidth = 12, pageLines = 16;
        const uint32_t mask = (1u << bits) - 1, bandLine = width * bits / 8, pageLine = (pageWidth * bits + 7) / 8;
        std::mt19937 rng(9 + bits);
        // levels keeps one pixel per byte for pamflip, band the same pixels packed for the
        // renderer.
        std::vector<uint8_t> levels(width * lines), band(bandLine * lines, 0);
        for (uint32_t i = 0; i < levels.size(); ++i) {
            levels[i] = static_cast<uint8_t>(rng() & mask);
            uint32_t bit = (i % width) * bits;
            // The first pixel goes to the high bits: at 2 bits, pixel 1 starts at bit 2 and is
            // shifted left by 4.
            band[i / width * bandLine + bit / 8] |= static_cast<uint8_t>(levels[i] << (8 - bits - bit % 8));
        }
        // Zeroed beforehand, so columns the band does not reach must still read 0 afterwards.
        std::vector<uint8_t> page(pageLine * pageLines, 0);
        render::RotateBand90(band.data(), width, lines, firstLine, page.data(), pageWidth, pageLines, bits);
        {
            std::ofstream out(dir / "in.pgm", std::ios::binary);
            // The largest level is written as the maximum, so the image has one byte per pixel at
            // each depth and pamflip moves the levels unchanged.
            out << "P5\n" << width << " " << lines << "\n" << mask << "\n";
            out.write(reinterpret_cast<const char*>(levels.data()), static_cast<std::streamsize>(levels.size()));
        }
        ASSERT_EQ(std::system(("pamflip -cw " + (dir / "in.pgm").string() + " > " + (dir / "out.pgm").string()).c_str()), 0);
        std::ifstream in(dir / "out.pgm", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> turned(text.end() - static_cast<long>(lines * width), text.end());  // 8 wide, 16 high
        for (uint32_t y = 0; y < pageLines; ++y)
            for (uint32_t x = 0; x < pageWidth; ++x) {
                uint32_t bit = x * bits;
                uint32_t got = (page[y * pageLine + bit / 8] >> (8 - bits - bit % 8)) & mask;
                // The band reaches page columns c0 .. c0 + 7; there the page is the turned band.
                const uint32_t c0 = pageWidth - firstLine - lines;
                uint32_t expected = x >= c0 && x < c0 + lines ? turned[y * lines + x - c0] : 0;
                ASSERT_EQ(got, expected) << "page line " << y << ", column " << x;
            }
    }
    std::filesystem::remove_all(dir);
}

TEST(BandTurning, WideTurnEqualsByteWiseTurn)
{
    std::mt19937 rng(3);
    for (int bits : {1, 2, 4})
        for (size_t size : {1u, 2u, 15u, 16u, 17u, 33u, 63u, 64u, 65u, 80u, 129u, 1000u, 1001u}) {
            std::vector<uint8_t> plane(size);
            for (auto& b : plane) b = static_cast<uint8_t>(rng());
            std::vector<uint8_t> expected(size);
            for (size_t k = 0; k < size; ++k) {  // reference: byte k from the end, pixels reversed
                uint8_t v = plane[size - 1 - k], r = 0;
                // A pixel at bit i moves to 8 - bits - i: at 2 bits, the lowest pixel goes to
                // shift 6 and the highest to 0.
                for (int i = 0; i < 8; i += bits) r |= static_cast<uint8_t>(((v >> i) & ((1 << bits) - 1)) << (8 - bits - i));
                expected[k] = r;
            }
            render::RotatePlane180(plane.data(), size, bits);
            EXPECT_EQ(plane, expected) << bits << " bits, " << size << " bytes";
        }
}

TEST(BandTurning, OnePassTurnEqualsTurnThenAlign)
{
    // content counts bytes, not pixels: in the first case 1,244 of a line's 1,248 bytes are kept
    // and 4 are padding.
    struct Case {
        size_t lineBytes, lines, content;
        int bits;
    };
    // Odd and even line counts, content shorter than, equal to and one byte short of the line, and
    // lines narrower than one wide register.
    const Case cases[] = {{1248, 256, 1244, 2}, {1248, 7, 1200, 1}, {40, 5, 33, 4}, {40, 4, 40, 2},
                          {9, 3, 8, 1}, {100, 1, 37, 2}, {64, 2, 63, 1}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        std::vector<uint8_t> plane(c.lineBytes * c.lines);
        // The padding gets random bytes as well, so the comparison covers what both ways leave
        // behind the content and not just the content.
        for (auto& b : plane) b = static_cast<uint8_t>(rng());
        auto expected = plane;
        // The two-step result is built on a copy, as these functions work in place and
        // TurnPlane180 needs the untouched plane.
        render::RotatePlane180(expected.data(), expected.size(), c.bits);
        render::AlignLines(expected.data(), c.lineBytes, c.lines, c.content);
        render::TurnPlane180(plane.data(), c.lineBytes, c.lines, c.content, c.bits);
        EXPECT_EQ(plane, expected) << c.lineBytes << " x " << c.lines << ", content " << c.content;
    }
}
