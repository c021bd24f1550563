// A job played through the exports as the driver plays it: intake, ring, collation, diagnostics.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/band_drain.h"
#include "band_turn.h"
#include "diagnostics.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "job.h"
#include "memory/global_buffer.h"
#include "page_builder.h"
#include "render/exports.h"
#include "render/stream_records.h"
#include "sorter_dc.h"
#include "sysinfo/sysinfo.h"
#include "plane_decoders.h"
#include "stream_parser.h"

namespace {

namespace fs = std::filesystem;

// Callers pass full drive paths such as C:\render.log. The mapped result is dereferenced at once,
// so the path has to be one that maps.
fs::path hostOf(const std::string& windowsPath) { return *ps::fs::toHostPath(ps::to_utf16(windowsPath)); }

// One renderer job on a fresh sandbox, its ring drained into a byte stream.
class Job {
public:
    // The settings file is written before Sorter_OpenJob, so the job can read it from the start.
    // With an empty config no file is written, and one left by an earlier Job under the same test
    // root stays in place.
    explicit Job(const std::string& config = "")
    {
        fs::path cfg = hostOf(render::DriverDirectory() + "\\KRM7300CFG.ini");
        fs::create_directories(cfg.parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // job opens.
        if (!config.empty()) std::ofstream(cfg, std::ios::binary) << config;
        binding_.openJob = Sorter_OpenJob;
        binding_.receiveMetaData = Sorter_ReceiveMetaData;
        binding_.freeMemBlock = Sorter_FreeMemBlock;
        binding_.closeJob = Sorter_CloseJob;
        handle_ = Sorter_OpenJob(table_.get(), "KRM7300", 0);
    }
    // The destructor body runs before the members are destroyed, so the table handed to
    // Sorter_OpenJob still exists while the job closes.
    ~Job() { close(); }

    // Hands over one message and drains nothing: 1 means taken, 0 refused. The blocks of a page
    // sent this way stay in the ring until something drains it.
    int send(const std::vector<uint8_t>& message)
    {
        return Sorter_ReceiveMetaData(handle_, message.data(), static_cast<uint32_t>(message.size()));
    }
    pipeline::OfferResult offer(const std::vector<uint8_t>& page) { return pipeline::offerWholePage(binding_, handle_, drain_, page); }
    // The job end can be refused while pages are still to be re-sent. The result counts those
    // calls in refusals; limit is passed on to offerJobEnd.
    pipeline::OfferResult end(int64_t limit = 100) { return pipeline::offerJobEnd(binding_, handle_, drain_, limit); }
    // The bytes are copied out before the blocks are given back, since later pages may fill the
    // same slots.
    void drainAndFree()
    {
        drain_.drain();
        Sorter_FreeMemBlock(handle_);
    }
    // Clearing handle_ makes a second call do nothing, so a test can close early, look at what is
    // left, and leave the destructor to call this again.
    void close()
    {
        if (handle_) Sorter_CloseJob(handle_);
        handle_ = nullptr;
    }
    // The handle is a SorterDC underneath, which lets tests read the job's own counters. The
    // reference is good until close(), so copy out beforehand what is needed later.
    SorterDC& context() { return *static_cast<SorterDC*>(handle_); }
    meta::BANDBlockData& table() { return *table_; }
    // The stream with the driver's job end and trailer.
    std::vector<uint8_t> stream() const
    {
        // Works on a copy, so bytes_ stays without a trailer and stream() can be called again.
        // Call it after end(), once the last pages are drained.
        std::vector<uint8_t> s = bytes_;
        s.insert(s.end(), pl::kRecord23, pl::kRecord23 + 4);
        for (auto text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel}) s.insert(s.end(), text.begin(), text.end());
        return s;
    }

private:
    std::unique_ptr<meta::BANDBlockData> table_ = std::make_unique<meta::BANDBlockData>();
    std::vector<uint8_t> bytes_;
    // The initialiser dereferences table_, so table_ has to be declared first. The lambda keeps
    // this, which stays valid because a Job can be neither copied nor moved: the unique_ptr rules
    // out copying and the declared destructor suppresses the implicit move.
    pipeline::BandDrain drain_{*table_, [this](const uint8_t* b, uint32_t n) {
                                   bytes_.insert(bytes_.end(), b, b + n);
                                   // Returning the full count reports the whole block as taken.
                                   return n;
                               }};
    pipeline::RendererBinding binding_;
    HANDLE handle_ = nullptr;
};

// Fields picked from the stream, in stream order. copiesPerPage and pageNumbers grow together, one
// entry per page settings record; rasterColour gets one per raster format record and planes one
// per band header.
struct Decoded {
    prn::ParseResult result;
    std::vector<uint16_t> copiesPerPage;
    std::vector<uint16_t> pageNumbers;
    std::vector<uint8_t> rasterColour;
    std::vector<uint32_t> planes;
};

// The visitor fills the vectors while parseStream walks the stream, so after a fault they hold
// what was read up to there. Tests check result.ok before relying on them.
Decoded decode(const std::vector<uint8_t>& stream)
{
    Decoded d;
    prn::Visitor v;
    v.record = [&](const prn::Record& r) {
        if (r.code == pl::kPageSettings) {
            d.copiesPerPage.push_back(ps::le16(r.bytes.data() + pl::rec18::wCopies));
            d.pageNumbers.push_back(ps::le16(r.bytes.data() + pl::rec18::wPageNo));
        }
        if (r.code == pl::kRasterFormat) d.rasterColour.push_back(r.bytes[pl::rec12::bColour]);
        if (r.code == pl::kBandHeader) d.planes.push_back(ps::le32(r.bytes.data() + pl::rec26::dwPlane));
    };
    d.result = prn::parseStream(stream, v);
    return d;
}

std::vector<uint8_t> jobRecord(pagebuilder::JobOptions options = {}) { return pagebuilder::buildJobRecord(options); }

// A page of the sample layout, narrow so that coding its bands stays cheap.
std::vector<uint8_t> testPage(int number)
{
    pagebuilder::PageOptions page = pagebuilder::samplePage(number);
    page.pageWidth = 640;
    return pagebuilder::buildPage(page);
}

}  // namespace

