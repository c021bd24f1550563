// ScanLink's calling interface: status codes, scanner events, the callback and adjustment records, and
// one function-pointer type per export. Callers load the library by name and bind the exports with
// GetProcAddress; this header never links them.
#pragma once

#include <cstddef>
#include <cstdint>

// The result of the exports and every scanner's last error.
enum ScanLink_STATUS : int32_t {
    // Callers bind the exports at run time, so no linker notices a renumbered status; existing
    // values must stay as they are. Zero is the success value, and the numbers 1, 11, 13 and 25
    // are left unassigned, so code must not assume that the range is continuous.
    ScanLink_STATUS_OK = 0,
    ScanLink_STATUS_CANCELLED = 2,
    // These numbers are independent of the codes on the wires and a device code has to be
    // translated, not cast. The busy word of platform N is 2, for example, which would read here
    // as CANCELLED.
    ScanLink_STATUS_DEVICE_BUSY = 3,
    ScanLink_STATUS_INVALID_STATE = 4,
    // CDataPool::WaitForDateLen returns this once the read counter has reached the announced
    // total. It tests that before it looks for available bytes, so with a total of 1000 and 1000
    // bytes taken the answer is 5 even for a length of 0, and a total of 0 gives it at once.
    ScanLink_STATUS_EOF = 5,
    // Each wire has its own number for a jam: 3 in the platform-K status block, word 0x0380 or
    // event 5 on platform L, and 7 on platform N. Cast directly, that 7 would turn into NO_DOCS.
    ScanLink_STATUS_JAMMED = 6,
    ScanLink_STATUS_NO_DOCS = 7,
    ScanLink_STATUS_COVER_OPEN = 8,
    ScanLink_STATUS_IO_ERROR = 9,
    ScanLink_STATUS_NO_MEMORY = 10,
    ScanLink_STATUS_UNCONNECT = 12,
    // The waits of CDataPool do not use this value for their time-out: they return 258, which lies
    // outside this enum. A loop around them has to test for 0 or 258, not for 14.
    ScanLink_OverTime = 14,
    ScanLink_STATUS_MISFEED = 15,
    ScanLink_STATUS_NO_FLATBED = 16,
    ScanLink_STATUS_LARGE_AREA_MODE = 17,
    ScanLink_STATUS_AREA_RESOLUTION = 18,
    ScanLink_STATUS_CRITICAL_ERROR = 19,
    ScanLink_STATUS_AREA_TOO_LARGE = 20,
    ScanLink_STATUS_DEVICE_STATUS9 = 21,
    ScanLink_STATUS_CONFIRM_FAILED = 22,
    // This is a separate value from NO_DOCS, so a comparison with 7 alone does not match it.
    ScanLink_STATUS_NO_DOCS_AUTOFEED = 23,
    // The callback event of the same name is 7, while this status is 24.
    ScanLink_STATUS_startMannalDuplexWait = 24,
    ScanLink_STATUS_DISK_LOW = 26,
    ScanLink_STATUS_IMAGE_ERROR = 27,
    ScanLink_STATUS_DEVICELOCKED = 28,
    ScanLink_STATUS_INVALID_PARAMETER = 29,
    ScanLink_ERROR_ABORT = 30,
    ScanLink_STATUS_ABORT_CAUSE5 = 31,
};

// Events of the application callback.
enum eScnrNotify : int32_t {
    // Events and statuses are both passed as int32_t but are numbered separately, so the compiler
    // does not catch a mix-up: 5 is data here and EOF among the statuses.
    eScnrNotify_startjob = 2,
    eScnrNotify_startpage = 3,
    eScnrNotify_readblockinfo = 4,
    eScnrNotify_data = 5,
    eScnrNotify_endpage = 6,
    eScnrNotify_startMannalDuplexWait = 7,
    eScnrNotify_endMannalDuplexWait = 8,
    eScnrNotify_endjob = 9,
    // The value 10 is unassigned, so this does not follow directly on endjob.
    eScnrNotify_abort = 11,
};

// fn(pReceiver, event, value, data), called on the library's scan thread; its result is ignored.
using pCallBackFun = int (*)(void* pReceiver, int32_t event, int32_t value, unsigned char* data);

// One adjustment value for all channels and one per colour channel: the layout of ImgTuner's ST_RGBVALUE.
struct ScanAdjustChannels {
    // ScanLink_SetScanParameterAdj takes three of these records by pointer, for bright, contrast
    // and curve, so caller and library must agree on every offset.
    int32_t all;
    int32_t r;
    int32_t g;
    int32_t b;
};
// Four 32-bit fields make 16 bytes; an added field or a wider type stops the build here.
static_assert(sizeof(ScanAdjustChannels) == 16);
// The offsets need their own check because swapping two fields, such as r and b, would still give
// 16 bytes.
static_assert(offsetof(ScanAdjustChannels, all) == 0 && offsetof(ScanAdjustChannels, r) == 4 &&
              offsetof(ScanAdjustChannels, g) == 8 && offsetof(ScanAdjustChannels, b) == 12);

// A scanner handle: opaque to callers.
struct ScanLinkScanner;
using ScanLink_HANDLE = ScanLinkScanner*;

