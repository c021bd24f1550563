// The print settings record XPSDEVMODE: the public DEVMODEW followed by the private part OEMDEV, with the
// watermark and custom paper records inside it. Every offset is part of the stored format.
#pragma once

#include <bit>
#include <cstddef>

#include "base/types.h"
#include "gdi/devmode.h"

// The record travels as raw little-endian bytes between applications, the spooler, printer data, the
// settings file and the graphics driver; the host keeps it in memory in the same order.
static_assert(std::endian::native == std::endian::little);

// One watermark: the "WatermarkData" field of OEMDEV, an item of the settings file's watermark store, and
// what the graphics driver draws at page end.
struct WatermarkData {
    SHORT PageWMIndex;            // 0 means no watermark
    SHORT PageWMFlag;             // kind; 2 is a bitmap watermark
    WCHAR PageWMName[33];
    WCHAR PageWMText[65];
    WCHAR PageWMTypeface[32];
    WCHAR PageWMFileName[260];    // bitmap file
    SHORT PageWMSize;             // font size in points
    SHORT PageWMBold;
    SHORT PageWMItalic;
    SHORT PageWMTransparent;
    SHORT PageWMBorder;           // 0 none, 1 and 2 two frame kinds
    SHORT PageWMAngle;            // degrees
    SHORT PageWMScale;            // bitmap scale in per cent
    SHORT PageWMPosition;         // 0..10; 10 places it at PositionX/PositionY
    SHORT PageWMRepeat;           // tile over the page
    SHORT FaceChosen;
    DWORD PageWMColor;            // colour reference
    SHORT reserved808;
    SHORT PositionX;              // per cent of the page
    SHORT PositionY;
    SHORT BrushSwitch;
    SHORT AutoText;               // append the stamp items below to the text
    SHORT StampDate;
    SHORT StampTime;
    SHORT StampPageNumber;
    SHORT StampPrinterName;
    SHORT StampComputerName;
    SHORT StampUserName;
    SHORT reserved830;
};
static_assert(sizeof(WatermarkData) == 832);
static_assert(offsetof(WatermarkData, PageWMName) == 4 && offsetof(WatermarkData, PageWMText) == 70);
static_assert(offsetof(WatermarkData, PageWMTypeface) == 200 && offsetof(WatermarkData, PageWMFileName) == 264);
static_assert(offsetof(WatermarkData, PageWMSize) == 784 && offsetof(WatermarkData, PageWMRepeat) == 800);
static_assert(offsetof(WatermarkData, PageWMColor) == 804 && offsetof(WatermarkData, reserved808) == 808);
static_assert(offsetof(WatermarkData, PositionX) == 810 && offsetof(WatermarkData, BrushSwitch) == 814);
static_assert(offsetof(WatermarkData, StampUserName) == 828 && offsetof(WatermarkData, reserved830) == 830);

// One custom paper: a slot of OEMDEV's CustomPaperSize and an item of the custom paper store.
struct CUSTOMPAPER {
    WORD width;                   // 600-dpi pixels
    WORD height;
    WCHAR name[24];
    WORD nameTerminator;          // always zero, so the name ends inside the record
    WORD reserved54;
    DWORD paperCode;              // 288 and above
    DWORD unit;                   // unit the user entered the size in (1 millimetres, 2 inches)
    FLOAT exactWidth;             // 600-dpi pixels before rounding
    FLOAT exactHeight;
};
static_assert(sizeof(CUSTOMPAPER) == 72);
static_assert(offsetof(CUSTOMPAPER, name) == 4 && offsetof(CUSTOMPAPER, nameTerminator) == 52);
static_assert(offsetof(CUSTOMPAPER, paperCode) == 56 && offsetof(CUSTOMPAPER, unit) == 60);
static_assert(offsetof(CUSTOMPAPER, exactWidth) == 64 && offsetof(CUSTOMPAPER, exactHeight) == 68);