// The root is a member, so it is set up before the test body and removed after it. Jobs local to a
// body therefore close while their files still exist.
class RenderJob : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
};

TEST_F(RenderJob, PagesWholeAndInPiecesDecode)
{
    Job job;
    ASSERT_EQ(job.send(jobRecord()), 1);
    EXPECT_TRUE(job.offer(testPage(1)).accepted);
    auto page = testPage(2);
    // The last piece takes the remainder: 100 bytes would go as 33, 33 and 34.
    size_t third = page.size() / 3;
    std::vector<uint8_t> a(page.begin(), page.begin() + third), b(page.begin() + third, page.begin() + 2 * third),
        c(page.begin() + 2 * third, page.end());
    // Each piece is answered with 1 although the page is not complete yet. dwPieces counts the
    // pieces gathered so far and falls back to 0 when the last one completes the page.
    EXPECT_EQ(job.send(a), 1);
    EXPECT_EQ(job.send(b), 1);
    EXPECT_EQ(job.context().dwPieces, 2u);
    EXPECT_EQ(job.send(c), 1);
    EXPECT_EQ(job.context().dwPieces, 0u);
    // Page 2 went in through send(), which drains nothing, so its blocks are taken out here.
    job.drainAndFree();
    EXPECT_TRUE(job.end().accepted);
    Decoded d = decode(job.stream());
    ASSERT_TRUE(d.result.ok) << d.result.fault << " at " << d.result.faultOffset;
    EXPECT_EQ(d.result.pages, 2);
    EXPECT_EQ(d.pageNumbers, (std::vector<uint16_t>{1, 2}));
}

// What a job allocates (its buffers, a page gathered from pieces, its band threads' private contexts
// and the band buffers it keeps for them) is all gone once the job is closed.
TEST_F(RenderJob, ClosingTheJobFreesAllItsGlobalMemory)
{
    // Four processors are reported whatever the machine has, so the threadBands check below does
    // not depend on the host.
    ps::sysinfo::overrideProcessorCount(4);
    // Counted before the job opens and compared after the inner scope has closed it, so both
    // counts are taken with no job alive.
    const size_t before = ps::memory::liveGlobalBlocks();
    {
        Job job;
        ASSERT_EQ(job.send(jobRecord()), 1);
        EXPECT_TRUE(job.offer(testPage(1)).accepted);
        auto page = testPage(2);
        const size_t half = page.size() / 2;
        EXPECT_EQ(job.send(std::vector<uint8_t>(page.begin(), page.begin() + half)), 1);
        EXPECT_EQ(job.send(std::vector<uint8_t>(page.begin() + half, page.end())), 1);
        EXPECT_GT(job.context().threadBands.size(), 1u) << "the pages went through band threads";
        // Shows that the counter moves while the job is open; without this the equality at the end
        // could hold for a counter that stands still.
        EXPECT_GT(ps::memory::liveGlobalBlocks(), before);
        job.drainAndFree();
        EXPECT_TRUE(job.end().accepted);
    }
    // The override belongs to the process, not to the job, so it is lifted for the tests that
    // follow.
    ps::sysinfo::overrideProcessorCount(std::nullopt);
    EXPECT_EQ(ps::memory::liveGlobalBlocks(), before);
}

