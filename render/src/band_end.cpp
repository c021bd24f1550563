// Band end processing: a drawn band converted (colour library or the renderer's own path), halftoned,
// captured, then turned, stored or coded and written into its band block; and the empty bands.
#include "band_end.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "band_blocks.h"
#include "band_output.h"
#include "band_turn.h"
#include "captures.h"
#include "cms/records.h"
#include "colour.h"
#include "diagnostics.h"
#include "dither.h"
#include "jbig_coder.h"
#include "page_store.h"
#include "platform_calls.h"
#include "profile/profile.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

// The colour library interface version this renderer is built for.
constexpr uint32_t kCmsVersion = 0x01000005;
constexpr size_t kCalibrationBytes = cms::CMSCalibrations::curveBytes;

uint32_t bandLines(const SorterDC& dc, uint32_t band)
{
    uint32_t height = pageGet<meta::PageInfo::wPageHeight>(dc);
    uint32_t start = band * dc.wBandHeight;
    return start >= height ? 0 : std::min<uint32_t>(dc.wBandHeight, height - start);
}

bool composing(const SorterDC& dc) { return isBooklet(dc) && jobGet<meta::JobInfo::wFeedLongEdge>(dc) != 0; }

bool turned(const SorterDC& dc) { return dc.wRotatePage || (isBooklet(dc) && bookletRotate(dc)); }

uint8_t* plane(SorterDC& dc, int p) { return dc.bandPlanes[p].empty() ? nullptr : dc.bandPlanes[p].data(); }

// The calibration file named by the user's calibration index: "<roaming>\tavrin\<p6>\<p6>gdism.dat",
// section = model name, key "Filename". Only a plain file name inside that folder is taken.
std::optional<std::u16string> calibrationFile(const SorterDC& dc)
{
    std::string p6(dc.szPrefix, std::min<size_t>(6, std::strlen(dc.szPrefix)));
    std::u16string folder = dc.szAppData + u"\\tavrin\\" + ps::to_utf16(p6) + u"\\";
    std::u16string index = folder + ps::to_utf16(p6) + u"gdism.dat";
    using DriverName = meta::JobInfo::szDriverName;
    const char* model = reinterpret_cast<const char*>(DriverName::at(dc.JobInfo.data()));
    std::u16string section = ps::to_utf16(std::string(model, strnlen(model, DriverName::width)));
    WCHAR name[129] = {};
    GetPrivateProfileStringW(section.c_str(), u"Filename", u"", name, 128, index.c_str());
    std::u16string file(name);
    bool plain = !file.empty() && file != u"." && file != u".." &&
                 file.find_first_of(u"\\/:") == std::u16string::npos && file.find(u"..") == std::u16string::npos;
    if (!plain) return std::nullopt;
    return folder + file;
}

// Reads the current calibration curves (C, M, Y, K) into curves; they stay zero without a file.
void readCalibration(const SorterDC& dc, uint8_t* curves)
{
    auto file = calibrationFile(dc);
    auto host = file ? ps::fs::toHostPath(*file) : std::nullopt;
    FILE* f = host ? std::fopen(host->c_str(), "rb") : nullptr;
    if (!f) {
        OutputDebugStringW(u"open TRC file failed in render \n");
        return;
    }
    OutputDebugStringW(u"open TRC file OK in render \n");
    size_t got = std::fread(curves, 1, kCalibrationBytes, f);
    (void)got;  // a short file leaves the rest zero, which the library refuses
    std::fclose(f);
}

