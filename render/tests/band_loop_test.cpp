// The band loop: which bands go out drawn, empty, blank or stored, in which order, and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "band_drawn.h"
#include "memory/alloc_faults.h"
#include "raster_fixture.h"

namespace {

using rastertest::JobSetup;
using rastertest::RasterJob;

// A band number in the expected call strings runs from 0 to 7 because 256 lines divide into eight
// bands of 32. Changing the height or band size means rewriting those strings as well as the pixel
// positions built from kBand.
constexpr uint16_t kWidth = 256, kHeight = 8 * 32, kBand = 32;  // eight bands of 32 lines

// Bands2And5 leaves gaps before, between and after the drawn bands, while TrailingEmpty draws
// bands 0 and 1 and leaves 2 to 7 empty, so leading and trailing runs are told apart.
enum class Content { NoCommands, Bands2And5, TrailingEmpty };

std::vector<uint8_t> pageWith(Content content)
{
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    pagebuilder::DisplayList list(kHeight, kBand);
    auto draw = [&](uint32_t band) {
        list.colorRop(band, 0xF0, 0x0000FF);
        list.rectangle(band, 10, 4, 20, 8);
    };
    switch (content) {
    // A page without commands is a case of its own: the loop returns 0 for it and wContentSeen
    // stays 0.
    case Content::NoCommands: list.dropCommands(); break;
    case Content::Bands2And5: draw(2), draw(5); break;
    case Content::TrailingEmpty: draw(0), draw(1); break;
    }
    return pagebuilder::buildPage(options, list);
}

// How a configuration sends its bands without drawing.
enum class Sending { AtOnce, Pending, Blank, Stored };

// One row is looked up by the pair of sending and content, so a pair may appear only once. In
// calls, the letter tells how a band went out (B drawn, E empty, W blank, S stored), followed by
// the band number; "E3-4" is a single call covering bands 3 and 4.
struct Expected {
    Sending sending;
    Content content;
    const char* calls;   // without the page end
    int result;
    // Only Pending and Blank count leading lines here: with bands 2 and 5 drawn they expect 2,
    // which is 2 * 32 = 64 lines. AtOnce expects 0 for the same page although its bands 0 and 1
    // are empty too.
    uint16_t leadingBands;  // leading blank lines, in bands
};

// Runs of empty bands are joined under Pending and Blank but sent one by one under AtOnce and
// Stored. The NoCommands rows are the same for all four ways of sending: eight single E calls and
// result 0.
constexpr Expected kExpected[] = {
    {Sending::AtOnce, Content::Bands2And5, "E0 E1 B2k1 E3 E4 B5k1 E6 E7", 1, 0},
    {Sending::AtOnce, Content::TrailingEmpty, "B0k1 B1k1 E2 E3 E4 E5 E6 E7", 1, 0},
    {Sending::AtOnce, Content::NoCommands, "E0 E1 E2 E3 E4 E5 E6 E7", 0, 0},
    {Sending::Pending, Content::Bands2And5, "E0-1 B2k1 E3-4 B5k1 E6-7", 1, 2},
    {Sending::Pending, Content::TrailingEmpty, "B0k1 B1k1 E2-7", 1, 0},
    {Sending::Pending, Content::NoCommands, "E0 E1 E2 E3 E4 E5 E6 E7", 0, 0},
    {Sending::Blank, Content::Bands2And5, "W0-1 B2k1 W3-4 B5k1 W6-7", 1, 2},
    {Sending::Blank, Content::TrailingEmpty, "B0k1 B1k1 W2-7", 1, 0},
    {Sending::Blank, Content::NoCommands, "E0 E1 E2 E3 E4 E5 E6 E7", 0, 0},
    // Odd pages of the band store keep their empty bands in the store; even pages send it.
    {Sending::Stored, Content::Bands2And5, "S0 S1 B2k1 S3 S4 B5k1 S6 S7", 1, 0},
    {Sending::Stored, Content::TrailingEmpty, "B0k1 B1k1 S2 S3 S4 S5 S6 S7", 1, 0},
    {Sending::Stored, Content::NoCommands, "E0 E1 E2 E3 E4 E5 E6 E7", 0, 0},
};

struct Duplex {
    const char* name;
    uint16_t mode;
    bool store;
    uint16_t page;
};

// The page number matters for its parity only. Both manual duplex pairs run an odd and an even
// page, since the page end and the handling of stored bands depend on it.
constexpr Duplex kDuplex[] = {{"simplex", 0, false, 1},
                              {"manual duplex odd page", 3, false, 1},
                              {"manual duplex even page", 3, false, 2},
                              {"manual duplex odd page with store", 3, true, 1},
                              {"manual duplex even page with store", 3, true, 2}};

// Filters the table's Stored string word by word, so odd pages need no rows of their own: "S0 S1
// B2k1 S3 S4 B5k1 S6 S7" becomes "B2k1 B5k1".
std::string oddStored(const char* calls)
{
    // On an odd page with the store only the drawn bands reach band end.
    std::string kept;
    std::string all(calls);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(' ', at);
        // The last word has no space after it, so it ends at the string's end; at then becomes
        // size + 1 and the loop stops.
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(at, end - at);
        if (word[0] == 'B') kept += (kept.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return kept;
}

TEST(BandLoop, SendsEveryBandByCompressModeKeepCompatibleAndDuplex)
{
    // The loops run 3 * 2 * 5 * 3 = 90 combinations, each with a fresh RasterJob so that no state
    // carries over from one to the next.
    for (uint16_t mode : {0, 1, 2})
        for (uint16_t keep : {0, 1})
            for (const Duplex& duplex : kDuplex)
                for (Content content : {Content::NoCommands, Content::Bands2And5, Content::TrailingEmpty}) {
                    // The order of the tests is the rule: the store wins over any compress mode,
                    // mode 1 sends blanks whatever keep is, and mode 2 holds empty bands back only
                    // with keep 0. Mode 2 with keep 1 therefore behaves like mode 0.
                    Sending sending = duplex.store ? Sending::Stored
                                      : mode == 1  ? Sending::Blank
                                      : mode == 2 && keep == 0 ? Sending::Pending
                                                               : Sending::AtOnce;
                    const Expected* expected = nullptr;
                    for (const Expected& e : kExpected)
                        if (e.sending == sending && e.content == content) expected = &e;
                    // Stops a combination that has no row in the table before the pointer is used
                    // below.
                    ASSERT_NE(expected, nullptr);
                    JobSetup setup;
                    setup.compressMode = static_cast<meta::CompressMode>(mode);
                    setup.keepCompatible = keep;
                    setup.duplexMode = duplex.mode;
                    setup.storeFlag = duplex.store;
                    setup.bandHeight = kBand;
                    RasterJob job(setup);
                    ASSERT_TRUE(job.load(pageWith(content), duplex.page));
                    int result = render::Sorter_Raster(job.dc(), 0);

                    std::string calls = expected->calls;
                    // NoCommands is left out because its eight E calls are expected even on an odd
                    // page with the store; the filter would reduce them to an empty string.
                    if (duplex.store && duplex.page % 2 && content != Content::NoCommands) calls = oddStored(calls.c_str());
                    // In duplex mode 3 only even pages report a page end, so page 1 expects no "P"
                    // and page 2 does. Simplex expects it on page 1 as well.
                    bool pageEnd = duplex.mode == 3 ? duplex.page % 2 == 0 : true;
                    if (pageEnd) calls += " P";
                    // Names the combination in the failure messages of the checks that follow,
                    // which would otherwise not show which of the loop's passes failed.
                    SCOPED_TRACE(testing::Message() << "CompressMode " << mode << ", KEEPCOMPATIBLE " << keep << ", "
                                                    << duplex.name << ", content " << static_cast<int>(content));
                    EXPECT_EQ(job.recorder.joined(), calls);
                    EXPECT_EQ(result, expected->result);
                    uint16_t leading = sending == Sending::Stored ? 0 : expected->leadingBands;
                    EXPECT_EQ(job.dc().wLeadingBlankLines, leading * kBand);
                    EXPECT_EQ(job.dc().wContentSeen, content == Content::NoCommands ? 0 : 1);
                    // Checked for result 0 as well as 1: the loop has to give its band buffers
                    // back on an empty page too, because AllocBandBuffers returns 0 while they are
                    // in use.
                    EXPECT_EQ(job.dc().dwRenderState & render::kStateBandsInUse, 0u);
                }
}

TEST(BandLoop, PosterTilesEndThePageAtTheirLastBand)
{
    JobSetup setup;
    setup.layout = 22;
    setup.bandHeight = kBand;
    // One job serves all four tiles, since the result depends on how many tiles went before: the
    // first three return 0 and the fourth returns 1.
    RasterJob job(setup);
    std::vector<int> results;
    for (int tile = 0; tile < 4; ++tile) {
        ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
        // The recorder keeps adding to its list, so without clearing it the last call could be
        // left over from the previous tile.
        job.recorder.calls.clear();
        job.recorder.tileEndBand = 5;
        results.push_back(render::Sorter_Raster(job.dc(), 0));
        EXPECT_EQ(job.recorder.calls.back(), "P");
    }
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));
}

