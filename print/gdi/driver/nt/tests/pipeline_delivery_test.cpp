// Getting sheets through: the band-block drain, refusals and re-offers, a renderer that cannot be
// bound, and a spooler that stops taking bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "module/library.h"
#include "pipeline_fixture.h"

namespace pipelinetest {
namespace {

// A table with one block per given size in consecutive slots from `first`, bytes counting up from 1.
struct FilledTable {
    meta::BANDBlockData table{};
    // The table only points into the buffers held by data. When data grows, the inner vectors are
    // moved and keep their buffers, so earlier pData values stay good; but this object has to
    // outlive every use of the table.
    std::vector<std::vector<uint8_t>> data;

    FilledTable(int first, std::initializer_list<uint32_t> sizes)
    {
        int slot = first;
        uint8_t value = 1;
        for (uint32_t size : sizes) {
            auto& bytes = data.emplace_back(size, value++);
            table.BANDBlockData[slot].pData = bytes.data();
            table.BANDBlockData[slot].dwSize = size;
            table.BANDBlockData[slot].dwFlag = meta::BLOCK_BAND;
            // The slots form a ring: with first = 599 the second block lands in slot 0.
            slot = (slot + 1) % meta::kBandSlots;
        }
    }
};

struct PieceCase {
    unsigned long shortCall;  // the WritePrinter call that delivers half
    size_t delivered;         // bytes on the port
};

class BandBlockPieces : public PipelineFixture, public ::testing::WithParamInterface<PieceCase> {};

// A 9,000-byte block goes out as 4,096 + 4,096 + 808: cutting call n in half shows its size.
TEST_P(BandBlockPieces, NineThousandBytesGoOutAsTwoFullPiecesAndTheRest)
{
    driver::PDEV& pdev = open();
    FilledTable filled(0, {9000});
    pdev.pBandTable = &filled.table;
    ps::spool::setWriteFault(GetParam().shortCall, ps::spool::WriteFault::Short);
    const bool whole = GetParam().delivered == 9000;
    EXPECT_EQ(driver::PM_DrainBandBlocks(&pdev, pdev.hPrinter), whole ? TRUE : FALSE);
    // The position moves on past slot 0 even when the write fell short, and the block is marked as
    // written in both cases; only the abort flag and the return value tell them apart.
    EXPECT_EQ(pdev.iBandPos, 1);
    EXPECT_TRUE(filled.table.BANDBlockData[0].dwFlag & meta::BLOCK_WRITTEN) << "the renderer must be able to free it";
    EXPECT_EQ((pdev.flPageState & driver::kJobAborted) != 0, !whole);
    // The table belongs to this test, so it is detached before finish closes the job.
    pdev.pBandTable = nullptr;
    EXPECT_EQ(finish().bytes.size(), GetParam().delivered);
}

// A short write delivers half of the piece and ends the drain: call 1 leaves 2,048 bytes, call 2
// leaves 4,096 + 2,048, call 3 leaves 8,192 + 404. The block needs only three calls, so a fault
// set for call 4 is not reached and all 9,000 bytes arrive.
INSTANTIATE_TEST_SUITE_P(Drain, BandBlockPieces,
                         ::testing::Values(PieceCase{1, 2048}, PieceCase{2, 4096 + 2048}, PieceCase{3, 8192 + 404},
                                           PieceCase{4, 9000}));

TEST_F(PipelineFixture, DrainContinuesAtSlotZeroAfterSlot599)
{
    driver::PDEV& pdev = open();
    // Three bytes of value 1 go into slot 599 and five of value 2 into slot 0. The drain starts at
    // 599, wraps, and stops at the empty slot 1.
    FilledTable filled(599, {3, 5});
    pdev.pBandTable = &filled.table;
    pdev.iBandPos = 599;
    EXPECT_TRUE(driver::PM_DrainBandBlocks(&pdev, pdev.hPrinter));
    EXPECT_EQ(pdev.iBandPos, 1);
    pdev.pBandTable = nullptr;
    EXPECT_EQ(finish().bytes, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 2, 2}));
}

TEST_F(PipelineFixture, PosterSheetRefusedForGoodIsOfferedEighteenTimes)
{
    // The value is the number of refusals, and 1000 is far more than the driver's 18 offers, so
    // the sheet is never accepted.
    setenv("FAKERENDER_REFUSE_PAGES", "1000", 1);
    logRenderer();
    open([](driver::PDEV& pdev) { pdev.enviro.priv.wLayoutCode = 22; });
    EXPECT_FALSE(addSheet(1));
    EXPECT_EQ(logged("Sorter_ReceiveMetaData page"), 18);
}

TEST_F(PipelineFixture, RefusedPiecesAreOfferedAgainFromTheHead)
{
    setenv("FAKERENDER_REFUSE_PAGES", "2", 1);
    logRenderer();
    open();
    EXPECT_TRUE(addSheet(7));
    // Two refusals and the offer that is accepted make three log lines, yet the sheet must appear
    // in the spool just once.
    EXPECT_EQ(logged("Sorter_ReceiveMetaData page"), 3);
    SpoolBytes spool = finish();
    EXPECT_EQ(spool.sheets, (std::vector<int>{7}));
    EXPECT_EQ(spool.tail, jobEndBytes());
}

