// The renderer's exports: opening, feeding and closing a job, and the job record's intake.
#include "job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "band_blocks.h"
#include "base/errors.h"
#include "base/text.h"
#include "config.h"
#include "diagnostics.h"
#include "platform_calls.h"
#include "page_flow.h"
#include "placement.h"
#include "colour.h"
#include "dither.h"
#include "meta_commands.h"
#include "raster.h"
#include "render/exports.h"
#include "sorter_dc.h"

namespace render {
namespace {

// The context behind a job handle (the handle is the global memory that holds it).
SorterDC* contextOf(HANDLE job)
{
    // The lock taken here is the caller's to release: PinnedContext does so in its destructor,
    // Sorter_CloseJob by hand on each way out that had a context.
    if (!job) return nullptr;
    return static_cast<SorterDC*>(GlobalLock(job));
}

// The context behind a job handle for the length of one call: the global memory that holds it stays
// in place (locked in the memory sense) until the call returns. It serialises nothing; a job's calls
// come one at a time from the driver.
class PinnedContext {
public:
    explicit PinnedContext(HANDLE job) : job_(job), dc_(contextOf(job)) {}
    // A copy would unlock the same handle a second time, so the lock count would no longer match.
    PinnedContext(const PinnedContext&) = delete;
    PinnedContext& operator=(const PinnedContext&) = delete;
    ~PinnedContext()
    {
        // A null context means no lock was taken, so there is nothing to give back.
        if (dc_) GlobalUnlock(job_);
    }
    SorterDC* get() const { return dc_; }

private:
    HANDLE job_;
    SorterDC* dc_;
};

// Mirrors the selectors 1 to 3 (1 becomes 3, 3 becomes 1, 2 stays) and passes other values
// through: 0 stays 0, 7 stays 7. The caller narrows the result to a byte.
uint16_t mapCurve(uint16_t selector)
{
    switch (selector) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return selector;
    }
}

// The job's own limit wins when it lies in 200..400, ends included; then the configured one in
// 201..399; otherwise 250. So a job limit of 0 with 300 configured gives 300, and with 0
// configured gives 250.
uint32_t chooseTonerLimit(uint16_t jobLimit, uint32_t configured)
{
    if (jobLimit >= 200 && jobLimit <= 400) return jobLimit;
    if (configured >= 201 && configured <= 399) return configured;
    return 250;
}

// The job's private folder under the shared temporary folder: a unique name, mode 0700, so one
// user's collate and page files are never reachable or predictable by another.
bool makeJobFolder(SorterDC& dc, const std::u16string& commonAppData)
{
    // The results of both CreateDirectoryW calls are ignored because the folders usually exist
    // already; a folder that is really missing shows up when GetTempFileNameW cannot create its
    // file there.
    std::u16string base = commonAppData + u"\\TAVRIN_DRVP\\";
    CreateDirectoryW(base.c_str(), nullptr);
    std::u16string temp = base + u"temp\\";
    CreateDirectoryW(temp.c_str(), nullptr);
    for (int attempt = 0; attempt < 16; ++attempt) {
        WCHAR name[MAX_PATH] = {};
        // A unique temporary file name reserves the folder name; the folder is made beside it.
        if (!GetTempFileNameW(temp.c_str(), u"JOB", 0, name)) return false;
        std::u16string folder = std::u16string(name) + u".d";
        auto host = ps::fs::toHostPath(folder);
        // mkdir fails on a name that already exists, so success means this call created the folder
        // and no existing one is taken over.
        bool made = host && ::mkdir(host->c_str(), 0700) == 0;
        if (made) {
            // Both names are recorded before the length test below, so that removeJobFolder can
            // still clean up when the path turns out too long and the function returns false.
            dc.jobFolderHost = host->string();
            dc.jobReservation = name;
            std::string narrow = ps::to_utf8(folder) + "\\";
            // The array must also hold the terminator, so a path of exactly its size is refused;
            // the copy below takes size() + 1 bytes.
            if (narrow.size() >= sizeof dc.bTempPath) return false;
            std::memcpy(dc.bTempPath, narrow.c_str(), narrow.size() + 1);
            return true;
        }
        // The reservation of a failed attempt is dropped before the next name is drawn, so failed
        // attempts leave no files behind.
        DeleteFileW(name);
    }
    return false;
}

// The folder goes before the file that reserves its name, so the name is not handed out again
// while the folder still stands. Errors are ignored, and the cleared names make a second call do
// nothing.
void removeJobFolder(SorterDC& dc)
{
    if (!dc.jobFolderHost.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dc.jobFolderHost, ec);  // removes links, never follows them
        dc.jobFolderHost.clear();
    }
    if (!dc.jobReservation.empty()) {
        DeleteFileW(dc.jobReservation.c_str());
        dc.jobReservation.clear();
    }
}

