// The display list's job and page frame: sheets, N-up grouping, the command list of a sheet and the
// block append rule, with the pipeline replaced by a recorder of the pages handed on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/debug.h"
#include "dl_frame.h"
#include "entry_points.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"
#include "mcmd.h"
#include "memory/alloc_faults.h"
#include "memory/global_memory.h"
#include "page_records.h"
#include "pdev.h"
#include "pipeline.h"
#include "settings.h"

namespace {

// Follows a job from opening to closing and looks at the sheets the display list hands on.
// PM_AddAPage, PM_SendBlankPage and PM_CloseJob are defined here and write to the global gRecorder
// in place of a pipeline. Frame calls the display list functions on a PDEV it builds itself;
// Events adds guards and a surface and goes through the document and page entry points instead.
// Each test starts with an empty recorder, opens a job, starts and ends pages, and compares the
// recorded bytes and counters.
struct HandedPage {
    std::vector<uint8_t> info;
    std::vector<uint8_t> blocks[meta::kBlockCount];  // stream order, pieces appended
    size_t pieces[meta::kBlockCount] = {};
};

// Global because the pipeline functions below are called by the driver and receive nothing of the
// test. addResult is what PM_AddAPage answers, so a test can play a refused sheet.
struct Recorder {
    std::vector<HandedPage> pages;
    int blankPages = 0;
    int closes = 0;
    BOOL addResult = TRUE;
} gRecorder;

}  // namespace

namespace driver {

// Copies everything, since the buffers belong to the sheet and tests read the pages after it was
// ended or the job closed. First buffer and pieces are joined in stream order; the number of
// pieces is kept apart because it can no longer be seen in the joined bytes.
BOOL PM_AddAPage(PDEV*, HANDLE, const PageHandOff& page)
{
    HandedPage out;
    out.info.assign(page.pageInfo.begin(), page.pageInfo.end());
    for (int i = 0; i < meta::kBlockCount; ++i) {
        out.blocks[i].assign(page.blocks[i].first.begin(), page.blocks[i].first.end());
        for (auto piece : page.blocks[i].pieces)
            out.blocks[i].insert(out.blocks[i].end(), piece.begin(), piece.end());
        out.pieces[i] = page.blocks[i].pieces.size();
    }
    gRecorder.pages.push_back(std::move(out));
    return gRecorder.addResult;
}

BOOL PM_SendBlankPage(PDEV* pdev)
{
    ++gRecorder.blankPages;
    // The physical page count is advanced here, so driver code that reads it afterwards has the
    // blank page included.
    ++pdev->wPhysPageCount;
    return TRUE;
}

BOOL PM_CloseJob(PDEV*, HANDLE)
{
    ++gRecorder.closes;
    return TRUE;
}

}  // namespace driver

namespace {

using driver::PDEV;

class Frame : public ::testing::Test {
protected:
    // The resolution is set after the defaults and before DrvPageSetup, so the page is laid out
    // for 600 in both directions.
    void SetUp() override
    {
        gRecorder = Recorder{};
        pdev = std::make_unique<PDEV>();
        driver::DrvDefaultSettings(&pdev->enviro, u"Test");
        pdev->dwResX = pdev->dwResY = 600;
        driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    }
    void TearDown() override
    {
        // Comes first, so that a fault armed by a test that ended early cannot hit the closing of
        // the job or the next test.
        ps::memory::clearAllocationFaults();
        if (pdev->pDisplayList)
            driver::DLCMF_CloseJob(pdev.get(), 0);
    }
    // Valid only between a successful DLCMF_OpenJob and the closing of the job; outside that the
    // pointer is null.
    driver::DLCMF_CONTEXT& ctx() { return *pdev->pDisplayList; }