// The private part of the record (dmDriverExtra bytes behind the public part).
struct OEMDEV {
    DWORD Signature;              // the bytes "CIDG"
    SHORT ColorMode;              // 1 monochrome, 2 colour
    SHORT Duplex;
    SHORT DuplexIndex;
    SHORT ReversePrint;
    BYTE reserved12[256];
    SHORT FinessMode;
    SHORT reserved270;
    LONG OutputSize;              // paper code of fit-to-paper output, 0 none
    LONG ScaleFlag;
    LONG ScaleRadio;              // scale in per cent
    SHORT MultipleUp;             // pages-per-sheet code
    SHORT PageOrder;
    SHORT PageBorder;
    SHORT MixedOrient;
    SHORT PosterPrint;
    SHORT PosterType;
    SHORT CropMarks;
    SHORT SourceTray;
    SHORT Rotate;
    SHORT FeedOrient;
    SHORT ManualDuplex;
    SHORT Mismatch;
    SHORT BookletPrint;
    SHORT BookletBinding;
    SHORT PageBookletSubsets;
    SHORT PageBookletSheets;
    SHORT PageBookletGutter;
    SHORT PageBookletAutoFit;
    SHORT PageBookletMargins;
    SHORT BookletPrintCover;
    SHORT BookletPrintOnCoverOutside;
    SHORT BoookletPrintOnBackCoverOutside;
    SHORT BookletPrintOnCoverInside;
    SHORT BoookletPrintOnBackCoverInside;
    SHORT BookletCoverType;       // media type of the cover
    SHORT BookletCoverSource;
    SHORT ImageShift;
    SHORT MarginsAutoFit;
    SHORT Side;
    SHORT Side2;
    SHORT PrintPosition;
    SHORT AdjustPrintPosition;
    SHORT LeftRight;
    SHORT UpDown;
    WCHAR FavoriteName[256];      // the favourite settings in use
    SHORT FavoriteIndex;
    SHORT PrintMode;              // resolution mode
    SHORT ImageType;
    SHORT PageNormalICMType;
    SHORT ApplyElements;
    SHORT DocumentElement;
    SHORT Brightness[4];
    SHORT Constrast[4];
    SHORT Saturation[4];
    SHORT AdjustBalance;
    SHORT TargetColor;
    SHORT Highlights[4];
    SHORT Midtones[4];
    SHORT Shadows[4];
    SHORT Profile;
    SHORT ColorTemperature;
    SHORT GammaCorrection;
    SHORT ImageInputIndex;
    WCHAR Monitor[256];           // monitor colour profile name
    WCHAR InputImage[256];        // input colour profile name
    SHORT ScreenType;
    SHORT TonerSavingMode;
    SHORT QualityDensityMode;
    SHORT Rotate180;
    SHORT Mirror;
    SHORT Thickness;
    SHORT Negative;
    BYTE reserved1974[186];
    SHORT QualityRGB;
    SHORT QualityRGBBright;
    SHORT QualityRGBContrast;
    SHORT QualityRGBSaturation;
    SHORT DetailMode;             // 0..2; the detail levels and choices apply in mode 1
    SHORT DetailLevel1;
    SHORT DetailLevel2;
    SHORT DetailLevel3;
    SHORT DetailChoice1;
    SHORT DetailChoice2;
    SHORT DetailChoice3;
    SHORT QualityBalance;
    SHORT QualityBlCyan;
    SHORT QualityBlMagenta;
    SHORT QualityBlYellow;
    SHORT QualityBlBlack;
    SHORT Choice2192;             // the quality page's hidden list 1010
    SHORT PrintModeType;
    SHORT FirstPageOnly;          // watermark on the first page only
    SHORT reserved2198;
    ::WatermarkData WatermarkData;
    BYTE reserved3032[4];
    SHORT OverlayFlag;
    WCHAR OverlayFileName[260];
    SHORT reserved3558;
    CUSTOMPAPER CustomPaperSize[20];
    DWORD UseSoftFont;
    DWORD SoftFontBMP;
    BYTE Choice5008;              // the watermark page's hidden list 1009
    BYTE reserved5009;
    SHORT Scale5010;              // the watermark page's hidden scale, in tenths
    BYTE reserved5012[4];
    SHORT BlackText;
    SHORT QualityChinaRed;        // red enhancement switch
    DWORD RedTargetColor;         // colour reference, red in the low byte
    DWORD RedSecondColor;
    DWORD RedLevelValue;          // taken from a table by RedLevel
    LONG RedLevel;
    SHORT Switch5036;             // switch of Text5038
    WCHAR Text5038[36];
    SHORT Switch5110;
    LONG Value5112;               // cleared when black text or monochrome is chosen
    SHORT TraceTextSwitch;
    WCHAR MacAddress[36];         // twelve hexadecimal digits of the computer's first real adapter
    SHORT QROpen;                 // trace-source mark on
    SHORT QRLocation;
    SHORT QRTrackContent;
    SHORT QRNotice;               // show the start-of-job notice
    SHORT Switch5198;             // switch of Text5200
    WCHAR Text5200[36];
    BYTE reserved5272[112];
    SHORT ZeroMargin;
    SHORT reserved5386;
};
static_assert(sizeof(OEMDEV) == 5388);
static_assert(offsetof(OEMDEV, ColorMode) == 4 && offsetof(OEMDEV, ReversePrint) == 10);
static_assert(offsetof(OEMDEV, FinessMode) == 268 && offsetof(OEMDEV, OutputSize) == 272);
static_assert(offsetof(OEMDEV, ScaleRadio) == 280 && offsetof(OEMDEV, MultipleUp) == 284);
static_assert(offsetof(OEMDEV, SourceTray) == 298 && offsetof(OEMDEV, Rotate) == 300);
static_assert(offsetof(OEMDEV, Mismatch) == 306 && offsetof(OEMDEV, BookletPrint) == 308);
static_assert(offsetof(OEMDEV, PageBookletSheets) == 314 && offsetof(OEMDEV, PageBookletMargins) == 320);
static_assert(offsetof(OEMDEV, BookletPrintCover) == 322 && offsetof(OEMDEV, BookletCoverType) == 332);
static_assert(offsetof(OEMDEV, ImageShift) == 336 && offsetof(OEMDEV, Side2) == 342);
static_assert(offsetof(OEMDEV, UpDown) == 350 && offsetof(OEMDEV, FavoriteName) == 352);
static_assert(offsetof(OEMDEV, FavoriteIndex) == 864 && offsetof(OEMDEV, PrintMode) == 866);
static_assert(offsetof(OEMDEV, ImageType) == 868 && offsetof(OEMDEV, DocumentElement) == 874);
static_assert(offsetof(OEMDEV, Brightness) == 876 && offsetof(OEMDEV, Constrast) == 884);
static_assert(offsetof(OEMDEV, Saturation) == 892 && offsetof(OEMDEV, AdjustBalance) == 900);
static_assert(offsetof(OEMDEV, Highlights) == 904 && offsetof(OEMDEV, Midtones) == 912);
static_assert(offsetof(OEMDEV, Shadows) == 920 && offsetof(OEMDEV, Profile) == 928);
static_assert(offsetof(OEMDEV, ImageInputIndex) == 934 && offsetof(OEMDEV, Monitor) == 936);
static_assert(offsetof(OEMDEV, InputImage) == 1448 && offsetof(OEMDEV, ScreenType) == 1960);
static_assert(offsetof(OEMDEV, QualityDensityMode) == 1964 && offsetof(OEMDEV, Negative) == 1972);
static_assert(offsetof(OEMDEV, QualityRGB) == 2160 && offsetof(OEMDEV, QualityRGBSaturation) == 2166);
static_assert(offsetof(OEMDEV, DetailMode) == 2168 && offsetof(OEMDEV, DetailChoice3) == 2180);
static_assert(offsetof(OEMDEV, QualityBalance) == 2182 && offsetof(OEMDEV, QualityBlBlack) == 2190);
static_assert(offsetof(OEMDEV, Choice2192) == 2192 && offsetof(OEMDEV, Value5112) == 5112);
static_assert(offsetof(OEMDEV, PrintModeType) == 2194 && offsetof(OEMDEV, FirstPageOnly) == 2196);
static_assert(offsetof(OEMDEV, WatermarkData) == 2200 && offsetof(OEMDEV, OverlayFlag) == 3036);
static_assert(offsetof(OEMDEV, OverlayFileName) == 3038 && offsetof(OEMDEV, CustomPaperSize) == 3560);
static_assert(offsetof(OEMDEV, UseSoftFont) == 5000 && offsetof(OEMDEV, SoftFontBMP) == 5004);
static_assert(offsetof(OEMDEV, Choice5008) == 5008 && offsetof(OEMDEV, Scale5010) == 5010);
static_assert(offsetof(OEMDEV, BlackText) == 5016 && offsetof(OEMDEV, QualityChinaRed) == 5018);
static_assert(offsetof(OEMDEV, RedTargetColor) == 5020 && offsetof(OEMDEV, RedSecondColor) == 5024);
static_assert(offsetof(OEMDEV, RedLevelValue) == 5028 && offsetof(OEMDEV, RedLevel) == 5032);
static_assert(offsetof(OEMDEV, Switch5036) == 5036 && offsetof(OEMDEV, Text5038) == 5038);
static_assert(offsetof(OEMDEV, Switch5110) == 5110 && offsetof(OEMDEV, TraceTextSwitch) == 5116);
static_assert(offsetof(OEMDEV, MacAddress) == 5118 && offsetof(OEMDEV, QROpen) == 5190);
static_assert(offsetof(OEMDEV, QRNotice) == 5196 && offsetof(OEMDEV, Switch5198) == 5198);
static_assert(offsetof(OEMDEV, Text5200) == 5200 && offsetof(OEMDEV, ZeroMargin) == 5384);