// The band through the colour library. False when no library is bound or it refused the band.
bool convertThroughLibrary(SorterDC& dc, uint16_t objectKind, size_t& planeSize)
{
    if (!dc.dwUseCms || !dc.hCmsModule || !dc.pfnGDIPrintCMSmain || !dc.pfnGetCMSDllVersion) return false;
    uint8_t* job = dc.JobInfo.data();
    uint8_t* src = meta::JobInfo::cmsSrc::at(job);
    uint8_t* dst = meta::JobInfo::cmsDst::at(job);
    uint8_t* settings = meta::JobInfo::cmsSettings::at(job);
    uint8_t* calibrations = meta::JobInfo::cmsCalibrations::at(job);
    const uint16_t W = dc.wBandWidth, H = dc.wBandHeight;
    const bool lastBand = dc.wCurBandNo + 1 >= dc.wBandsInPage;
    const uint16_t height = lastBand ? static_cast<uint16_t>(bandLines(dc, dc.wCurBandNo)) : H;
    cms::CMSSrc::Version::write(src, kCmsVersion);
    cms::CMSSrc::RecordSize::write(src, cms::CMSSrc::size);
    cms::CMSSrc::ColorSrcData::write(src, dc.rgbBand.data());
    cms::CMSSrc::DataSize::write(src, static_cast<uint32_t>(dc.rgbBand.size()));
    cms::CMSSrc::ObjectType::write(src, objectKind);
    cms::CMSSrc::InputDataX::write(src, static_cast<uint16_t>(roundUp(pageGet<meta::PageInfo::wLeftMargin2>(dc), 8)));
    cms::CMSSrc::InputDataY::write(src, static_cast<uint16_t>(dc.wCurBandNo * H));
    cms::CMSSrc::InWidth::write(src, W);
    cms::CMSSrc::InHeight::write(src, height);
    if (dc.dwRenderState & kStateFourPlanes) {
        cms::CMSSrc::ColorSpaceMode::write(src, 0);
        cms::CMSSrc::InputDataLineByte::write(src, 4u * W);
        cms::CMSSrc::CMSType::write(src, isMonochrome(dc) ? 3 : 0);
    } else {
        cms::CMSSrc::ColorSpaceMode::write(src, 1);
        cms::CMSSrc::InputDataLineByte::write(src, (W + 3u) & ~3u);
        cms::CMSSrc::CMSType::write(src, 2);
    }
    cms::CMSSrc::Cformat::write(src, 1);

    DWORD start = GetTickCount();
    std::vector<uint8_t> curves(kCalibrationBytes, 0);
    cms::CMSCalibrations::HalfToneCurve::write(calibrations, curves.data());
    readCalibration(dc, curves.data());
    DbgViewPrint(&dc, 0, "Rdr: get trc time is  over after %d ms\n", static_cast<int>(GetTickCount() - start));

    cms::CMSDst::RecordSize::write(dst, cms::CMSDst::size);
    cms::CMSDst::ColorDstData::write(dst, dc.bandWork.data());
    cms::CMSDst::BufferLength::write(dst, static_cast<int32_t>(dc.bandWork.size()));
    cms::CMSDst::X::write(dst, cms::CMSSrc::InputDataX::read(src));
    cms::CMSDst::Y::write(dst, cms::CMSSrc::InputDataY::read(src));
    cms::CMSDst::Width::write(dst, W);
    cms::CMSDst::Height::write(dst, height);
    cms::CMSDst::LineBytes::write(dst, static_cast<uint16_t>((W + 31) / 32 * 4));
    cms::CMSDst::BitsExponent::write(dst, 0);

    uint32_t version = dc.pfnGetCMSDllVersion();
    DbgViewPrint(&dc, 0, "Rdr: cms version is %lu, cms version of render is %lu", static_cast<unsigned long>(version),
                 static_cast<unsigned long>(kCmsVersion));
    if (version != kCmsVersion) DbgViewPrint(&dc, 0, "WARNING: CMS VERSION DO NOT MATCH RENDER VERSION");
    start = GetTickCount();
    // The library is handed the whole band buffer: what it does with it is its own affair.
    dc.drawnArea.markAll();
    int result = dc.pfnGDIPrintCMSmain(reinterpret_cast<cms::CMSSrc*>(src), reinterpret_cast<cms::CMSSettings*>(settings),
                                       reinterpret_cast<cms::CMSCalibrations*>(calibrations),
                                       reinterpret_cast<cms::CMSDst*>(dst));
    DbgViewPrint(&dc, 0, "Rdr: CMS_GDIPrintCMSmain return %d after %d ms\n", result,
                 static_cast<int>(GetTickCount() - start));
    cms::CMSCalibrations::HalfToneCurve::write(calibrations, nullptr);
    if (result != 0) {
        // A refused band is converted by the renderer itself rather than sent with stale planes.
        DbgLogFile(&dc, 0, "Rdr: colour library refused band %d (%d), converted by the renderer\n", dc.wCurBandNo,
                   result);
        return false;
    }
    planeSize = static_cast<size_t>(cms::CMSDst::LineBytes::read(dst)) * cms::CMSDst::Height::read(dst);
    const size_t planes = isMonochrome(dc) ? 1 : 4;
    for (int p = 0; p < 4; ++p)
        if ((!isMonochrome(dc) || p == 3) && plane(dc, p) && planeSize > dc.bandPlanes[p].size()) planeSize = 0;
    if (planeSize == 0 || planeSize * planes > dc.bandWork.size()) {
        DbgLogFile(&dc, 0, "Rdr: colour library planes do not fit the band, converted by the renderer\n");
        return false;
    }
    start = GetTickCount();
    const uint8_t* out = dc.bandWork.data();
    if (isMonochrome(dc)) {
        if (plane(dc, 3)) std::memcpy(plane(dc, 3), out, planeSize);
        for (int p = 0; p < 3; ++p)
            if (plane(dc, p)) std::memset(plane(dc, p), 0, planeSize);
    } else {
        for (int p = 0; p < 4; ++p)
            if (plane(dc, p)) std::memcpy(plane(dc, p), out + p * planeSize, planeSize);
    }
    if (PlaneRowBytes(dc) != cms::CMSDst::LineBytes::read(dst))
        DbgViewPrint(&dc, 0, "Rdr: resort CMYK data after CMS, use %d ms\n", static_cast<int>(GetTickCount() - start));
    return true;
}