    // Records `count` commands in a band straight into its chunks, as the command writer does.
    void recordCommands(int band, int count, uint8_t opcode)
    {
        driver::DLCMF_BAND& b = ctx().Bands[band];
        for (int i = 0; i < count; ++i) {
            // A new chunk is needed for the first command and whenever the last chunk is full.
            if (!b.pLastChunk || b.pLastChunk->wCount == driver::kChunkCommands) {
                // GPTR zeroes the chunk, so its count starts at 0 and its next pointer at null. It
                // comes from GlobalAlloc because the driver releases the chunks when the sheet
                // ends.
                auto* chunk = static_cast<driver::DLCMF_CMDCHUNK*>(GlobalAlloc(GPTR, sizeof(driver::DLCMF_CMDCHUNK)));
                (b.pLastChunk ? b.pLastChunk->pNext : b.pFirstChunk) = chunk;
                b.pLastChunk = chunk;
            }
            uint8_t* cmd = b.pLastChunk->Commands[b.pLastChunk->wCount++];
            cmd[0] = opcode;
            // The running number at byte 4 lets a test prove the order across chunk borders.
            meta::setU32(cmd, 4, static_cast<uint32_t>(i));
            // Bytes, cost and the page's command count must grow together with the chunk contents,
            // as the sheet's index and the job end rely on them. A command counts as 8 bytes and,
            // here, a cost of 100.
            b.dwBytes += 8;
            b.dwCost += 100;
        }
        ctx().dwPageCmdCount += count;
    }

    std::unique_ptr<PDEV> pdev;
};

TEST_F(Frame, BlankSheetIsTheEmptyPageMessage)
{
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    EXPECT_EQ(ctx().wBandCount, 27);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    EXPECT_EQ(pdev->wLogicalPage, 1);
    EXPECT_EQ(pdev->wPhysPageCount, 1);
    EXPECT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), TRUE);
    ASSERT_EQ(gRecorder.pages.size(), 1u);
    const HandedPage& page = gRecorder.pages[0];

    // The same bytes as the page message of a page without drawing.
    const std::vector<uint8_t> empty = driver::emptyPageMessage(*pdev);
    // The blocks follow the page head without gaps, so adding up the sizes from the head finds the
    // start of the next one.
    const uint8_t* block = empty.data() + meta::kPageHeadSize;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        const uint32_t size = meta::PageHead::dwBlockSizes::read(empty.data(), i);
        EXPECT_EQ(page.blocks[i], std::vector<uint8_t>(block, block + size)) << "block " << i;
        EXPECT_EQ(page.pieces[i], 0u);
        block += size;
    }
    ASSERT_EQ(page.info.size(), meta::kPageInfoSize);
    const uint8_t* info = page.info.data();
    EXPECT_EQ(meta::PageInfo::wBandCount::read(info), 27);
    EXPECT_EQ(meta::PageInfo::dwDrawnSize::read(info), 0x80010001u);
    EXPECT_EQ(meta::PageInfo::dwDrawnOrigin::read(info), 0xFFFFFFFFu);
    // Inside the driver a descriptor holds the first buffer's capacity and use.
    using PI = meta::PageInfo;
    EXPECT_EQ(meta::BlockDesc::dwTotal::read(PI::descMetaCommand::at(info)), 102400u);
    // With nothing drawn this is 17 + 2 bytes at the front, 27 index entries of 16, 27 band ends
    // of 8 and 4 closing bytes: 19 + 432 + 216 + 4 = 671.
    EXPECT_EQ(meta::BlockDesc::dwUsed::read(PI::descMetaCommand::at(info)), 671u);
    EXPECT_EQ(meta::BlockDesc::dwTotal::read(PI::descBitBlt::at(info)), 0x2000000u);
    // Just the 17 bytes a block begins with; no font data was added.
    EXPECT_EQ(meta::BlockDesc::dwUsed::read(PI::descFont::at(info)), 17u);
    EXPECT_EQ(driver::DLCMF_CloseJob(pdev.get(), 1), TRUE);
    EXPECT_EQ(gRecorder.closes, 1);
    EXPECT_EQ(pdev->pDisplayList, nullptr);
}

