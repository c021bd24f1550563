// The abstract scanner behind every handle of the exports. The slot order is the contract every
// platform class keeps. It is the type the public header leaves opaque (ScanLink_HANDLE), so the
// exports have exactly the function types callers bind them with.
#pragma once

#include <cstdint>

#include "scanlink/scanlink.h"

// Lets callers drive a scanner through one set of virtual calls, whichever platform class is
// behind the pointer. It holds no state and, apart from the destructor, implements nothing, so a
// platform class must override every other method before it can be created. Calls return an
// int32_t, and larger results such as scan data, line counts and transfer sizes come back through
// pointer arguments.
struct ScanLinkScanner {
public:
    // Being virtual, it lets a scanner be deleted through this base type with the platform class's
    // own cleanup still run.
    virtual ~ScanLinkScanner() = default;                                               // 0
    virtual int32_t Open(const char* name) = 0;                                         // 1
    virtual int32_t Close() = 0;                                                        // 2
    virtual int32_t LockScanner() = 0;                                                  // 3
    virtual int32_t UnlockScanner() = 0;                                                // 4
    // The scan area is given by its start and end positions, not by a width and height.
    virtual int32_t SetScanParameter(int32_t resX, int32_t resY, int32_t colorMode, int32_t startX, int32_t startY,
                                     int32_t endX, int32_t endY, int32_t reserved, int32_t scanSrc) = 0;  // 5
    virtual int32_t GetScanParameter(uint32_t* pixelsPerLine, uint32_t* totalLines) = 0;  // 6
    virtual int32_t StartScan() = 0;                                                      // 7
    virtual int32_t AbortScan() = 0;                                                      // 8
    virtual int32_t SetContinueFlag(bool flag) = 0;                                       // 9
    virtual int32_t GetLastError() = 0;                                                   // 10
    // The length is signed, so an implementation has to deal with negative values too.
    virtual int32_t ReadScanData(unsigned char* buf, int32_t len, int32_t* actual) = 0;   // 11
    virtual int32_t SetScanParameterAdj(ScanAdjustChannels* bright, ScanAdjustChannels* contrast,
                                        ScanAdjustChannels* curve, uint32_t gamma, int32_t threshold,
                                        uint32_t descreen, uint32_t fade) = 0;            // 12
    virtual int32_t CancelScan() = 0;                                                     // 13
    virtual int32_t GetNextPushStatus() = 0;                                              // 14
    virtual int32_t GetADFStatus() = 0;                                                   // 15
    virtual int32_t SetCallBackFun(pCallBackFun fn, void* pReceiver) = 0;                 // 16
    virtual int32_t GetCurScanLineNum(int32_t* lines, int32_t* total) = 0;                // 17
    virtual int32_t GetCurTransferSize(int32_t* done, int32_t* total) = 0;                // 18
    // A new method belongs after this one, since inserting it earlier would shift every slot that
    // follows.
    virtual int32_t IsDocumentInFeeder() = 0;                                             // 19
};

using IScanner = ScanLinkScanner;
