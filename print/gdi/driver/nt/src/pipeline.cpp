// The job pipeline: binding the renderer, handing sheets on, booklet sheets and sides, the job end.
#include "pipeline.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "dl_frame.h"
#include "doc_style.h"
#include "drv_log.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "pipeline_parts.h"
#include "spool/winspool.h"
#include "render/stream_records.h"

namespace driver {

// Adds up the same spans that the senders walk, first and then pieces, so the sizes makePageHead
// records match the bytes that follow the head.
size_t PageBlock::total() const
{
    size_t n = first.size();
    for (auto piece : pieces)
        n += piece.size();
    return n;
}

// Cuts a page message into views without copying, so the message must outlive the result. The
// blocks lie back to back after the head: sizes 100, 0 and 40 put the third block 100 bytes past
// the head. The message must really hold the head and all the sizes it states, because subspan
// does not check. The page info stays writable, and makePageHead writes into it.
PageHandOff pageHandOff(std::span<uint8_t> message, std::span<const uint8_t> jobInfo)
{
    PageHandOff page;
    page.jobInfo = jobInfo;
    page.pageInfo = message.subspan(meta::kPageInfoOffsetInHead, meta::kPageInfoSize);
    size_t at = meta::kPageHeadSize;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        const uint32_t size = meta::PageHead::dwBlockSizes::read(message.data(), i);
        page.blocks[i].first = message.subspan(at, size);
        at += size;
    }
    return page;
}