TEST_F(RenderJob, JobRecordSizeWordIgnoresTwoLowBits)
{
    // Dropping the two low bits maps 3472 to 3475 onto 3472, which is 868 * 4. 3476 and 3468 are
    // the neighbouring multiples of 4 and are refused. Each word gets a fresh job, so no earlier
    // answer carries over.
    for (uint16_t word : {3472, 3473, 3474, 3475, 3476, 3468}) {
        Job job;
        auto record = jobRecord();
        meta::JobInfo::wJobInfoSize::write(meta::JobHead::info::at(record.data()), word);
        EXPECT_EQ(job.send(record), word <= 3475 && word >= 3472 ? 1 : 0) << word;
    }
}

TEST_F(RenderJob, RefusedJobRecordRefusesPagesAndEndsAtOnce)
{
    Job job;
    auto record = jobRecord();
    // Cut to 100 bytes, the record is shorter than a job head and is refused. The complete page
    // sent next is refused too, because no job record was accepted before it.
    record.resize(100);
    EXPECT_EQ(job.send(record), 0);
    EXPECT_EQ(job.send(pagebuilder::buildPage({})), 0);
    // Nothing waits to be sent, so the first job-end call is taken even with a limit of 0, and a
    // repeated one gives the same answer.
    EXPECT_TRUE(job.end(0).accepted);
    EXPECT_EQ(job.end(0).refusals, 0);
}

TEST_F(RenderJob, TonerLimitFromJobRecordOrConfiguration)
{
    {
        // The photo limit is left out of the settings on purpose of the check: its value has to
        // come from the job record, while text and graph come from or fall back from the settings.
        Job job("[RENDER_DEBUG]\nTonerLimit_Text=400\nTonerLimit_Graph=300\n");
        auto record = jobRecord();
        meta::JobInfo::wTonerLimitPhoto::write(meta::JobHead::info::at(record.data()), 400);
        ASSERT_EQ(job.send(record), 1);
        EXPECT_EQ(job.context().dwTonerLimitText, 250u);   // configured 400 is out of range
        EXPECT_EQ(job.context().dwTonerLimitGraph, 300u);
        EXPECT_EQ(job.context().dwTonerLimitPhoto, 400u);  // the job's own 400 is taken
    }
}

TEST_F(RenderJob, MonochromeJobSendsBlackOnly)
{
    Job job;
    ASSERT_EQ(job.send(jobRecord({.monochrome = true})), 1);
    EXPECT_TRUE(job.offer(testPage(1)).accepted);
    EXPECT_TRUE(job.end().accepted);
    Decoded d = decode(job.stream());
    ASSERT_TRUE(d.result.ok) << d.result.fault;
    // One page gives one raster format record, and its colour byte is 0 for a monochrome job.
    EXPECT_EQ(d.rasterColour, (std::vector<uint8_t>{0}));
    // Without this the loop below would pass on a stream that has no band at all.
    ASSERT_FALSE(d.planes.empty());
    for (uint32_t plane : d.planes) EXPECT_EQ(plane, pl::kBlack);
}

