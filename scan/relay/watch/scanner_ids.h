// The monitor's test of whether a scanner on a usbscan port is one of the family: its vendor id against
// [LLD] "vid" and its product id against every [LLD] key whose name contains "pid".
#pragma once

#include "base/types.h"
#include "device/usbscan.h"

namespace relaywatch {

// Steps 2-3 of the check on a descriptor already read: 1 listed, 0 not.
int ScannerIdsListed(const DEVICE_DESCRIPTOR& descriptor, LPCWSTR iniPath);

// The whole check on an open device (the descriptor asked with IOCTL_GET_DEVICE_DESCRIPTOR); 0 when
// the device does not answer.
int CheckScannerIds(HANDLE device, LPCWSTR iniPath);

}  // namespace relaywatch