// The four booklet cover switches share two cut names in the field table, so code reaches them here.
inline constexpr size_t kBookletPrintOnCoverOutsideOffset = offsetof(OEMDEV, BookletPrintOnCoverOutside);
inline constexpr size_t kBookletPrintOnBackCoverOutsideOffset = offsetof(OEMDEV, BoookletPrintOnBackCoverOutside);
inline constexpr size_t kBookletPrintOnCoverInsideOffset = offsetof(OEMDEV, BookletPrintOnCoverInside);
inline constexpr size_t kBookletPrintOnBackCoverInsideOffset = offsetof(OEMDEV, BoookletPrintOnBackCoverInside);
static_assert(kBookletPrintOnCoverOutsideOffset == 324 && kBookletPrintOnBackCoverOutsideOffset == 326);
static_assert(kBookletPrintOnCoverInsideOffset == 328 && kBookletPrintOnBackCoverInsideOffset == 330);

// The whole record as the system's own drivers write it.
struct XPSDEVMODE {
    DEVMODEW dmPublic;
    OEMDEV dmPrivate;
};
static_assert(sizeof(XPSDEVMODE) == 5608 && offsetof(XPSDEVMODE, dmPrivate) == 220);

namespace driverui {

inline constexpr DWORD kOemSignature = 0x47444943;  // "CIDG" read as a little-endian u32
inline constexpr WORD kDriverVersion = 0x600;
inline constexpr WORD kSpecVersion = 0x401;
inline constexpr WORD kPublicSize = sizeof(DEVMODEW);
inline constexpr WORD kPrivateSize = sizeof(OEMDEV);
inline constexpr DWORD kRecordSize = sizeof(XPSDEVMODE);

// The private part behind a public part of dmSize bytes; only for records whose dmSize is 220 and whose
// buffer holds dmDriverExtra bytes more.
inline OEMDEV* privatePart(DEVMODEW* dm)
{
    return reinterpret_cast<OEMDEV*>(reinterpret_cast<BYTE*>(dm) + dm->dmSize);
}
inline const OEMDEV* privatePart(const DEVMODEW* dm)
{
    return reinterpret_cast<const OEMDEV*>(reinterpret_cast<const BYTE*>(dm) + dm->dmSize);
}

}  // namespace driverui
