// Stand-ins for the band end processing, the bitmap command, colour conversion and dither set-up,
// until the band-output work replaces them. Band end taps the band, then sends a deterministic test
// pattern keyed by page and band (stripes, 1 % and 50 % noise) in K and, on colour jobs, C, M and Y,
// at the job's bits per pixel, coded by CompressMode and written through the real band writers.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "band_blocks.h"
#include "band_output.h"
#include "band_turn.h"
#include "debug_dumps.h"
#include "diagnostics.h"
#include "jbig_coder.h"
#include "meta_commands.h"
#include "page_store.h"
#include "raster.h"
#include "row_delta.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

uint32_t bandLines(const SorterDC& dc, uint32_t band)
{
    uint32_t height = meta::u16At(dc.PageInfo.data(), meta::page::wPageHeight);
    uint32_t start = band * dc.wBandHeight;
    return start >= height ? 0 : std::min<uint32_t>(dc.wBandHeight, height - start);
}

// Deterministic pattern bytes for one plane of one band.
void fillPattern(uint8_t* plane, size_t size, uint32_t page, uint32_t band, uint32_t planeNo, uint32_t lineBytes,
                 uint32_t lines)
{
    uint32_t kind = (page + band + planeNo) % 3;
    uint32_t state = page * 7919u + band * 104729u + planeNo * 13u + 1u;
    for (size_t i = 0; i < static_cast<size_t>(lineBytes) * lines && i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        uint32_t line = static_cast<uint32_t>(i / lineBytes);
        switch (kind) {
        case 0: plane[i] = (line / 8) % 2 ? 0xFF : 0x00; break;              // stripes
        case 1: plane[i] = (state >> 24) < 3 ? static_cast<uint8_t>(1u << (state & 7)) : 0; break;  // ~1 %
        default: plane[i] = static_cast<uint8_t>(state >> 16); break;         // ~50 %
        }
    }
}

// Writes one band block with the given coded planes (C, M, Y, K; empty for a plane not sent).
int sendBand(SorterDC& dc, const std::vector<uint8_t> (&planes)[4])
{
    uint32_t planesSent = isMonochrome(dc) ? 1 : 4;
    uint32_t dataBytes = 0;
    for (const auto& p : planes) dataBytes += static_cast<uint32_t>(p.size());
    // Empty planes in JBIG1 mode carry the two-byte stripe end after their header.
    dc.dwHeaderChk = kKindBand;
    dc.dwBlockSize = dataBytes + 48 * planesSent + (dc.CompressMode == 2 ? 2 * planesSent : 0);
    if (!AllocateShareMEM(dc)) return 0;
    SendBandHeader(dc, static_cast<uint32_t>(planes[0].size()), static_cast<uint32_t>(planes[1].size()),
                   static_cast<uint32_t>(planes[2].size()), static_cast<uint32_t>(planes[3].size()));
    struct Out {
        uint32_t plane;
        int index;
        int pattern;
    };
    static constexpr Out kOrder[] = {{pl::kBlack, 3, kPatternBlack}, {pl::kYellow, 2, kPatternYellow},
                                     {pl::kMagenta, 1, kPatternMagenta}, {pl::kCyan, 0, kPatternCyan}};
    int ok = 1;
    for (const Out& out : kOrder) {
        if (isMonochrome(dc) && out.plane != pl::kBlack) continue;
        const auto& data = planes[out.index];
        ok = ok && sendPLBandHeader(dc, out.plane, static_cast<uint32_t>(data.size()));
        if (!data.empty()) ok = ok && FillOutData(dc, out.pattern, data.data(), static_cast<uint32_t>(data.size()));
    }
    FillShareMemBlock(dc);
    dc.dwBlockSize = 0;
    return ok;
}

// Codes `lines` lines of one plane by CompressMode (2 JBIG1, 1 row delta, else raw; raw whenever
// DebugOpt has 0x10). An empty vector when the band cannot be coded.
std::optional<std::vector<uint8_t>> codePlane(SorterDC& dc, const uint8_t* plane, uint32_t lineBytes, uint32_t lines)
{
    size_t raw = static_cast<size_t>(lineBytes) * lines;
    if ((dc.DebugOpt & 0x10) || (dc.CompressMode != 1 && dc.CompressMode != 2))
        return std::vector<uint8_t>(plane, plane + raw);
    std::vector<uint8_t> coded(raw * 2 + 8 * lines + 64);
    uint32_t length = dc.CompressMode == 2
                          ? DJZCompressBand(&dc, plane, coded.data(), static_cast<uint32_t>(coded.size()),
                                            static_cast<int>(lineBytes * 8), static_cast<int>(lines))
                          : CompressRowRLE(plane, coded.data(), static_cast<uint32_t>(coded.size()), lineBytes, lines);
    if (!length) return std::nullopt;
    coded.resize(length);
    return coded;
}

