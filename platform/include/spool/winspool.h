// The spooler calls and records: queues, drivers, ports, jobs and printer data, under the platform's names.
//
// Queues, drivers and ports live in the registry at the platform's keys, so every process sees the
// same state; live jobs are small files in C:\Windows\System32\spool\PRINTERS. Every call that fills
// a caller's buffer keeps the platform contract: a null or short buffer gives FALSE with
// ERROR_INSUFFICIENT_BUFFER (122) and the needed size, records come first and their strings are
// packed after them, and nothing is written past the buffer.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"
#include "gdi/devmode.h"

// Access rights.
inline constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x1;
inline constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x2;
inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x4;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x8;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0xF000C;
inline constexpr DWORD SERVER_READ = 0x20002;
inline constexpr DWORD SERVER_ALL_ACCESS = 0xF0003;

// EnumPrintersW flags.
inline constexpr DWORD PRINTER_ENUM_DEFAULT = 0x1;
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x2;
inline constexpr DWORD DPD_DELETE_UNUSED_FILES = 0x1;
inline constexpr DWORD DPD_DELETE_SPECIFIC_VERSION = 0x2;
inline constexpr DWORD DPD_DELETE_ALL_FILES = 0x4;
inline constexpr DWORD ERROR_UNKNOWN_PRINT_MONITOR = 3000;
inline constexpr DWORD ERROR_PRINT_MONITOR_ALREADY_INSTALLED = 3006;
inline constexpr DWORD ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED = 3005;
inline constexpr DWORD ERROR_UNKNOWN_PRINTPROCESSOR = 1798;
inline constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
// Every call that reaches the spooler fails with this while its service "spooler" is stopped.
inline constexpr DWORD ERROR_SPOOLER_UNAVAILABLE = 1722;  // RPC_S_SERVER_UNAVAILABLE
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x4;
inline constexpr DWORD PRINTER_ENUM_NAME = 0x8;

// Queue attributes.
inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x1;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x2;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x4;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x8;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x10;
inline constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x20;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;
inline constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x400;
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x800;
inline constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x1000;

// Queue status.
inline constexpr DWORD PRINTER_STATUS_PAUSED = 0x1;
inline constexpr DWORD PRINTER_STATUS_ERROR = 0x2;
inline constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x4;
inline constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x8;
inline constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x10;
inline constexpr DWORD PRINTER_STATUS_OFFLINE = 0x80;
inline constexpr DWORD PRINTER_STATUS_BUSY = 0x200;
inline constexpr DWORD PRINTER_STATUS_PRINTING = 0x400;

// SetPrinterW level 0 commands.
inline constexpr DWORD PRINTER_CONTROL_PAUSE = 1;
inline constexpr DWORD PRINTER_CONTROL_RESUME = 2;
inline constexpr DWORD PRINTER_CONTROL_PURGE = 3;
inline constexpr DWORD PRINTER_CONTROL_SET_STATUS = 4;

// Job status.
inline constexpr DWORD JOB_STATUS_PAUSED = 0x1;
inline constexpr DWORD JOB_STATUS_ERROR = 0x2;
inline constexpr DWORD JOB_STATUS_DELETING = 0x4;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x8;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x10;
inline constexpr DWORD JOB_STATUS_OFFLINE = 0x20;
inline constexpr DWORD JOB_STATUS_PAPEROUT = 0x40;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x80;
inline constexpr DWORD JOB_STATUS_DELETED = 0x100;

// Port types (PORT_INFO_2.fPortType).
inline constexpr DWORD PORT_TYPE_WRITE = 0x1;
inline constexpr DWORD PORT_TYPE_READ = 0x2;
inline constexpr DWORD PORT_TYPE_REDIRECTED = 0x4;
inline constexpr DWORD PORT_TYPE_NET_ATTACHED = 0x8;

// XcvDataW status values (also the platform's error codes).
inline constexpr DWORD XCV_STATUS_OK = 0;

