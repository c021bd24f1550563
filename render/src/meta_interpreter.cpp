// The single-thread band loop: walks the page's meta commands, hands each to its handler and each
// band end to the band output, sending the bands without drawing as empty bands.
#include <cstring>
#include <vector>

#include "band_output.h"
#include "diagnostics.h"
#include "meta_commands.h"
#include "raster.h"
#include "sorter_dc.h"

namespace render {
namespace {

// How a command takes part in a band: drawn content, and the object kind it leaves.
enum class Role { Colour, Bitmap, Vector, VertLine, BandEnd, Text, Unlisted };

struct CommandKind {
    const char* name;  // in the trace lines
    Role role;
};

CommandKind kindOf(uint8_t opcode)
{
    switch (opcode) {
    case meta::MCMD_OP_COLOR_ROP: return {"COLOR_ROP", Role::Colour};
    case meta::MCMD_OP_BITBLT: return {"BITBLT", Role::Bitmap};
    case meta::MCMD_OP_PIXEL: return {"PIXEL", Role::Vector};
    case meta::MCMD_OP_SCANLINE0: return {"SCANLINE0", Role::Vector};
    case meta::MCMD_OP_SCANLINE1: return {"SCANLINE1", Role::Vector};
    case meta::MCMD_OP_VERTLINE: return {"VERTLINE", Role::VertLine};
    case meta::MCMD_OP_RECTANGLE: return {"RECTANGLE", Role::Vector};
    case meta::MCMD_OP_BANDEND: return {"BANDEND", Role::BandEnd};
    default: return {"TEXT", opcode & 0x80 ? Role::Text : Role::Unlisted};
    }
}

// Object kinds handed to band end: what the band holds.
constexpr uint16_t kKindBitmap = 0, kKindVector = 1, kKindText = 2;

struct Loop {
    SorterDC& dc;
    BandOutput& out;
    uint32_t rowBytes, planeBytes, pixels, H, bands;
    bool whiteReplacement;

    // A band mixes raster operations when the page forces it, on posters, without object-wise
    // rendering, or when the driver flagged the band.
    int32_t ropOf(uint32_t band) const
    {
        if ((pageGet<meta::PageInfo::wBitsMode>(dc) & 0x8000) || isPoster(dc) || dc.OpenMultiObj == 0) return 1;
        if (band >= meta::kMaxBands) return 0;
        return meta::u32At(dc.bandIndex.data(), band * meta::kBandIndexEntrySize + meta::bandindex::dwCombines) ? 1 : 0;
    }

    // Only what drawing marked is whitened: the rest of the band is white already.
    void whiteBand() { dc.drawnArea.whiten(reinterpret_cast<uint32_t*>(dc.rgbBand.data()), dc.wBandWidth, H); }

    // Sends the pending empty bands that end just before the current band. Under white replacement
    // a white band is not empty on paper: each goes through band end as a white band, and the
    // current band's drawing is kept aside meanwhile.
    int sendPending()
    {
        uint32_t pending = dc.dwPendingWhiteBands;
        if (!pending) return 1;
        if (!whiteReplacement) return out.EmptyBands(dc);
        std::vector<uint8_t> drawn(dc.rgbBand.data(), dc.rgbBand.data() + static_cast<size_t>(pixels) * 4);
        const BandDrawnArea drawnArea = dc.drawnArea;
        uint16_t current = dc.wCurBandNo;
        int ok = 1;
        for (uint32_t i = 0; i < pending && ok; ++i) {
            dc.wCurBandNo = static_cast<uint16_t>(current - pending + i);
            whiteBand();
            ok = out.BandEnd(dc, rowBytes, H, planeBytes, pixels, kKindVector);
        }
        dc.wCurBandNo = current;
        dc.dwPendingWhiteBands = 0;
        std::memcpy(dc.rgbBand.data(), drawn.data(), drawn.size());
        dc.drawnArea = drawnArea;  // whatever band end wrote meanwhile is gone under the copy
        return ok;
    }

    // Sends the current band as an empty band.
    int sendEmptyCurrent()
    {
        if (whiteReplacement) {
            whiteBand();
            return out.BandEnd(dc, rowBytes, H, planeBytes, pixels, kKindVector);
        }
        dc.dwPendingWhiteBands = 1;
        ++dc.wCurBandNo;
        int ok = out.EmptyBands(dc);
        --dc.wCurBandNo;
        dc.dwPendingWhiteBands = 0;
        return ok;
    }

    // Every band from the current one to the last, empty.
    int emptyRest()
    {
        for (; dc.wCurBandNo < bands; ++dc.wCurBandNo) {
            if (!sendEmptyCurrent()) return 0;
            dc.wLinesDone = static_cast<uint16_t>(dc.wLinesDone + H);
        }
        return 1;
    }