bool composing(const SorterDC& dc)
{
    return duplexMode(dc) == 3 && meta::u16At(dc.JobInfo.data(), meta::job::wFeedLongEdge) != 0;
}

}  // namespace

int RAS_BANDEND(SorterDC& dc, uint32_t lineBytes, uint32_t, uint32_t, uint32_t, uint16_t)
{
    uint32_t lines = bandLines(dc, dc.wCurBandNo);
    TapBand(dc, lines);
    for (uint32_t p = 0; p < 4; ++p) {
        GlobalBlock& plane = dc.bandPlanes[p];
        if (plane.empty() || (isMonochrome(dc) && p != 3)) continue;
        std::memset(plane.data(), 0, plane.size());
        fillPattern(plane.data(), plane.size(), dc.wCurPageNo, dc.wCurBandNo, p, lineBytes ? lineBytes : 1, lines);
    }
    dc.bBlankPageMark = 0;
    if (composing(dc)) {
        if (dc.dwBookletSide == 1) {
            StoreBandLeftHalf(dc);  // the left page is sent with the right page
            return 1;
        }
        StoreBandRightHalf(dc);
        return SendStoredBand(dc);
    }
    bool turn = dc.wRotatePage || (duplexMode(dc) == 3 && meta::u16At(dc.JobInfo.data(), meta::job::wBookletRotate));
    if (turn) {
        RotateBand180(dc);
        AlignRotatedLines(dc, false);
    }
    // A short last band: its lines lie at the bottom of the band once it is turned.
    size_t first = turn ? static_cast<size_t>(dc.wBandHeight - lines) * lineBytes : 0;
    std::vector<uint8_t> coded[4];
    for (int p = 0; p < 4; ++p) {
        if (dc.bandPlanes[p].empty() || (isMonochrome(dc) && p != 3)) continue;
        auto plane = codePlane(dc, dc.bandPlanes[p].data() + first, lineBytes, lines);
        if (!plane) {
            DbgLogFile(&dc, 0, "band %d of page %d could not be coded", dc.wCurBandNo, dc.wCurPageNo);
            return 0;
        }
        coded[p] = std::move(*plane);
    }
    int ok = sendBand(dc, coded);
    if (!ok) SystemDebugger("Rdr: RAS_BANDEND return due to ERROR\n");
    return ok;
}

int RAS_PrevDJZEMPTYBANDS(SorterDC& dc)
{
    uint32_t pending = dc.dwPendingWhiteBands;
    uint16_t saved = dc.wCurBandNo;
    uint32_t lineBytes = PlaneRowBytes(dc);
    int ok = 1;
    for (uint32_t i = 0; i < pending && ok; ++i) {
        dc.wCurBandNo = static_cast<uint16_t>(saved - pending + i);
        std::vector<uint8_t> planes[4];
        if (dc.CompressMode != 2 || (dc.DebugOpt & 0x10)) {  // a zero plane, unless JBIG1 codes it empty
            for (int p = 0; p < 4; ++p)
                if (!isMonochrome(dc) || p == 3) planes[p].assign(lineBytes * bandLines(dc, dc.wCurBandNo), 0);
        }
        ok = sendBand(dc, planes);
    }
    dc.wCurBandNo = saved;
    dc.dwPendingWhiteBands = 0;
    return ok;
}

int McmdBitBlt(SorterDC& dc, const uint8_t*, uint32_t band, uint8_t*)
{
    DbgLogFile(&dc, 0, "BITBLT in band %u: bitmaps are not drawn by this renderer build", band);
    return 1;
}

void CapturePageToFile(SorterDC& dc)
{
    DbgLogFile(&dc, 0, "d:\\DJZCompress.raw: page captures are not written by this renderer build");
}

}  // namespace render
