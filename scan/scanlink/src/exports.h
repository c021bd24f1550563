// The library's exports, declared for the code that links it (tests and the library's shell).
#pragma once

#include "scanlink/scanlink.h"
#include "scanner.h"

// Declares a flat C interface around IScanner handles. C linkage keeps the exported names
// unmangled, and default visibility keeps them exported when the library is built with hidden
// symbols. An open call produces a handle, the calls taking an IScanner* forward to it and answer
// 0 for a null one, and ScanLink_Close destroys it. The setters without a handle change
// process-wide state, so they affect more than one scanner.
#define SCANLINK_EXPORT extern "C" [[gnu::visibility("default")]]

// The handle is written only when the result is 0, and the caller then owns it.
SCANLINK_EXPORT int32_t ScanLink_Open(const char* name, IScanner** out);
SCANLINK_EXPORT int32_t ScanLink_Open_C(const char* name, IScanner** out);
SCANLINK_EXPORT int32_t ScanLink_Open_K(const char* name, IScanner** out);
SCANLINK_EXPORT int32_t ScanLink_Open_L(const char* name, IScanner** out);
SCANLINK_EXPORT int32_t ScanLink_Open_N(const char* name, IScanner** out);
// Must be the last call on a handle, since it frees the object even when it returns an error.
SCANLINK_EXPORT int32_t ScanLink_Close(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_GetLastError(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_SetContinueFlag(IScanner* h, int32_t flag);
SCANLINK_EXPORT int32_t ScanLink_SetScanParameter(IScanner* h, int32_t resX, int32_t resY, int32_t colorMode, int32_t startX,
                                                 int32_t startY, int32_t endX, int32_t endY, int32_t reserved, int32_t scanSrc);
SCANLINK_EXPORT int32_t ScanLink_GetScanParameter(IScanner* h, uint32_t* pixelsPerLine, uint32_t* totalLines);
SCANLINK_EXPORT int32_t ScanLink_SetScanParameterAdj(IScanner* h, ScanAdjustChannels* bright, ScanAdjustChannels* contrast,
                                                    ScanAdjustChannels* curve, uint32_t gamma, int32_t threshold,
                                                    uint32_t descreen, uint32_t fade);
SCANLINK_EXPORT int32_t ScanLink_SetCallBackFun(IScanner* h, pCallBackFun fn, void* pReceiver);
SCANLINK_EXPORT int32_t ScanLink_StartScan(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_ReadScanData(IScanner* h, unsigned char* buf, int32_t len, int32_t* actLen);
SCANLINK_EXPORT int32_t ScanLink_CancelScan(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_AbortScan(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_GetNextPushStatus(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_GetADFStatus(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_IsDocumentInFeeder(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_GetCurScanLineNum(IScanner* h, int32_t* lines, int32_t* total);
SCANLINK_EXPORT int32_t ScanLink_GetCurTransferSize(IScanner* h, int32_t* done, int32_t* total);
// Returns 0 for any scanner that is not of platform N, so 0 alone does not prove that the query
// was answered.
SCANLINK_EXPORT int32_t ScanLink_GetCancelCause(IScanner* h);
SCANLINK_EXPORT int32_t ScanLink_GetADFStatus_N(IScanner* h, int32_t flag);
SCANLINK_EXPORT int32_t ScanLink_IsDocumentInFeeder_N(IScanner* h, int32_t flag);
SCANLINK_EXPORT int32_t ScanLink_CheckConnect(int32_t flag);
SCANLINK_EXPORT int32_t ScanLink_LocateMFP(const char* name);
SCANLINK_EXPORT int32_t ScanLink_DetectNetMFP(const char* name);
// Called twice: the first call searches and sets *count, the second fills names with 256-byte
// slots, at most *count of them, and empties the list.
SCANLINK_EXPORT int32_t ScanLink_BroadcastMFP(int32_t* count, char* names);
SCANLINK_EXPORT int32_t ScanLink_SetResolution1200(int32_t on);
SCANLINK_EXPORT int32_t ScanLink_SetHorizontal(int32_t on);
SCANLINK_EXPORT int32_t ScanLink_SetAutofeed(int32_t on);
// Can only switch on; passing 0 changes nothing. ScanLink_SetBackRotation behaves the same way.
SCANLINK_EXPORT int32_t ScanLink_SetExtraParam(int32_t on);
SCANLINK_EXPORT int32_t ScanLink_SetBackRotation(int32_t on);
SCANLINK_EXPORT int32_t ScanLink_SetFillHole(int32_t enable, int32_t left, int32_t top, int32_t right, int32_t bottom);
SCANLINK_EXPORT int32_t ScanLink_SetIDScan(int32_t on);
SCANLINK_EXPORT int32_t ScanLink_SetScanRelay(int32_t on);
SCANLINK_EXPORT void ScanLink_GetImagePara(int32_t* gamma, int32_t* threshold);
// Stores v and returns it; it does not query anything.
SCANLINK_EXPORT uint32_t ScanLink_IsScanCustom(uint32_t v);