namespace {

constexpr size_t kPrefixChars = 63;

// Kept pages go to page files through storePage instead of straight out, because booklets and
// reverse order need later pages before earlier ones.
bool keepsPages(const PDEV& pdev)
{
    const DrvPrivate& p = pdev.enviro.priv;
    return isBookletStyle(p) || p.wPrinterType != 0;
}

int fileFormat(const PDEV& pdev) { return pdev.enviro.priv.wPrnFileFormat; }

// The binding's cut: where the rest of the driver file path is "drv.dll", whatever its case.
size_t driverSuffixAt(std::u16string_view path)
{
    constexpr std::u16string_view kSuffix = u"drv.dll";
    if (path.size() < kSuffix.size())
        return std::u16string_view::npos;
    // For "abcDRV.DLL", 10 characters long, this is 3, the length of the part kept in front of the
    // suffix.
    const size_t at = path.size() - kSuffix.size();
    for (size_t i = 0; i < kSuffix.size(); ++i) {
        char16_t c = path[at + i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kSuffix[i])
            return std::u16string_view::npos;
    }
    return at;
}

// Asks twice: the first call only reports the buffer size, the second fills the buffer. A failure
// gives an empty path, in which driverSuffixAt finds no suffix, so the library load fails in turn.
// The path is copied out because pDriverPath does not outlive the local buffer.
std::u16string driverFilePath(HANDLE hPrinter)
{
    DWORD needed = 0;
    GetPrinterDriverW(hPrinter, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3W))
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(hPrinter, nullptr, 3, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    return std::u16string(ps::wview(info->pDriverPath));
}

// Gives null when the module has no such export; LoadWSSORTERLibrary tests for that after binding
// all four.
template <class Function>
Function bindExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The function pointers lead into the module's code, so they are cleared together with the handle
// that kept it loaded. The job handle and the band table are not touched here: releaseRenderer
// deals with those first.
void unbind(PDEV* pdev)
{
    if (pdev->hRenderLib)
        FreeLibrary(pdev->hRenderLib);
    pdev->hRenderLib = nullptr;
    pdev->pfnOpenJob = nullptr;
    pdev->pfnCloseJob = nullptr;
    pdev->pfnReceiveMetaData = nullptr;
    pdev->pfnFreeMemBlock = nullptr;
}

// Closes the renderer job, frees the table and unloads the renderer.
void releaseRenderer(PDEV* pdev)
{
    if (!pdev->hRenderLib)
        return;
    // The job is closed while both the table it was opened with and the library holding the close
    // function still exist. Freeing the table or unloading the library earlier would pull them
    // from under an open job.
    if (pdev->hJob && pdev->pfnCloseJob)
        pdev->pfnCloseJob(pdev->hJob);
    pdev->hJob = nullptr;
    if (pdev->pBandTable) {
        // The table was built by placement new in global memory, so it is destroyed and freed in
        // two steps rather than with delete.
        std::destroy_at(pdev->pBandTable);
        GlobalFree(pdev->pBandTable);
    }
    pdev->pBandTable = nullptr;
    unbind(pdev);
    DrvDbgPrintA("Drv: PM_CloseJob after free render library\n");
}

// The first sheet of a rendered job: bind, allocate the table, open the renderer job, give it the job
// record. A failure marks the job so later sheets do not call the renderer.
bool openRendererJob(PDEV* pdev, std::span<const uint8_t> jobMessage)
{
    // Lets go of a renderer left from an earlier job. The load below overwrites hRenderLib, so a
    // handle still held there would be lost.
    releaseRenderer(pdev);
    if (!LoadWSSORTERLibrary(pdev))
        return false;
    char prefix[kPrefixChars + 1] = {};
    // Read only after the load, since LoadWSSORTERLibrary is what fills in the model prefix. The
    // array is zeroed and takes at most 63 bytes, so a longer prefix is cut and still ends in a
    // zero.
    const std::string narrow = ps::to_utf8(ps::wview(pdev->enviro.priv.wszModelPrefix));
    std::memcpy(prefix, narrow.data(), std::min(narrow.size(), kPrefixChars));
    pdev->iBandPos = 0;
    void* table = GlobalAlloc(GPTR, sizeof(meta::BANDBlockData));
    if (!table) {
        // No job and no table exist yet, so dropping the library is enough; the later failures go
        // through releaseRenderer, which also frees the table.
        unbind(pdev);
        return false;
    }
    pdev->pBandTable = new (table) meta::BANDBlockData{};
    DrvDbgPrintA("Drv: PM_AddAPage=============call Sorter_OpenJob\n");
    pdev->hJob = pdev->pfnOpenJob(pdev->pBandTable, prefix, 0);
    if (!pdev->hJob) {
        releaseRenderer(pdev);
        return false;
    }
    DrvDbgPrintA("Drv: PM_AddAPage=============call Sorter_ReceiveMetaData\n");
    // A renderer that refuses the job record cannot print the pages either.
    if (!pdev->pfnReceiveMetaData(pdev->hJob, jobMessage.data(), static_cast<uint32_t>(jobMessage.size()))) {
        releaseRenderer(pdev);
        return false;
    }
    return true;
}

// Lines up the head and the blocks as views and offers them to the renderer through offerSheet.
// The order must stay head, then per block its first span and its pieces, because the offsets in
// the head count on it. Empty spans are left out, which does not move any offset.
bool sendOnePageToSpooler(PDEV* pdev, HANDLE hPrinter, const std::vector<uint8_t>& head,
                          const std::array<PageBlock, meta::kBlockCount>& blocks)
{
    DrvDbgPrintA("Drv: sendOnePageToSpooler enter\n");
    std::vector<std::span<const uint8_t>> pieces{{head.data(), head.size()}};
    for (const PageBlock& block : blocks) {
        if (!block.first.empty())
            pieces.push_back(block.first);
        for (auto piece : block.pieces)
            if (!piece.empty())
                pieces.push_back(piece);
    }
    DrvDbgPrintA("Drv: sendOnePageToSpooler send out GDIMETAPAGEHEAD, IsComplexPage is %d\n",
                 pipe::wholePageMode(*pdev) ? 0 : 1);
    const bool ok = pipe::offerSheet(pdev, hPrinter, pieces, "Drv: sendOnePageToSpooler write gdi data %d bytes to spooler\n");
    DrvDbgPrintA(ok ? "Drv: sendOnePageToSpooler leave\n" : "Drv: sendOnePageToSpooler return FALSE\n");
    return ok;
}

// The flag is set only after a successful write and is cleared by PM_CloseJob, so the record goes
// out once per job, ahead of its first sheet.
bool writeJobRecordOnce(PDEV* pdev, HANDLE hPrinter, const std::vector<uint8_t>& jobMessage)
{
    if (pdev->bJobRecordSent)
        return true;
    if (!PSP_WriteSpool(hPrinter, jobMessage.data(), static_cast<DWORD>(jobMessage.size()), kSpoolWhole))
        return false;
    pdev->bJobRecordSent = 1;
    return true;
}

// Format 1 counterpart of sendOnePageToSpooler: the same byte order, written directly to the
// spooler. Once a write fails, the && chain skips the remaining ones.
bool pushSheet(HANDLE hPrinter, const std::vector<uint8_t>& head, const std::array<PageBlock, meta::kBlockCount>& blocks)
{
    bool ok = PSP_WriteSpool(hPrinter, head.data(), static_cast<DWORD>(head.size()), kSpoolWhole);
    for (const PageBlock& block : blocks) {
        ok = ok && PSP_WriteSpool(hPrinter, block.first.data(), static_cast<DWORD>(block.first.size()), kSpoolWhole);
        for (auto piece : block.pieces)
            ok = ok && PSP_WriteSpool(hPrinter, piece.data(), static_cast<DWORD>(piece.size()), kSpoolWhole);
    }
    return ok;
}

// A booklet side of pages a then b, or the job ends with FALSE.
bool sendSide(PDEV* pdev, HANDLE hPrinter, int a, int b)
{
    const bool ok = pipe::sendBookletSide(pdev, hPrinter, a, b);
    // The abort flag makes PM_AddAPage and PM_SendBlankPage refuse whatever is still to come for
    // this job.
    if (!ok)
        pdev->flPageState |= kJobAborted;
    return ok;
}

// Stops at the first page that fails. A count of zero adds nothing and succeeds.
bool addBlankPages(PDEV* pdev, int count)
{
    for (int i = 0; i < count; ++i)
        if (!PM_SendBlankPage(pdev))
            return false;
    return true;
}

// Booklet style 3 without covers: padded to whole sheets, side i pairs page i with page N-i+1.
bool sendBooklet(PDEV* pdev, HANDLE hPrinter)
{
    DrvDbgPrintA("Drv: PM_CloseJob wDocStyle == 3\n");
    // Six pages give (4 - 2) % 4 = 2 blank pages; the outer % 4 turns the 4 that a full multiple
    // would give into 0.
    if (!addBlankPages(pdev, (4 - pdev->wPhysPageCount % 4) % 4))
        return false;
    // Taken after the padding, so that the pairs are formed over the padded count.
    const int n = pdev->wPhysPageCount;
    const bool binding = pdev->enviro.priv.wBookletBinding == 1;
    for (int i = 1; i <= n / 2; ++i) {
        // The order within a pair alternates from side to side, and binding 1 reverses it. Eight
        // pages go out as (8,1), (2,7), (6,3), (4,5), or with binding 1 as (1,8), (7,2), (3,6),
        // (5,4).
        const bool outerFirst = (i % 2 == 1 && !binding) || (i % 2 == 0 && binding);
        if (!(outerFirst ? sendSide(pdev, hPrinter, n - i + 1, i) : sendSide(pdev, hPrinter, i, n - i + 1)))
            return false;
    }
    return true;
}

// Booklet style 3 with covers: the cover pages the switches print take the outer places, blank pages
// the others.
bool sendBookletWithCovers(PDEV* pdev, HANDLE hPrinter)
{
    DrvDbgPrintA("Drv: PM_CloseJob wDocStyle == 3\n");
    const DrvPrivate& p = pdev->enviro.priv;
    const int fo = p.wCoverOutside != 0, bo = p.wBackCoverOutside != 0, fi = p.wCoverInside != 0,
              bi = p.wBackCoverInside != 0;
    // j counts the cover pages that are printed. The rest is padded to a multiple of four, and 4 -
    // j further blanks stand in for the covers that are not printed. Ten pages with both outside
    // covers have j = 2 and 8 inner pages, so pad is 0 and two blanks bring the total to 12.
    const int j = fo + bo + fi + bi;
    // The added 4 keeps the remainder from going negative when there are fewer pages than printed
    // covers.
    const int k = ((pdev->wPhysPageCount - j) % 4 + 4) % 4;
    const int pad = k ? 4 - k : 0;
    if (!addBlankPages(pdev, pad) || !addBlankPages(pdev, j != 4 ? 4 - j : 0))
        return false;
    const int n = pdev->wPhysPageCount;
    // d is the number of blanks at the end of the document, so n - d is its last real page, which
    // is the outside back cover when that one is printed. In the ten-page case d is 0 - 2 + 4 = 2
    // and n - d is 10.
    const int d = n == j ? 0 : pad - j + 4;
    // o hands out blanks from the end for unprinted covers, 4 - j in all over the first two sides.
    // r starts at the highest page they leave free and then counts down. m records that r has
    // already jumped over the back covers.
    int r = n - 4 + j, o = 0, m = 0;
    for (int side = 1; side <= n / 2; ++side) {
        int a = 0, b = 0;
        if (side == 1) {
            // Outer cover side. With ten pages and both outside covers, a is page 1 and b is page
            // 10, sent as (10,1).
            a = fo ? 1 : n - o++;
            b = bo ? n - d : n - o++;
        } else if (side == 2) {
            // Inner cover side. The inside front cover is page 2 behind a printed outside cover,
            // otherwise page 1; the inside back cover comes just before the outside one. In the
            // ten-page case neither is printed, so the side holds the blanks 12 and 11.
            b = fi ? (fo ? 2 : 1) : n - o++;
            a = bi ? n - d - bo : n - o++;
        } else {
            // t is the rising partner of r and starts just after the printed front covers. In the
            // ten-page case, sides 3 to 6 go out as (9,2), (3,8), (7,4) and (5,6).
            int t = side + fo + fi - 2;
            // On its way down, r leaves the blanks and meets the back covers, which the first two
            // sides have already used. It steps over them once: in the ten-page case r starts at
            // 10 and becomes 9.
            if (m == 0 && r <= n - d) {
                m = 1;
                r -= bo + bi;
            }
            // The same step for t when there are few inner pages. Three pages with both outside
            // covers give n = 8 and d = 5; on side 4, t is 3, the back cover, and moves on to the
            // blank page 4.
            if ((n - bo - bi) - d < t)
                t += bo + bi;
            if (side % 2 == 0) {
                b = t;
                a = r;
            } else {
                a = t;
                b = r;
            }
            --r;
        }
        if (p.wBookletBinding == 1)
            std::swap(a, b);
        if (!sendSide(pdev, hPrinter, b, a))
            return false;
    }
    return true;
}

// Reverse order: the kept pages from the last to the first.
bool sendReversed(PDEV* pdev, HANDLE hPrinter)
{
    // Walks the stored pages downwards. Format 2 offers them to the renderer, while otherwise the
    // file's bytes go to the spooler as they are, PM_AddAPage having written the job record
    // beforehand in format 1.
    DrvDbgPrintA("Drv: PM_CloseJob wPrinterType = %d\n", pdev->enviro.priv.wPrinterType);
    for (int sheet = pdev->wPhysPageCount; sheet >= 1; --sheet) {
        pipe::StoredPage page;
        const bool read = pipe::makePageInfoFromMetaFile(*pdev, sheet, page);
        if (fileFormat(*pdev) == 2) {
            if (!read)
                MessageBoxA(nullptr, "makePageInfoFromMetaFile", "error", MB_OK);
            const bool sent = read && pipe::offerSheet(pdev, hPrinter, page.pieces(), nullptr);
            // Deleted before the result is looked at, so a page that fails to go out does not
            // leave its file behind either.
            pipe::deletePageFile(*pdev, sheet);
            if (!sent)
                return false;
        } else {
            if (!read)
                break;
            const bool sent = PSP_WriteSpool(hPrinter, page.bytes.data(), static_cast<DWORD>(page.bytes.size()), kSpoolPieces);
            pipe::deletePageFile(*pdev, sheet);
            if (!sent)
                return false;
        }
    }
    return true;
}

// Format 2 job end: "GDIJ" until the renderer takes it (at most L + 2 refusals), what it made, and the
// driver's own PL job end and PJL trailer.
bool sendJobEnd(PDEV* pdev, HANDLE hPrinter)
{
    DrvDbgPrintA("Drv: PM_CloseJob invoke Sorter_ReceiveMetaData with \"GDIJ\", wPrnFileFormat == 2\n");
    // Computed in 64 bits, because copies times pages times 10 can exceed 32 bits. Two copies of
    // six pages give a limit of 120.
    const int64_t limit = static_cast<int64_t>(static_cast<int16_t>(pdev->enviro.dmPublic.dmCopies)) *
                          pdev->wPhysPageCount * 10;
    pipe::Drain drain(pdev, hPrinter, "Drv: PM_CloseJob invoke PSP_WriteSpool %d bytes\n");
    const pipeline::OfferResult end = pipeline::offerJobEnd(pipe::binding(*pdev), pdev->hJob, drain.get(), limit);
    if (!end.accepted)
        DrvDbgPrintA("(i++ > (pdev->enviro.dmPublic.dmCopies*pdev->wPhysPageCount*10))\n");
    DrvDbgPrintA("Drv: PM_CloseJob invoke Sorter_FreeMemBlock\n");
    // Finished before the job end is written, so that the renderer's output comes ahead of the
    // trailer. A refused job end was only logged above; the result rests on the drain and the
    // writes below.
    if (!drain.finish())
        return false;
    DrvDbgPrintA("Drv: PM_CloseJob send out new GDI format job end\n");
    bool ok = PSP_WriteSpool(hPrinter, pl::kRecord23, sizeof pl::kRecord23, kSpoolWhole);
    for (std::string_view text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel})
        ok = ok && PSP_WriteSpool(hPrinter, text.data(), static_cast<DWORD>(text.size()), kSpoolWhole);
    if (!ok)
        pdev->flPageState |= kJobAborted;
    return ok;
}

}  // namespace

