// The printer stream: the PJL texts around the job, the PL record form {0x0B, length, code, payload,
// checksum} with every record's code, length and field offsets, and the renderer's stored page and
// band headers "GDIP" and "GDIB". Writer, decoder, fuzz target and tests share this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/packed_record.h"

namespace pl {

inline constexpr uint8_t kRecordMark = 0x0B;

// Record codes and their fixed lengths (whole record: mark, length, code, payload, checksum).
enum Code : uint8_t {
    kRasterFormat = 0x0C,  // 12
    kJobSettings = 0x11,   // 17
    kPageSettings = 0x12,  // 18
    kPageSize = 0x13,      // 19
    kThickness = 0x15,     // 21
    kJobEnd = 0x17,        // 23, written by the driver
    kPageEnd = 0x18,       // 24
    kBandHeader = 0x1A,    // 26
    kTonerSaving = 0x1C,   // 28
    kPageEndPre = 0x1D,    // 29
};

constexpr uint8_t recordLength(uint8_t code)
{
    switch (code) {
    case kRasterFormat: return 18;
    case kJobSettings: return 10;
    case kPageSettings: return 18;
    case kPageSize: return 12;
    case kThickness: return 5;
    case kJobEnd: return 4;
    case kPageEnd: return 4;
    case kBandHeader: return 48;
    case kTonerSaving: return 5;
    case kPageEndPre: return 6;
    default: return 0;
    }
}

// The checksum makes all bytes of a record add up to 0 modulo 256.
constexpr uint8_t checksum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return static_cast<uint8_t>(-sum);
}

// Records whose bytes never change.
inline constexpr uint8_t kRecord29[6] = {0x0B, 0x06, 0x1D, 0x00, 0x00, 0xD2};
inline constexpr uint8_t kRecord24[4] = {0x0B, 0x04, 0x18, 0xD9};
inline constexpr uint8_t kRecord23[4] = {0x0B, 0x04, 0x17, 0xDA};

// Record 17, job settings.
namespace rec17 {
inline constexpr size_t bDuplexFlags = 3;
inline constexpr size_t dwJobId = 4;
inline constexpr size_t bOne = 8;
}  // namespace rec17

// Record 18, page settings.
namespace rec18 {
inline constexpr size_t bPaperCode = 3;
inline constexpr size_t bMediaCode = 4;
inline constexpr size_t bResolution = 5;  // 120 for print mode 1, else 60
inline constexpr size_t bSixty = 6;
inline constexpr size_t bTray = 7;
inline constexpr size_t bBands = 8;
inline constexpr size_t wCopies = 9;
inline constexpr size_t wLeft8 = 11;
inline constexpr size_t wLeft = 13;
inline constexpr size_t wPageNo = 15;
}  // namespace rec18

// Record 19, page size.
namespace rec19 {
inline constexpr size_t wPaperWidthPx = 3;
inline constexpr size_t wPaperHeightPx = 5;
inline constexpr size_t wPageWidth = 7;
inline constexpr size_t wPageHeight = 9;
}  // namespace rec19

// Record 12, raster format.
namespace rec12 {
inline constexpr size_t bColour = 3;   // 3 colour, 0 monochrome
inline constexpr size_t bFormat = 4;   // 0x04 | bits exponent | 0x20 when coded
inline constexpr size_t wWidth = 5;
inline constexpr size_t wHeight = 7;
inline constexpr uint8_t kFormatBase = 0x04;
inline constexpr uint8_t kFormatCoded = 0x20;
}  // namespace rec12

// Record 26, band header, one before each plane's data.
namespace rec26 {
inline constexpr size_t bOne = 5;
inline constexpr size_t dwWidth = 7;
inline constexpr size_t dwHeight = 11;
inline constexpr size_t dwHeight2 = 15;
inline constexpr size_t bThree = 21;
inline constexpr size_t bEightyEight = 22;
inline constexpr size_t dwDataBytes = 23;
inline constexpr size_t dwDataBytes2 = 27;
inline constexpr size_t dwFirstLine = 35;
inline constexpr size_t dwPlane = 39;
}  // namespace rec26

// Plane numbers of record 26, and the order bands send them in.
enum Plane : uint32_t { kYellow = 0, kMagenta = 1, kCyan = 2, kBlack = 3 };

// An empty plane in JBIG1 mode is this two-byte stripe end.
inline constexpr uint8_t kEmptyStripe[2] = {0xFF, 0x02};

