// The device layer's facade: plain functions over an opaque handle, all the platform calls. Every one
// but mvCreateScanner, mvIsLocked, mvSetResolution1200 and mvSetAutoDuplex returns 0 for success, 15
// for a missing handle or pointer, else the code shown or the device's error code.
#pragma once

#include <cstdint>
#include <memory>

#include "scan_device.h"

namespace mvScanApi {

struct ScanDeviceHandle {
    std::unique_ptr<ScanDevice> device;
    std::unique_ptr<ScanJobContext> job;
    uint8_t locked = 0;
};

// A usbscan path ("\\.\Usbscan" anywhere in it) makes a USB device, any other name a TCP device on
// port 9200; null for a missing name.
ScanDeviceHandle* mvCreateScanner(const WCHAR* name);
int32_t mvOpenScanner(ScanDeviceHandle* h);   // 16 when the device does not open
int32_t mvCloseScanner(ScanDeviceHandle* h);  // 17 when it does not close
int32_t mvLockScanner(ScanDeviceHandle* h);
int32_t mvUnlockScanner(ScanDeviceHandle* h);
int32_t mvIsLocked(ScanDeviceHandle* h);
int32_t mvGetScanSetting(ScanDeviceHandle* h, asp::ScanSettings* settings);
int32_t mvSetResolution1200(int32_t on);
int32_t mvSetScanSetting(ScanDeviceHandle* h, const asp::ScanSettings* settings);
int32_t mvSetScanDefaultSetting(ScanDeviceHandle* h);
int32_t mvGetADFStatus(ScanDeviceHandle* h, uint32_t* state);
// Runs one whole job on the calling thread and returns when it has ended.
int32_t mvStartScan(ScanDeviceHandle* h);
int32_t mvCancelScan(ScanDeviceHandle* h);
int32_t mvGetCurScanLineNum(ScanDeviceHandle* h, int32_t* rowNumber, int32_t* dataType);
int32_t mvGetCurTransferSize(ScanDeviceHandle* h, int32_t* jpegBytes, int32_t* totalRead);
int32_t mvSetReceiver(ScanDeviceHandle* h, pCallBackFun callback, void* context);
int32_t mvSetAutoDuplex(int32_t mode, int32_t width, int32_t length, uint8_t colorMode);
int32_t mvTwoConfirm(ScanDeviceHandle* h);  // 22 on any failure
void mvFreeScanner(ScanDeviceHandle* h);

}  // namespace mvScanApi
