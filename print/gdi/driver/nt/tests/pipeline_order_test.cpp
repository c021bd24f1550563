// The order sheets reach the spooler in: as handed on, reversed, booklet sides with and without covers,
// and the format-1 stream of the driver's own records.
#include <gtest/gtest.h>

#include <filesystem>

#include "module/library.h"
#include "pipeline_fixture.h"
#include "pipeline_parts.h"

namespace pipelinetest {
namespace {

using Sheets = std::vector<int>;

struct OrderCase {
    const char* name;
    int pages;
    WORD docStyle;
    WORD binding;
    WORD printerType;
    int covers;  // -1: no covers; else the four switches fo, bo, fi, bi as bits 0..3
    // Marks in spool order. A booklet of 5 pages is padded to 8 and sent in pairs: 8 and 1, 2 and
    // 7, 6 and 3, 4 and 5. Pages 6 to 8 are blank, which gives 0, 1, 2, 0, 0, 3, 4, 5. Binding 1
    // swaps the two pages of each pair.
    Sheets expected;
};

class PageOrder : public PipelineFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PageOrder, SheetsReachTheSpoolerInTheLayoutsOrder)
{
    const OrderCase& c = GetParam();
    open([&](driver::PDEV& pdev) {
        driver::DrvPrivate& p = pdev.enviro.priv;
        p.wDocStyle = c.docStyle;
        p.wBookletBinding = c.binding;
        p.wPrinterType = c.printerType;
        // Covers of 0 still turn the cover on with all four switches off, which differs from -1,
        // where the job has no cover at all.
        p.wCoverOn = c.covers >= 0;
        if (c.covers >= 0) {
            p.wCoverOutside = c.covers & 1;
            p.wBackCoverOutside = (c.covers >> 1) & 1;
            p.wCoverInside = (c.covers >> 2) & 1;
            p.wBackCoverInside = (c.covers >> 3) & 1;
        }
    });
    for (int k = 1; k <= c.pages; ++k)
        ASSERT_TRUE(addSheet(k)) << "sheet " << k;
    BOOL closed = FALSE;
    SpoolBytes spool = finish(&closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(spool.jobRecord);
    // With all cover switches on, 6 pages give the cover 6, 1, 2, 5, and pages 3 and 4 are padded
    // to a sheet of their own: 0, 3, 4, 0. With all off, the cover is four blanks and the 6 pages
    // follow as a booklet of 8: 0, 1, 2, 0, 6, 3, 4, 5.
    EXPECT_EQ(spool.sheets, c.expected);
    EXPECT_EQ(spool.tail, jobEndBytes());
    // Checked for the styled and reversed jobs, which keep pages in files until their turn comes;
    // closing the job must remove the folder along with them.
    if (c.docStyle || c.printerType)
        EXPECT_FALSE(std::filesystem::exists(host(u"C:\\tmp\\job"))) << "the temporary folder stays";
}

// Blank padding sheets carry no mark (0).
INSTANTIATE_TEST_SUITE_P(
    Layouts, PageOrder,
    ::testing::Values(OrderCase{"AsHandedOn", 3, 0, 0, 0, -1, {1, 2, 3}},
                      OrderCase{"Reversed", 3, 0, 0, 1, -1, {3, 2, 1}},
                      OrderCase{"BookletBinding0", 5, 3, 0, 0, -1, {0, 1, 2, 0, 0, 3, 4, 5}},
                      OrderCase{"BookletBinding1", 5, 3, 1, 0, -1, {1, 0, 0, 2, 3, 0, 5, 4}},
                      OrderCase{"SheetEveryFourPages", 4, 4, 0, 0, -1, {4, 1, 2, 3}},
                      OrderCase{"CoversAllOn", 6, 3, 0, 0, 15, {6, 1, 2, 5, 0, 3, 4, 0}},
                      OrderCase{"CoversAllOff", 6, 3, 0, 0, 0, {0, 0, 0, 0, 0, 1, 2, 0, 6, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineFixture, BookletSheetGoesOutWhenItsFourthPageIsHandedOn)
{
    // Style 4 makes a sheet of every four pages, so pages wait in files only until the group is
    // full. The fourth call sends the group and deletes its files without waiting for the job end.
    open([](driver::PDEV& pdev) { pdev.enviro.priv.wDocStyle = 4; });
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(addSheet(k));
    EXPECT_TRUE(std::filesystem::exists(host(driver::pageFileName(*pdev_, 3))));
    ASSERT_TRUE(addSheet(4));
    for (int k = 1; k <= 4; ++k)
        EXPECT_FALSE(std::filesystem::exists(host(driver::pageFileName(*pdev_, k)))) << k;
}

TEST_F(PipelineFixture, BookletSidePairsColourDepthAndKeepsBlankMarkOnlyWhenBothAreBlank)
{
    std::vector<uint8_t> a(meta::kPageInfoSize), b(meta::kPageInfoSize);
    meta::PageInfo::bitPerColor::write(b.data(), 1);
    meta::PageInfo::dwPageFlags::write(a.data(), 0x11);
    meta::PageInfo::dwPageFlags::write(b.data(), 0x10);
    // The first side learns the colour depth of its partner, 1. Its flags go from 0x11 to 0x10,
    // because bit 0x01 is set on one side only.
    driver::pipe::patchBookletSide(a.data(), b.data());
    EXPECT_EQ(meta::PageInfo::wPartnerBitPerColor::read(a.data()), 1);
    EXPECT_EQ(meta::PageInfo::dwPageFlags::read(a.data()), 0x10u);
    EXPECT_EQ(meta::PageInfo::dwPageFlags::read(b.data()), 0x10u);
    // Both sides are written again because the first call changed them; with the same bits on
    // both, 0x13 has to stay as it is.
    meta::PageInfo::dwPageFlags::write(b.data(), 0x13);
    meta::PageInfo::dwPageFlags::write(a.data(), 0x13);
    driver::pipe::patchBookletSide(a.data(), b.data());
    EXPECT_EQ(meta::PageInfo::dwPageFlags::read(a.data()), 0x13u);
}

TEST_F(PipelineFixture, FormatOneWritesTheDriversOwnRecordsAndGdij)
{
    open([](driver::PDEV& pdev) { pdev.enviro.priv.wPrnFileFormat = 1; });
    ASSERT_TRUE(addSheet(1));
    ASSERT_TRUE(addSheet(2));
    SpoolBytes spool = finish();
    EXPECT_TRUE(spool.jobRecord);
    EXPECT_EQ(spool.sheets, (Sheets{1, 2}));
    EXPECT_EQ(spool.tail, (std::vector<uint8_t>{'G', 'D', 'I', 'J'}));
    EXPECT_EQ(pdev_->hRenderLib, nullptr);
}

TEST_F(PipelineFixture, FormatOneReversedWritesTheRecordOnceThenTheSheetsLastFirst)
{
    open([](driver::PDEV& pdev) {
        pdev.enviro.priv.wPrnFileFormat = 1;
        pdev.enviro.priv.wPrinterType = 1;
    });
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(addSheet(k));
    // readSpool accepts a job record only at the very start and then expects page heads, so a
    // second record between the sheets would cut the list short and turn up in the tail.
    SpoolBytes spool = finish();
    EXPECT_TRUE(spool.jobRecord);
    EXPECT_EQ(spool.sheets, (Sheets{3, 2, 1}));
    EXPECT_EQ(spool.tail, (std::vector<uint8_t>{'G', 'D', 'I', 'J'}));
}

TEST_F(PipelineFixture, StoredSheetThatCannotBeReadBackEndsTheJobAndReleasesEverything)
{
    logRenderer();
    open([](driver::PDEV& pdev) { pdev.enviro.priv.wPrinterType = 1; });
    ASSERT_TRUE(addSheet(1));
    ASSERT_TRUE(addSheet(2));
    // Reversed sheets stay in files until the job closes, which leaves time to cut one here. Sheet
    // 2 goes out first; then sheet 1, now shorter than a 272-byte page head, fails, and the close
    // must still release the renderer and the folder.
    std::filesystem::resize_file(host(driver::pageFileName(*pdev_, 1)), 100);
    BOOL closed = TRUE;
    SpoolBytes spool = finish(&closed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(spool.sheets, (Sheets{2})) << "the cut sheet is not offered";
    EXPECT_TRUE(spool.tail.empty()) << "no job end after a lost sheet";
    EXPECT_EQ(logged("Sorter_CloseJob"), 1);
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\tmp\\job")));
}

TEST_F(PipelineFixture, JobWithoutSheetsWritesNothingAndLoadsNoRenderer)
{
    open();
    BOOL closed = FALSE;
    // The job record and the renderer both wait for the first sheet, so closing an empty job
    // succeeds without leaving a byte on the port.
    SpoolBytes spool = finish(&closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(spool.bytes.empty());
    EXPECT_EQ(GetModuleHandleW(reinterpret_cast<LPCWSTR>(u"KRM7300RDR.DLL")), nullptr);
}

}  // namespace
}  // namespace pipelinetest