TEST_F(Frame, BandsCarryTheirCommandsInChunkOrderThenTheirBandEnd)
{
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    recordCommands(0, 2, meta::MCMD_OP_RECTANGLE);
    recordCommands(26, 1281, meta::MCMD_OP_PIXEL);   // a second chunk
    ctx().byBandDest[26] = 1;
    // Raised by hand to get band 0 marked as heavy. Band 26 costs 1281 * 100 = 128100 and must
    // stay unmarked, so the limit lies between the two.
    ctx().Bands[0].dwCost = 150001;
    ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), TRUE);
    ASSERT_EQ(gRecorder.pages.size(), 1u);
    const std::vector<uint8_t>& mc = gRecorder.pages[0].blocks[0];
    // 19 bytes at the front, 432 of index, 1310 commands of 8 bytes with the 27 band ends counted
    // in, and 4 closing bytes: 10935 in all.
    ASSERT_EQ(mc.size(), 17u + 2 + 27 * 16 + (2 + 1281 + 27) * 8 + 4);
    const uint8_t* index = mc.data() + 19;
    EXPECT_EQ(meta::u32At(index, meta::bandindex::dwCommands), 2u);
    EXPECT_EQ(meta::u32At(index, meta::bandindex::dwCost), 150001u);
    // The destination value set for band 26 above reappears in its index entry.
    EXPECT_EQ(meta::u32At(index + 26 * 16, meta::bandindex::dwCombines), 1u);
    EXPECT_EQ(meta::u32At(index + 26 * 16, meta::bandindex::dwCommands), 1281u);
    EXPECT_EQ(meta::u32At(index + 26 * 16, meta::bandindex::dwBytes), 1281u * 8);
    const uint8_t* cmd = index + 27 * 16;
    EXPECT_EQ(cmd[0], meta::MCMD_OP_RECTANGLE);
    // Commands are 8 bytes long, so byte 16 is the third slot, right after the band's two
    // rectangles.
    EXPECT_EQ(cmd[16], meta::MCMD_OP_BANDEND);
    EXPECT_EQ(cmd[17], 1);                       // heavy band
    EXPECT_EQ(meta::u16At(cmd, 18), 2);
    cmd += 3 * 8 + 25 * 8;                       // band 0, bands 1..25 (band ends only)
    for (int i = 0; i < 1281; ++i)
        ASSERT_EQ(meta::u32At(cmd + 8 * i, 4), static_cast<uint32_t>(i)) << i;
    const uint8_t* end = cmd + 1281 * 8;
    EXPECT_EQ(end[0], meta::MCMD_OP_BANDEND);
    EXPECT_EQ(end[1], 0);
    EXPECT_EQ(meta::u16At(end, 2), 1281);
    EXPECT_EQ(meta::u16At(end, 4), static_cast<uint16_t>(1281 * 8));
    // The band end has 16 bits for the cost, so 128100 is stored as 62564. The index entry has
    // room for the full value.
    EXPECT_EQ(meta::u16At(end, 6), static_cast<uint16_t>(1281 * 100));
    EXPECT_EQ(std::memcmp(end + 8, "WSMF", 4), 0);
    // Ending the sheet has released the command chunks, and the band is empty for the next one.
    EXPECT_EQ(ctx().Bands[26].pFirstChunk, nullptr);
}

