// The printer stream: the PJL texts around the job, the PL record form {0x0B, length, code, payload,
// checksum} with every record's code, length and field offsets, and the renderer's stored page and
// band headers "GDIP" and "GDIB". Writer, decoder, fuzz target and tests share this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Stored page header "GDIP" (64 bytes) and band header "GDIB" (32 bytes), kept big-endian.
inline constexpr size_t kGdipSize = 64;
inline constexpr size_t kGdibSize = 32;
namespace gdip {
inline constexpr size_t dwSize = 4;
inline constexpr size_t bPaperCode = 8;
inline constexpr size_t bTray = 9;
inline constexpr size_t bMediaCode = 10;
inline constexpr size_t bTrayHigh = 11;
inline constexpr size_t wScanLine = 12;
inline constexpr size_t wLines = 14;
inline constexpr size_t wTopMargins = 16;   // 4 x u16
inline constexpr size_t wLeftMargins = 24;  // 4 x u16
inline constexpr size_t bPlanes = 32;
inline constexpr size_t bFlags = 33;
inline constexpr size_t wPageNo = 34;
inline constexpr size_t wBands = 54;
inline constexpr size_t dwWidthUm = 56;
inline constexpr size_t dwHeightUm = 60;
}  // namespace gdip
namespace gdib {
inline constexpr size_t dwBlack = 8;
inline constexpr size_t dwYellow = 12;
inline constexpr size_t dwMagenta = 16;
inline constexpr size_t dwCyan = 20;
inline constexpr size_t wWidth = 24;
inline constexpr size_t wLines = 26;
inline constexpr size_t bAllEmpty = 30;
}  // namespace gdib

}  // namespace pl