// Needs szPrefix from Sorter_OpenJob for the library's name. A failure is only logged: the three
// CMS members stay as they were and the job goes on without the library.
void loadColourLibrary(SorterDC& dc)
{
    if (!dc.dwUseCms || dc.hCmsModule) {
        SystemDebugger("rdr: Sorter_JobHeader ignore CMS lib\n");
        return;
    }
    std::string path = DriverDirectory() + "\\" + dc.szPrefix + "CMS.dll";
    SystemDebugger(path);
    HMODULE module = LoadLibraryW(ps::to_utf16(path).c_str());
    if (!module) {
        char text[64];
        std::snprintf(text, sizeof text, "LoadLibrary failed: %d\n", static_cast<int>(GetLastError()));
        SystemDebugger(text);
        DbgLogFile(&dc, 0, "LoadLibrary failed: %d\n", static_cast<int>(GetLastError()));
        return;
    }
    auto main = exportOf<CmsMainFn>(module, "GDIPrintCMSmain");
    auto version = exportOf<CmsVersionFn>(module, "GetCMSDllVersion");
    // Both exports are required. A module lacking either is unloaded at once, so hCmsModule is set
    // here only together with both function pointers; Sorter_CloseJob relies on it to free the
    // library.
    if (!main || !version) {
        SystemDebugger("load GDIPrintCMSmain: fail\n");
        FreeLibrary(module);
        return;
    }
    dc.hCmsModule = module;
    dc.pfnGDIPrintCMSmain = main;
    dc.pfnGetCMSDllVersion = version;
}

}  // namespace

std::string DriverDirectory()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The call counts the buffer in bytes, not characters, hence sizeof. On failure the result is
    // an empty string, without the "\3".
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
        return {};
    return ps::to_utf8(folder) + "\\3";
}