// Conversion and screen run a few rows at a time through the work buffer, so the two timing logs
// share one figure.
void convertByRenderer(SorterDC& dc)
{
    DWORD start = GetTickCount();
    ColorTransferFn transfer = dc.pfnColorTransfer ? dc.pfnColorTransfer : ColorTransferPlain;
    uint8_t* const planes[4] = {plane(dc, 0), plane(dc, 1), plane(dc, 2), plane(dc, 3)};
    // Once converted, the band's pixels are dead until the next band draws.
    ConvertAndScreenBand(dc, transfer, dc.rgbBand.data(), dc.bandWork.data(), planes, true);
    const int took = static_cast<int>(GetTickCount() - start);
    DbgViewPrint(&dc, 0, "Rdr: pfnColorTransfer return after %d ms\n", took);
    DbgViewPrint(&dc, 0, "Rdr: DebugCMYKRawData return after %d ms\n", took);
    DbgViewPrint(&dc, 3, "Rdr: RastHalftone_ben return after %d ms\n", took);
}

// The coder of the band planes, chosen by CompressMode here alone; none when the planes go out raw
// (another mode, or the raw planes of DebugOpt).
const BandCoder* planeCoder(const SorterDC& dc)
{
    return meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes) ? nullptr : BandCoderFor(dc.CompressMode);
}