namespace pipe {

// Builds the job record from a zeroed buffer, so a shorter jobInfo leaves zeros behind it and a
// longer one is cut at kJobInfoSize.
std::vector<uint8_t> makeJobMessage(const PDEV& pdev, std::span<const uint8_t> jobInfo)
{
    std::vector<uint8_t> message(meta::kJobHeadSize, 0);
    meta::JobHead::dwTag::write(message.data(), meta::kJobMagic);
    meta::JobHead::dwSize::write(message.data(), static_cast<uint32_t>(meta::kJobHeadSize));
    uint8_t* info = meta::JobHead::info::at(message.data());
    std::memcpy(info, jobInfo.data(), std::min(jobInfo.size(), meta::kJobInfoSize));
    // The high bits are added only to a style that is set; style 0 stays 0.
    const uint16_t style = meta::JobInfo::wDocStyle::read(info);
    if (style)
        meta::JobInfo::wDocStyle::write(info, static_cast<uint16_t>(style | meta::kDocStyleHighBits));
    // Widened through int32_t to keep the sign: a dmDuplex of -1 is stored as 0xFFFFFFFF.
    meta::JobInfo::dwDuplexPublic::write(info, static_cast<uint32_t>(static_cast<int32_t>(pdev.enviro.dmPublic.dmDuplex)));
    return message;
}

// Writes the block totals into the caller's pageInfo as well as into the new head. Offsets count
// from the start of the data, not from the head: blocks of 100, 0 and 40 bytes get offsets 0, 100
// and 100. pageInfo must reach past the last descriptor, which PM_AddAPage makes sure of by
// checking its size.
std::vector<uint8_t> makePageHead(std::span<uint8_t> pageInfo, const std::array<PageBlock, meta::kBlockCount>& blocks)
{
    std::vector<uint8_t> head(meta::kPageHeadSize, 0);
    uint32_t offset = 0;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        const auto total = static_cast<uint32_t>(blocks[i].total());
        meta::BlockDesc::dwTotal::write(pageInfo.data() + meta::kDescriptorAt[i], total);
        meta::BlockDesc::dwUsed::write(pageInfo.data() + meta::kDescriptorAt[i], total);
        meta::PageHead::dwBlockSizes::write(head.data(), i, total);
        meta::PageHead::dwBlockOffsets::write(head.data(), i, offset);
        offset += total;
    }
    meta::PageHead::dwHeadSize::write(head.data(), static_cast<uint32_t>(meta::kPageHeadSize));
    meta::PageHead::dwDataSize::write(head.data(), offset);
    // Copied last, so that the head carries the descriptors just filled in.
    std::memcpy(meta::PageHead::info::at(head.data()), pageInfo.data(), std::min(pageInfo.size(), meta::kPageInfoSize));
    return head;
}