// The order matters: the configuration is read before the toner limits are chosen, since its
// values are their fallback, and bJobAccepted is set only at the end, so a record refused on the
// way does not open the gate for pages.
int Sorter_JobHeader(SorterDC& dc, const uint8_t* info, uint32_t length)
{
    SystemDebugger("Rdr: Sorter_JobHeader============enter\n");
    // The length is tested first, so the size word is read only from a record long enough to hold
    // it. The word's two lowest bits are ignored in the comparison.
    if (length < meta::kJobInfoSize || (meta::JobInfo::wJobInfoSize::read(info) & ~3u) != meta::kJobInfoSizeWord) {
        SystemDebugger("Rdr: Sorter_JobHeader============leave 1 @@@@___====\n");
        return 0;
    }
    std::memcpy(dc.JobInfo.data(), info, meta::kJobInfoSize);
    // The duplex flags are taken from the style as received, because the stored copy loses the
    // bits outside kDocStyleMask just below. Sub-flag i is the first flag shifted right by i; the
    // caller's record is left unchanged.
    uint16_t style = meta::JobInfo::wDocStyle::read(info);
    dc.bDuplexOn = (style & meta::kDuplexOnBit) ? 1 : 0;
    for (int i = 0; i < 4; ++i) dc.bDuplexSub[i] = (style & (meta::kFirstDuplexSubFlag >> i)) ? 1 : 0;
    meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), style & meta::kDocStyleMask);
    using DriverName = meta::JobInfo::szDriverName;
    const char* name = reinterpret_cast<const char*>(DriverName::at(info));
    // The name may fill its whole field without a terminator, so the length is bounded by the
    // field's width.
    std::string_view model(name, strnlen(name, DriverName::width));
    // Both conditions must hold: a style other than single-sided and the model text in the name.
    // Sorter_CloseJob deletes the page files when this is set.
    dc.bFileMode = meta::docStyleOf(style) != meta::DocStyle::SingleSided && model.find("Q380S") != std::string_view::npos ? 1 : 0;
    dc.bLastBandMark = 1;
    dc.bWatermarkFill = meta::JobInfo::bWatermarkFill::read(info);

    // Temporary folder: the common application-data folder, then the user's into szAppData.
    WCHAR common[MAX_PATH] = {}, user[MAX_PATH] = {};
    using SpecialFolderFn = BOOL (*)(HWND, LPWSTR, int, BOOL);
    // The function is looked up at run time; without it both paths stay empty and the intake goes
    // on. The common folder is created if absent (TRUE), the user's is only looked up (FALSE).
    if (HMODULE shell = LoadLibraryW(u"shell32.dll")) {
        auto special = render::exportOf<SpecialFolderFn>(shell, "SHGetSpecialFolderPathW");
        if (special) {
            special(nullptr, common, CSIDL_COMMON_APPDATA, TRUE);
            special(nullptr, user, CSIDL_APPDATA, FALSE);
        }
        FreeLibrary(shell);
    }
    dc.szAppData = user;
    // A missing job folder is logged but does not refuse the job.
    if (!makeJobFolder(dc, common)) SystemDebugger("Rdr: Sorter_JobHeader: job folder not created\n");

    ReadRenderConfig(ps::fs::toHostPath(ps::to_utf16(DriverDirectory() + "\\" + dc.szPrefix + "CFG.ini"))
                         .value_or(std::filesystem::path())
                         .string(),
                     dc);
    DbgLogFile(&dc, 0, "!!!!!!!!!Job Begin!!!!!!!!!!");
    loadColourLibrary(dc);
    // The job folder and the CMS library may already exist at this point; they stay with the
    // context and are released by Sorter_CloseJob.
    if (!AllocJobBuffers(dc)) {
        SystemDebugger("Rdr: Sorter_JobHeader: job buffers not allocated\n");
        return 0;
    }
    for (size_t i = 0; i < dc.bColorAdjust.size(); ++i) dc.bColorAdjust[i] = meta::JobInfo::bColorAdjust::read(info, i);
    for (size_t i = 0; i < dc.bCmsCurve.size(); ++i)
        dc.bCmsCurve[i] = static_cast<uint8_t>(mapCurve(meta::JobInfo::wCmsCurve::read(info, i)));
    // The value already in the context goes in as the configured limit and is overwritten by the
    // chosen one, so this must follow ReadRenderConfig.
    dc.dwTonerLimitText = chooseTonerLimit(meta::JobInfo::wTonerLimitText::read(info), dc.dwTonerLimitText);
    dc.dwTonerLimitGraph = chooseTonerLimit(meta::JobInfo::wTonerLimitGraph::read(info), dc.dwTonerLimitGraph);
    dc.dwTonerLimitPhoto = chooseTonerLimit(meta::JobInfo::wTonerLimitPhoto::read(info), dc.dwTonerLimitPhoto);
    DbgLogFile(&dc, 0, "Text Toner Limit = %d", static_cast<int>(dc.dwTonerLimitText));
    DbgLogFile(&dc, 0, "Graph Toner Limit = %d", static_cast<int>(dc.dwTonerLimitGraph));
    DbgLogFile(&dc, 0, "Photo Toner Limit = %d", static_cast<int>(dc.dwTonerLimitPhoto));
    dc.bJobOpen = 1;
    // Until this is set, Sorter_ReceiveMetaData refuses page messages and answers a job end with 1
    // without painting.
    dc.bJobAccepted = 1;
    dc.dwCollateSavePos = 1;  // slot 0 holds the job header
    SystemDebugger("Rdr: Sorter_JobHeader============leave\n");
    return 1;
}

}  // namespace render

