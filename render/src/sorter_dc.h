// SorterDC, the renderer's job context behind the job handle, and the constants of its flow.
//
// A context is two parts. ContextState is what a band thread's private copy takes over by value:
// settings, page geometry, the page's band index, counters, the stored headers, and the handles of
// what stays the job's (the band-block table, the colour library, the dither tables, the page
// stores). ContextOwned is what each context has of its own: its buffers, colour cache, brush
// pattern and page dumps. A copy starts with an empty ContextOwned and allocates what it needs;
// whatever a context owns is freed with it, the job's with the job and a thread's with its copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "band_drawn.h"
#include "band_end.h"
#include "band_output.h"
#include "debug_dumps.h"
#include "memory/global_buffer.h"
#include "render/meta_records.h"
#include "page_store.h"
#include "render/stream_records.h"

struct SorterDC;

namespace cms {
struct CMSSrc;
struct CMSSettings;
struct CMSCalibrations;
struct CMSDst;
}  // namespace cms

namespace render {

// The renderer's view of one data block of the current page.
struct BlockCursor {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t readPos = 0;
};

// The colour library's exports, called through pointers of exactly their own types.
using CmsMainFn = int32_t (*)(cms::CMSSrc*, cms::CMSSettings*, cms::CMSCalibrations*, cms::CMSDst*);
using CmsVersionFn = uint32_t (*)();
using ColorTransferFn = uint32_t (*)(SorterDC*, const uint8_t* src, uint8_t* dst, uint16_t width, uint16_t rows);
struct ColorCacheEntry;
struct DitherCells;
struct DitherMatrices;

inline constexpr uint32_t kStateJobHeaderSent = 0x8;

// Band buffer state bits of dwRenderState (bit 3 is the job header's).
inline constexpr uint32_t kStateBandsInUse = 0x1;
inline constexpr uint32_t kStateFourPlanes = 0x20;
inline constexpr uint32_t kStateKPlane = 0x40;

inline constexpr uint32_t kIndexedBrushes = 1024;

using ps::memory::GlobalBuffer;

// Band buffers: the band of 32-bit pixels, the band work buffer, the current band's C, M, Y, K
// planes and the poster tile planes. They grow only: each block keeps its allocated capacity, and
// dwPlaneCapacity is that of the whole set of planes, set once all of them were allocated.
struct BandBufferSet {
    GlobalBuffer rgbBand, bandWork;
    std::array<GlobalBuffer, 4> bandPlanes;
    std::array<GlobalBuffer, 4> tilePlanes;
    uint32_t dwPlaneCapacity = 0;
};

// One band thread's band buffers, kept by the job from page to page: a page's threads then neither
// fault in nor clear fresh memory (see TakeBandBuffers).
struct BandBuffers : BandBufferSet {
    uint32_t layout = 0;    // kStateFourPlanes or kStateKPlane: the planes they were allocated for
    size_t whiteBytes = 0;  // the band of pixels is white in this many leading bytes
};

// What a context has of its own (see the top of the file); empty in a new band thread's copy.
struct ContextOwned : BandBufferSet {
    // Job buffers: two row buffers for bitmaps, the coder work area.
    std::array<GlobalBuffer, 2> rowBuffers;
    GlobalBuffer workArea;
    BandDrawnArea drawnArea;  // where drawing wrote into rgbBand since it was last white
    std::vector<BandBuffers> threadBands;  // one set a band thread (the job's context only)
    GlobalBuffer pattern;  // the expanded brush, 32-bit pixels
    uint32_t dwPatternRowPixels = 0, dwPatternRows = 0;
    // The saturation cache: it is written on every lookup, so each band thread has its own.
    uint32_t nCacheNext = 0, nCacheCount = 0;
    GlobalBuffer hCacheEntries, hCacheBuckets;
    ColorCacheEntry* pCacheEntries = nullptr;  // views of the two blocks above
    int32_t* pCacheBuckets = nullptr;
    uint8_t bGroupInked = 0;  // a band with ink was sent (band threads settle the blank page)
    PageDumps dumps;          // captures are made on the single-thread path only
    GlobalBuffer gather;      // a page message that arrives in pieces (the job's context only)
};

// What a band thread's copy takes over from the job's context by value (see the top of the file).
struct ContextState {
    std::array<uint8_t, meta::kJobInfoSize> JobInfo{};   // copy of the job record; wDocStyle rewritten
    std::array<uint8_t, meta::kPageInfoSize> PageInfo{}; // copy of the current page information
    std::array<render::BlockCursor, meta::kBlockCount> blocks{};  // stream order
    HMODULE hCmsModule = nullptr;
    uint16_t wFirstPageBits = 0;
    uint32_t dwTonerLimitText = 0, dwTonerLimitGraph = 0, dwTonerLimitPhoto = 0;
    std::array<uint8_t, 3> bColorAdjust{};
    std::array<uint8_t, 3> bCmsCurve{};
    uint32_t dwUseCms = 1;
    render::CmsMainFn pfnGDIPrintCMSmain = nullptr;
    render::CmsVersionFn pfnGetCMSDllVersion = nullptr;
    render::ColorTransferFn pfnColorTransfer = nullptr;
    std::array<uint8_t, 8> bLastColorSet{};
    uint32_t dwRenderState = 0;
    uint16_t wCurPageNo = 0, wCurBandNo = 0;
    uint16_t wBandWidth = 0, wBandHeight = 0;
    meta::CompressMode CompressMode = meta::CompressMode::Jbig;
    uint32_t DebugOpt = 0;
    std::array<uint8_t, pl::kGdipSize> PageHeader{};     // big-endian once kept
    meta::BANDBlockData* pShareMemBlk = nullptr;
    std::array<HGLOBAL, meta::kBandSlots> blockHandle{};
    std::array<uint8_t*, meta::kBandSlots> blockData{};
    uint32_t dwCurrentFree = 0, dwCurFillSize = 0, dwBlockSize = 0, dwHeaderChk = 0;
    uint16_t wRotatePage = 0;
    uint16_t wKeepCompatible = 1;
    uint32_t dwAllocOk = 0;
    uint32_t dwBookletSide = 0;
    // Diagnostics switches (read with the configuration).
    uint16_t DbgLevel = 0, DbgLog = 0, DbgView = 0, CaptureFile = 0;
    std::string DbgLogPath;  // host path
    uint8_t SaveMetaData = 0;
    uint16_t wCurPageStartBlkNo = 0;
    uint16_t wBandsInPage = 0;
    // Page gathering for a page message that arrives in pieces (the job's context only).
    uint32_t dwPieces = 0, dwGathered = 0, dwPageTotalSize = 0;
    // Last rendered page: paper code, tray word, media code, band count.
    uint16_t wLastPaper = 0, wLastTray = 0, wLastMedia = 0, wLastBands = 0;
    uint32_t bBlankPage = 0;
    std::array<uint16_t, meta::kMaxBands * 2 + 2> lpbSequence{};  // band order of the page
    uint32_t dwStartPosition = 0;
    uint8_t bDuplexOn = 0, bSavedDuplexOn = 0;
    std::array<uint8_t, 4> bDuplexSub{};
    uint16_t wSavedDocStyle = 0;
    uint32_t bJobOpen = 0;
    char szPrefix[65] = {};
    uint8_t bModelVariant = 0;
    uint8_t bLastBandMark = 0;
    uint8_t bReplayStarted = 0;
    uint8_t bFileMode = 0;
    uint32_t dwHeldPages = 0;        // page files saved (manual duplex)
    uint32_t dwPageHeadersSent = 0;  // page headers written into the ring
    uint32_t dwSavedStart = 0;       // start an odd duplex page leaves for the even page after it
    uint32_t dwNextPageFile = 0;     // manual duplex replay: the next page file to send
    char bTempPath[256] = {};  // the job's private temporary folder (Windows form), ending in '\'
    uint8_t bCollateCopy = 0;
    uint16_t wCopiesDone = 0;
    uint32_t dwCollateReadPos = 0, dwCollateSavePos = 0;
    uint8_t bCollateCopyProcessFlag = 0;
    // Poster tile: width, line width, height, bands, x, y, bottom, index.
    uint16_t wTileWidth = 0, wTileLineWidth = 0, wTileHeight = 0, wTileBands = 0;
    uint16_t wTileX = 0, wTileY = 0, wTileBottom = 0, wTileIndex = 0;
    uint16_t wTileComplete = 0;  // band end sent the current poster tile
    uint8_t bCollateFlag = 0;
    uint8_t bCollateDropped = 0;  // software collation given up for the job (no collate file)
    std::array<uint8_t, pl::kGdibSize> MultiBit{};  // the current band's GDIB header (big-endian)
    std::u16string szCollateFile;
    uint16_t wBandHeightCfg = 256;
    std::u16string szAppData;
    uint16_t OpenMultiObj = 1, OpenMultiThread = 1;
    // Further configuration values.
    uint32_t dwJobConfig = 0;
    uint32_t PerformanceFlag = 0;
    uint32_t PrintBlackByKOnly = 1;
    uint32_t PageMode = 0;
    std::string RGBPath, CMYKPath, CMYKHalftonePath, CMYK4bPath;
    std::array<uint8_t, 4> bDuplexSubSaved{};
    // The page's band index: band threads read it as the single-thread path does (each band's
    // raster-operation flag decides how drawing tags untouched pixels).
    std::array<uint8_t, meta::kMaxBands * meta::kBandIndexEntrySize> bandIndex{};
    uint32_t dwPageFinished = 0, dwPageWord2 = 0;
    // Page counters of the band loop (lines; the pending empty bands are dwPendingWhiteBands).
    uint16_t wLeadingBlankLines = 0, wLinesDone = 0, wContentSeen = 0;
    uint16_t wMetaUsedUp = 0;  // the Meta Command block has been read to its end
    int32_t bRop = 0;          // the band mixes raster operations: keep untouched pixels' tags
    // Drawing state of the colour command, kept across bands until the next one.
    uint32_t dwColorWord = 0;
    uint8_t bRop3 = 0, bNoSource = 0, bWatermark = 0;
    uint32_t dwWatermarkColor = 0;
    uint8_t bWatermarkFill = 0;  // the job's watermark fill byte: solid instead of dotted
    // Brush index: ColorRop Data offsets of brushes 1..1024; the overflow walk starts at dwBrushIndexEnd.
    std::array<uint32_t, render::kIndexedBrushes> brushIndex{};
    uint32_t dwBrushesIndexed = 0, dwBrushIndexEnd = 0, dwBrushOverflow = 0, dwBrushAsked = 0;
    uint8_t bBrushIndexBuilt = 0;
    // Band output seam and band tap (tests and tools); null in normal runs.
    render::BandOutput* pBandOutput = nullptr;
    render::BandTap pfnBandTap = nullptr;
    void* pBandTapUser = nullptr;
    std::shared_ptr<render::PageStore> pageStore;     // booklet side-by-side store (job-wide)
    std::shared_ptr<render::TurnedPageStore> turnedStore;  // stored-page mode: set when it is on
    uint32_t bBlankPageMark = 1;   // 1 while every band of the page coded empty
    uint32_t bTileEndMark = 0;
    uint32_t dwPendingWhiteBands = 0;
    uint32_t dwRemainderLines = 0, dwLastBandIndex = 0;
    // Colour conversion state of the page (colour.cpp); band threads get their own cache storage.
    uint32_t bAdjustValid = 0;
    std::array<uint16_t, 3> wLevel{};
    int32_t nBrightness = 0, nContrast = 0;
    std::array<uint8_t, 256> ToneCurve{};
    const uint8_t* pToneCurve = nullptr;
    std::array<std::array<uint8_t, 256>, 3> ChannelCurve{};
    uint32_t bCacheOn = 0;
    uint16_t bColorTransferChosen = 0;
    render::PlaneTap pfnPlaneTap = nullptr;  // tests and tools; null in normal runs
    void* pPlaneTapUser = nullptr;
    std::shared_ptr<const render::DitherCells> pDitherCells;        // read-only while bands run
    std::shared_ptr<const render::DitherMatrices> pDitherMatrices;
    // The job's private folder (host form) removed at job end, and the model-prefix folder.
    std::string jobFolderHost;
    std::u16string jobReservation;  // the unique temporary file that reserved the folder's name
    uint8_t bJobAccepted = 0;       // the job record was taken; pages are refused before it
    HGLOBAL hSelf = nullptr;  // the global memory that holds this context
};

}  // namespace render

