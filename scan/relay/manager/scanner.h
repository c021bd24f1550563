// The scanner library bound by name: open, parameters and start, bands of a page read into BMP rows, stop
// and close, and the BMP header that makes each page a complete file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "relay_flags.h"
#include "scanlink/scanlink.h"
#include "transfer_context.h"

namespace scanrelay {

// <module folder><File Prefix>lldx64.dll (the folder with its trailing backslash), logged after "LLDPath:".
std::u16string ScanLibraryPath(std::u16string_view moduleFolder, std::u16string_view prefix);

// The statuses of the binding and the band reader besides the library's own.
inline constexpr int kStatusNotPossible = -1;
inline constexpr int kStatusNotOpened = -3;
inline constexpr int kStatusPageComplete = 201;

class CScanner {
public:
    explicit CScanner(const RelayFlags& flags) : flags_(flags) {}
    ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // 0 bound, -3 not (library missing, or a required export missing).
    int InitDevmonInterfaces(LPCWSTR libraryPath);
    void Unbind();
    bool bound() const { return library_ != nullptr; }
    bool opened() const { return opened_; }

    // The open's status (0 success); -1 unbound or open flag 0.
    int DevMon_Open(const char* devicePath, int openFlag, int pushScan);
    // Adjustment, area, parameters (the library's page size into scan), the page geometry, start.
    int SetScanParameterEx(ScanParameters& scan);
    // The page's BMP header (top-down rows), replacing header's contents; answers its length.
    size_t BmpHeader(std::vector<BYTE>& header) const;
    // One band of whole rows: 0 with bytes and percent; 201 when the page is complete; else a failure
    // after the scanner was stopped.
    int ReadBand(BYTE* band, size_t bandSize, DWORD& bytes, int& percent);
    int Stop();
    int Close();

    // The optional entry points of the job's start.
    void SetCallBack(pCallBackFun fn, void* receiver);
    void SetBackRotation(int on);
    int GetNextPushStatus();

    int bitsPerPixel() const { return geometry_.bits; }
    int stride() const { return geometry_.stride; }
    int pageLines() const { return geometry_.pageLines; }
    int pixelsPerLine() const { return geometry_.pixels; }

private:
    struct Geometry {
        int linesRead = 0;
        int pageLines = 0;
        int libraryLines = 0;
        int stride = 0;
        int pixels = 0;
        int bits = 0;
        int resolution = 0;
        int deliveredBytes = 0;
    };

    RelayFlags flags_;
    Geometry geometry_;
    HMODULE library_ = nullptr;
    bool started_ = false;
    bool opened_ = false;
    PFN_ScanLink_Open open_ = nullptr;
    PFN_ScanLink_Open_C openC_ = nullptr;
    PFN_ScanLink_Open_N openN_ = nullptr;
    PFN_ScanLink_Close close_ = nullptr;
    PFN_ScanLink_SetScanParameter setParameter_ = nullptr;
    PFN_ScanLink_GetScanParameter getParameter_ = nullptr;
    PFN_ScanLink_StartScan start_ = nullptr;
    PFN_ScanLink_AbortScan abort_ = nullptr;
    PFN_ScanLink_CancelScan cancel_ = nullptr;
    PFN_ScanLink_ReadScanData read_ = nullptr;
    PFN_ScanLink_SetScanParameterAdj setAdjustment_ = nullptr;
    PFN_ScanLink_GetNextPushStatus nextPush_ = nullptr;
    PFN_ScanLink_GetCurScanLineNum lineNumber_ = nullptr;
    PFN_ScanLink_GetCurTransferSize transferSize_ = nullptr;
    PFN_ScanLink_SetCallBackFun setCallBack_ = nullptr;
    PFN_ScanLink_SetBackRotation backRotation_ = nullptr;
    PFN_ScanLink_SetScanRelay setScanRelay_ = nullptr;
    ScanLink_HANDLE handle_ = nullptr;
};

}  // namespace scanrelay
