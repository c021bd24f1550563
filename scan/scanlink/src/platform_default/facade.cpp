// The facade over the device objects.
#include "facade.h"

#include <string>

#include "clock/time.h"
#include "switches.h"

namespace mvScanApi {

// The device class is chosen by a case-sensitive search for the Usbscan prefix anywhere in the
// name; every other name becomes a network device. The caller owns the handle and gives it back
// through mvFreeScanner.
ScanDeviceHandle* mvCreateScanner(const WCHAR* name)
{
    if (!name) return nullptr;
    auto handle = std::make_unique<ScanDeviceHandle>();
    std::u16string text(name);
    if (text.find(u"\\\\.\\Usbscan") != std::u16string::npos) handle->device = std::make_unique<UsbScanDevice>(text);
    else handle->device = std::make_unique<NetScanDevice>(text);
    return handle.release();
}

int32_t mvOpenScanner(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    return h->device->Open() ? 0 : static_cast<int32_t>(kOpenFailed);
}

int32_t mvCloseScanner(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    return h->device->Close() ? 0 : static_cast<int32_t>(kCloseFailed);
}

int32_t mvLockScanner(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    if (!h->device->Lock(3)) return static_cast<int32_t>(h->device->m_LastError.load());
    // Set only after the device accepted the lock. mvIsLocked reads this flag and does not ask the
    // device.
    h->locked = 1;
    return 0;
}

int32_t mvUnlockScanner(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    if (!h->device->Unlock()) return static_cast<int32_t>(h->device->m_LastError.load());
    h->locked = 0;
    return 0;
}

// A null handle counts as not locked here, where most of the other calls return kNoHandle.
int32_t mvIsLocked(ScanDeviceHandle* h) { return h && h->locked ? 1 : 0; }

int32_t mvGetScanSetting(ScanDeviceHandle* h, asp::ScanSettings* settings)
{
    if (!h || !settings) return kNoHandle;
    return h->device->GetScanJobSettings(*settings) ? 0 : static_cast<int32_t>(h->device->m_LastError.load());
}

int32_t mvSetResolution1200(int32_t on)
{
    // Only the low byte counts, so 256 switches the flag off. The flag is global and not tied to
    // one handle.
    g_bDeviceLongTimeout = (on & 0xFF) != 0;
    return 0;
}

int32_t mvSetScanSetting(ScanDeviceHandle* h, const asp::ScanSettings* settings)
{
    if (!h || !settings) return kNoHandle;
    return h->device->SetScanJobSettings(*settings) ? 0 : static_cast<int32_t>(h->device->m_LastError.load());
}

int32_t mvSetScanDefaultSetting(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    return h->device->ResetScanJobSettings() ? 0 : static_cast<int32_t>(h->device->m_LastError.load());
}

int32_t mvGetADFStatus(ScanDeviceHandle* h, uint32_t* state)
{
    if (!h || !state) return kNoHandle;
    return h->device->GetADFPaperStatus(state) ? 0 : static_cast<int32_t>(h->device->m_LastError.load());
}

// The call returns only when Scan does, so it belongs on a thread of its own, with cancellation
// and progress queries coming from others.
int32_t mvStartScan(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    ScanDevice& device = *h->device;
    // The old job is released first so that its buffer and the new one are not held at the same
    // time.
    h->job.reset();
    h->job = std::make_unique<ScanJobContext>();
    h->job->device = &device;
    if (!device.GetScanJobSettings(h->job->settings)) return static_cast<int32_t>(device.m_LastError.load());
    device.PrepareScanJob();
    Sleep(250);
    CScanReceiver receiver;
    bool ended = device.Scan(&receiver, h->job->buffer.get(), h->job->size, h->job.get());
    // If Scan stops without a recorded error, kCancelled stands in, so that an unfinished scan is
    // not reported as 0.
    return ended ? 0 : static_cast<int32_t>(device.m_LastError.load() ? device.m_LastError.load() : kCancelled);
}

int32_t mvCancelScan(ScanDeviceHandle* h)
{
    if (!h) return kNoHandle;
    h->device->CancelScanJob();
    return 0;
}

int32_t mvGetCurScanLineNum(ScanDeviceHandle* h, int32_t* rowNumber, int32_t* dataType)
{
    if (!h || !rowNumber || !dataType) return kNoHandle;
    // Before the first scan there is no job, and both outputs stay untouched. A finished job is
    // kept until the next mvStartScan, so its last values can still be read.
    if (!h->job) return static_cast<int32_t>(h->device->m_LastError.load());
    *rowNumber = static_cast<int32_t>(h->job->rowNumber.load());
    *dataType = static_cast<int32_t>(h->job->dataType.load());
    return 0;
}

int32_t mvGetCurTransferSize(ScanDeviceHandle* h, int32_t* jpegBytes, int32_t* totalRead)
{
    if (!h || !jpegBytes || !totalRead) return kNoHandle;
    *jpegBytes = h->device->m_nJpegBytes;
    *totalRead = static_cast<int32_t>(h->device->GetTotalRead());
    return 0;
}

int32_t mvSetReceiver(ScanDeviceHandle* h, pCallBackFun callback, void* context)
{
    if (!h) return kNoHandle;
    h->device->m_pCallBack = callback;
    h->device->m_pCallBackContext = context;
    return 0;
}

// Modes 1 and 2 each switch on a global flag that this function never clears; other modes change
// nothing.
int32_t mvSetAutoDuplex(int32_t mode, int32_t, int32_t, uint8_t)
{
    if (mode == 1) g_bLumoA3Mode = true;
    if (mode == 2) g_bAmbitMode = true;
    return 0;
}

// Success also marks the handle as locked, so CTScanner::Close will unlock the device. A null
// handle gives kConfirmFailed, not kNoHandle.
int32_t mvTwoConfirm(ScanDeviceHandle* h)
{
    if (!h || !h->device->TwoConfirm()) return kConfirmFailed;
    h->locked = 1;
    return 0;
}

void mvFreeScanner(ScanDeviceHandle* h) { delete h; }

}  // namespace mvScanApi