bool wholePageMode(const PDEV& pdev)
{
    return meta::isPosterLayout(pdev.enviro.priv.wLayoutCode) && fileFormat(pdev) == 2;
}

// Common way to the renderer for fresh sheets and for stored pages in reverse order. Without an
// open job and its table it fails before a drain is set up.
bool offerSheet(PDEV* pdev, HANDLE hPrinter, std::span<const std::span<const uint8_t>> pieces, const char* drainLine)
{
    if (!pdev->hJob || !pdev->pBandTable)
        return false;
    Drain drain(pdev, hPrinter, drainLine);
    pipeline::OfferResult result;
    if (wholePageMode(*pdev)) {
        // offerWholePage takes the sheet as one run of bytes, so the pieces are joined here; the
        // other mode passes them on uncopied.
        std::vector<uint8_t> whole;
        for (auto piece : pieces)
            whole.insert(whole.end(), piece.begin(), piece.end());
        result = pipeline::offerWholePage(binding(*pdev), pdev->hJob, drain.get(), whole);
    } else {
        result = pipeline::offerPagePieces(binding(*pdev), pdev->hJob, drain.get(), pieces);
    }
    // The drain comes first in the test, so it is finished even when the sheet was refused.
    return drain.finish() && result.accepted;
}

}  // namespace pipe

