// The printer command channel: one short conversation with a USB printer per operation, outside the spooler.
#pragma once

#include <string_view>

#include "base/types.h"
#include "driverui/acl_protocol.h"
#include "driverui/device_settings.h"

namespace driverui {

// True when any present device has an IPP-over-USB interface; the device page asks once per opening
// and the answer is kept process-wide (IppOverUsbFlag).
BOOL IsSupportIPPOverUSB();
bool IppOverUsbFlag();

// One conversation on the queue's USB device: refuses ports not beginning with "USB", resolves the
// device path, writes the request, reads what the request says into `reply`, closes. False when
// nothing could be sent.
bool AclExchange(HANDLE printer, const acl::Request& request, acl::Reply& reply);

// The operations the device pages call; each returns the reply rule's verdict, and reads store into
// `settings` only when they succeed (QueryAutoPowerOff stores in every case).
BOOL QueryAutoPowerOff(HANDLE printer, DeviceSettings& settings);
BOOL GetNamedValue(HANDLE printer, std::string_view tag, long& value);
BOOL SetNamedValue(HANDLE printer, std::string_view name, long value);
BOOL GetSleepTime(HANDLE printer, DeviceSettings& settings);
BOOL SetSleepTime(HANDLE printer, WORD minutes);
BOOL GetSilentPrint(HANDLE printer, DeviceSettings& settings);
BOOL SetSilentPrint(HANDLE printer, BYTE on);
BOOL GetTonerSave(HANDLE printer, DeviceSettings& settings);
BOOL SetTonerSave(HANDLE printer, BYTE on);
BOOL GetDeviceBlock(HANDLE printer, DeviceSettings& settings);
BOOL SetDeviceBlock(HANDLE printer, const DeviceSettings& settings, WORD selector);
BOOL GetTrayBlock(HANDLE printer, DeviceSettings& settings);
// The printer does not answer these two: TRUE says only that the request was sent.
BOOL SetTrayBlock(HANDLE printer, const DeviceSettings& settings);
BOOL GetLevel(HANDLE printer, DeviceSettings& settings);
BOOL SetLevel(HANDLE printer, LONG level);
BOOL SendDeviceAction(HANDLE printer, WORD action);
BOOL SendConfirmedCommand(HANDLE printer);

}  // namespace driverui