using render::DbgLogFile;
using render::DbgViewPrint;
using render::SystemDebugger;

// Creates the context inside global memory and returns its handle, or null when memory fails. The
// caller owns the handle until Sorter_CloseJob. The table is kept by pointer, not copied, so it
// must outlive its use by the job; the last parameter is ignored.
extern "C" __attribute__((visibility("default"))) HANDLE Sorter_OpenJob(meta::BANDBlockData* table,
                                                                        const char* prefix, int)
{
    SystemDebugger("Rdr: Sorter_OpenJob enter\n");
    if (prefix) SystemDebugger(prefix);
    // Fixed memory is tried first, movable memory second; GlobalLock gives the address for either
    // kind.
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(SorterDC));
    if (!handle) handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SorterDC));
    void* memory = handle ? GlobalLock(handle) : nullptr;
    if (!memory) {
        if (handle) GlobalFree(handle);
        SystemDebugger("Rdr: Sorter_OpenJob leave 1\n");
        return nullptr;
    }
    // GlobalAlloc runs no constructor, so the object is built in place; for the same reason
    // Sorter_CloseJob must call the destructor itself before freeing the memory.
    auto* dc = new (memory) SorterDC();
    dc->hSelf = handle;
    dc->pShareMemBlk = table;
    if (prefix) {
        // A longer prefix is cut to 64 characters, so szPrefix needs room for 65 bytes with the
        // terminator.
        size_t n = strnlen(prefix, 64);
        std::memcpy(dc->szPrefix, prefix, n);
        dc->szPrefix[n] = '\0';
    }
    // The prefix's second character picks the variant: "X2" gives 2, "X1" gives 1, another
    // character there gives 0.
    dc->bModelVariant = dc->szPrefix[1] == '1' ? 1 : dc->szPrefix[1] == '2' ? 2 : 0;
    dc->bJobOpen = 1;
    GlobalUnlock(handle);
    SystemDebugger("Rdr: Sorter_OpenJob leave\n");
    return handle;
}

