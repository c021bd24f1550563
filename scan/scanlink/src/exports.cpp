// The 38 exports: handle operations forwarded to the scanner object, the setters of the process-wide
// switches, device probing and the two-call network search.
#include "exports.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "debug_print.h"
#include "discovery.h"
#include "platform_choice.h"
#include "platform_n/scanner_n.h"
#include "settings.h"
#include "switches.h"
#include "usb_support.h"

namespace {

// Creates the object, opens it, and hands it out only when the open succeeded.
int32_t openWith(std::unique_ptr<IScanner> scanner, const char* name, IScanner** out)
{
    // On this path and on a failed open, out is not written, so a caller should start with a null
    // handle.
    if (!scanner) return ScanLink_STATUS_UNCONNECT;  // no class of that platform is built yet
    int32_t result = scanner->Open(name);
    // The unique_ptr destroys the half-opened object on this return, so there is nothing for the
    // caller to close.
    if (result != 0) return result;
    // Ownership passes to the caller here and ends in ScanLink_Close. With a null out the scanner
    // is destroyed on return, yet the result is still 0.
    if (out) *out = scanner.release();
    return 0;
}

// The process-wide discovery list: the devices the last search found, until a second call takes them.
std::mutex discoveryLock;
// Whether this list is empty decides what ScanLink_BroadcastMFP does: empty means search, filled
// means hand over. A search that finds nothing therefore makes the next call search again. Guarded
// by discoveryLock.
std::vector<scanlink::discovery::NetDeviceRecord> discovered;

}  // namespace

// The only opener that names no platform: it refreshes the open settings first, then leaves the
// choice of class to makeScanner.
SCANLINK_EXPORT int32_t ScanLink_Open(const char* name, IScanner** out)
{
    scanlink::readOpenSettings();
    return openWith(scanlink::makeScanner(), name, out);
}

SCANLINK_EXPORT int32_t ScanLink_Open_C(const char* name, IScanner** out)
{
    return openWith(scanlink::makeScanner(scanlink::Platform::C), name, out);
}

SCANLINK_EXPORT int32_t ScanLink_Open_K(const char* name, IScanner** out)
{
    return openWith(scanlink::makeScanner(scanlink::Platform::K), name, out);
}

SCANLINK_EXPORT int32_t ScanLink_Open_L(const char* name, IScanner** out)
{
    return openWith(scanlink::makeScanner(scanlink::Platform::L), name, out);
}

SCANLINK_EXPORT int32_t ScanLink_Open_N(const char* name, IScanner** out)
{
    // The platform-N queries below test this switch as well as the object's class. It is set
    // before the open and stays set when the open fails.
    g_bIsPlatformN = true;
    scanlink::readPlatformNSettings();
    return openWith(scanlink::makeScanner(scanlink::Platform::N), name, out);
}

// The object is deleted whatever Close returns, so the handle is dead afterwards even when the
// result reports an error.
SCANLINK_EXPORT int32_t ScanLink_Close(IScanner* h)
{
    if (!h) return 0;
    DebugPrintA("in ScanLink_Close");
    int32_t result = h->Close();
    delete h;
    DebugPrintA("out ScanLink_Close");
    return result;
}

SCANLINK_EXPORT int32_t ScanLink_GetLastError(IScanner* h) { return h ? h->GetLastError() : 0; }