// Writes one band block: the band header (unless raw), then K, Y, M, C planes with their PL headers.
int sendBand(SorterDC& dc, const uint8_t* const (&data)[4], const uint32_t (&length)[4], bool bandHeader)
{
    const uint32_t planesSent = isMonochrome(dc) ? 1 : 4;
    uint32_t dataBytes = 0;
    for (int p = 0; p < 4; ++p)
        if (!isMonochrome(dc) || p == 3) dataBytes += length[p];
    // Empty planes of a mode that sends white planes as their header carry the two-byte stripe end
    // after it (the band header writer adds it by the mode, raw planes or not).
    const BandCoder* mode = BandCoderFor(dc.CompressMode);
    const bool stripeEnds = mode && mode->sendsWhitePlaneAsHeader();
    dc.dwHeaderChk = kKindBand;
    dc.dwBlockSize = dataBytes + 48 * planesSent + (stripeEnds ? 2 * planesSent : 0);
    if (!AllocateShareMEM(dc)) {
        DbgViewPrint(&dc, 0, "Rdr: RAS_BANDEND return due to ERROR\n");
        return 0;
    }
    if (bandHeader) SendBandHeader(dc, length[0], length[1], length[2], length[3]);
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
        ok = ok && sendPLBandHeader(dc, out.plane, length[out.index]);
        if (length[out.index]) ok = ok && FillOutData(dc, out.pattern, data[out.index], length[out.index]);
    }
    FillShareMemBlock(dc);
    dc.dwBlockSize = 0;
    return ok;
}

// Turns, codes and sends the current band's planes.
int writeBand(SorterDC& dc)
{
    const uint32_t rowBytes = PlaneRowBytes(dc);
    const uint32_t lines = bandLines(dc, dc.wCurBandNo);
    const bool turn = turned(dc);
    if (turn) TurnBand180(dc, false);
    // A short last band: its lines lie at the bottom of the band once it is turned.
    const size_t first = turn ? static_cast<size_t>(dc.wBandHeight - lines) * rowBytes : 0;
    const uint8_t* data[4] = {};
    uint32_t length[4] = {};
    const BandCoder* coder = planeCoder(dc);
    // Coded planes go into the RGB band, free once the band is converted.
    uint8_t* out = dc.rgbBand.data();
    size_t room = dc.rgbBand.size();
    for (int p = 0; p < 4; ++p) {
        if (!plane(dc, p) || (isMonochrome(dc) && p != 3)) continue;
        const uint8_t* source = plane(dc, p) + first;
        if (!coder) {
            data[p] = source;
            length[p] = rowBytes * lines;
            continue;
        }
        const std::optional<uint32_t> coded = coder->code({source, rowBytes, lines}, {out, room});
        if (!coded) {
            DbgLogFile(&dc, 0, "band %d of page %d could not be coded", dc.wCurBandNo, dc.wCurPageNo);
            return 0;
        }
        data[p] = out;
        length[p] = *coded;
        out += *coded;
        room -= *coded;
    }
    // The coded planes took the band's first rows.
    const uint32_t bandRowBytes = 4u * dc.wBandWidth;
    const auto codedBytes = static_cast<size_t>(out - dc.rgbBand.data());
    dc.drawnArea.mark(0, static_cast<uint32_t>((codedBytes + bandRowBytes - 1) / bandRowBytes), 0, dc.wBandWidth);
    bool empty = true;
    for (int p = 0; p < 4; ++p)
        if ((!isMonochrome(dc) || p == 3) && length[p] != 2) empty = false;
    if (!empty) dc.bBlankPageMark = 0, dc.bGroupInked = 1;
    int ok = sendBand(dc, data, length, !meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes));
    // Stored-page mode keeps the page a quarter turn round, from the upright band. The band has gone
    // out first: uncoded output sends the planes themselves, which turning back would change.
    if (dc.turnedStore && !meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes)) {
        if (turn) TurnBand180(dc, false);
        StoreBandTurned90(dc);
    }
    return ok;
}

// The poster tile planes hold the tile's rows at tile row bytes each; they grow to the current tile.
bool tilePlanesReady(SorterDC& dc, uint32_t tileRow)
{
    const size_t need = static_cast<size_t>(tileRow) * dc.wTileHeight;
    for (int p = 0; p < 4; ++p) {
        if (!plane(dc, p) || (isMonochrome(dc) && p != 3)) continue;
        GlobalBuffer& tile = dc.tilePlanes[p];
        if (tile.size() >= need) continue;
        if (!tile.reallocate(need)) return false;
        std::memset(tile.data(), 0, need);
    }
    return true;
}

// Where the band's pixels go in a poster tile: the tile plane's row bytes, the byte of a band row the
// tile starts at and the bytes each row contributes.
struct TileGeometry {
    uint32_t row = 0, left = 0, copy = 0;
};