TEST(BandLoop, PerformanceFlagEndsThePageEmptyAtItsFirstDrawingCommand)
{
    JobSetup setup;
    setup.performanceFlag = 1;
    setup.bandHeight = kBand;
    RasterJob job(setup);
    ASSERT_TRUE(job.load(pageWith(Content::TrailingEmpty), 1));
    EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    // Bands 0 and 1 do hold rectangles, and without the flag they would go out as "B0k1 B1k1".
    // With it they count as empty, yet the page still ends with "P" and returns 1.
    EXPECT_EQ(job.recorder.joined(), "E0 E1 E2 E3 E4 E5 E6 E7 P");
}

TEST(BandLoop, UnlistedOpcodesAreSkippedAndVertLineCountsAsContent)
{
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    pagebuilder::DisplayList list(kHeight, kBand);
    // Band 1 holds only this command and must still go out as E1, so an opcode the loop does not
    // know is stepped over without marking the band as drawn.
    list.command(1, {0x05, 1, 2, 3, 4, 5, 6, 7});
    list.command(3, {meta::MCMD_OP_VERTLINE});
    list.text(4, 0, 4 * kBand, 0);  // a glyph offset of 0 draws nothing but is text content
    RasterJob job(JobSetup{.bandHeight = kBand});
    ASSERT_TRUE(job.load(pagebuilder::buildPage(options, list), 1));
    EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    EXPECT_EQ(job.recorder.joined(), "E0 E1 E2 B3k2 B4k2 E5 E6 E7 P");
}