SCANLINK_EXPORT int32_t ScanLink_SetContinueFlag(IScanner* h, int32_t flag)
{
    // Only the low byte of the flag counts: 0x100 passes false, 0x101 passes true.
    return h ? h->SetContinueFlag((flag & 0xFF) != 0) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetScanParameter(IScanner* h, int32_t resX, int32_t resY, int32_t colorMode, int32_t startX,
                                                 int32_t startY, int32_t endX, int32_t endY, int32_t reserved, int32_t scanSrc)
{
    return h ? h->SetScanParameter(resX, resY, colorMode, startX, startY, endX, endY, reserved, scanSrc) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_GetScanParameter(IScanner* h, uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    return h ? h->GetScanParameter(pixelsPerLine, totalLines) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetScanParameterAdj(IScanner* h, ScanAdjustChannels* bright, ScanAdjustChannels* contrast,
                                                    ScanAdjustChannels* curve, uint32_t gamma, int32_t threshold,
                                                    uint32_t descreen, uint32_t fade)
{
    return h ? h->SetScanParameterAdj(bright, contrast, curve, gamma, threshold, descreen, fade) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetCallBackFun(IScanner* h, pCallBackFun fn, void* pReceiver)
{
    return h ? h->SetCallBackFun(fn, pReceiver) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_StartScan(IScanner* h) { return h ? h->StartScan() : 0; }

SCANLINK_EXPORT int32_t ScanLink_ReadScanData(IScanner* h, unsigned char* buf, int32_t len, int32_t* actLen)
{
    return h ? h->ReadScanData(buf, len, actLen) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_CancelScan(IScanner* h)
{
    if (!h) return 0;
    int32_t result = h->CancelScan();
    DebugPrintA("ScanLink_CancelScan ret %d", result);
    return result;
}

SCANLINK_EXPORT int32_t ScanLink_AbortScan(IScanner* h)
{
    if (!h) return 0;
    int32_t result = h->AbortScan();
    DebugPrintA("ScanLink_AbortScan ret %d", result);
    return result;
}

SCANLINK_EXPORT int32_t ScanLink_GetNextPushStatus(IScanner* h) { return h ? h->GetNextPushStatus() : 0; }
SCANLINK_EXPORT int32_t ScanLink_GetADFStatus(IScanner* h) { return h ? h->GetADFStatus() : 0; }
SCANLINK_EXPORT int32_t ScanLink_IsDocumentInFeeder(IScanner* h) { return h ? h->IsDocumentInFeeder() : 0; }

SCANLINK_EXPORT int32_t ScanLink_GetCurScanLineNum(IScanner* h, int32_t* lines, int32_t* total)
{
    return h ? h->GetCurScanLineNum(lines, total) : 0;
}

SCANLINK_EXPORT int32_t ScanLink_GetCurTransferSize(IScanner* h, int32_t* done, int32_t* total)
{
    return h ? h->GetCurTransferSize(done, total) : 0;
}

// Platform N's queries: only a platform-N object answers them.
SCANLINK_EXPORT int32_t ScanLink_GetCancelCause(IScanner* h)
{
    if (!h || !g_bIsPlatformN) return 0;
    // The switch is process-wide and says nothing about this particular handle, so the cast checks
    // the object itself. A scanner of another class gives 0.
    auto* scanner = dynamic_cast<CTScanner_N*>(h);
    return scanner ? scanner->GetCancelCause() : 0;
}

SCANLINK_EXPORT int32_t ScanLink_GetADFStatus_N(IScanner* h, int32_t flag)
{
    if (!h) return 0;
    DebugPrintA("ScanLink_GetADFStatus_N===>Enter");
    auto* scanner = g_bIsPlatformN ? dynamic_cast<CTScanner_N*>(h) : nullptr;
    if (!scanner) return 0;
    // A nonzero flag selects source 1, zero selects source 2. The choice is stored in the scanner
    // before the status is asked for and is not put back afterwards.
    int32_t source = flag ? 1 : 2;
    scanner->setSourceIndex(source);
    DebugPrintA("ScanLink_GetADFStatus_N, scanner->m_nSource=%d", source);
    int32_t result = scanner->GetADFStatus();
    DebugPrintA("ScanLink_GetADFStatus_N, ret=%d", result);
    return result;
}

SCANLINK_EXPORT int32_t ScanLink_IsDocumentInFeeder_N(IScanner* h, int32_t flag)
{
    // The condition groups as (h && g_bIsPlatformN), so a null handle and a cleared switch both
    // end as a null scanner and the answer 0.
    auto* scanner = h && g_bIsPlatformN ? dynamic_cast<CTScanner_N*>(h) : nullptr;
    if (!scanner) return 0;
    scanner->setSourceIndex(flag ? 1 : 2);
    return scanner->IsDocumentInFeeder();
}

SCANLINK_EXPORT int32_t ScanLink_CheckConnect(int32_t flag)
{
    // A zero flag answers 0 without probing USB at all.
    if (flag == 0) return 0;
    return CheckUsbScannerPresent() ? ScanLink_STATUS_OK : ScanLink_STATUS_UNCONNECT;
}

// The name is ignored and nothing is probed: the answer is the same for every call.
SCANLINK_EXPORT int32_t ScanLink_LocateMFP(const char*) { return ScanLink_STATUS_UNCONNECT; }

// Probes by a full open and close of the named device. Any open error is folded into the one
// unconnected status, and the result of the close is dropped.
SCANLINK_EXPORT int32_t ScanLink_DetectNetMFP(const char* name)
{
    IScanner* h = nullptr;
    if (ScanLink_Open(name, &h) != 0) return ScanLink_STATUS_UNCONNECT;
    ScanLink_Close(h);
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_BroadcastMFP(int32_t* count, char* names)
{
    if (!count) return ScanLink_STATUS_INVALID_STATE;
    // Held through the whole search as well, so a second caller waits until the first search has
    // ended and then sees its list.
    std::lock_guard lock(discoveryLock);
    if (discovered.empty()) {
        // A first call searches: platform L asks by multicast DNS, the others by SLP.
        WCHAR iniPath[260];
        GetIniPath(iniPath);
        scanlink::Config config(iniPath);
        // The switch is only ever turned on here. When the setting is off, an earlier true value
        // stays as it was.
        if (config.flag(u"TWAIN", scanlink::modelKey(u"IsPlatformL(%s)"))) {
            g_bIsPlatformL = true;
            DebugPrintA("ScanLink_Open: g_bIsPlatformL = TRUE");
        } else {
            DebugPrintA("iniPath = %s, g_twainFolder = %s", scanlink::utf8(iniPath).c_str(), scanlink::utf8(g_twainFolder).c_str());
            DebugPrintA("ScanLink_Open: g_bIsPlatformL = FALSE");
        }
        // The search text comes from the configuration, not from the caller. The list is filled in
        // place and kept for the next call, while this call reports only the number found and
        // leaves names untouched.
        scanlink::discovery::SearchNetMFP(config.text(u"LLD", u"Searched Devices", 1024), discovered);
        *count = static_cast<int32_t>(discovered.size());
        return 0;
    }
    // The second call: the addresses in 256-byte slots of the system code page, and the list emptied.
    for (size_t i = 0; names && static_cast<int64_t>(i) < *count && i < discovered.size(); ++i) {
        // On this call *count is an input, the number of slots in names. It is compared as a
        // signed 64-bit value, so a negative count writes nothing, and the buffer must hold 256
        // bytes for each slot counted.
        const std::string address = scanlink::utf8(discovered[i].address);
        // At most 255 bytes are copied, which leaves room for the terminator: slot 1 covers bytes
        // 256 to 511, and its NUL lands on 511 at the latest.
        const size_t n = std::min<size_t>(address.size(), 255);
        std::memcpy(names + 256 * i, address.data(), n);
        names[256 * i + n] = 0;
    }
    // Everything is dropped, including devices that did not fit into *count slots and also when
    // names is null. The next call starts a new search.
    discovered.clear();
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetResolution1200(int32_t on)
{
    // This touches only the long-timeout switch; no resolution is changed here.
    g_bDeviceLongTimeout = on != 0;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetHorizontal(int32_t on)
{
    g_bHorizontal = on;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetAutofeed(int32_t on)
{
    g_bAutofeed = on;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetExtraParam(int32_t on)
{
    // One-way: a zero argument leaves the switch as it was and does not clear it.
    if (on) g_bExtraParam = true;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetBackRotation(int32_t on)
{
    // One-way like ScanLink_SetExtraParam: once on, this export cannot turn it off.
    if (on) g_bBackRotation = true;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetFillHole(int32_t enable, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // All five values are replaced together, so a call that disables the feature also overwrites
    // the stored rectangle.
    g_FillHole = {enable, left, top, right, bottom};
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetIDScan(int32_t on)
{
    g_bIDScan = on;
    return 0;
}

SCANLINK_EXPORT int32_t ScanLink_SetScanRelay(int32_t on)
{
    g_bScanRelay = on;
    return 0;
}

SCANLINK_EXPORT void ScanLink_GetImagePara(int32_t* gamma, int32_t* threshold)
{
    // Either pointer may be null when the caller wants just one of the defaults; both values are
    // logged regardless.
    if (gamma) *gamma = g_nDefaultGamma;
    if (threshold) *threshold = g_nDefaultThreshold;
    DebugPrintA("ScanLink ====== DefaultGamma == %d", g_nDefaultGamma);
    DebugPrintA("ScanLink ====== DefaultThreshold == %d", g_nDefaultThreshold);
}

SCANLINK_EXPORT uint32_t ScanLink_IsScanCustom(uint32_t v)
{
    // Despite its name this is a setter: the value is stored process-wide and handed back
    // unchanged.
    g_nScanCustom = v;
    return v;
}
