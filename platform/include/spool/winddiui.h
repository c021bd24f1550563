// The spooler's calls into a printer driver's UI module: device capabilities, settings conversion,
// printer and driver events, printer upgrade and the queued-job check, with their records.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "gdi/devmode.h"

// DrvDeviceCapabilities / DeviceCapabilitiesW capabilities.
inline constexpr WORD DC_FIELDS = 1;
// For a list capability the result is the entry count, and a null output asks for that count
// alone, so a caller asks once for the count, allocates, then asks again. DC_PAPERS, DC_PAPERSIZE
// and DC_PAPERNAMES run in parallel: entry i of each describes the same paper.
inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_PAPERSIZE = 3;
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
// Private bytes the driver keeps behind the public DEVMODEW; the whole record takes DC_SIZE plus
// DC_EXTRA bytes.
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;
// Each entry is a pair of LONGs, x then y: 2 resolutions fill 4 LONGs, 16 bytes.
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
// Fixed slots of 64 characters, so 3 papers need 192 characters. A name that fills its slot has no
// terminator; bound the read by the slot.
inline constexpr WORD DC_PAPERNAMES = 16;
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
inline constexpr WORD DC_BINADJUST = 19;
inline constexpr WORD DC_EMF_COMPLIANT = 20;
inline constexpr WORD DC_DATATYPE_PRODUCED = 21;
inline constexpr WORD DC_COLLATE = 22;
inline constexpr WORD DC_MANUFACTURER = 23;
inline constexpr WORD DC_MODEL = 24;
inline constexpr WORD DC_PERSONALITY = 25;
inline constexpr WORD DC_PRINTRATE = 26;
inline constexpr WORD DC_PRINTRATEUNIT = 27;
inline constexpr WORD DC_PRINTERMEM = 28;
inline constexpr WORD DC_MEDIAREADY = 29;
inline constexpr WORD DC_STAPLE = 30;
inline constexpr WORD DC_PRINTRATEPPM = 31;
inline constexpr WORD DC_COLORDEVICE = 32;
inline constexpr WORD DC_NUP = 33;

// DrvConvertDevMode modes.
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// DrvPrinterEvent events and flags.
inline constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;
inline constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
inline constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
inline constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
// Travels in an argument of its own, so sharing the value 1 with PRINTER_EVENT_ADD_CONNECTION is
// no clash.
inline constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 1;

// DrvDriverEvent events.
inline constexpr DWORD DRIVER_EVENT_INITIALIZE = 1;
// Numbered apart from the printer events: delete is 2 here but 4 there.
inline constexpr DWORD DRIVER_EVENT_DELETE = 2;

// DevQueryPrintEx's query: the job's settings and room for the reason it may not print.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
// Holds for 8-byte pointers: two WORDs and 4 bytes of padding, three pointers up to 32, then two
// DWORDs.
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40);
static_assert(offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

// DrvUpgradePrinter level 1.
struct DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16);

// The XPS document converter's page adjustment query (MxdcGetPDEVAdjustment).
enum EPrintPropertyType {
    kPropertyTypeString = 1,
    kPropertyTypeInt32 = 2,
    kPropertyTypeInt64 = 3,
    kPropertyTypeByte = 4,
    kPropertyTypeTime = 5,
    kPropertyTypeDevMode = 6,
    kPropertyTypeSD = 7,
    kPropertyTypeNotificationReply = 8,
    kPropertyTypeNotificationOptions = 9,
    kPropertyTypeBuffer = 10,
};

struct PrintPropertyValue {
    // The tag that tells which union member is live; set both together, as nothing in the record
    // checks that they agree.
    EPrintPropertyType ePropertyType;
    union {
        BYTE propertyByte;
        PWSTR propertyString;
        LONG propertyInt32;
        LONGLONG propertyInt64;
        struct {
            DWORD cbBuf;
            LPVOID pBuf;
        } propertyBlob;
    } value;
};
// The 4-byte tag is padded to 8, and the union is as large as propertyBlob: a DWORD, 4 bytes of
// padding and a pointer, 16 in all.
static_assert(sizeof(PrintPropertyValue) == 24 && offsetof(PrintPropertyValue, value) == 8);

struct PrintNamedProperty {
    WCHAR* propertyName;
    PrintPropertyValue propertyValue;
};
static_assert(sizeof(PrintNamedProperty) == 32);

struct PrintPropertiesCollection {
    // The number of elements at propertiesCollection; the array carries no end mark.
    ULONG numberOfProperties;
    PrintNamedProperty* propertiesCollection;
};
static_assert(sizeof(PrintPropertiesCollection) == 16);