struct MONITOR_INFO_2W {
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDLLName;
};
static_assert(sizeof(MONITOR_INFO_2W) == 24);

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    DWORD DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);

struct PRINTER_INFO_2W {
    LPWSTR pServerName;          // null: a local queue
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;          // the queue's default, packed into the buffer; null when it has none
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    LPVOID pSecurityDescriptor;  // always null
    DWORD Attributes;            // PRINTER_ATTRIBUTE_*
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;                // PRINTER_STATUS_*
    DWORD cJobs;                 // live jobs of every process
    DWORD AveragePPM;
};
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, Status) == 124 && offsetof(PRINTER_INFO_2W, cJobs) == 128);

struct PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
};
using LPPRINTER_INFO_4W = PRINTER_INFO_4W*;
static_assert(sizeof(PRINTER_INFO_4W) == 24);

struct DRIVER_INFO_2W {
    DWORD cVersion;              // 3
    LPWSTR pName;
    LPWSTR pEnvironment;         // "Windows x64", "Windows NT x86"
    LPWSTR pDriverPath;          // full Windows paths in the driver folder
    LPWSTR pDataFile;
    LPWSTR pConfigFile;          // the UI module
};
using LPDRIVER_INFO_2W = DRIVER_INFO_2W*;
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pName) == 8);

struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;      // a list of names, each terminated, ended by an empty one
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};
using LPDRIVER_INFO_3W = DRIVER_INFO_3W*;
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);

struct PORT_INFO_1W {
    LPWSTR pName;
};
static_assert(sizeof(PORT_INFO_1W) == 8);

struct PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;         // "Local Port", "TCPMON.DLL", or the USB monitor's name
    LPWSTR pDescription;
    DWORD fPortType;             // PORT_TYPE_*
    DWORD Reserved;
};
using LPPORT_INFO_2W = PORT_INFO_2W*;
static_assert(sizeof(PORT_INFO_2W) == 32);

struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;              // null: Status says it all
    DWORD Status;                // JOB_STATUS_*
    DWORD Priority;
    DWORD Position;              // 1-based place in the queue
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;        // UTC
};
using LPJOB_INFO_1W = JOB_INFO_1W*;
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(offsetof(JOB_INFO_1W, Status) == 56 && offsetof(JOB_INFO_1W, Submitted) == 76);

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;          // where a "FILE:" queue writes; null otherwise
    LPWSTR pDatatype;            // "RAW"
};
using LPDOC_INFO_1W = DOC_INFO_1W*;
static_assert(sizeof(DOC_INFO_1W) == 24);

extern "C" {
// Queues. Names match case-insensitively; an unknown name fails with ERROR_INVALID_PRINTER_NAME
// (1801). ",XcvPort <port>" opens a port's configuration channel and ",XcvMonitor <monitor>" a
// monitor's, for XcvDataW.
BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
BOOL ClosePrinter(HANDLE printer);
HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE printerInfo);  // level 2; an open handle
BOOL DeletePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);  // levels 2, 4
// Level 2 sets name, port, driver, print processor, attributes, location and default DEVMODE;
// level 0 takes PRINTER_CONTROL_PAUSE/RESUME/PURGE/SET_STATUS in `command`.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command);
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);  // levels 2, 4

// Drivers. Environments: null or "Windows x64" (folder "x64"), "Windows NT x86" (folder "W32X86").
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                       LPDWORD needed);  // levels 2, 3
BOOL AddPrinterDriverW(LPWSTR serverName, DWORD level, LPBYTE driverInfo);  // level 3 (2 accepted)
BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level, LPBYTE buffer,
                                DWORD size, LPDWORD needed);  // level 1: the folder, no "\3"
// Level 1: "C:\Windows\System32\spool\prtprocs\x64" (or "...\W32X86").
BOOL GetPrintProcessorDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed);
// Removes a driver of the environment (every version: there is one). With DPD_DELETE_UNUSED_FILES a
// file of it that no other driver of the environment lists is deleted from the driver folder's "3"
// (its loader form, name + ".so", too). ERROR_UNKNOWN_PRINTER_DRIVER, or ERROR_PRINTER_DRIVER_IN_USE
// while a queue uses it.
BOOL DeletePrinterDriverExW(LPWSTR serverName, LPWSTR environment, LPWSTR driverName, DWORD deleteFlag,
                            DWORD versionFlag);