TileGeometry tileGeometry(const SorterDC& dc)
{
    const uint32_t ppb = 8 / bitsPerPixel(dc), bandRow = PlaneRowBytes(dc);
    TileGeometry t;
    t.row = dc.wTileLineWidth / ppb;
    t.left = (dc.wTileX + 7u) / ppb;
    t.copy = std::min({(dc.wTileWidth + 7u) / ppb, t.row, bandRow > t.left ? bandRow - t.left : 0u});
    return t;
}

// Sends the completed poster tile as its own page of bands, every plane JBIG1 coded whatever
// CompressMode says: the printer takes tiles only that way. A tile of a page printed upside down
// is turned as a whole first, its rows' pixels moved back to the row start, and then goes out
// from its (new) top like any other tile.
int sendTile(SorterDC& dc, const TileGeometry& tile)
{
    const uint16_t saved = dc.wCurBandNo;
    const uint32_t H = dc.wBandHeight, bits = bitsPerPixel(dc);
    if (dc.wRotatePage) {
        for (int p = 0; p < 4; ++p)
            if (plane(dc, p) && (!isMonochrome(dc) || p == 3))
                TurnPlane180(dc.tilePlanes[p].data(), tile.row, dc.wTileHeight, tile.copy, static_cast<int>(bits));
    }
    // JBIG1 of a band never needs more than its raw size plus its stripe and marker overhead.
    const size_t room = static_cast<size_t>(tile.row) * H * 2 + 1024;
    std::vector<uint8_t> scratch[4];
    uint32_t sent = 0;
    int ok = 1;
    for (uint32_t k = 0; k < dc.wTileBands && ok; ++k) {
        uint32_t lines = H;
        if (k + 1 == dc.wTileBands) {
            lines = dc.wTileHeight > sent ? dc.wTileHeight - sent : 0;
            dc.bTileEndMark = 1;
        }
        dc.wCurBandNo = static_cast<uint16_t>(k);
        const uint8_t* data[4] = {};
        uint32_t length[4] = {};
        bool empty = true;
        for (int p = 0; p < 4; ++p) {
            if (!plane(dc, p) || (isMonochrome(dc) && p != 3)) continue;
            scratch[p].resize(room);
            length[p] = DJZCompressBand(&dc, dc.tilePlanes[p].data() + static_cast<size_t>(sent) * tile.row,
                                        scratch[p].data(), static_cast<uint32_t>(room),
                                        static_cast<int>(dc.wTileLineWidth * bits), static_cast<int>(lines));
            if (!length[p]) {
                DbgLogFile(&dc, 0, "tile band %u of page %d could not be coded", k, dc.wCurPageNo);
                ok = 0;
                break;
            }
            data[p] = scratch[p].data();
            if (length[p] != 2) empty = false;
        }
        if (!ok) break;
        if (!empty) dc.bBlankPageMark = 0, dc.bGroupInked = 1;
        ok = sendBand(dc, data, length, true);
        sent += H;
    }
    dc.wCurBandNo = saved;
    dc.wTileComplete = 1;
    ++dc.wTileIndex;
    return ok;
}

// Poster pages: the band's lines inside the tile go into the tile planes; the band that holds the
// tile's last line sends the tile.
int posterStep(SorterDC& dc, uint32_t lines)
{
    DbgViewPrint(&dc, 3, "Rdr: RAS_BANDEND enter poster\n");
    const uint32_t bandRow = PlaneRowBytes(dc), bandTop = dc.wCurBandNo * dc.wBandHeight;
    const TileGeometry tile = tileGeometry(dc);
    if (!tilePlanesReady(dc, tile.row)) {
        DbgLogFile(&dc, 0, "malloc failed");
        return 0;
    }
    int ok = 1;
    for (uint32_t y = bandTop; y < bandTop + lines; ++y) {
        if (y < dc.wTileY) continue;
        for (int p = 0; p < 4; ++p) {
            if (!plane(dc, p) || (isMonochrome(dc) && p != 3)) continue;
            std::memcpy(dc.tilePlanes[p].data() + static_cast<size_t>(y - dc.wTileY) * tile.row,
                        plane(dc, p) + static_cast<size_t>(y - bandTop) * bandRow + tile.left, tile.copy);
        }
        if (y + 1 >= dc.wTileBottom) {
            if (!dc.wTileComplete) ok = sendTile(dc, tile);
            break;
        }
    }
    DbgViewPrint(&dc, 3, "Rdr: RAS_BANDEND leave poster\n");
    return ok;
}