TEST(BandLoop, UnderWhiteReplacementEmptyBandsGoThroughBandEndWhite)
{
    for (uint16_t keep : {0, 1}) {
        RasterJob job(JobSetup{.keepCompatible = keep, .bandHeight = kBand});
        // Both fields are set before the raster runs. They turn the empty bands 0, 1, 3, 4, 6 and
        // 7 from E calls into B calls, the same for either value of keep.
        meta::JobInfo::wRedEnhance::write(job.dc().JobInfo.data(), 1);
        meta::JobInfo::dwRedTarget::write(job.dc().JobInfo.data(), 0x00FFFFFF);
        ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
        EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
        EXPECT_EQ(job.recorder.joined(), "B0k1 B1k1 B2k1 B3k1 B4k1 B5k1 B6k1 B7k1 P") << keep;
        // The white bands sent ahead of band 2 left its drawing alone.
        EXPECT_EQ(job.image.pixel(10, 2 * kBand + 4), 0x010000FFu) << keep;
        // This is the spot the rectangle would cover in band 1, so white here shows the band went
        // out without any drawing in it.
        EXPECT_EQ(job.image.pixel(10, 1 * kBand + 4), 0xFFFFFFFFu) << keep;
    }
}

TEST(BandLoop, FailedBandOutputFailsThePage)
{
    RasterJob job(JobSetup{.bandHeight = kBand});
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
    // Band 2 is recorded before its output fails, so it ends the list: bands 3 to 7 and the page
    // end are not reached. The in-use bit must be cleared on this path too.
    job.recorder.failBand = 2;
    EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 0);
    EXPECT_EQ(job.recorder.joined(), "E0 E1 B2k1");
    EXPECT_EQ(job.dc().dwRenderState & render::kStateBandsInUse, 0u);
}