TEST_F(Frame, BlockAppendsGoToPiecesOnceTheFirstBufferIsFull)
{
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    driver::DLCMF_BLOCK& graph = ctx().block(driver::DlBlock::Graph);
    // 17 bytes are in use at the start, so this write brings the use to 0x3FFFF of 0x40000.
    std::vector<uint8_t> big(0x40000 - 17 - 1, 0xAB);   // leaves exactly one byte: the next byte may not fill it
    EXPECT_EQ(driver::blockOffset(graph), 17u);
    ASSERT_EQ(driver::DLCMF_WriteGraphBlock(&ctx(), big.data(), static_cast<DWORD>(big.size())), 1);
    EXPECT_EQ(graph.pHead, nullptr);
    const uint8_t one = 1, two[2] = {2, 2};
    ASSERT_EQ(driver::DLCMF_WriteGraphBlock(&ctx(), &one, 1), 1);
    EXPECT_NE(graph.pHead, nullptr);
    // The offset counts the first buffer's used bytes and the chained ones: 0x3FFFF + 1. The
    // unused last byte of the buffer is no part of it, so offsets match the joined stream.
    EXPECT_EQ(driver::blockOffset(graph), 0x40000u);
    ASSERT_EQ(driver::DLCMF_WriteGraphBlock(&ctx(), two, 2), 1);   // would fit, but a piece exists
    EXPECT_EQ(graph.dwUsed, 0x40000u - 1);
    EXPECT_EQ(graph.dwChained, 3u);
    EXPECT_EQ(graph.pHead, graph.pTail);                             // the piece had room for it
    // Bytes beyond the last piece's room chain a new piece; when that cannot be had they are lost.
    const std::vector<uint8_t> large(graph.pTail->dwCapacity, 3);
    ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, 1);
    EXPECT_EQ(driver::DLCMF_WriteGraphBlock(&ctx(), large.data(), static_cast<DWORD>(large.size())), 0);
    // The failed write left the chain as it was, so the same data can be written again and this
    // time opens a second piece.
    EXPECT_EQ(graph.dwChained, 3u);
    ASSERT_EQ(driver::DLCMF_WriteGraphBlock(&ctx(), large.data(), static_cast<DWORD>(large.size())), 1);
    EXPECT_NE(graph.pHead, graph.pTail);
    ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), TRUE);
    const HandedPage& page = gRecorder.pages.at(0);
    const std::vector<uint8_t>& sent = page.blocks[static_cast<int>(meta::Block::Graph)];
    // 0x3FFFF bytes in the first buffer, 3 in the first piece and the large write in the second:
    // 0x40000 + 2 plus its length.
    ASSERT_EQ(sent.size(), 0x40000u + 2 + large.size());
    EXPECT_EQ(page.pieces[static_cast<int>(meta::Block::Graph)], 2u);
    // The first chained byte sits directly after the last used byte of the first buffer, with no
    // gap where the free byte was.
    EXPECT_EQ(sent[0x40000 - 1], 1);
    EXPECT_EQ(sent[0x40000 + 1], 2);
    EXPECT_EQ(sent[0x40000 + 2], 3);
}

TEST_F(Frame, SheetStartFailuresReleaseTheSheet)
{
    // Fails the very first allocation of the job, so no context is left behind and the next
    // attempt can open one.
    ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, 1);
    EXPECT_EQ(driver::DLCMF_OpenJob(pdev.get()), -4);
    EXPECT_EQ(pdev->pDisplayList, nullptr);
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, 3);   // the 32 MiB BitBlt buffer
    EXPECT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), -2);
    // The page is neither open nor counted, and the buffers obtained before the failing one are
    // gone. The job itself survives: a later start on the same context succeeds.
    EXPECT_EQ(pdev->bPageOpen, 0);
    EXPECT_EQ(pdev->wLogicalPage, 0);
    EXPECT_EQ(ctx().Blocks[0].pFirst, nullptr);
    pdev->flPageState |= driver::kJobAborted;
    EXPECT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), -1);
    pdev->flPageState &= ~driver::kJobAborted;
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    // Set while the page is open: ending it now returns -1 and hands no sheet on.
    pdev->flPageState |= driver::kJobAborted;
    EXPECT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), -1);
    EXPECT_TRUE(gRecorder.pages.empty());
}

TEST_F(Frame, TwoUpSheetsGroupLogicalPagesAndMarkLandscapeStarts)
{
    pdev->enviro.priv.dwPagesPerSheet = 2;
    pdev->enviro.dmPublic.dmOrientation = 2;
    // Run again because the pages per sheet and the orientation were changed after SetUp had laid
    // out the page.
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    for (int page = 1; page <= 3; ++page) {
        ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
        EXPECT_EQ(pdev->wLogicalPage, page);
        EXPECT_TRUE(pdev->flPageState & driver::kFirstLandscape);
        EXPECT_TRUE(pdev->flPageState & driver::kLandscapeSheet);
        EXPECT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), 1);
        // A sheet is handed on with each second page: none after page 1, one after page 2, still
        // one after page 3.
        EXPECT_EQ(gRecorder.pages.size(), static_cast<size_t>(page / 2)) << page;
    }
    EXPECT_EQ(pdev->wPhysPageCount, 2);
    // A second logical page left open at job end closes its sheet.
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    // Page 4 was started but not ended. Closing the job ends it and hands on the second sheet.
    EXPECT_EQ(driver::DLCMF_CloseJob(pdev.get(), 0), TRUE);
    EXPECT_EQ(gRecorder.pages.size(), 2u);
}