// Derives the renderer's path from the driver's own: a file "abcdrv.dll" gives the prefix "abc"
// and "abcRDR.DLL" in the same folder. The prefix is stored in the private settings, where
// openRendererJob picks it up. The call succeeds only with all four exports bound; otherwise
// everything is unbound again.
BOOL LoadWSSORTERLibrary(PDEV* pdev)
{
    if (!pdev)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string path = driverFilePath(pdev->hPrinter);
    const size_t cut = driverSuffixAt(path);
    if (cut != std::u16string::npos) {
        const size_t slash = path.rfind(u'\\', cut);
        // The part between the last backslash and the suffix, or from the start when there is no
        // backslash.
        const std::u16string prefix = path.substr(slash == std::u16string::npos ? 0 : slash + 1,
                                                  cut - (slash == std::u16string::npos ? 0 : slash + 1));
        WCHAR* stored = pdev->enviro.priv.wszModelPrefix;
        const size_t cap = sizeof pdev->enviro.priv.wszModelPrefix / sizeof(WCHAR);
        std::memset(stored, 0, sizeof pdev->enviro.priv.wszModelPrefix);
        // At most cap - 1 characters go into the zeroed field, so the stored prefix keeps its
        // terminator.
        std::memcpy(stored, prefix.data(), std::min(prefix.size(), cap - 1) * sizeof(WCHAR));
        path.resize(cut);
        path += u"RDR.DLL";
        DrvDbgPrintA("LoadWSSORTERLibrary : %s\n", ps::to_utf8(path).c_str());
        pdev->hRenderLib = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    }
    if (pdev->hRenderLib) {
        pdev->pfnOpenJob = bindExport<render::OpenJobFn>(pdev->hRenderLib, "Sorter_OpenJob");
        pdev->pfnCloseJob = bindExport<render::CloseJobFn>(pdev->hRenderLib, "Sorter_CloseJob");
        pdev->pfnReceiveMetaData = bindExport<render::ReceiveMetaDataFn>(pdev->hRenderLib, "Sorter_ReceiveMetaData");
        pdev->pfnFreeMemBlock = bindExport<render::FreeMemBlockFn>(pdev->hRenderLib, "Sorter_FreeMemBlock");
        if (pdev->pfnOpenJob && pdev->pfnCloseJob && pdev->pfnReceiveMetaData && pdev->pfnFreeMemBlock) {
            DrvDbgPrintA("LoadWSSORTERLibrary : leave\n");
            return TRUE;
        }
    }
    unbind(pdev);
    DrvDbgPrintA("LoadWSSORTERLibrary : leave with false\n");
    return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
}