TEST_F(RenderJob, PageWaitsForFreeSlotsAndRingWraps)
{
    Job job;
    ASSERT_EQ(job.send(jobRecord()), 1);
    // A narrow page keeps the forty pages cheap; its 28 bands still need 29 slots each.
    pagebuilder::PageOptions narrow = pagebuilder::samplePage(1);
    narrow.pageWidth = 128;
    auto page = pagebuilder::buildPage(narrow);
    EXPECT_EQ(job.send(page), 1);  // not drained: its blocks stay in the ring
    // Taken after the first page, so the counter can be compared with the number of further pages
    // accepted.
    uint16_t pageNo = job.context().wCurPageNo;
    // Fill the ring up to where the next page would need its slots.
    int acceptedBefore = 0;
    // The loop stops at the first refusal and counts accepted pages alone. Forty pages at 29 slots
    // would need 1,160, far more than the 600 at which the placement tests see slot numbers wrap,
    // so the ring fills first.
    for (int i = 0; i < 40 && job.send(page) == 1; ++i) ++acceptedBefore;
    EXPECT_LT(acceptedBefore, 40);
    EXPECT_EQ(job.context().wCurPageNo, pageNo + acceptedBefore);  // a refused page leaves the counter
    job.drainAndFree();
    EXPECT_EQ(job.send(page), 1);
    job.drainAndFree();
    // Twenty pages take 580 slots. With the first page and the one after the drain that makes at
    // least 638, so positions pass the end of the ring whatever the loop above managed to send.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(job.offer(page).accepted);
    EXPECT_TRUE(job.end().accepted);
    Decoded d = decode(job.stream());
    ASSERT_TRUE(d.result.ok) << d.result.fault << " at " << d.result.faultOffset;
    // The first page, acceptedBefore pages from the loop, one after the drain and the last twenty:
    // acceptedBefore + 22. The refused page leaves nothing in the stream.
    EXPECT_EQ(d.result.pages, acceptedBefore + 22);
}