// Poster pages: the pending empty bands' lines inside the tile clear their tile rows; the band that
// holds the tile's last line sends the tile.
int posterEmptyBands(SorterDC& dc)
{
    DbgViewPrint(&dc, 3, "Rdr: RAS_PrevDJZEMPTYBANDS poster wBits %d\n", static_cast<int>(bitsPerPixel(dc)));
    const TileGeometry tile = tileGeometry(dc);
    if (!tilePlanesReady(dc, tile.row)) {
        DbgLogFile(&dc, 0, "malloc failed");
        return 0;
    }
    const uint32_t first = (dc.wCurBandNo - dc.dwPendingWhiteBands) * dc.wBandHeight;
    const uint32_t end = dc.wCurBandNo * dc.wBandHeight;
    for (uint32_t y = std::max<uint32_t>(first, dc.wTileY); y < end; ++y) {
        for (int p = 0; p < 4; ++p)
            if (plane(dc, p) && (!isMonochrome(dc) || p == 3))
                std::memset(dc.tilePlanes[p].data() + static_cast<size_t>(y - dc.wTileY) * tile.row, 0, tile.row);
        if (y + 1 >= dc.wTileBottom) return dc.wTileComplete ? 1 : sendTile(dc, tile);
    }
    return 1;
}

}  // namespace

bool ConvertBand(SorterDC& dc, uint16_t objectKind, size_t& libraryPlaneBytes)
{
    if (convertThroughLibrary(dc, objectKind, libraryPlaneBytes)) return true;
    convertByRenderer(dc);
    return false;
}

