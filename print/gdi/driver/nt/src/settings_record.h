// enviro: the driver's own copy of a job's settings (public DEVMODEW plus the private part DrvPrivate), and
// FormMetrics, the paper form record of the page set-up.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "driverui/settings_record.h"
#include "gdi/devmode.h"

namespace driver {

#pragma pack(push, 1)
// The driver's private settings. Constants and reserved areas keep their places because the job and
// page records copy from fixed positions of this layout.
struct DrvPrivate {
    DWORD dwPrivFlags;
    WORD wBitsMode;                 // 0x8000 until a caller's private part is taken over
    BYTE reserved6[8];
    WORD wConstA[4];                // 1, 0, 6, 0
    WORD wConstB[7];                // 50 each
    WORD wRotate180;
    BYTE constC[8];
    DWORD dwConstD;
    WORD wConstE;                   // 12
    BYTE constF[4];
    WORD wConstG;
    BYTE constH[256];
    WORD wJobStringSize;            // length of szJobString plus 1
    char szJobString[256];
    BYTE reserved574[10];
    DWORD dwPrivSize;               // 3878
    DWORD dwSignature;              // "CIDG"
    WORD wPrinterType;              // 1: pages go out last-first
    BYTE reserved594[6];
    WORD wCopies;
    WORD wDocStyle;                 // 0 simplex, 1 long-edge, 2 short-edge, 3..5 booklet styles
    WORD wBookletBinding;
    DWORD dwBookletPaper;
    WORD wPrivOrientation;
    DWORD dwPaperSize;
    DWORD dwDefaultSource;
    BYTE reserved622[4];
    DWORD dwOutputPaper;
    WORD wTrayWord;
    WORD wMediaType;
    WORD wPrintMode;
    WORD wCollate;
    WORD wFeedLongEdge;
    WORD wFirstInsert;
    WORD wLastInsert;
    WORD wFirstPageOnly;
    BYTE reserved646[16];
    WORD wThickness;
    BYTE reserved664[4];
    WORD wTonerSaving;
    WORD wGreyMode;
    BYTE reserved672[2];
    WORD wConstI[10];               // 0, 1, then 50 each
    BYTE reserved694[4];
    WORD wBlackText;
    WORD wRedEnhance;
    DWORD dwRedTarget;
    DWORD dwRedValue2;
    DWORD dwRedValue3;
    BYTE reserved714[6];
    WCHAR wszCoverFile[128];
    WCHAR wszTrailerFile[128];
    WORD wSize254Width;             // millimetres for paper code 254
    WORD wSize254Height;
    WORD wReservedOne;              // 1
    DWORD dwJobTime;                // packed by SETJOBTIME
    WORD wPrnFileFormat;            // 1 display list to the spooler, 2 through the renderer
    WORD wConstJ[2];                // 1, 1
    WCHAR wszModelPrefix[32];       // written by the renderer binding
    DWORD dwColorMode;              // the caller's choice: 1 monochrome, 2 colour
    DWORD reserved1312;
    DWORD dwCustomUnit;             // 0: the custom size is in micrometres
    DWORD dwCustomWidthIn;
    DWORD dwCustomHeightIn;
    DWORD dwCustomWidthUm;
    DWORD dwCustomHeightUm;
    DWORD dwScaleOn;
    WORD wScale;
    BYTE reserved1342[5];
    DWORD dwPageBorder;
    DWORD dwPageOrder;
    DWORD dwPagesPerSheet;
    DWORD dwBooklet;
    BYTE reserved1363[6];
    WORD wCoverSource;
    WORD wCoverType;
    WORD wCoverOn;
    WORD wCoverOutside;
    WORD wBackCoverOutside;
    WORD wCoverInside;
    WORD wBackCoverInside;
    BYTE reserved1383[25];
    ::WatermarkData WatermarkData;
    BYTE reserved2240[64];
    BYTE bBalance[4];
    BYTE reserved2308[20];
    DWORD dwDuplexPublic;
    BYTE reserved2332[4];
    BYTE constK[3];                 // 100 each
    BYTE reserved2339[5];
    DWORD reserved2344;
    DWORD dwLastMix;
    DWORD dwRGBBright;
    DWORD dwRGBContrast;
    DWORD dwRGBSaturation;
    DWORD dwTraceText;
    DWORD dwMargins;                // 1: the printer's margins are kept
    WCHAR MacAddress[36];
    WORD QROpen;
    WORD QRLocation;
    WORD QRTrackContent;
    WORD QRNotice;
    WORD wLayoutCode;               // poster layouts 12, 22, 33, 44
    BYTE reservedTail[3878 - 2454];
};
#pragma pack(pop)
static_assert(sizeof(DrvPrivate) == 3878);
static_assert(offsetof(DrvPrivate, dwPrivSize) == 582 && offsetof(DrvPrivate, WatermarkData) == 1408);
static_assert(offsetof(DrvPrivate, wLayoutCode) == 2452);

#pragma pack(push, 1)
// Packed to its 4,098 bytes: place it at an aligned address (alignas at the member or variable).
struct Enviro {
    DEVMODEW dmPublic;
    DrvPrivate priv;
};
#pragma pack(pop)
static_assert(sizeof(Enviro) == 4098);

inline constexpr WORD kEnviroSpecVersion = 0x401;
inline constexpr WORD kEnviroDriverVersion = 0x600;
inline constexpr WORD kEnviroDriverExtra = 3878;
inline constexpr DWORD kEnviroSignature = 0x47444943;   // "CIDG"

// A paper form in 600-dpi pixels.
struct FormMetrics {
    WORD wKind;             // 8 in the table; pages per sheet or a fit marker after the page set-up
    WORD wPaperCode;
    WORD wPrintWidth;
    WORD wPrintHeight;
    WORD wLeftMargin;
    WORD wTopMargin;
    WORD wPaperWidth;
    WORD wPaperHeight;
    WORD wRightMargin;
    WORD wBottomMargin;
    WORD wPaperCode2;
    WORD wOne;
    WORD wAltHeight;
    WORD wAltWidth;
};
static_assert(sizeof(FormMetrics) == 28);

}  // namespace driver