TEST_F(RenderJob, CollatedCopiesAreResentFromTheCollateFile)
{
    Job job;
    // Two pages in three sets make six. The first set goes out as the pages arrive; the other four
    // pages are re-sent at the job end, one per call, which gives three refusals and then the
    // acceptance.
    ASSERT_EQ(job.send(jobRecord({.copies = 3, .collate = true})), 1);
    for (int p = 1; p <= 2; ++p) ASSERT_TRUE(job.offer(testPage(p)).accepted);
    auto end = job.end();
    EXPECT_TRUE(end.accepted);
    EXPECT_EQ(end.refusals, 3);  // 0 after each re-sent page but the last
    Decoded d = decode(job.stream());
    ASSERT_TRUE(d.result.ok) << d.result.fault << " at " << d.result.faultOffset;
    EXPECT_EQ(d.pageNumbers, (std::vector<uint16_t>{1, 2, 1, 2, 1, 2}));
    // Every page asks for a single copy, since the sets are made by sending the pages again.
    EXPECT_EQ(d.copiesPerPage, (std::vector<uint16_t>(6, 1)));
    // Copied as a string before close(), because the context must not be read once the job is
    // gone.
    std::string folder = job.context().jobFolderHost;
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The folder holds page data, and its mode gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    job.close();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(RenderJob, OnePageCollatedJobLetsThePrinterMakeTheOtherCopies)
{
    Job job;
    ASSERT_EQ(job.send(jobRecord({.copies = 3, .collate = true})), 1);
    ASSERT_TRUE(job.offer(testPage(1)).accepted);
    EXPECT_TRUE(job.end().accepted);
    Decoded d = decode(job.stream());  // the parser checks every checksum
    ASSERT_TRUE(d.result.ok) << d.result.fault << " at " << d.result.faultOffset;
    // The page goes out once with one copy and is then re-sent asking for two, 1 + 2 = 3. The copy
    // count differs between the two records, so the re-sent one needs a checksum that fits its new
    // bytes.
    EXPECT_EQ(d.copiesPerPage, (std::vector<uint16_t>{1, 2}));
}

TEST_F(RenderJob, CopiesStillPrintWithoutACollateFile)
{
    Job job;
    ASSERT_EQ(job.send(jobRecord({.copies = 3, .collate = true})), 1);
    // Take the job's folder away so that no collate file can be made in it.
    std::string folder = job.context().jobFolderHost;
    fs::remove_all(folder);
    // A plain file now takes the folder's name. Merely removing the folder would let it be created
    // again; with the file there, nothing can be opened below that path.
    std::ofstream(folder) << "not a folder";
    for (int p = 1; p <= 2; ++p) ASSERT_TRUE(job.offer(testPage(p)).accepted);
    EXPECT_TRUE(job.end().accepted);
    Decoded d = decode(job.stream());
    ASSERT_TRUE(d.result.ok) << d.result.fault << " at " << d.result.faultOffset;
    // Two page settings records for two pages: nothing was re-sent, so the copies depend on the
    // count in the record.
    ASSERT_EQ(d.copiesPerPage.size(), 2u);
    EXPECT_EQ(d.copiesPerPage[0], 3);  // the printer makes the copies
    fs::remove(folder);
}

TEST_F(RenderJob, LogFileKeepsOnlyLevelZeroAndCutsLongMessages)
{
    std::string log = "C:\\render.log";
    // DBGLog before DBGLogPath: the reader matches names by prefix.
    Job job("[RENDER_DEBUG]\nDBGLEVEL=0\nDBGLog=1\nDBGLogPath=" + log + "\n");
    ASSERT_EQ(job.send(jobRecord()), 1);
    ASSERT_TRUE(job.offer(testPage(1)).accepted);
    // 200 characters go in and exactly 130 come out: the checks below find 130 followed by the
    // line end, but no run of 131.
    render::DbgLogFile(&job.context(), 0, "%s", std::string(200, 'x').c_str());
    // The file is read while the job is still open, so messages must reach it as they are logged
    // and not at close.
    std::ifstream in(hostOf(log), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("!!!!!!!!!Job Begin!!!!!!!!!!"), std::string::npos);
    EXPECT_EQ(text.find("Allocate Share Mem Success"), std::string::npos);  // level 2
    EXPECT_NE(text.find(std::string(130, 'x') + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(131, 'x')), std::string::npos);
}

namespace {

// The stream's planes decoded, in stream order: (plane number, first line, lines, pixels).
std::vector<std::tuple<uint32_t, uint32_t, std::vector<uint8_t>>> decodedPlanes(const std::vector<uint8_t>& stream,
                                                                                prn::PlaneCoding coding)
{
    // Each entry holds the plane number, the first line and the pixels. Planes without ink are
    // left out, so streams that send white planes in different ways still compare equal.
    std::vector<std::tuple<uint32_t, uint32_t, std::vector<uint8_t>>> planes;
    // Carried from the latest raster format record to the band headers after it, because a band
    // header does not give the depth used here.
    uint32_t bits = 1;
    prn::Visitor v;
    v.record = [&](const prn::Record& r) {
        // The low two bits are the power: 0 gives 1 bit per pixel, 1 gives 2, 2 gives 4.
        if (r.code == pl::kRasterFormat) bits = 1u << (r.bytes[pl::rec12::bFormat] & 3);
        if (r.code != pl::kBandHeader) return;
        uint32_t width = ps::le32(r.bytes.data() + pl::rec26::dwWidth), lines = ps::le32(r.bytes.data() + pl::rec26::dwHeight);
        // A 640-pixel line at 2 bits is 160 bytes. The division drops a remainder, so band widths
        // must fill whole bytes.
        uint32_t lineBytes = width * bits / 8;
        // A plane with no ink is sent as just these two bytes. It is expanded to zeros here and
        // then falls to the same white test as a coded plane.
        bool empty = r.data.size() == 2 && r.data[0] == 0xFF && r.data[1] == 0x02;
        std::vector<uint8_t> pixels;
        if (empty) {
            pixels.assign(size_t(lineBytes) * lines, 0);
        } else if (auto plane = prn::decodePlane(r.data, lineBytes, lines, coding)) {
            pixels = std::move(*plane);
        }
        // all_of is true for an empty vector, so a plane that failed to decode looks white. The
        // test for empty() keeps it in the result, where a caller can find it and fail.
        bool white = std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0; });
        if (!white || pixels.empty())
            planes.emplace_back(ps::le32(r.bytes.data() + pl::rec26::dwPlane), ps::le32(r.bytes.data() + pl::rec26::dwFirstLine),
                                std::move(pixels));
    };
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(prn::parseStream(stream, v).ok);
    return planes;
}

}  // namespace