TEST_F(PipelineFixture, SheetRefusedForGoodFailsInPiecesToo)
{
    setenv("FAKERENDER_REFUSE_PAGES", "1000", 1);
    logRenderer();
    open();
    EXPECT_FALSE(addSheet(1));
    EXPECT_EQ(logged("Sorter_ReceiveMetaData page"), 18);
}

TEST_F(PipelineFixture, JobEndRefusedForGoodIsOfferedLPlusTwoTimesAndTheTrailerStillGoesOut)
{
    setenv("FAKERENDER_REFUSE_END", "1000", 1);
    logRenderer();
    // With 1000 refusals the job end is never accepted. The driver gives up after 22 offers, but
    // the sheets already handed on, the closing bytes and the one call that closes the renderer
    // must not be lost with it.
    open([](driver::PDEV& pdev) { pdev.enviro.dmPublic.dmCopies = 1; });
    ASSERT_TRUE(addSheet(1));
    ASSERT_TRUE(addSheet(2));
    SpoolBytes spool = finish();
    EXPECT_EQ(logged("Sorter_ReceiveMetaData end"), 22);
    EXPECT_EQ(spool.sheets, (std::vector<int>{1, 2}));
    EXPECT_EQ(spool.tail, jobEndBytes());
    EXPECT_EQ(logged("Sorter_CloseJob"), 1);
}

class UnboundRenderer : public PipelineFixture {
protected:
    // The renderer's name comes from the driver file: NOFREEdrv.dll without its drv.dll gives the
    // prefix NOFREE, and with RDR.DLL added the library to load.
    void SetUp() override { install(u"NOFREEdrv.dll", FAKE_RENDERER_WITHOUT_FREE, "NOFREERDR.DLL.so"); }
};

TEST_F(UnboundRenderer, RendererWithoutFreeMemBlockFailsTheJobAndLeavesNothingLoaded)
{
    driver::PDEV& pdev = open();
    // Binding happens with the first sheet, so this is where the job fails. The library must be
    // unloaded again, and not even the job record may reach the port.
    EXPECT_FALSE(addSheet(1));
    EXPECT_EQ(pdev.hRenderLib, nullptr);
    EXPECT_EQ(GetModuleHandleW(reinterpret_cast<LPCWSTR>(u"NOFREERDR.DLL")), nullptr);
    EXPECT_EQ(std::u16string(ps::wview(pdev.enviro.priv.wszModelPrefix)), u"NOFREE");
    EXPECT_FALSE(addSheet(2)) << "later sheets fail without calling a renderer";
    BOOL closed = TRUE;
    EXPECT_TRUE(finish(&closed).bytes.empty());
    EXPECT_FALSE(closed);
}

class UpperCaseDriverFile : public PipelineFixture {
protected:
    // The ending DRV.DLL has to be recognised in capitals too, while the prefix keeps its own
    // case, xyz.
    void SetUp() override { install(u"xyzDRV.DLL", FAKE_RENDERER, "xyzRDR.DLL.so"); }
};

TEST_F(UpperCaseDriverFile, BindsTheRendererBesideItWithTheModelPrefix)
{
    logRenderer();
    driver::PDEV& pdev = open();
    ASSERT_TRUE(addSheet(1));
    EXPECT_EQ(std::u16string(ps::wview(pdev.enviro.priv.wszModelPrefix)), u"xyz");
    EXPECT_EQ(logged("Sorter_OpenJob xyz"), 1);
    EXPECT_EQ(finish().sheets, (std::vector<int>{1}));
}

struct FaultCase {
    const char* name;
    ps::spool::WriteFault kind;
    size_t delivered;  // of the second sheet's 1,013 bytes
};

class SpoolerFault : public PipelineFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SpoolerFault, AbortsTheJobAndStillReleasesTheRenderer)
{
    logRenderer();
    driver::PDEV& pdev = open();
    ASSERT_TRUE(addSheet(1));
    // The fault is set after the first sheet has gone out, so call 1 is the first write of the
    // second sheet.
    ps::spool::setWriteFault(1, GetParam().kind);
    EXPECT_FALSE(addSheet(2));
    EXPECT_TRUE(pdev.flPageState & driver::kJobAborted);
    EXPECT_FALSE(addSheet(3)) << "nothing more goes to the renderer or the spooler";
    BOOL closed = TRUE;
    SpoolBytes spool = finish(&closed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(pdev.hRenderLib, nullptr);
    EXPECT_EQ(logged("Sorter_CloseJob"), 1);
    EXPECT_EQ(spool.sheets, (std::vector<int>{1}));
    // Sheet 2 is the empty page of 1,011 bytes plus 2 mark bytes; half of 1,013 is 506. readSpool
    // finds a page head there but not the whole sheet, so the fragment counts as tail. A job end
    // written after it would make the tail longer.
    EXPECT_EQ(spool.tail.size(), GetParam().delivered) << "nothing after the fault";
}

INSTANTIATE_TEST_SUITE_P(Delivery, SpoolerFault,
                         ::testing::Values(FaultCase{"ShortWrite", ps::spool::WriteFault::Short, 506},
                                           FaultCase{"FailedWrite", ps::spool::WriteFault::Fail, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pipelinetest
