// The process-wide switches and defaults of the scanner library: set by the open exports and the
// setter exports, read by the platforms. One scanner platform and one job at a time per process.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/types.h"

namespace scanlink {

struct FillHole {
    int32_t enable = 0;
    int32_t left = 0;  // margins in tenths of a millimetre
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

}  // namespace scanlink

// Platform choice (ScanLink_Open, the per-platform opens).
extern bool g_bIsPlatformL;
extern bool g_bIsPlatformL_RGB;
extern bool g_bIsPlatformK;
extern bool g_bIsPlatformN;
extern bool g_bIsPlatformC;
// Default-platform paths.
extern bool g_bIsAmbit;
extern bool g_bQT4410;
extern bool g_bIsLumoA3;
extern bool g_bSafe20;
extern bool g_bQuillo;
extern bool g_bKeepImageFiles;
extern bool g_bOutputSourceData;
extern WCHAR g_strTmpPath[260];
extern int32_t g_nDefaultGamma;      // -1 unless configured
extern int32_t g_nDefaultThreshold;  // 72 unless configured
// Setter exports.
extern int32_t g_bHorizontal;
extern int32_t g_bAutofeed;
extern bool g_bExtraParam;
extern bool g_bBackRotation;
extern scanlink::FillHole g_FillHole;
extern int32_t g_bIDScan;
extern int32_t g_bScanRelay;
extern uint32_t g_nScanCustom;
// ScanLink_SetResolution1200: the device layer waits longer for each reply.
extern bool g_bDeviceLongTimeout;
// Pages the caller has finished reading in the current job (polled across threads).
extern std::atomic<uint32_t> m_ReadPages;