// The exports, as callers bind them.
using PFN_ScanLink_Open = int32_t (*)(const char* name, ScanLink_HANDLE* out);
using PFN_ScanLink_Open_C = PFN_ScanLink_Open;
using PFN_ScanLink_Open_K = PFN_ScanLink_Open;
using PFN_ScanLink_Open_L = PFN_ScanLink_Open;
using PFN_ScanLink_Open_N = PFN_ScanLink_Open;
using PFN_ScanLink_Close = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_GetLastError = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_SetContinueFlag = int32_t (*)(ScanLink_HANDLE h, int32_t flag);
using PFN_ScanLink_SetScanParameter = int32_t (*)(ScanLink_HANDLE h, int32_t resX, int32_t resY, int32_t colorMode,
                                                  int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                                                  int32_t reserved, int32_t scanSrc);
using PFN_ScanLink_GetScanParameter = int32_t (*)(ScanLink_HANDLE h, uint32_t* pixelsPerLine, uint32_t* totalLines);
using PFN_ScanLink_SetScanParameterAdj = int32_t (*)(ScanLink_HANDLE h, ScanAdjustChannels* bright,
                                                     ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                                     uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade);
using PFN_ScanLink_SetCallBackFun = int32_t (*)(ScanLink_HANDLE h, pCallBackFun fn, void* pReceiver);
using PFN_ScanLink_StartScan = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_ReadScanData = int32_t (*)(ScanLink_HANDLE h, unsigned char* buf, int32_t len, int32_t* actLen);
using PFN_ScanLink_CancelScan = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_AbortScan = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_GetNextPushStatus = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_GetADFStatus = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_IsDocumentInFeeder = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_GetCurScanLineNum = int32_t (*)(ScanLink_HANDLE h, int32_t* lines, int32_t* total);
using PFN_ScanLink_GetCurTransferSize = int32_t (*)(ScanLink_HANDLE h, int32_t* done, int32_t* total);
using PFN_ScanLink_GetCancelCause = int32_t (*)(ScanLink_HANDLE h);
using PFN_ScanLink_GetADFStatus_N = int32_t (*)(ScanLink_HANDLE h, int32_t flag);
using PFN_ScanLink_IsDocumentInFeeder_N = int32_t (*)(ScanLink_HANDLE h, int32_t flag);
using PFN_ScanLink_CheckConnect = int32_t (*)(int32_t flag);
using PFN_ScanLink_LocateMFP = int32_t (*)(const char* name);
using PFN_ScanLink_DetectNetMFP = int32_t (*)(const char* name);
using PFN_ScanLink_BroadcastMFP = int32_t (*)(int32_t* count, char* names);
using PFN_ScanLink_SetResolution1200 = int32_t (*)(int32_t on);
using PFN_ScanLink_SetHorizontal = int32_t (*)(int32_t on);
using PFN_ScanLink_SetAutofeed = int32_t (*)(int32_t on);
using PFN_ScanLink_SetExtraParam = int32_t (*)(int32_t on);
using PFN_ScanLink_SetBackRotation = int32_t (*)(int32_t on);
using PFN_ScanLink_SetFillHole = int32_t (*)(int32_t enable, int32_t left, int32_t top, int32_t right, int32_t bottom);
using PFN_ScanLink_SetIDScan = int32_t (*)(int32_t on);
using PFN_ScanLink_SetScanRelay = int32_t (*)(int32_t on);
using PFN_ScanLink_GetImagePara = void (*)(int32_t* gamma, int32_t* threshold);
using PFN_ScanLink_IsScanCustom = uint32_t (*)(uint32_t v);

// The 38 export names, in the order of the interface table.
inline constexpr const char* kScanLinkExportNames[] = {
    "ScanLink_Open", "ScanLink_Open_C", "ScanLink_Open_K", "ScanLink_Open_L", "ScanLink_Open_N", "ScanLink_Close",
    "ScanLink_GetLastError", "ScanLink_SetContinueFlag", "ScanLink_SetScanParameter", "ScanLink_GetScanParameter",
    "ScanLink_SetScanParameterAdj", "ScanLink_SetCallBackFun", "ScanLink_StartScan", "ScanLink_ReadScanData",
    "ScanLink_CancelScan", "ScanLink_AbortScan", "ScanLink_GetNextPushStatus", "ScanLink_GetADFStatus",
    "ScanLink_IsDocumentInFeeder", "ScanLink_GetCurScanLineNum", "ScanLink_GetCurTransferSize",
    "ScanLink_GetCancelCause", "ScanLink_GetADFStatus_N", "ScanLink_IsDocumentInFeeder_N", "ScanLink_CheckConnect",
    "ScanLink_LocateMFP", "ScanLink_DetectNetMFP", "ScanLink_BroadcastMFP", "ScanLink_SetResolution1200",
    "ScanLink_SetHorizontal", "ScanLink_SetAutofeed", "ScanLink_SetExtraParam", "ScanLink_SetBackRotation",
    "ScanLink_SetFillHole", "ScanLink_SetIDScan", "ScanLink_SetScanRelay", "ScanLink_GetImagePara",
    "ScanLink_IsScanCustom",
};
// The array takes its length from its initialiser, so a dropped name changes the count. A
// forgotten comma does too, since the compiler joins the two adjacent literals and leaves 37
// entries. A misspelt or reordered name still passes.
static_assert(sizeof(kScanLinkExportNames) / sizeof(kScanLinkExportNames[0]) == 38);