TEST(BandLoop, DrawnBandsAreClearedBeforeTheNextBand)
{
    RasterJob job(JobSetup{.bandHeight = kBand});
    ASSERT_TRUE(job.load(pageWith(Content::TrailingEmpty), 1));
    ASSERT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    // Both bands hold the same rectangle: band 1 shows it once, not on top of band 0's.
    EXPECT_EQ(job.image.pixel(10, 4), 0x010000FFu);
    EXPECT_EQ(job.image.pixel(10, kBand + 4), 0x010000FFu);
    // Column 9 lies just left of the rectangle and row 12 just below its last row, 11, so these
    // two checks fix its edges in band 1.
    EXPECT_EQ(job.image.pixel(9, kBand + 4), 0xFFFFFFFFu);
    EXPECT_EQ(job.image.pixel(10, kBand + 12), 0xFFFFFFFFu);
}

TEST(BandDrawnArea, WhitensTheMarkedSpansOnlyAndForgetsThem)
{
    // The buffer starts in a colour other than white, so a pixel whitened by mistake shows up as
    // clearly as one that was missed.
    constexpr uint32_t W = 40, H = 8, kInk = 0x01123456;
    std::vector<uint32_t> band(W * H, kInk);
    render::BandDrawnArea area;
    // Arguments are first row, end row, first column and end column, with both ends left out: this
    // marks rows 1 and 2, columns 5 to 8.
    area.mark(1, 3, 5, 9);
    area.mark(2, 3, 30, 34);   // row 2 now spans columns 5 .. 33
    area.mark(7, 12, 38, 60);  // past the band's bottom and right edge: clipped
    area.mark(4, 4, 0, W);     // no rows
    area.whiten(band.data(), W, H);
    // Each row keeps one span from its leftmost to its rightmost mark. On row 2 the marks 5 to 8
    // and 30 to 33 therefore whiten the unmarked columns 9 to 29 as well.
    auto whitened = [](uint32_t x, uint32_t y) {
        return (y == 1 && x >= 5 && x < 9) || (y == 2 && x >= 5 && x < 34) || (y == 7 && x >= 38);
    };
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_EQ(band[y * W + x], whitened(x, y) ? 0xFFFFFFFFu : kInk) << x << "," << y;
    // The marks are gone with the whitening; marking everything whitens the whole band.
    std::fill(band.begin(), band.end(), kInk);
    area.whiten(band.data(), W, H);
    EXPECT_EQ(std::count(band.begin(), band.end(), kInk), static_cast<long>(W * H));
    // The area learns the band's size only from whiten, so markAll must cover whatever size is
    // passed there, here 40 * 8 = 320 pixels.
    area.markAll();
    area.whiten(band.data(), W, H);
    EXPECT_EQ(std::count(band.begin(), band.end(), 0xFFFFFFFFu), static_cast<long>(W * H));
}

TEST(BandLoop, ABandDrawnOnAFewRowsIsWhiteAgainForTheNextBand)
{
    // Band 0 holds the same rectangle as band 1 and a second one lower down; band 1 must show
    // only its own, as after an empty band 0.
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    std::vector<uint32_t> band1[2];
    // The first pass leaves band 0 empty and gives the reference; the second fills part of band 0
    // first. Band 1 has the same commands in both.
    for (int busy = 0; busy < 2; ++busy) {
        pagebuilder::DisplayList list(kHeight, kBand);
        if (busy) {
            list.colorRop(0, 0xF0, 0x00FF00);
            // These two rectangles touch the band's limits: columns 200 to 255 with rows 20 to 31,
            // then the whole of row 31. A clearing that stops one pixel short would leave green in
            // band 1.
            list.rectangle(0, 200, 20, 56, 12);
            list.rectangle(0, 0, kBand - 1, kWidth, 1);
        }
        list.colorRop(1, 0xF0, 0x0000FF);
        list.rectangle(1, 10, 4, 20, 8);
        RasterJob job(JobSetup{.bandHeight = kBand});
        ASSERT_TRUE(job.load(pagebuilder::buildPage(options, list), 1));
        ASSERT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
        for (uint32_t y = kBand; y < 2 * kBand; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) band1[busy].push_back(job.image.pixel(x, y));
    }
    EXPECT_EQ(band1[1], band1[0]);
    // Equal passes could still be wrong in the same way, so the white pixels are counted too: 256
    // * 32 - 20 * 8 = 8032.
    EXPECT_EQ(std::count(band1[1].begin(), band1[1].end(), 0xFFFFFFFFu), static_cast<long>(kWidth * kBand - 20 * 8));
}

