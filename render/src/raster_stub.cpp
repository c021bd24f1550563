// A stand-in band rasteriser: it does not interpret the meta commands yet. A band whose index entry
// counts no command is sent white; every other band gets a deterministic test pattern keyed by page
// and band (stripes, 1 % and 50 % noise), in K and, on colour jobs, C, M and Y, at the job's bits per
// pixel, coded by CompressMode and written through the real band writers. The real rasteriser
// replaces this file.
#include <cstring>
#include <optional>
#include <vector>

#include "band_blocks.h"
#include "band_turn.h"
#include "page_store.h"
#include "jbig_coder.h"
#include "row_delta.h"
#include "diagnostics.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

constexpr size_t kRowBufferSize = 65536;
constexpr size_t kWorkAreaSize = 0x7000;

uint32_t bandLines(const SorterDC& dc, uint32_t band)
{
    uint32_t height = meta::u16At(dc.PageInfo.data(), meta::page::wPageHeight);
    uint32_t start = band * dc.wBandHeight;
    return start >= height ? 0 : std::min<uint32_t>(dc.wBandHeight, height - start);
}

uint32_t commandsOfBand(const SorterDC& dc, uint32_t band)
{
    if (band >= meta::kMaxBands) return 0;
    return meta::u32At(dc.bandIndex.data(), band * meta::kBandIndexEntrySize + meta::bandindex::dwCommands);
}

// Deterministic pattern bytes for one plane of one band.
void fillPattern(std::vector<uint8_t>& plane, uint32_t page, uint32_t band, uint32_t planeNo, uint32_t lineBytes,
                 uint32_t lines)
{
    uint32_t kind = (page + band + planeNo) % 3;
    uint32_t state = page * 7919u + band * 104729u + planeNo * 13u + 1u;
    for (size_t i = 0; i < static_cast<size_t>(lineBytes) * lines && i < plane.size(); ++i) {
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

// The band end: turn, store or code the current band's planes and send them.
int bandEnd(SorterDC& dc, uint32_t lineBytes, uint32_t lines)
{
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
        if (dc.bandPlanes[p].empty()) continue;
        auto plane = codePlane(dc, dc.bandPlanes[p].data() + first, lineBytes, lines);
        if (!plane) {
            DbgLogFile(&dc, 0, "band %d of page %d could not be coded", dc.wCurBandNo, dc.wCurPageNo);
            return 0;
        }
        coded[p] = std::move(*plane);
    }
    return sendBand(dc, coded);
}

int flushWhiteBands(SorterDC& dc)
{
    if (!dc.dwPendingWhiteBands) return 1;
    return dc.CompressMode == 1 ? SendBlankBand(dc) : RAS_PrevDJZEMPTYBANDS(dc);
}

}  // namespace

int RAS_PrevDJZEMPTYBANDS(SorterDC& dc)
{
    uint32_t pending = dc.dwPendingWhiteBands;
    uint16_t saved = dc.wCurBandNo;
    uint32_t lineBytes = dc.wBandWidth * bitsPerPixel(dc) / 8;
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

int Sorter_Raster(SorterDC& dc, int)
{
    uint32_t lineBytes = dc.wBandWidth * bitsPerPixel(dc) / 8;
    dc.bBlankPageMark = 1;
    dc.dwPendingWhiteBands = 0;
    for (uint32_t band = 0; band < dc.wBandsInPage; ++band) {
        dc.wCurBandNo = static_cast<uint16_t>(band);
        if (commandsOfBand(dc, band) == 0) {
            if (composing(dc)) {
                // A band without drawing: the left page keeps its white store band, the right page
                // sends the store band as it is.
                if (dc.dwBookletSide == 2 && !SendStoredBand(dc)) return 0;
                continue;
            }
            ++dc.dwPendingWhiteBands;
            continue;
        }
        if (!flushWhiteBands(dc)) return 0;
        dc.wCurBandNo = static_cast<uint16_t>(band);
        for (uint32_t p = 0; p < 4; ++p) {
            auto& plane = dc.bandPlanes[p];
            plane.clear();
            if (isMonochrome(dc) && p != 3) continue;
            // The band buffer is always band-height lines; a short last band leaves its tail white.
            plane.assign(static_cast<size_t>(lineBytes) * dc.wBandHeight, 0);
            fillPattern(plane, dc.wCurPageNo, band, p, lineBytes ? lineBytes : 1, bandLines(dc, band));
        }
        dc.bBlankPageMark = 0;
        if (!bandEnd(dc, lineBytes, bandLines(dc, band))) {
            SystemDebugger("Rdr: RAS_BANDEND return due to ERROR\n");
            return 0;
        }
    }
    dc.wCurBandNo = static_cast<uint16_t>(dc.wBandsInPage);
    if (!flushWhiteBands(dc)) return 0;
    // A booklet sheet side ends with its second page: the first page of a pair sends no page end.
    bool firstOfPair = duplexMode(dc) == 3 && dc.dwBookletSide == 1;
    if (!firstOfPair) sendPLPageEnd(dc);
    dc.dwPageFinished = 1;
    return 1;
}

int AllocJobBuffers(SorterDC& dc)
{
    // The work area exists in every mode: the word-delta coder needs it whenever it can run.
    dc.rowBuffers[0].assign(kRowBufferSize, 0);
    dc.rowBuffers[1].assign(kRowBufferSize, 0);
    dc.workArea.assign(kWorkAreaSize, 0);
    dc.bandIndex.fill(0);
    return 1;
}

void FreeJobBuffers(SorterDC& dc)
{
    for (auto& row : dc.rowBuffers) std::vector<uint8_t>().swap(row);
    std::vector<uint8_t>().swap(dc.workArea);
}

int AllocBandBuffers(SorterDC&) { return 1; }
void EndBandBuffers(SorterDC&) {}
void FreeBandBuffers(SorterDC&) {}
}  // namespace render
