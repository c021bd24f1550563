// DEVMODEW, the device-mode record applications, the spooler and drivers pass around, and its field constants.
#pragma once

#include <cstddef>

#include "base/types.h"

// Fixes the byte layout of the record in which a print job's settings travel, and names the values
// its members take. dmFields links the two halves: a member counts when its DM_* bit is set, so
// code that fills a member sets the bit with it and code that reads one tests the bit first.
// dmSize and dmDriverExtra describe the record's extent, because a driver may append private bytes
// that sizeof does not see. The assertions after the struct stop the build when a change moves a
// checked member.
inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;
inline constexpr WORD DM_SPECVERSION = 0x0401;

// Only the printer half of the platform's display/printer unions is spelled out: no caller here sets a
// display mode, and the printer names keep the record's offsets unchanged.
struct DEVMODEW {
    // Room for 31 characters and the terminator. A longer printer name has to be cut to fit, so
    // this member is not a reliable key for finding a printer.
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;              // bytes of the public part (220)
    // A whole record takes dmSize + dmDriverExtra bytes: 220 public and 100 private make 320.
    // Copying by sizeof(DEVMODEW) would drop the private part while this count still promised it.
    WORD dmDriverExtra;       // private bytes that follow the public part
    // A record that asks for landscape A4 and nothing else holds DM_ORIENTATION | DM_PAPERSIZE,
    // which is 0x00000003.
    DWORD dmFields;           // DM_* bits naming the fields that hold a value
    SHORT dmOrientation;      // DMORIENT_*
    SHORT dmPaperSize;        // DMPAPER_*
    // A4 is 297 mm long, so 2970 here. The signed 16-bit member ends at 32767, which limits a
    // custom sheet to 3276.7 mm.
    SHORT dmPaperLength;      // 0.1 mm
    SHORT dmPaperWidth;       // 0.1 mm
    SHORT dmScale;            // percent
    SHORT dmCopies;
    SHORT dmDefaultSource;    // DMBIN_*
    // The sign picks the meaning: 600 is a resolution in dpi, -4 is DMRES_HIGH. Test for a
    // negative value before calculating with it.
    SHORT dmPrintQuality;     // dpi, or a negative DMRES_*
    SHORT dmColor;            // DMCOLOR_*
    SHORT dmDuplex;           // DMDUP_*
    SHORT dmYResolution;      // dpi
    SHORT dmTTOption;
    SHORT dmCollate;          // DMCOLLATE_*
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;              // shares its place with the display flags
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;        // DMMEDIA_* or a driver's own value from 256 on
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
// The sum holds without padding: 64 bytes of device name, four WORDs and dmFields reach 76,
// thirteen SHORTs reach 102, the form name 166, dmLogPixels 168, and thirteen DWORDs end at 220.
// It depends on a two-byte WCHAR; a four-byte one fails here.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70 && offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94 && offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmCollate) == 100 && offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166 && offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200 && offsetof(DEVMODEW, dmPanningHeight) == 216);

// dmFields bits.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD DM_ICMMETHOD = 0x00800000;
inline constexpr DWORD DM_ICMINTENT = 0x01000000;
inline constexpr DWORD DM_MEDIATYPE = 0x02000000;
inline constexpr DWORD DM_DITHERTYPE = 0x04000000;
inline constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
inline constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
// Kept apart from DM_DISPLAYFLAGS although both describe the same four bytes of the record. The
// bit that is set tells whether they hold dmNup or display flags.
inline constexpr DWORD DM_NUP = 0x00000040;

// Modes of DocumentPropertiesW and the driver's own DEVMODE conversion calls.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
// The same mode bits named by direction. DM_IN_BUFFER | DM_OUT_BUFFER is 8 | 2 = 10: read the
// caller's record and write the merged one back. These numbers overlap the dmFields bits
// (DM_UPDATE equals DM_ORIENTATION), so the two sets must not be mixed.
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;

inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;

inline constexpr SHORT DMPAPER_LETTER = 1;
inline constexpr SHORT DMPAPER_LEGAL = 5;
inline constexpr SHORT DMPAPER_EXECUTIVE = 7;
inline constexpr SHORT DMPAPER_A3 = 8;
inline constexpr SHORT DMPAPER_A4 = 9;
inline constexpr SHORT DMPAPER_A5 = 11;
inline constexpr SHORT DMPAPER_B4 = 12;
inline constexpr SHORT DMPAPER_B5 = 13;
inline constexpr SHORT DMPAPER_ENV_10 = 20;
inline constexpr SHORT DMPAPER_ENV_DL = 27;
inline constexpr SHORT DMPAPER_ENV_C5 = 28;
inline constexpr SHORT DMPAPER_ENV_MONARCH = 37;
inline constexpr SHORT DMPAPER_A6 = 70;
inline constexpr SHORT DMPAPER_USER = 256;

// DMBIN_UPPER and DMBIN_ONLYONE are both 1, so a switch cannot have a case for each.
inline constexpr SHORT DMBIN_UPPER = 1;
inline constexpr SHORT DMBIN_ONLYONE = 1;
inline constexpr SHORT DMBIN_LOWER = 2;
inline constexpr SHORT DMBIN_MIDDLE = 3;
inline constexpr SHORT DMBIN_MANUAL = 4;
inline constexpr SHORT DMBIN_ENVELOPE = 5;
inline constexpr SHORT DMBIN_ENVMANUAL = 6;
inline constexpr SHORT DMBIN_AUTO = 7;
inline constexpr SHORT DMBIN_TRACTOR = 8;
inline constexpr SHORT DMBIN_SMALLFMT = 9;
inline constexpr SHORT DMBIN_LARGEFMT = 10;
inline constexpr SHORT DMBIN_LARGECAPACITY = 11;
inline constexpr SHORT DMBIN_CASSETTE = 14;
inline constexpr SHORT DMBIN_FORMSOURCE = 15;
inline constexpr SHORT DMBIN_USER = 256;

inline constexpr SHORT DMRES_DRAFT = -1;
inline constexpr SHORT DMRES_LOW = -2;
inline constexpr SHORT DMRES_MEDIUM = -3;
inline constexpr SHORT DMRES_HIGH = -4;

inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;

inline constexpr SHORT DMDUP_SIMPLEX = 1;
inline constexpr SHORT DMDUP_VERTICAL = 2;
inline constexpr SHORT DMDUP_HORIZONTAL = 3;

inline constexpr SHORT DMTT_BITMAP = 1;
inline constexpr SHORT DMTT_DOWNLOAD = 2;
inline constexpr SHORT DMTT_SUBDEV = 3;
inline constexpr SHORT DMTT_DOWNLOAD_OUTLINE = 4;

// Zero is a real setting here, so a zeroed dmCollate means "do not collate" only when DM_COLLATE
// is set.
inline constexpr SHORT DMCOLLATE_FALSE = 0;
inline constexpr SHORT DMCOLLATE_TRUE = 1;

inline constexpr DWORD DMMEDIA_STANDARD = 1;
inline constexpr DWORD DMMEDIA_TRANSPARENCY = 2;
inline constexpr DWORD DMMEDIA_GLOSSY = 3;
inline constexpr DWORD DMMEDIA_USER = 256;

// The values jump from 4 to 10 and then to 256, so they cannot serve as indices into a dense
// table.
inline constexpr DWORD DMDITHER_NONE = 1;
inline constexpr DWORD DMDITHER_COARSE = 2;
inline constexpr DWORD DMDITHER_FINE = 3;
inline constexpr DWORD DMDITHER_LINEART = 4;
inline constexpr DWORD DMDITHER_GRAYSCALE = 10;
inline constexpr DWORD DMDITHER_USER = 256;