// PJL texts (ESC = 0x1B).
inline constexpr std::string_view kUel = "\x1b%-12345X";
inline constexpr std::string_view kPjlHello = "\x1b%-12345X@PJL\r\n";
inline constexpr std::string_view kPjlLanguageVersion = "@PJL LANGUAGEVERSION=1.0\r\n";
inline constexpr std::string_view kPjlJobTime = "@PJL JOBTIME=";
inline constexpr std::string_view kPjlJobOwner = "@PJL JOBOWNER=";
inline constexpr std::string_view kPjlJobName = "@PJL JOBNAME=";
inline constexpr std::string_view kPjlEnterPl = "@PJL ENTER LANGUAGE=PL\r\n";
inline constexpr std::string_view kPjlEoj = "@PJL EOJ\r\n";

// The stored page header "GDIP" and band header "GDIB" that the renderer keeps per page and band.
// Neither goes to the printer; both are kept big-endian, and the band header supplies the width and
// lines of the PL band headers.
struct GDIPageHeader {
    static constexpr size_t size = 64;
    using tag = ps::TextField<0, 4, "tag">;                   // "GDIP"
    using dwSize = ps::BigField<uint32_t, 4, "dwSize">;       // 64
    using bPaperCode = ps::Field<uint8_t, 8, "bPaperCode">;
    using bTray = ps::Field<uint8_t, 9, "bTray">;             // low byte of the page's wTray; 2 in file mode
    using bMediaCode = ps::Field<uint8_t, 10, "bMediaCode">;
    using bTrayHigh = ps::Field<uint8_t, 11, "bTrayHigh">;    // high byte of the page's wTray
    using wScanLine = ps::BigField<uint16_t, 12, "wScanLine">;
    using wLines = ps::BigField<uint16_t, 14, "wLines">;
    using wTopMargins = ps::ArrayField<uint16_t, 16, 4, "wTopMargins", ps::ByteOrder::Big>;
    using wLeftMargins = ps::ArrayField<uint16_t, 24, 4, "wLeftMargins", ps::ByteOrder::Big>;
    using bPlanes = ps::Field<uint8_t, 32, "bPlanes">;        // 4
    using bFlags = ps::Field<uint8_t, 33, "bFlags">;
    using wPageNo = ps::BigField<uint16_t, 34, "wPageNo">;
    using reserved36 = ps::Reserved<36, 18>;                  // four u32 and a u16, all 0
    using wBands = ps::BigField<uint16_t, 54, "wBands">;
    using dwWidthUm = ps::BigField<uint32_t, 56, "dwWidthUm">;
    using dwHeightUm = ps::BigField<uint32_t, 60, "dwHeightUm">;
    using fields = ps::FieldList<tag, dwSize, bPaperCode, bTray, bMediaCode, bTrayHigh, wScanLine, wLines,
                                 wTopMargins, wLeftMargins, bPlanes, bFlags, wPageNo, reserved36, wBands,
                                 dwWidthUm, dwHeightUm>;
};

struct GDIBandHeader {
    static constexpr size_t size = 32;
    using tag = ps::TextField<0, 4, "tag">;                   // "GDIB"
    using reserved4 = ps::Reserved<4, 4>;
    using dwBlack = ps::BigField<uint32_t, 8, "dwBlack">;     // bytes of each plane's data
    using dwYellow = ps::BigField<uint32_t, 12, "dwYellow">;
    using dwMagenta = ps::BigField<uint32_t, 16, "dwMagenta">;
    using dwCyan = ps::BigField<uint32_t, 20, "dwCyan">;
    using wWidth = ps::BigField<uint16_t, 24, "wWidth">;
    using wLines = ps::BigField<uint16_t, 26, "wLines">;      // lines of this (sub-)band
    using reserved28 = ps::Reserved<28, 2>;
    using bAllEmpty = ps::Field<uint8_t, 30, "bAllEmpty">;    // last band: every band coded empty
    using reserved31 = ps::Reserved<31, 1>;
    using fields = ps::FieldList<tag, reserved4, dwBlack, dwYellow, dwMagenta, dwCyan, wWidth, wLines, reserved28,
                                 bAllEmpty, reserved31>;
};

static_assert(GDIPageHeader::fields::tiles(GDIPageHeader::size));
static_assert(GDIBandHeader::fields::tiles(GDIBandHeader::size));
inline constexpr size_t kGdipSize = GDIPageHeader::size;
inline constexpr size_t kGdibSize = GDIBandHeader::size;

}  // namespace pl