TEST_F(RenderJob, EveryCompressModeDecodesToTheSamePages)
{
    std::vector<std::tuple<uint32_t, uint32_t, std::vector<uint8_t>>> reference;
    // Mode 0 has to come first: its planes become the reference for the other two. The number
    // serves both as the setting and as the decoder's coding.
    for (int mode : {0, 1, 2}) {
        Job job("[RENDER_DEBUG]\nCompressMode=" + std::to_string(mode) + "\n");
        ASSERT_EQ(job.send(jobRecord()), 1);
        for (int p = 1; p <= 3; ++p) ASSERT_TRUE(job.offer(testPage(p)).accepted);
        EXPECT_TRUE(job.end().accepted);
        auto planes = decodedPlanes(job.stream(), static_cast<prn::PlaneCoding>(mode));
        ASSERT_FALSE(planes.empty());
        // An empty pixel vector marks a plane that could not be decoded in this mode.
        for (const auto& plane : planes) ASSERT_FALSE(std::get<2>(plane).empty()) << "mode " << mode;
        if (mode == 0) reference = planes;
        else EXPECT_TRUE(planes == reference) << "mode " << mode;
    }
}

TEST_F(RenderJob, TurnedPageSendsBandsBottomFirstAndTurned)
{
    // Duplex long edge, portrait sheets: the even page is turned.
    Job first("[RENDER_DEBUG]\nCompressMode=0\n"), plain("[RENDER_DEBUG]\nCompressMode=0\n"),
        duplex("[RENDER_DEBUG]\nCompressMode=0\n");
    ASSERT_EQ(first.send(jobRecord()), 1);
    ASSERT_EQ(plain.send(jobRecord()), 1);
    ASSERT_EQ(duplex.send(jobRecord({.duplexStyle = 1})), 1);
    // This job gets page 1 alone; its plane count later tells where page 2 begins in the two
    // longer streams.
    ASSERT_TRUE(first.offer(testPage(1)).accepted);
    for (int p = 1; p <= 2; ++p) {
        ASSERT_TRUE(plain.offer(testPage(p)).accepted);
        ASSERT_TRUE(duplex.offer(testPage(p)).accepted);
    }
    EXPECT_TRUE(first.end().accepted);
    EXPECT_TRUE(plain.end().accepted);
    EXPECT_TRUE(duplex.end().accepted);
    auto upright = decodedPlanes(plain.stream(), prn::PlaneCoding::Raw);
    auto turned = decodedPlanes(duplex.stream(), prn::PlaneCoding::Raw);
    // Fatal on purpose, since the loop below uses one index for both vectors.
    ASSERT_EQ(upright.size(), turned.size());
    // Page 1 is upright in both. Page 2's bands come bottom band first, each plane turned by 180
    // degrees at 2 bits per pixel; the planes with ink keep their order within a band.
    size_t page1 = decodedPlanes(first.stream(), prn::PlaneCoding::Raw).size();
    ASSERT_LT(page1, upright.size());
    EXPECT_TRUE(std::equal(upright.begin(), upright.begin() + page1, turned.begin()));
    for (uint32_t plane = 0; plane < 4; ++plane) {
        std::vector<std::vector<uint8_t>> expected, got;
        // Inserting at the front reverses the bands: A, B, C of the upright page become C, B, A,
        // the order the turned page should send. Going plane by plane keeps each comparison within
        // one colour.
        for (size_t i = page1; i < upright.size(); ++i) {
            if (std::get<0>(upright[i]) == plane) expected.insert(expected.begin(), std::get<2>(upright[i]));
            if (std::get<0>(turned[i]) == plane) got.push_back(std::get<2>(turned[i]));
        }
        for (auto& band : expected) render::RotatePlane180(band.data(), band.size(), 2);
        EXPECT_EQ(got, expected) << "plane " << plane;
    }
}

namespace {

// Splits a meta-data dump (messages back to back) into the job record, whole pages and the rest.
std::vector<std::vector<uint8_t>> splitDump(const std::vector<uint8_t>& dump)
{
    std::vector<std::vector<uint8_t>> messages;
    // The step is taken in the body, as sizes differ: a fixed head for GDIC, 4 bytes for GDIJ, and
    // for a page its head plus the length stored at offset 4. The dump must end on a message
    // boundary, because the header is read without a length check.
    for (size_t at = 0; at < dump.size();) {
        size_t size = std::memcmp(&dump[at], "GDIC", 4) == 0   ? meta::kJobHeadSize
                      : std::memcmp(&dump[at], "GDIJ", 4) == 0 ? 4
                                                               : meta::kPageHeadSize + ps::le32(&dump[at + 4]);
        messages.emplace_back(dump.begin() + at, dump.begin() + at + size);
        at += size;
    }
    return messages;
}

// The clock setting is global to the process. Restoring it in the destructor also covers a test
// that leaves early through an ASSERT, and declaring the clock before a Job keeps it in force
// until that job has closed.
struct VirtualClock {
    explicit VirtualClock(const char* setting) { EXPECT_TRUE(ps::clock::applySetting(setting)); }
    ~VirtualClock() { ps::clock::useReal(); }
};

}  // namespace