BOOL PM_AddAPage(PDEV* pdev, HANDLE hPrinter, const PageHandOff& page)
{
    DrvDbgPrintA("Drv: PM_AddAPage=============entry\n");
    // The sizes are checked before anything is built, because makePageHead writes at fixed places
    // inside the page info.
    if (!pdev || page.pageInfo.size() < meta::kPageInfoSize || page.jobInfo.size() < meta::kJobInfoSize)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    pdev->bPageHandedOn = 1;
    if (pdev->flPageState & kJobAborted)
        return FALSE;
    const std::vector<uint8_t> jobMessage = pipe::makeJobMessage(*pdev, page.jobInfo);
    const std::vector<uint8_t> head = pipe::makePageHead(page.pageInfo, page.blocks);
    const int format = fileFormat(*pdev);

    // The sheet must already be counted when it arrives here: a count of 1 marks the first sheet,
    // the one that opens the renderer job.
    if (pdev->wPhysPageCount == 1 && format == 2) {
        pdev->bPipelineFailed = !openRendererJob(pdev, jobMessage);
        if (pdev->bPipelineFailed)
            return FALSE;
    } else {
        DrvDbgPrintA("Drv: PM_AddAPage: wPhysPageCount %d, wPrnFileFormat %d\n", pdev->wPhysPageCount, format);
    }
    // Turns away later sheets of a job whose renderer did not open, without another attempt to
    // load it.
    if (format == 2 && (pdev->bPipelineFailed || !pdev->hJob))
        return FALSE;

    if (keepsPages(*pdev)) {
        // Stored pages hold no job record, so in format 1 it has to reach the spooler before they
        // are sent back.
        if (format == 1 && !writeJobRecordOnce(pdev, hPrinter, jobMessage)) {
            pdev->flPageState |= kJobAborted;
            return FALSE;
        }
        if (!pipe::storePage(pdev, head, page.blocks))
            return FALSE;
        // This style does not wait for the job end: when a fourth page completes a group, its
        // sheet goes out at once.
        if (docStyle(pdev->enviro.priv) == meta::DocStyle::FifthStyle && pdev->wPhysPageCount % 4 == 0)
            return PM_SendBookletSheet(pdev, hPrinter);
        return TRUE;
    }
    if (format == 2) {
        DrvDbgPrintA("Drv: PM_AddAPage=============call sendOnePageToSpooler\n");
        return sendOnePageToSpooler(pdev, hPrinter, head, page.blocks);
    }
    DrvDbgPrintA("Drv: PM_AddAPage=============call PM_PushData\n");
    // The && keeps the record ahead of the sheet and holds the sheet back if the record could not
    // be written.
    if (writeJobRecordOnce(pdev, hPrinter, jobMessage) && pushSheet(hPrinter, head, page.blocks))
        return TRUE;
    pdev->flPageState |= kJobAborted;
    return FALSE;
}