    bool evenPage() const { return dc.wCurPageNo % 2 == 0; }
    bool manualDuplex() const { return isBooklet(dc); }
    bool storesBands() const { return manualDuplex() && jobGet<meta::JobInfo::wFeedLongEdge>(dc) != 0; }

    // A band without drawing that waits for the next drawn band (or the page end). The leading ones
    // are counted as blank lines too; they are sent all the same, because every band of a page has
    // its fixed block that the driver drains in order.
    void countBlank()
    {
        if (!dc.wContentSeen) dc.wLeadingBlankLines = static_cast<uint16_t>(dc.wLeadingBlankLines + H);
        ++dc.dwPendingWhiteBands;
    }

    // Sends what is still pending at the page end.
    int flushPending()
    {
        if (!dc.dwPendingWhiteBands) return 1;
        return dc.CompressMode == meta::CompressMode::RowRle ? out.BlankBands(dc) : sendPending();
    }

    // The band end of the current band by CompressMode. 0 when band output failed.
    int bandEnd(bool hasCmd, uint16_t& objectKind)
    {
        const meta::CompressMode mode = dc.CompressMode;
        if (mode == meta::CompressMode::Jbig) DbgViewPrint(&dc, 0, "Rdr: GetBandsData MCMD_OP_BANDEND DJZ_COMPRESSED HasCmd %d\n", hasCmd ? 1 : 0);
        if (hasCmd) {
            uint32_t pending = dc.dwPendingWhiteBands;
            if (pending && !(mode == meta::CompressMode::RowRle ? out.BlankBands(dc) : sendPending())) return 0;
            if (!out.BandEnd(dc, rowBytes, H, planeBytes, pixels, objectKind)) return 0;
            dc.wContentSeen = 1;
            dc.wLinesDone = static_cast<uint16_t>(dc.wLinesDone + (pending + 1) * H);
            dc.dwPendingWhiteBands = 0;
            objectKind = kKindText;
            return 1;
        }
        // Manual duplex with the band store: the odd page's band stays in the store, the even page
        // sends the store band with the odd page's half in it.
        if (storesBands()) {
            dc.wLinesDone = static_cast<uint16_t>(dc.wLinesDone + H);
            return evenPage() ? out.StoredBand(dc) : 1;
        }
        if (mode == meta::CompressMode::RowRle || (mode == meta::CompressMode::Jbig && dc.wKeepCompatible != 1)) {
            countBlank();
            return 1;
        }
        int ok = sendEmptyCurrent();
        dc.wLinesDone = static_cast<uint16_t>(dc.wLinesDone + H);
        dc.dwPendingWhiteBands = 0;
        return ok;
    }