// Band buffers.

TEST(BandBuffers, EndTwiceGivesOneThenMinusOne)
{
    RasterJob job(JobSetup{.bandHeight = kBand});
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
    ASSERT_EQ(render::AllocBandBuffers(job.dc()), 1);
    EXPECT_EQ(render::AllocBandBuffers(job.dc()), 0);  // still in use
    EXPECT_EQ(render::EndBandBuffers(job.dc()), 1);
    EXPECT_EQ(render::EndBandBuffers(job.dc()), -1);
    // Clearing needs buffers that are in use; after EndBandBuffers it reports -1, like a second
    // end.
    EXPECT_EQ(render::ClearBandBuffer(job.dc()), -1);
}

TEST(BandBuffers, ASecondPageOfTheSameSizeAllocatesNothing)
{
    RasterJob job(JobSetup{.bandHeight = kBand});
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
    ASSERT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 2));
    // Any allocation now would fail and fail the page.
    ps::memory::failNthAllocation(ps::memory::AllocKind::Any, 1);
    EXPECT_EQ(render::AllocBandBuffers(job.dc()), 1);
    ps::memory::clearAllocationFaults();
    EXPECT_EQ(render::EndBandBuffers(job.dc()), 1);
    // Reused buffers must come back blank, and blank differs by buffer: 0 in the plane, 0xFF in
    // the RGB band.
    EXPECT_EQ(job.dc().bandPlanes[3].data()[0], 0);
    EXPECT_EQ(job.dc().rgbBand.data()[0], 0xFF);
}

TEST(BandBuffers, AFailedBlockIsRetriedMovableThenTheAllocationFails)
{
    // Each pass fails another one of the first six fixed blocks, using a new job because buffers
    // already held would not be allocated again.
    for (unsigned k = 1; k <= 6; ++k) {
        RasterJob job(JobSetup{.bandHeight = kBand});
        ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 1));
        ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, k);
        EXPECT_EQ(render::AllocBandBuffers(job.dc()), 1) << "fixed block " << k << " retried movable";
        ps::memory::clearAllocationFaults();
        render::EndBandBuffers(job.dc());
        // EndBandBuffers alone keeps the memory for the next page. Freeing it forces the raster
        // call below to allocate again and so to meet the faults.
        render::FreeBandBuffers(job.dc());
        ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, k);
        // With the movable retry failing as well, block k cannot be had at all and the page
        // returns 0.
        ps::memory::failNthAllocation(ps::memory::AllocKind::Movable, 1);
        EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 0) << "block " << k;
        ps::memory::clearAllocationFaults();
        EXPECT_EQ(job.dc().dwRenderState & render::kStateBandsInUse, 0u);
    }
}

TEST(BandBuffers, MonochromeManualDuplexSwitchesToTheKPlaneOnEvenPages)
{
    JobSetup setup;
    setup.duplexMode = 3;
    setup.bandHeight = kBand;
    RasterJob job(setup);
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 2));
    meta::PageInfo::bitPerColor::write(job.dc().PageInfo.data(), 1);
    ASSERT_EQ(render::AllocBandBuffers(job.dc()), 1);
    // Masking both bits and comparing with one proves that the K plane is on and the four planes
    // are off. Plane 0 must then be empty and plane 3 allocated.
    EXPECT_EQ(job.dc().dwRenderState & (render::kStateKPlane | render::kStateFourPlanes), render::kStateKPlane);
    EXPECT_TRUE(job.dc().bandPlanes[0].empty());
    EXPECT_FALSE(job.dc().bandPlanes[3].empty());
    render::EndBandBuffers(job.dc());
    // Page 3 is odd, so the same job has to go back to four planes and allocate plane 0 again. The
    // end call before it is needed, or the next allocation would return 0.
    ASSERT_TRUE(job.load(pageWith(Content::Bands2And5), 3));
    ASSERT_EQ(render::AllocBandBuffers(job.dc()), 1);
    EXPECT_EQ(job.dc().dwRenderState & (render::kStateKPlane | render::kStateFourPlanes), render::kStateFourPlanes);
    EXPECT_FALSE(job.dc().bandPlanes[0].empty());
    render::EndBandBuffers(job.dc());
}

}  // namespace