// Sends the last four stored pages as two sides. With n = 8 these are (8,5) and (6,7), or with
// binding 1 (5,8) and (7,6). A failed first side keeps the second from being sent.
BOOL PM_SendBookletSheet(PDEV* pdev, HANDLE hPrinter)
{
    const int n = pdev->wPhysPageCount;
    if (n < 4)
        return FALSE;
    if (pdev->enviro.priv.wBookletBinding == 1)
        return sendSide(pdev, hPrinter, n - 3, n) && sendSide(pdev, hPrinter, n - 1, n - 2);
    return sendSide(pdev, hPrinter, n, n - 3) && sendSide(pdev, hPrinter, n - 2, n - 1);
}

// Runs an empty logical page through the normal page start and end, so it is counted and handed on
// like a drawn one. kBlankPage is set for the length of both calls and cleared on either way out,
// so the next real page does not inherit it.
BOOL PM_SendBlankPage(PDEV* pdev)
{
    pdev->flPageState = (pdev->flPageState & ~kPageSent) | kInPage | kBlankPage;
    if ((pdev->flPageState & kJobAborted) || DLCMF_LogicalPageStart(pdev) <= 0) {
        pdev->flPageState &= ~kBlankPage;
        return FALSE;
    }
    pdev->flPageState = (pdev->flPageState & ~kInPage) | kPageSent;
    const int ended = DLCMF_LogicalPageEnd(pdev, 1);
    pdev->flPageState &= ~kBlankPage;
    return ended > 0;
}