int RAS_BANDEND(SorterDC& dc, uint32_t rowBytes, uint32_t, uint32_t, uint32_t, uint16_t objectKind)
{
    DbgViewPrint(&dc, 0, "Rdr: RAS_BANDEND enter\n");
    const uint32_t lines = bandLines(dc, dc.wCurBandNo);
    TapBand(dc, lines);
    if (!dc.bColorTransferChosen) {
        SelectColorTransfer(dc, 5);
        dc.bColorTransferChosen = 1;
    }
    DbgViewPrint(&dc, 3, "Rdr: RAS_BANDEND enter, wBits %d, bRop %d, wNup %d\n", static_cast<int>(bitsPerPixel(dc)),
                 static_cast<int>(dc.bRop), layoutCode(dc));
    DbgViewPrint(&dc, 0, "Rdr: current thread is  %d, and curBandNo is %d\n", static_cast<int>(GetCurrentThreadId()),
                 dc.wCurBandNo);
    uint8_t* rgb = dc.rgbBand.data();
    // Red enhancement and the test page's edge marks change the band anywhere.
    if (static_cast<int16_t>(jobGet<meta::JobInfo::wRedEnhance>(dc)) > 0) EnhanceRed(&dc, rgb), dc.drawnArea.markAll();
    if (pageGet<meta::PageInfo::dwDocPattern>(dc) && dc.wCurBandNo > 1 && dc.wCurBandNo < 5)
        MarkTestPageEdges(dc, rgb), dc.drawnArea.markAll();
    if (meta::has(dc.DebugOpt, meta::DebugOpt::RgbDump)) DebugRGBRawData(dc, 1);
    size_t libraryPlane = 0;
    const bool library = ConvertBand(dc, objectKind, libraryPlane);
    DbgViewPrint(&dc, 3, "Rdr: RAS_BANDEND after ColorTransfer and Halftone\n");
    if (dc.dumps.compressed) GatherPagePlanes(dc, lines);
    if (dc.pfnPlaneTap) {
        const uint8_t* planes[4] = {};
        for (int p = 0; p < 4; ++p)
            if (!isMonochrome(dc) || p == 3) planes[p] = plane(dc, p);
        dc.pfnPlaneTap(dc.pPlaneTapUser, dc.wCurBandNo, lines, PlaneRowBytes(dc), planes);
    }
    int ok = 1;
    if (isPoster(dc)) {
        ok = posterStep(dc, lines);
    } else {
        if (meta::has(dc.DebugOpt, meta::DebugOpt::HalftoneDump)) CaptureHalftonePlanes(dc, 1, plane(dc, 0), plane(dc, 1), plane(dc, 2), plane(dc, 3));
        if (meta::has(dc.DebugOpt, meta::DebugOpt::Cmyk4Bit)) CaptureCmyk4b(dc, 1, plane(dc, 0), plane(dc, 1), plane(dc, 2), plane(dc, 3));
        if (meta::has(dc.DebugOpt, meta::DebugOpt::RawK)) CaptureRawK(dc, 1);
        if (composing(dc)) {
            if (dc.dwBookletSide == 1) {
                StoreBandLeftHalf(dc);  // the left page is sent with the right page
            } else {
                StoreBandRightHalf(dc);
                ok = SendStoredBand(dc);
            }
            dc.bBlankPageMark = 0;
            dc.bGroupInked = 1;
        } else {
            DbgViewPrint(&dc, 3, "Rdr: RAS_BANDEND simplex with compress\n");
            ok = writeBand(dc);
        }
    }
    // The next band starts on clear planes.
    const size_t clear = library ? libraryPlane : static_cast<size_t>(rowBytes) * dc.wBandHeight;
    for (int p = 0; p < 4; ++p)
        if (plane(dc, p)) std::memset(plane(dc, p), 0, std::min(clear, dc.bandPlanes[p].size()));
    DbgViewPrint(&dc, 0, "Rdr: RAS_BANDEND exit\n");
    return ok;
}

int RAS_PrevDJZEMPTYBANDS(SorterDC& dc)
{
    DbgViewPrint(&dc, 3, "Rdr: RAS_PrevDJZEMPTYBANDS enter\n");
    if (isPoster(dc)) {
        int ok = posterEmptyBands(dc);
        dc.dwPendingWhiteBands = 0;
        return ok;
    }
    const uint32_t pending = dc.dwPendingWhiteBands;
    const uint16_t saved = dc.wCurBandNo;
    const uint32_t rowBytes = PlaneRowBytes(dc);
    int ok = 1;
    const BandCoder* coder = planeCoder(dc);
    std::vector<uint8_t> zero, coded;
    for (uint32_t i = 0; i < pending && ok; ++i) {
        dc.wCurBandNo = static_cast<uint16_t>(saved - pending + i);
        const uint32_t lines = bandLines(dc, dc.wCurBandNo);
        zero.assign(static_cast<size_t>(rowBytes) * lines, 0);
        const uint8_t* data[4] = {};
        uint32_t length[4] = {};
        const uint8_t* bytes = zero.data();
        uint32_t size = static_cast<uint32_t>(zero.size());
        if (coder && coder->sendsWhitePlaneAsHeader()) {
            size = 0;  // the header stands for the plane; the stripe end follows it
        } else if (coder) {
            coded.assign(zero.size() + 8 * lines + 64, 0);
            size = coder->code({zero.data(), rowBytes, lines}, coded).value_or(0);
            bytes = coded.data();
        }
        for (int p = 0; p < 4; ++p) {
            data[p] = bytes;
            length[p] = size;
        }
        ok = sendBand(dc, data, length, !meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes));
    }
    dc.wCurBandNo = saved;
    dc.dwPendingWhiteBands = 0;
    DbgLogFile(&dc, 0, "#2260 memory leak");
    return ok;
}

}  // namespace render