TEST_F(RenderJob, PiecesAndTheReplayedDumpGiveTheSameStream)
{
    // Both jobs run at the same virtual time, so anything in the stream that depends on the clock
    // comes out equal.
    VirtualClock clock("virtual:2026-02-03T09:05:00,manual");
    std::vector<uint8_t> pieced;
    {
        Job job("[RENDER_DEBUG]\nSaveMetaData=1\n");
        ASSERT_EQ(job.send(jobRecord()), 1);
        for (int p = 1; p <= 2; ++p) {
            auto page = testPage(p);
            size_t third = page.size() / 3;
            // The step is a third rounded down, so a size not divisible by 3 gives a short fourth
            // piece: 100 bytes go as 33, 33, 33 and 1. The min keeps that piece inside the page.
            for (size_t at = 0; at < page.size(); at += third)
                ASSERT_EQ(job.send(std::vector<uint8_t>(page.begin() + at, page.begin() + std::min(page.size(), at + third))), 1);
            job.drainAndFree();
        }
        EXPECT_TRUE(job.end().accepted);
        pieced = job.stream();
    }
    // Read after the first job has closed and before the replay opens, because the settings file
    // with SaveMetaData=1 is still there for the replay.
    std::ifstream in(hostOf(render::DriverDirectory() + "\\KRM7300meta.log"), std::ios::binary);
    std::vector<uint8_t> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto messages = splitDump(dump);
    // The pages arrived in pieces, yet each is one message in the dump.
    ASSERT_EQ(messages.size(), 4u);  // job record, two pages, job end
    Job replay;
    ASSERT_EQ(replay.send(messages[0]), 1);
    // The recorded job end, messages[3], is not replayed; end() sends it.
    for (size_t m = 1; m < 3; ++m) ASSERT_TRUE(replay.offer(messages[m]).accepted);
    EXPECT_TRUE(replay.end().accepted);
    EXPECT_TRUE(replay.stream() == pieced);
}

TEST_F(RenderJob, TwentyPagesSleepNever)
{
    VirtualClock clock("virtual:2026-02-03T09:05:00,auto");
    // The tick count follows the virtual clock. The final comparison relies on the auto clock
    // moving on by whatever is slept, so an equal count means that nothing waited.
    ULONGLONG before = GetTickCount64();
    Job job("[RENDER_DEBUG]\nCompressMode=0\n");  // raw planes: the test is about waiting, not coding
    // The second set brings the job-end path into the test too: twenty pages re-sent one per call,
    // well within the limit of 100.
    ASSERT_EQ(job.send(jobRecord({.copies = 2, .collate = true})), 1);
    for (int p = 1; p <= 20; ++p) ASSERT_TRUE(job.offer(testPage(p)).accepted);
    EXPECT_TRUE(job.end().accepted);
    EXPECT_EQ(GetTickCount64(), before);
}

TEST_F(RenderJob, LogLineStampAndSilentDebugText)
{
    VirtualClock clock("virtual:2026-02-03T14:05:07.042,manual");
    Job job("[RENDER_DEBUG]\nDBGLEVEL=0\nDBGLog=1\nDBGLogPath=C:\\stamp.log\nDBGView=0\n");
    ASSERT_EQ(job.send(jobRecord()), 1);
    // Clears what the job may have written while opening and taking its record, so the next check
    // sees the one print alone.
    ps::debug::clear();
    render::DbgViewPrint(&job.context(), 0, "visible only with DBGView");
    EXPECT_EQ(ps::debug::contents(), "");
    render::DbgLogFile(&job.context(), 0, "stamped");
    std::ifstream in(hostOf("C:\\stamp.log"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From 14:05:07.042 the stamp ends in minute 5, second 7 and millisecond 42, padded with
    // blanks to two, two and three places. The hour is not checked.
    EXPECT_NE(text.find(" 5: 7: 42 stamped\r\n"), std::string::npos) << text;
}