// Routes one message: a job record, a job end, or page data. dwPieces holds the state between
// calls: 0 means the next page message starts a page, anything else that a page is being gathered.
// An accepted piece returns 1; the piece that completes the page returns the painting's result.
extern "C" __attribute__((visibility("default"))) int Sorter_ReceiveMetaData(HANDLE job, const void* message,
                                                                             uint32_t length)
{
    render::PinnedContext pinned(job);
    SorterDC* dc = pinned.get();
    if (!dc || (!message && length)) return 0;
    auto* bytes = static_cast<const uint8_t*>(message);
    DbgViewPrint(dc, 0, "Rdr: Sorter_ReceiveMetaData============enter\n");
    DbgLogFile(dc, 0, "Sorter_ReceiveMetaData");
    // A job record opens with its tag, a page message with its head size: the first u32 tells them apart.
    uint32_t kind = length >= 4 ? meta::JobHead::dwTag::read(bytes) : 0;
    int result = 0;
    if (kind == meta::kJobMagic) {
        DbgViewPrint(dc, 0, "Rdr: Sorter_ReceiveMetaData due to META_JOB_MAGIC_NUMBER\n");
        // A record shorter than its fixed size is refused rather than read past its end.
        result = length >= meta::kJobHeadSize ? render::Sorter_JobHeader(*dc, meta::JobHead::info::at(bytes),
                                                                           length - meta::JobHead::info::offset)
                                               : 0;
    } else if (kind == meta::kJobEndMagic) {
        DbgViewPrint(dc, 0, "Rdr: Sorter_ReceiveMetaData is going to Sorter_PaintAPage, due to META_END_MAGIC_NUMBER\n");
        // A job whose record was refused has printed nothing: its end is complete at once.
        result = dc->bJobAccepted ? render::PaintPage(*dc, nullptr) : 1;
    } else if (!dc->bJobAccepted) {
        result = 0;  // no page before an accepted job record
    } else if (dc->dwPieces == 0) {
        if (length < meta::kPageHeadSize) {
            result = 0;
        } else {
            // The sum is 32 bits wide and may wrap: a data size of 0xFFFFFFFF gives kPageHeadSize
            // - 1. Such a total is below the head size, so it cannot equal length and is refused
            // below.
            dc->dwPageTotalSize = meta::PageHead::dwDataSize::read(bytes) + meta::kPageHeadSize;
            DbgViewPrint(dc, 3, "Rdr: Sorter_ReceiveMetaData pSorterDC->dwPageTotalSize %d\n",
                         static_cast<int>(dc->dwPageTotalSize));
            // A page that arrives whole is painted straight from the caller's message, without a
            // copy.
            if (length == dc->dwPageTotalSize) {
                DbgLogFile(dc, 0, "DEBUG_START");
                DbgViewPrint(dc, 0, "Rdr: Sorter_ReceiveMetaData is going to Sorter_PaintAPage, 2\n");
                result = render::PaintWholePage(*dc, bytes, length);
                DbgLogFile(dc, 0, "DEBUG_END");
            } else if (length > dc->dwPageTotalSize || dc->dwPageTotalSize < meta::kPageHeadSize) {
                result = 0;
            } else {
                // The buffer is sized for the whole page at the first piece, so later pieces are
                // only appended.
                if (!dc->gather.reallocate(dc->dwPageTotalSize)) {
                    dc->dwPieces = 0;
                    return 0;
                }
                dc->dwPieces = 1;
                std::memcpy(dc->gather.data(), bytes, length);
                dc->dwGathered = length;
                result = 1;
            }
        }
    } else {
        ++dc->dwPieces;
        // Cannot go below zero, since gathering goes on only while dwGathered is less than the
        // total. For a total of 1000 and pieces of 400, 400 and 300, the takes are 400, 400 and
        // 200; the last 100 bytes are dropped.
        uint32_t missing = dc->dwPageTotalSize - dc->dwGathered;
        uint32_t take = std::min(missing, length);
        std::memcpy(dc->gather.data() + dc->dwGathered, bytes, take);
        dc->dwGathered += take;
        result = 1;
        if (dc->dwGathered >= dc->dwPageTotalSize) {
            // Cleared before painting, so the next message starts a new page whatever the painting
            // returns. The buffer is released only afterwards, because the painting reads from it.
            dc->dwPieces = 0;
            DbgViewPrint(dc, 0, "Rdr: Sorter_ReceiveMetaData is going to Sorter_PaintAPage, 3\n");
            result = render::PaintWholePage(*dc, dc->gather.data(), dc->dwPageTotalSize);
            dc->gather.reset();
        }
    }
    // Each message is dumped as it came, piece by piece, refused ones included; only the early
    // returns above skip this.
    if (dc->SaveMetaData && length) render::SaveMetaDataDump(*dc, bytes, length);
    DbgViewPrint(dc, 3, "Rdr: Sorter_ReceiveMetaData leave, result %d\n", result);
    return result;
}

extern "C" __attribute__((visibility("default"))) void Sorter_FreeMemBlock(HANDLE job)
{
    render::PinnedContext pinned(job);
    // Without a context or a shared table there is nothing to free, and the call does nothing.
    if (pinned.get() && pinned.get()->pShareMemBlk) render::FreeMemBlocks(*pinned.get());
}