TEST_F(Frame, OpenFirstPageWithoutCommandsIsDroppedAtJobEnd)
{
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    // The page is open but holds no commands, so closing the job discards it. One recorded command
    // in the second round is enough to have the sheet handed on.
    EXPECT_EQ(driver::DLCMF_CloseJob(pdev.get(), 1), TRUE);
    EXPECT_TRUE(gRecorder.pages.empty());
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    recordCommands(3, 1, meta::MCMD_OP_RECTANGLE);
    EXPECT_EQ(driver::DLCMF_CloseJob(pdev.get(), 1), TRUE);
    EXPECT_EQ(gRecorder.pages.size(), 1u);
}

TEST_F(Frame, BookletStyleFourIsPaddedToWholeSheets)
{
    pdev->enviro.priv.wDocStyle = 4;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
    EXPECT_EQ(ctx().wBandCount, driver::jobBandCount(*pdev));
    for (int page = 0; page < 5; ++page) {
        ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
        ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 1), 1);
    }
    // The half-sheet page gives the same band count as the job.
    EXPECT_EQ(meta::PageInfo::wBandCount::read(gRecorder.pages[0].info.data()), ctx().wBandCount);
    EXPECT_EQ(driver::DLCMF_CloseJob(pdev.get(), 1), TRUE);
    // Five pages are filled up to eight, the next multiple of four, which takes three blank ones.
    EXPECT_EQ(gRecorder.blankPages, 3);
}

TEST_F(Frame, TextStateResetsAndReleasesItsBuffers)
{
    // Allocated with GlobalAlloc because the reset releases it and clears the pointer.
    pdev->pTextWork[0] = static_cast<BYTE*>(GlobalAlloc(GPTR, 64));
    driver::GX_ResetTextState(pdev.get());
    EXPECT_EQ(pdev->TextState[0], -1);
    EXPECT_EQ(pdev->TextState[1], 0);
    EXPECT_EQ(pdev->TextState[2], 1);
    EXPECT_EQ(pdev->pTextWork[0], nullptr);
}

// The document and page events on an instance with its guards set, over the recording pipeline.
class Events : public Frame {
protected:
    // The base fixture creates the PDEV, so it runs first. Both guards must hold kPdevGuard before
    // an entry point is called, since a wrong one makes it refuse the instance.
    void SetUp() override
    {
        Frame::SetUp();
        pdev->dwGuardHead = pdev->dwGuardTail = driver::kPdevGuard;
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    }
    // A document left running by a failed test is aborted before the base fixture closes the
    // display list and while the instance still exists. The flag 1 is ED_ABORTDOC.
    void TearDown() override
    {
        if (pdev->flPageState & driver::kJobStarted)
            driver::EndDoc(&so, 1);
        Frame::TearDown();
    }
    // Stops at the first entry point that fails and leaves the document open in that case;
    // TearDown then ends it.
    bool printPages(int pages)
    {
        if (!driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1))
            return false;
        for (int i = 0; i < pages; ++i)
            if (!driver::StartPage(&so) || !driver::SendPage(&so))
                return false;
        return driver::EndDoc(&so, 0);
    }
    // A member, so the sandbox exists before SetUp and lasts until after TearDown, covering the
    // temporary folders of the job.
    ps::fs::ScopedTestRoot root;
    SURFOBJ so{};
};

