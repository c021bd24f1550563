// The process-wide switches, in one place. They are plain values set before a job starts; only the
// page counter is read by one thread while another writes it.
#include "switches.h"

bool g_bIsPlatformL = false;
bool g_bIsPlatformL_RGB = false;
bool g_bIsPlatformK = false;
bool g_bIsPlatformN = false;
bool g_bIsPlatformC = false;
bool g_bIsAmbit = false;
bool g_bQT4410 = false;
bool g_bIsLumoA3 = false;
bool g_bSafe20 = false;
bool g_bQuillo = false;
bool g_bKeepImageFiles = false;
bool g_bOutputSourceData = false;
WCHAR g_strTmpPath[260] = {};
int32_t g_nDefaultGamma = -1;
int32_t g_nDefaultThreshold = 72;
int32_t g_bHorizontal = 0;
int32_t g_bAutofeed = 0;
bool g_bExtraParam = false;
bool g_bBackRotation = false;
scanlink::FillHole g_FillHole;
int32_t g_bIDScan = 0;
int32_t g_bScanRelay = 0;
uint32_t g_nScanCustom = 0;
bool g_bDeviceLongTimeout = false;
std::atomic<uint32_t> m_ReadPages{0};
