// The private escapes between DriverUi and the graphics driver on the application's printer DC: their
// codes and the records they carry. The driver answers them in DrvEscape; DriverUi sends them at the
// document events, for the watermark and for the trace-source mark.
#pragma once

#include <array>
#include <cstddef>

#include "base/endian.h"
#include "base/types.h"

namespace driverui {

inline constexpr int GETWATERMARKDATA = 0x5001;   // out: == 832 bytes, the page's WatermarkData
inline constexpr int STARTWATERMARK = 0x5002;     // what follows is watermark drawing
inline constexpr int WATERMARKTILE = 0x5003;      // in: 36 bytes (WatermarkTile) or nothing
inline constexpr int STOPWATERMARK = 0x5004;
inline constexpr int GETWATERMARKSKIP = 0x5005;   // out: 4 bytes
inline constexpr int STARTPAGENOTIFY = 0x5006;
inline constexpr int GETPAGENUMBER = 0x5009;      // out: == 4 bytes, i32
inline constexpr int SETPAGENUMBER = 0x500A;      // in: == 4 bytes
inline constexpr int GETORIENTATION = 0x500C;     // out: == 4 bytes, i32 dmOrientation
inline constexpr int GETPLAINSOURCEINFO = 0x5012; // out: 80 bytes
inline constexpr int STARTTRACEMARK = 0x5013;
inline constexpr int STOPTRACEMARK = 0x5014;
inline constexpr int GETPHYSICALPAGE = 0x5015;    // out: 4 bytes
inline constexpr int GETTRACEMARKINFO = 0x5017;   // out: == 80 bytes, TRACEMARKINFO
inline constexpr int SETJOBDATA1 = 0x5018;        // in: == 1036 bytes, TRCDATA
inline constexpr int SETJOBDATA2 = 0x5019;
inline constexpr int SETJOBDATA3 = 0x5020;

// The trace-mark settings of the job (answer of GETTRACEMARKINFO), taken from the settings record.
struct TRACEMARKINFO {
    WCHAR MacAddress[36];         // twelve upper-case hexadecimal digits and NULs
    WORD QROpen;                  // trace-source marking on
    WORD QRLocation;              // corner of the mark
    WORD QRTrackContent;          // 0: adapter address and time; else the text above
    WORD QRNotice;                // show the notice at document start
};
static_assert(sizeof(TRACEMARKINFO) == 80);
static_assert(offsetof(TRACEMARKINFO, QROpen) == 72 && offsetof(TRACEMARKINFO, QRLocation) == 74);
static_assert(offsetof(TRACEMARKINFO, QRTrackContent) == 76 && offsetof(TRACEMARKINFO, QRNotice) == 78);

// The tone curves handed over at document start: the first 1,036 bytes of the printer's colour-collect
// file, of which the first 1,024 are the curves. Nobody on this side looks into it.
inline constexpr size_t kTrcDataSize = 1036;
using TRCDATA = std::array<BYTE, kTrcDataSize>;

// The WATERMARKTILE payload: nine little-endian 32-bit values.
struct WatermarkTile {
    LONG tileWidth = 0;
    LONG tileHeight = 0;
    LONG column = 0;
    LONG row = 0;
    LONG offsetX = 0;             // bitmap tiles: column x tile width
    LONG offsetY = 0;             // bitmap tiles: row x tile height
    LONG stepX = 0;               // text and border tiles: the frame step of this column
    LONG stepY = 0;               // the row's accumulated frame step
    LONG step = 0;                // border tiles: the frame step

    static constexpr size_t kSize = 36;
    std::array<BYTE, kSize> bytes() const
    {
        std::array<BYTE, kSize> out{};
        const LONG values[] = {tileWidth, tileHeight, column, row, offsetX, offsetY, stepX, stepY, step};
        for (size_t i = 0; i < std::size(values); ++i) ps::put_le32(out.data() + 4 * i, static_cast<uint32_t>(values[i]));
        return out;
    }
    static WatermarkTile parse(const BYTE* in)
    {
        WatermarkTile t;
        LONG* fields[] = {&t.tileWidth, &t.tileHeight, &t.column, &t.row, &t.offsetX, &t.offsetY, &t.stepX, &t.stepY, &t.step};
        for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = static_cast<LONG>(ps::le32(in + 4 * i));
        return t;
    }
};

}  // namespace driverui