extern "C" __attribute__((visibility("default"))) int Sorter_PaintAPage(HANDLE job, const uint8_t* pageInfo)
{
    render::PinnedContext pinned(job);
    if (!pinned.get()) return 0;
    // A null pageInfo is passed on as it is; that is the value Sorter_ReceiveMetaData uses for the
    // job end.
    return render::PaintPage(*pinned.get(), pageInfo);
}

// Fills the block descriptors from a page head without copying data: the addresses point into the
// caller's message, which must stay in place as long as pageInfo is used.
extern "C" __attribute__((visibility("default"))) int Sorter_PageInfoInit(const uint8_t* pageHead, uint8_t* pageInfo)
{
    if (!pageHead || !pageInfo) return 0;
    const uint8_t* data = pageHead + meta::kPageHeadSize;
    for (int b = 0; b < meta::kBlockCount; ++b) {
        uint32_t size = meta::PageHead::dwBlockSizes::read(pageHead, b);
        uint32_t offset = meta::PageHead::dwBlockOffsets::read(pageHead, b);
        uint8_t* desc = pageInfo + meta::kDescriptorAt[b];
        // Block offsets count from the end of the page head, so an offset of 64 means pageHead +
        // kPageHeadSize + 64.
        meta::BlockDesc::qwAddress::write(desc, reinterpret_cast<uintptr_t>(data + offset));
        meta::BlockDesc::dwTotal::write(desc, size);
        meta::BlockDesc::dwChained::write(desc, 0);
        // Used equals total and nothing is chained: the block is one piece, already full.
        meta::BlockDesc::dwUsed::write(desc, size);
    }
    return 1;
}

// Locks by hand rather than with PinnedContext, whose destructor would unlock the handle after
// GlobalFree had already released it.
extern "C" __attribute__((visibility("default"))) void Sorter_CloseJob(HANDLE job)
{
    SorterDC* dc = render::contextOf(job);
    if (!dc) return;
    DbgLogFile(dc, 0, "*************Job End*************\n");
    DbgViewPrint(dc, 3, "Rdr: Sorter_CloseJob enter\n");
    // A context that is not open is only unlocked; its memory is not freed on this path.
    if (!dc->bJobOpen) {
        DbgViewPrint(dc, 0, "Rdr: Sorter_CloseJob leave immediately due to job is not open\n");
        GlobalUnlock(job);
        return;
    }
    for (uint32_t slot = 0; slot < meta::kBandSlots; ++slot) render::ReleaseSlotBlock(*dc, slot);
    dc->dwRenderState &= ~render::kStateJobHeaderSent;
    if (dc->bFileMode) render::DeletePageFiles(*dc);
    if (!dc->szCollateFile.empty()) {
        DbgLogFile(dc, 0, "CloseJob: CollateFile Name is  = %s", ps::to_utf8(dc->szCollateFile).c_str());
        // A failed delete is logged and the closing goes on, so the remaining resources are still
        // released.
        if (!DeleteFileW(dc->szCollateFile.c_str())) DbgLogFile(dc, 0, "CloseJob: OpenFile error\n");
    }
    if (dc->hCmsModule) {
        DbgViewPrint(dc, 3, "Rdr: Close tavrin cms module : 0x%p\n", static_cast<void*>(dc->hCmsModule));
        FreeLibrary(dc->hCmsModule);
    }
    DbgLogFile(dc, 0, "#2260: free lpbSequence.");
    // Must come before the destructor, which ends the strings holding the folder's and the
    // reservation's names.
    render::removeJobFolder(*dc);
    dc->~SorterDC();  // frees the buffers, the colour cache, the page stores and the dither tables
    // From here on the context no longer exists, so nothing may log through it; only the handle is
    // still valid, and it is unlocked before it is freed.
    GlobalUnlock(job);
    GlobalFree(job);
}