// Level 2: a port monitor whose module lies in System32 (by the loader's rule, name or name + ".so";
// else ERROR_MOD_NOT_FOUND); ERROR_PRINT_MONITOR_ALREADY_INSTALLED when it exists. Its ports are
// TCP/IP ports, made through XcvDataW on ",XcvMonitor <name>" and listed under its name.
BOOL AddMonitorW(LPWSTR serverName, DWORD level, LPBYTE monitorInfo);
// Removes a port monitor's key with its ports; ERROR_UNKNOWN_PRINT_MONITOR for an unknown one.
BOOL DeleteMonitorW(LPWSTR serverName, LPWSTR environment, LPWSTR monitorName);
// A print processor whose module lies in the environment's print-processor folder (by the loader's
// rule; else ERROR_MOD_NOT_FOUND). "WinPrint" is built in (ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED).
// AddPrinterW refuses a queue whose processor is neither (ERROR_UNKNOWN_PRINTPROCESSOR).
BOOL AddPrintProcessorW(LPWSTR serverName, LPWSTR environment, LPWSTR pathName, LPWSTR printProcessorName);
// The user's default printer: the queue name of HKCU "Software\Microsoft\Windows NT\CurrentVersion\Windows"
// "Device" ("name,winspool,Ne00:"). Get: *size in characters with the terminator, ERROR_FILE_NOT_FOUND
// without a default, ERROR_INSUFFICIENT_BUFFER when it does not fit. Set: an existing local queue
// (ERROR_INVALID_PRINTER_NAME otherwise).
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
BOOL SetDefaultPrinterW(LPCWSTR printer);

// Printer data, in the queue's "PrinterDriverData". The results are error codes: 0, 2 (no such
// value), 234 (ERROR_MORE_DATA, *needed set) or another error.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size);

// Ports and jobs.
BOOL EnumPortsW(LPWSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned);  // levels 1, 2
BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
               LPDWORD needed, LPDWORD returned);  // level 1
// On a ",XcvPort" handle: "IPAddress" answers the TCP/IP port's address as text. On ",XcvMonitor
// Standard TCP/IP Port": "AddPort" with a 964-byte PORT_DATA_1, "DeletePort" with the port name in the
// input's first 128 bytes. On an added monitor's: "AddPort" with the name (183 when it exists),
// "ConfigurePort" with the 964 bytes, "SetConfigExData" with the 424-byte extended record,
// "DeletePort". A record of another size gives status 87. Each call goes to the debug sink.
BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, LPBYTE input, DWORD inputSize, LPBYTE output, DWORD outputSize,
              LPDWORD needed, LPDWORD status);

// Documents. Bytes reach the port as they are written. WritePrinter never reports a failed or short
// delivery as success: it returns FALSE with *written the count actually delivered.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);  // level 1; the job id, or 0
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written);
BOOL EndDocPrinter(HANDLE printer);
BOOL AbortPrinter(HANDLE printer);

// Through the queue's UI module (DrvDocumentPropertySheets without a sheet): mode 0 answers the size of
// the driver's settings record; DM_OUT_BUFFER (with DM_IN_BUFFER) writes the settings into `output`,
// which holds that size, and answers IDOK. DM_IN_PROMPT shows the document sheet through the common
// property sheet (CommonPropertySheetUIW) and answers IDOK or IDCANCEL; in a process without the window
// system it fails with ERROR_NOT_SUPPORTED.
// -1 for a queue whose driver has no UI module or refuses.
LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input, DWORD mode);
// Through the queue's UI module (DrvDeviceCapabilities); -1 for an unknown queue or capability.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output, const DEVMODEW* devMode);
}