// Sends what was kept, then the job end, then releases the renderer and resets the job's state.
// The clean-up also runs after an abort or a failed send; only the output is skipped then.
BOOL PM_CloseJob(PDEV* pdev, HANDLE hPrinter)
{
    if (!pdev)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const DrvPrivate& p = pdev->enviro.priv;
    const bool kept = keepsPages(*pdev);
    bool ok = !(pdev->flPageState & kJobAborted);
    // Reverse order is tested first, so it takes precedence over a booklet style set at the same
    // time.
    if (ok && p.wPrinterType != 0)
        ok = sendReversed(pdev, hPrinter);
    else if (ok && docStyle(p) == meta::DocStyle::Booklet && !p.wCoverOn)
        ok = sendBooklet(pdev, hPrinter);
    else if (ok && docStyle(p) == meta::DocStyle::Booklet && pdev->wPhysPageCount > 0)
        ok = sendBookletWithCovers(pdev, hPrinter);
    else if (docStyle(p) == meta::DocStyle::FifthStyle)
        DrvDbgPrintA("Drv: PM_CloseJob wDocStyle == 4\n");
    // Only after the senders above, which still read the stored pages.
    if (kept)
        pipe::removeTempFolder(pdev);

    pdev->bPageHandedOn = 0;
    const int format = fileFormat(*pdev);
    // This value feeds the log line only; the bytes sent come from kEnd or from sendJobEnd.
    const uint32_t endValue = format == 2 ? 0x4744494Au : meta::kJobEndMagic;
    const char endText[5] = {static_cast<char>(endValue), static_cast<char>(endValue >> 8),
                             static_cast<char>(endValue >> 16), static_cast<char>(endValue >> 24), 0};
    DrvDbgPrintA("Drv: PM_CloseJob EndJob = 0x%X, \"%4.4s\"\n", endValue, endText);
    // A job without sheets gets no job end and still reports success.
    if (ok && pdev->wPhysPageCount != 0) {
        if (format == 1) {
            DrvDbgPrintA("Drv: PM_CloseJob invoke PSP_WriteSpool, wPrnFileFormat == 1\n");
            static constexpr uint8_t kEnd[4] = {'G', 'D', 'I', 'J'};
            ok = PSP_WriteSpool(hPrinter, kEnd, sizeof kEnd, kSpoolWhole);
        } else if (pdev->hJob && pdev->pBandTable) {
            ok = sendJobEnd(pdev, hPrinter);
        } else {
            ok = false;
        }
    }
    // Has to follow sendJobEnd, which still needs the open job and the bound functions.
    releaseRenderer(pdev);
    pdev->bPipelineFailed = 0;
    pdev->bJobRecordSent = 0;
    // Back to zero, so that the next job's first sheet is counted as 1 again and opens its own
    // renderer job.
    pdev->wPhysPageCount = 0;
    pdev->wLogicalPage = 0;
    DrvDbgPrintA("Drv: PM_CloseJob leave\n");
    return ok ? TRUE : FALSE;
}

}  // namespace driver