TEST_F(Events, LastHalfFilledTwoUpSheetIsEndedAtDocumentEnd)
{
    pdev->enviro.priv.dwPagesPerSheet = 2;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    // Sheets are the pages halved and rounded up: 3 pages need 2 sheets, and a single page still
    // needs 1.
    struct Case {
        int pages;
        size_t sheets;
    } cases[] = {{3, 2}, {4, 2}, {1, 1}};
    for (auto c : cases) {
        gRecorder = Recorder{};
        ASSERT_TRUE(printPages(c.pages)) << c.pages;
        EXPECT_EQ(gRecorder.pages.size(), c.sheets) << c.pages;
        EXPECT_EQ(gRecorder.closes, 1);
        // No state may be left, because the next case starts its document on the same instance.
        EXPECT_EQ(pdev->flPageState, 0u);
        EXPECT_EQ(pdev->pDisplayList, nullptr);
    }
}

TEST_F(Events, RefusedSheetFailsItsSendPage)
{
    ASSERT_TRUE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    EXPECT_STREQ(pdev->szDocName, "doc");
    ASSERT_TRUE(driver::StartPage(&so));
    EXPECT_TRUE(pdev->flPageState & driver::kInPage);
    // Set after the page was started, so the refusal first shows when SendPage hands the sheet on.
    // The page counts as sent all the same, and the document can still be ended.
    gRecorder.addResult = FALSE;
    EXPECT_FALSE(driver::SendPage(&so));
    EXPECT_TRUE(pdev->flPageState & driver::kPageSent);
    EXPECT_TRUE(driver::EndDoc(&so, 0));
}

TEST_F(Events, AbortedJobRefusesPagesAndEndsUnsent)
{
    ASSERT_TRUE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    ASSERT_TRUE(driver::StartPage(&so));
    pdev->flPageState |= driver::kJobAborted;
    // Sending a page of an aborted job reports success but hands nothing on; starting another page
    // is what fails.
    EXPECT_TRUE(driver::SendPage(&so));
    EXPECT_FALSE(driver::StartPage(&so));
    EXPECT_TRUE(driver::EndDoc(&so, 1));
    EXPECT_TRUE(gRecorder.pages.empty());
    EXPECT_EQ(pdev->flPageState, 0u);
}

TEST_F(Events, EndWithoutStartIsReportedAndSucceeds)
{
    ps::debug::clear();
    EXPECT_TRUE(driver::EndDoc(&so, 0));
    EXPECT_NE(ps::debug::contents().find("====Core==== Leaving DrvEndDoc because job never begin\r\n"), std::string::npos);
}

TEST_F(Events, KeptPagesGetAnOwnerOnlyFolderNamedAfterTheInstance)
{
    // With this printer type the document start creates a temporary folder.
    pdev->enviro.priv.wPrinterType = 1;
    WCHAR temp[MAX_PATH]{};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    // The folder name is the low 32 bits of the instance's address, written in decimal after the
    // temporary path.
    std::u16string base = std::u16string(temp, n) + ps::to_utf16(std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pdev.get()))));
    // The plain name is taken: the first numbered one is used.
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    ASSERT_TRUE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    EXPECT_EQ(std::u16string(pdev->szTempDir), base + u"1\\");
    auto host = ps::fs::toHostPath(base + u"1");
    ASSERT_TRUE(host);
    struct stat st{};
    ASSERT_EQ(::stat(host->c_str(), &st), 0);
    // Read, write and search rights for the owner and none for group or others, as the folder
    // holds page data.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Events, PagePatternIsFlaggedOnItsPageOnly)
{
    ASSERT_TRUE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    ASSERT_TRUE(driver::StartPage(&so));
    // Set between the start and the sending of page 1. The test does not clear it, so the 0
    // reported for page 2 shows that the driver drops the pattern after its page.
    pdev->Pattern = driver::PagePattern{20, 8, {5, 5, 5, 5}, 0};
    ASSERT_TRUE(driver::SendPage(&so));
    ASSERT_TRUE(driver::StartPage(&so));
    ASSERT_TRUE(driver::SendPage(&so));
    ASSERT_TRUE(driver::EndDoc(&so, 0));
    ASSERT_EQ(gRecorder.pages.size(), 2u);
    EXPECT_EQ(meta::PageInfo::dwDocPattern::read(gRecorder.pages[0].info.data()), 1u);
    EXPECT_EQ(meta::PageInfo::dwDocPattern::read(gRecorder.pages[1].info.data()), 0u);
}