struct SorterDC : render::ContextState, render::ContextOwned {
    SorterDC() = default;
    // A band thread's context: the job's state, and nothing of its own yet.
    explicit SorterDC(const render::ContextState& job) : render::ContextState(job)
    {
        // The band buffer bits describe buffers the job holds and this context does not.
        dwRenderState &= ~(render::kStateBandsInUse | render::kStateFourPlanes | render::kStateKPlane);
        if (pToneCurve) pToneCurve = ToneCurve.data();  // the curve this context carries
    }
};

namespace render {

// The job and page settings the renderer consults throughout a page, read through their declarations.
template <typename F>
typename F::type jobGet(const SorterDC& dc)
{
    static_assert(F::end <= meta::JobInfo::size);
    return F::read(dc.JobInfo.data());
}
template <typename F>
typename F::type pageGet(const SorterDC& dc)
{
    static_assert(F::end <= meta::PageInfo::size);
    return F::read(dc.PageInfo.data());
}
// The duplex mode: the document style in the low bits of the job's wDocStyle (after job intake the
// word keeps only those bits).
inline meta::DocStyle duplexMode(const SorterDC& dc) { return meta::docStyleOf(jobGet<meta::JobInfo::wDocStyle>(dc)); }
inline void setDuplexMode(SorterDC& dc, meta::DocStyle mode)
{
    uint16_t word = jobGet<meta::JobInfo::wDocStyle>(dc);
    meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), static_cast<uint16_t>((word & ~meta::kDocStyleMask) |
                                                                             (static_cast<uint16_t>(mode) & meta::kDocStyleMask)));
}
inline bool isBooklet(const SorterDC& dc) { return duplexMode(dc) == meta::DocStyle::Booklet; }
inline uint16_t layoutCode(const SorterDC& dc) { return jobGet<meta::JobInfo::wLayoutCode>(dc); }
inline meta::PosterLayout posterLayout(const SorterDC& dc) { return static_cast<meta::PosterLayout>(layoutCode(dc)); }
inline bool isPoster(const SorterDC& dc) { return meta::isPosterLayout(layoutCode(dc)); }
inline bool isTiledPoster(const SorterDC& dc) { return meta::isSquarePoster(posterLayout(dc)); }
inline bool isMonochrome(const SorterDC& dc) { return jobGet<meta::JobInfo::bMonochrome>(dc) != 0; }
inline bool longEdgeFeed(const SorterDC& dc) { return jobGet<meta::JobInfo::wFeedLongEdge>(dc) != 0; }
inline bool bookletRotate(const SorterDC& dc) { return jobGet<meta::JobInfo::wBookletRotate>(dc) != 0; }
// Bits per pixel of the job's planes: 2 to the power of the bits exponent.
inline uint32_t bitsPerPixel(const SorterDC& dc) { return 1u << (jobGet<meta::JobInfo::bCMSBitMode>(dc) & 3); }
inline uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

}  // namespace render