    // The next band starts white; a drawn band's planes are cleared too when no raster operation
    // needs them.
    void resetBand(bool hadCmd)
    {
        if (!hadCmd) {
            if (whiteReplacement) whiteBand();
            return;
        }
        whiteBand();
        if (dc.bRop) return;
        bool colour = pageGet<meta::PageInfo::bitPerColor>(dc) == 2 || (manualDuplex() && !evenPage());
        for (int p = 0; p < 4; ++p) {
            GlobalBuffer& plane = dc.bandPlanes[p];
            if ((p == 3 || colour) && !plane.empty()) std::memset(plane.data(), 0, plane.size());
        }
    }
};

}  // namespace

int GetBandsData(SorterDC& dc, uint32_t bandEnds, const BandGroup* group)
{
    BlockCursor& commands = dc.blocks[static_cast<int>(meta::Block::MetaCommand)];
    uint32_t W = dc.wBandWidth, H = dc.wBandHeight;
    // The planes' row size always follows the job's bits per pixel, as the band buffers do.
    uint32_t rowBytes = PlaneRowBytes(dc);
    uint32_t replaceTarget = meta::JobInfo::dwRedTarget::read(dc.JobInfo.data());
    Loop loop{dc,
              BandOutputOf(dc),
              rowBytes,
              rowBytes * H,
              W * H,
              H,
              group ? group->end : dc.wBandsInPage,
              static_cast<int16_t>(jobGet<meta::JobInfo::wRedEnhance>(dc)) > 0 && (replaceTarget & 0xFFFFFF) == 0xFFFFFF};
    if (dc.rgbBand.empty() || dc.rgbBand.size() < static_cast<size_t>(loop.pixels) * 4) return 0;
    dc.bRop = loop.ropOf(dc.wCurBandNo);
    dc.bBrushIndexBuilt = 0;
    uint16_t objectKind = kKindText;
    bool hasCmd = false, skipDrawing = (dc.PerformanceFlag & 1) != 0, anySuccess = false, outputFailed = false;
    int result = 0;
    uint32_t ended = 0;
    bool poster = isPoster(dc);

    while (!dc.wMetaUsedUp && ended < bandEnds && dc.wCurBandNo != loop.bands) {
        if (commands.readPos + meta::kCommandSize > commands.length) {
            dc.wMetaUsedUp = 1;
            break;
        }
        const uint8_t* command = commands.data + commands.readPos;
        commands.readPos += meta::kCommandSize;
        if (commands.readPos + meta::kCommandSize > commands.length) dc.wMetaUsedUp = 1;
        uint8_t opcode = command[meta::mcmd::bOpcode];
        CommandKind kind = kindOf(opcode);

        // Bands above a poster tile are not drawn: their band end only moves on.
        bool aboveTile = poster && static_cast<uint32_t>(dc.wCurBandNo) * H + H < dc.wTileY;
        if (aboveTile) {
            if (kind.role == Role::BandEnd) {
                ++dc.wCurBandNo;
                dc.bRop = loop.ropOf(dc.wCurBandNo);
            }
            continue;
        }

        DbgViewPrint(&dc, 0, "Rdr: GetBandsData MCMD_OP_%s\n", kind.name);
        int ok = 1;
        bool drawing = kind.role == Role::Colour || kind.role == Role::Bitmap || kind.role == Role::Vector ||
                       kind.role == Role::Text;
        if (drawing && skipDrawing) {
            ok = anySuccess ? 1 : 0;
        } else {
            switch (kind.role) {
            case Role::Colour: ok = McmdColorRop(dc, command); break;
            case Role::Bitmap:
                ok = McmdBitBlt(dc, command, dc.wCurBandNo, dc.rgbBand.data());
                objectKind = kKindBitmap;
                hasCmd = true;
                break;
            case Role::Vector:
                switch (opcode) {
                case meta::MCMD_OP_PIXEL: ok = McmdPixel(dc, command); break;
                case meta::MCMD_OP_SCANLINE0: ok = McmdScanline0(dc, command); break;
                case meta::MCMD_OP_SCANLINE1: ok = McmdScanline1(dc, command); break;
                default: ok = McmdRectangle(dc, command); break;
                }
                if (objectKind != kKindBitmap) objectKind = kKindVector;
                hasCmd = true;
                break;
            case Role::VertLine: hasCmd = true; break;
            case Role::Text:
                ok = McmdText(dc, command, 1);
                hasCmd = true;
                break;
            case Role::Unlisted: break;
            case Role::BandEnd: {
                if (!loop.bandEnd(hasCmd, objectKind)) {
                    outputFailed = true;
                    return 0;
                }
                ++dc.wCurBandNo;
                dc.bRop = loop.ropOf(dc.wCurBandNo);
                loop.resetBand(hasCmd);
                if (poster && dc.wTileComplete) {
                    dc.bTileEndMark = 1;
                    loop.out.PageEnd(dc);
                    dc.bTileEndMark = 0;
                    dc.wTileComplete = 0;
                    DbgViewPrint(&dc, 0, "Rdr: GetBandsData MCMD_OP_%s -- end\n", kind.name);
                    return dc.wTileIndex == meta::posterTileCount(posterLayout(dc)) ? 1 : 0;
                }
                ++ended;
                hasCmd = false;
                break;
            }
            }
        }
        DbgViewPrint(&dc, 0, "Rdr: GetBandsData MCMD_OP_%s -- end\n", kind.name);
        if (ok) {
            anySuccess = true;
            result = 1;
            continue;
        }
        // A failed command ends the drawing of the page: the rest of it goes out empty.
        DbgLogFile(&dc, 0, "GetBandsData: command 0x%02X failed in band %d; the page ends empty", opcode,
                   dc.wCurBandNo);
        if (!loop.flushPending() || !loop.emptyRest()) return 0;
        dc.wMetaUsedUp = 1;
        skipDrawing = true;
        result = 1;
    }

    // Bands the command stream did not reach are sent empty, after those still pending.
    if (!loop.flushPending() || !loop.emptyRest()) outputFailed = true;
    if (group) return outputFailed ? 0 : group->first ? result : 1;
    bool manualDuplex = isBooklet(dc);
    if (manualDuplex ? dc.wCurPageNo % 2 == 0 : layoutCode(dc) == 0) loop.out.PageEnd(dc);
    // A band that did not go out fails the page on every path, turned and odd pages included.
    if (outputFailed) return 0;
    if ((manualDuplex && dc.wCurPageNo % 2 == 1) || dc.wRotatePage) return result;
    ++dc.wCurBandNo;
    dc.wLinesDone = static_cast<uint16_t>(dc.wLinesDone + H);
    DbgViewPrint(&dc, 0, "Rdr: GetBandsData leave\n");
    return result;
}

}  // namespace render