TEST_F(Events, SheetTallerThanTheBandListFailsTheDocumentStart)
{
    // 201 * 256 = 51456 lines is more than the band list can take. It is written after
    // DrvPageSetup, which would otherwise set the form again.
    pdev->SheetForm.wPrintHeight = 201 * 256;
    EXPECT_FALSE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    EXPECT_FALSE(pdev->flPageState & driver::kJobStarted);
}

TEST_F(Events, ResetDuringAJobMovesTheJobToTheNewInstance)
{
    auto fresh = std::make_unique<PDEV>();
    driver::DrvDefaultSettings(&fresh->enviro, u"Test");
    fresh->dwResX = fresh->dwResY = 600;
    driver::DrvPageSetup(fresh.get(), &fresh->enviro);
    fresh->dwGuardHead = fresh->dwGuardTail = driver::kPdevGuard;
    ASSERT_TRUE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    ASSERT_TRUE(driver::StartPage(&so));
    ASSERT_TRUE(driver::SendPage(&so));
    // Kept for comparison: the new instance must hold this very context, not a copy or a new one.
    driver::DLCMF_CONTEXT* job = pdev->pDisplayList;
    ASSERT_TRUE(driver::ResetPDEV(reinterpret_cast<DHPDEV>(pdev.get()), reinterpret_cast<DHPDEV>(fresh.get())));
    EXPECT_TRUE(pdev->flPageState & driver::kResetInJob);
    EXPECT_EQ(pdev->pDisplayList, nullptr);
    EXPECT_EQ(fresh->pDisplayList, job);
    // The page count and the document name move along, so numbering continues with page 2.
    EXPECT_EQ(fresh->wLogicalPage, 1);
    EXPECT_STREQ(fresh->szDocName, "doc");
    EXPECT_FALSE(fresh->flPageState & driver::kResetInJob);
    // The job goes on on the new instance: its document start does not open another.
    SURFOBJ next{};
    next.dhpdev = reinterpret_cast<DHPDEV>(fresh.get());
    ASSERT_TRUE(driver::StartDoc(&next, nullptr, 1));
    EXPECT_EQ(fresh->pDisplayList, job);
    ASSERT_TRUE(driver::StartPage(&next));
    ASSERT_TRUE(driver::SendPage(&next));
    ASSERT_TRUE(driver::EndDoc(&next, 0));
    // One page from each instance, yet a single closing, as it was one job throughout.
    EXPECT_EQ(gRecorder.pages.size(), 2u);
    EXPECT_EQ(gRecorder.closes, 1);
    // The old instance's state is wiped by hand because TearDown goes by kJobStarted and would try
    // to end a document that has moved away and is finished.
    pdev->flPageState = 0;
}

TEST_F(Events, JobThatCannotMakeItsFolderDoesNotStart)
{
    pdev->enviro.priv.wDocStyle = 3;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    WCHAR temp[MAX_PATH]{};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    const std::u16string base =
        std::u16string(temp, n) + ps::to_utf16(std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pdev.get()))));
    // Takes the plain name and the numbers 1 to 99, a hundred names, which leaves the driver none
    // to use.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(CreateDirectoryW((i ? base + ps::to_utf16(std::to_string(i)) : base).c_str(), nullptr));
    ps::debug::clear();
    EXPECT_FALSE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    EXPECT_NE(ps::debug::contents().find("Error Message: Cannot create temp folder for current feature(s)."), std::string::npos);
    EXPECT_EQ(pdev->flPageState, 0u);
    EXPECT_EQ(pdev->szTempDir[0], 0);
    EXPECT_EQ(pdev->pDisplayList, nullptr);
    // The job was opened before the folder was found to be impossible, so it has to be closed
    // again, once, and the instance returned to its idle state.
    EXPECT_EQ(gRecorder.closes, 1);
}

}  // namespace
